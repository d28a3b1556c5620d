// The pages as a desktop user meets them, at three window sizes (and, run
// again with QT_SCALE_FACTOR=2, at twice the scale): every button whole and
// uncovered (layout_faults.h) and every page in one centred column on a wide
// window. A picture of each
// page at each size goes to the test output. Runs after the sign-in road, in
// its home and world.
#include "layout_faults.h"
#include "road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QSize kWindowSizes[] = {{900, 600}, {1280, 900}, {1920, 1080}};
// The pages' column on a wide window (the app's content column).
constexpr int kColumnWidth = 720;

class LayoutRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    static QString scaleName()
    {
        return QStringLiteral("x%1").arg(qRound(qApp->devicePixelRatio()));
    }

    // Lays the window out at `size` and lets what it starts settle.
    void resizeTo(const QSize &size)
    {
        window->resize(size);
        driver->waitUntil([&] { return window->size() == size; }, 2000);
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The visible widget named `name` whose ancestors are all visible too.
    QWidget *shown(const QString &name) const { return driver->named(name); }

    // At each window size: no button cut off or covered, at the top and at
    // the end of every list; the page `name`d, when given, keeps the column.
    void checkEverySize(const QString &stop, const QString &pageName = QString())
    {
        for (const QSize &size : kWindowSizes) {
            resizeTo(size);
            const QString where = stop + QStringLiteral(" at ") + QString::number(size.width()) +
                                  QLatin1Char('x') + QString::number(size.height()) +
                                  QLatin1Char(' ') + scaleName();
            // Pages slide in and lists fill as answers arrive: the layout
            // comes to rest before it is judged; a fault that stays is one.
            QStringList faults;
            const auto atRest = [&] {
                faults = layoutFaultsAtTopAndEnd(window.get());
                return faults.isEmpty() && (pageName.isEmpty() || centred(pageName, size));
            };
            driver->waitUntil(atRest, 4000);
            driver->snapshot(QStringLiteral("layout_") + stop + QLatin1Char('_') +
                             QString::number(size.width()) + QLatin1Char('_') + scaleName());
            EXPECT_TRUE(faults.isEmpty())
                << where.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
            if (pageName.isEmpty())
                continue;
            QWidget *page = shown(pageName);
            ASSERT_NE(page, nullptr) << where.toStdString();
            const QRect inWindow(page->mapTo(window.get(), QPoint()), page->size());
            EXPECT_LE(inWindow.width(), kColumnWidth) << where.toStdString();
            EXPECT_TRUE(centred(pageName, size)) << where.toStdString() << ": not centred";
        }
    }

    // Whether the page `name`d lies in the middle of a window of `size`.
    bool centred(const QString &name, const QSize &size) const
    {
        QWidget *page = shown(name);
        if (!page)
            return false;
        const QRect inWindow(page->mapTo(window.get(), QPoint()), page->size());
        const int left = inWindow.left();
        const int right = size.width() - inWindow.right() - 1;
        return std::abs(left - right) <= 1;
    }

    // Leaves the page as a keyboard user does: Escape to what has focus, or
    // to the window when that is a line edit.
    void pressEscape()
    {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && qobject_cast<QLineEdit *>(focused) == nullptr ? focused
                                                                                  : window.get(),
                        Qt::Key_Escape);
    }

    QWidget *primaryTab(int index) const
    {
        return driver->named(QStringLiteral("primary-tab-%1").arg(index));
    }

    // Goes to primary tab `index` and waits for `page` on it.
    QWidget *onTab(int index, const QString &page)
    {
        if (QWidget *tab = primaryTab(index))
            driver->click(tab);
        return driver->waitFor([&] { return shown(page); });
    }

    // The visible sliding tab `index` inside `container`.
    QAbstractButton *subTab(QWidget *container, int index) const
    {
        for (auto *tab : container->findChildren<QAbstractButton *>(
                 QStringLiteral("orvat_sliding_tab_%1").arg(index)))
            if (tab->isVisible())
                return tab;
        return nullptr;
    }
};

