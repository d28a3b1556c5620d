// Revising an order that waits for a service person, through the real app
// and a fresh stand-in world: the home card opens the buyer 13800000001's
// newest order (waiting), "修改待匹配需求" opens the reservation form in its
// revise use with the order's time, people and contact; a new date from the
// picker keeps the clock time, and "确认并更新需求" sends the revision and
// puts the order page back in the form's place. Runs after the earlier roads.
#include "companion_booking_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class CompanionReserveRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        // The earlier roads moved the newest order on; a fresh world has it waiting.
        startStandin(true);
        startClient();
    }

    QWidget *reservePage() const
    {
        for (QWidget *page :
             window->findChildren<QWidget *>(QStringLiteral("companion-reserve-page")))
            if (page->isVisible())
                return page;
        return nullptr;
    }
    template <typename T> T *inReserve(const QString &name) const
    {
        QWidget *page = reservePage();
        return page ? page->findChild<T *>(name) : nullptr;
    }
};

TEST_F(CompanionReserveRoad, AWaitingOrderIsRevisedFromTheForm)
{
    const auto findRecent = [&]() -> QWidget * {
        QWidget *found = window->findChild<QWidget *>(QStringLiteral("companion-home-recent"));
        return found && found->isVisible() &&
                       static_cast<QAbstractButton *>(found)->text().contains(QStringLiteral(" · "))
                   ? found
                   : nullptr;
    };
    // The fresh world ended the stored session, which the client learns a
    // moment after it shows the home: sign in again, and wait until the
    // sign-in is through before looking on.
    QWidget *recent = nullptr;
    for (int attempt = 0; attempt < 3 && !recent; ++attempt) {
        recent = driver->waitFor([&]() -> QWidget * {
            if (QWidget *found = findRecent())
                return found;
            if (QWidget *login = driver->named(QStringLiteral("login-submit")))
                return login;
            for (const char *step : {"accept", "intro-guide-skip-0"}) {
                if (QWidget *button = driver->named(QString::fromLatin1(step))) {
                    driver->click(button);
                    return nullptr;
                }
            }
            if (QWidget *tab = driver->named(QStringLiteral("primary-tab-0")))
                driver->click(tab);
            return nullptr;
        });
        if (recent && recent->objectName() == QStringLiteral("login-submit")) {
            signInWithSmsCode(kCompleteAccount);
            ASSERT_TRUE(
                driver->waitUntil([&] { return !driver->named(QStringLiteral("login-submit")); }));
            recent = nullptr;
        }
    }
    ASSERT_NE(recent, nullptr) << standin->output().toStdString();
    // Found anew for each click: the home tab rebuilds its companion block as
    // its data comes in, and a click on the one found first may go nowhere.
    CompanionBookingScreen booking(window.get());
    ASSERT_NE(driver->clickUntil(findRecent, [&] { return booking.page(); }), nullptr)
        << standin->output().toStdString();
    QPushButton *revise = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] {
        return (revise = booking.action(QStringLiteral("revise"))) != nullptr;
    })) << "a waiting order can be revised\n"
        << standin->output().toStdString();
    EXPECT_EQ(revise->text(), QStringLiteral("修改待匹配需求"));
    driver->click(revise);

    QLineEdit *name = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] {
        name = inReserve<QLineEdit>(QStringLiteral("companion-reserve-name"));
        return name && name->isVisible();
    })) << standin->output().toStdString();
    EXPECT_TRUE(name->isReadOnly()) << "a revision keeps the contact";
    EXPECT_FALSE(name->text().isEmpty());
    auto *submit = inReserve<QPushButton>(QStringLiteral("companion-reserve-submit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(submit->text(), QStringLiteral("确认并更新需求"));
    EXPECT_FALSE(submit->isEnabled()) << "the agreement is not ticked yet";
    driver->snapshot(QStringLiteral("companion_reserve_revise"));

    // The picker opens on the order's date; confirming it keeps date and time.
    auto *date = inReserve<QAbstractButton>(QStringLiteral("companion-reserve-date"));
    ASSERT_NE(date, nullptr);
    driver->scrollIntoView(date);
    driver->click(date);
    QWidget *confirm =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("确定")); });
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);

    auto *agreement = inReserve<QCheckBox>(QStringLiteral("companion-reserve-agreement"));
    ASSERT_NE(agreement, nullptr);
    driver->scrollIntoView(agreement);
    driver->click(agreement);
    ASSERT_TRUE(driver->waitUntil([&] { return submit->isEnabled(); }));
    driver->click(submit);

    // The order page takes the form's place.
    const bool replaced = driver->waitUntil([&] { return !reservePage() && booking.page(); });
    driver->snapshot(QStringLiteral("companion_reserve_revised"));
    ASSERT_TRUE(replaced) << standin->output().toStdString();
    EXPECT_TRUE(driver->waitUntil([&] {
        return booking.action(QStringLiteral("revise")) != nullptr;
    })) << "still waiting, still revisable";
}

} // namespace