TEST_F(LayoutRoad, EveryPageKeepsItsButtonsWholeAndUncoveredInOneColumn)
{
    QWidget *home = reachOnTab(0, [&] { return shown(QStringLiteral("home-page")); });
    ASSERT_NE(home, nullptr) << standin->output().toStdString();
    checkEverySize(QStringLiteral("home"), QStringLiteral("home-page"));

    QWidget *discover = onTab(1, QStringLiteral("discover-page"));
    ASSERT_NE(discover, nullptr);
    const char *discoverTabs[] = {"discover_square", "discover_following", "discover_communities"};
    for (int i = 0; i < 3; ++i) {
        QAbstractButton *tab = subTab(discover, i);
        ASSERT_NE(tab, nullptr) << i;
        driver->click(tab);
        driver->waitUntil([&] { return !shown(QStringLiteral("discover-post-skeleton")) &&
                                       !shown(QStringLiteral("discover-community-skeleton")); });
        checkEverySize(QString::fromLatin1(discoverTabs[i]), QStringLiteral("discover-page"));
    }

    ASSERT_NE(onTab(2, QStringLiteral("groups-page")), nullptr);
    checkEverySize(QStringLiteral("groups"));

    QWidget *messages = onTab(3, QStringLiteral("messages-page"));
    ASSERT_NE(messages, nullptr);
    checkEverySize(QStringLiteral("messages_chats"), QStringLiteral("messages-page"));
    QAbstractButton *friendsTab = subTab(messages, 1);
    ASSERT_NE(friendsTab, nullptr);
    driver->click(friendsTab);
    checkEverySize(QStringLiteral("messages_friends"), QStringLiteral("messages-page"));

    ASSERT_NE(onTab(4, QStringLiteral("mine-page")), nullptr);
    checkEverySize(QStringLiteral("mine"), QStringLiteral("mine-page"));

    // The buyer's orders: cards with a service person carry the most.
    QWidget *bookings =
        driver->clickUntil([&] { return shown(QStringLiteral("companion-mine-all")); },
                           [&] { return shown(QStringLiteral("companion_bookings_refresh")); });
    ASSERT_NE(bookings, nullptr);
    ASSERT_NE(driver->waitFor([&] { return shown(QStringLiteral("companion-card-provider")); }),
              nullptr);
    checkEverySize(QStringLiteral("companion_bookings"));
    pressEscape();
    ASSERT_NE(driver->waitFor([&] { return shown(QStringLiteral("mine-page")); }), nullptr);

    QWidget *settings = driver->clickUntil(
        [&] { return shown(QStringLiteral("mine-settings-entry")); },
        [&] { return driver->buttonWithText(QStringLiteral("关于")); });
    ASSERT_NE(settings, nullptr);
    checkEverySize(QStringLiteral("settings"));
    pressEscape();
}

// The sign-in page answers a number it cannot use with a toast beside its
// button, never over it.
TEST_F(LayoutRoad, TheSignInPagesToastLeavesItsButtonsUncovered)
{
    // The roads before leave the complete account signed in.
    if (!driver->named(QStringLiteral("login-submit"))) {
        signOut();
        if (HasFatalFailure())
            return;
    }
    QWidget *submit = driver->waitFor([&] { return shown(QStringLiteral("login-submit")); });
    ASSERT_NE(submit, nullptr) << standin->output().toStdString();
    auto *agreement =
        qobject_cast<QAbstractButton *>(driver->named(QStringLiteral("auth-agreement-toggle")));
    ASSERT_NE(agreement, nullptr);
    if (!agreement->isChecked())
        driver->click(agreement);
    for (const QSize &size : kWindowSizes) {
        resizeTo(size);
        const QString where = QString::number(size.width()) + QLatin1Char('x') +
                              QString::number(size.height()) + QLatin1Char(' ') + scaleName();
        driver->click(submit);
        ASSERT_NE(driver->waitFor([&] { return shown(QStringLiteral("orvat-toast")); }), nullptr)
            << where.toStdString();
        const QStringList faults = layoutFaults(window.get());
        driver->snapshot(QStringLiteral("layout_sign_in_toast_") + QString::number(size.width()) +
                         QLatin1Char('_') + scaleName());
        EXPECT_TRUE(faults.isEmpty())
            << where.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }
}

} // namespace
