// A creator homepage through the real app and a real stand-in: signed in as
// the complete account, a featured creator's card on "首页" opens the
// homepage with its header, counts and posts; "关于" lists the contacts, a
// web link goes to the browser (recorded here, nothing opens) and a plain
// handle says it cannot be opened; "加入社区" joins and opens the community.
// Runs after the sign-in road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

bool isA(const QObject *object, const char *className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

// Stands in for the desktop's browser: records what the app asks to open.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class CreatorHomepageRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
        startStandin();
        startClient();
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        RoadTest::TearDown();
    }

    // A featured creator card of the home tab (its body, not its buttons).
    QWidget *creatorCard() const
    {
        for (QWidget *widget : window->findChildren<QWidget *>())
            if (isA(widget, "orvat::HallCreatorCard") && widget->isVisible())
                return widget;
        return nullptr;
    }

    QWidget *homepage() const { return driver->named(QStringLiteral("creator_detail_page")); }

    QList<QPushButton *> contactRows() const
    {
        QList<QPushButton *> out;
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->objectName() == QStringLiteral("creator-contact") && button->isVisible())
                out.append(button);
        return out;
    }

    // The tab strip's tab labelled `label`.
    QWidget *tab(const QString &label) const
    {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text() != label)
                continue;
            const QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(button);
            if (a11y && a11y->role() == QAccessible::PageTab)
                return button;
        }
        return nullptr;
    }

    OpenedUrls opened;
};

TEST_F(CreatorHomepageRoad, AHomepageShowsItsCreatorItsContactsAndItsCommunity)
{
    QWidget *card = reachOnTab(0, [&] { return creatorCard(); });
    ASSERT_NE(card, nullptr) << "a seeded featured creator shows\n"
                             << standin->output().toStdString();
    driver->click(card);
    ASSERT_NE(driver->waitFor([&] { return homepage(); }), nullptr)
        << "the card opens the creator's homepage";
    ASSERT_NE(driver->waitFor([&] { return driver->named(QStringLiteral("creator-name")); }),
              nullptr)
        << standin->output().toStdString();
    auto *name = qobject_cast<QLabel *>(driver->named(QStringLiteral("creator-name")));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->text().isEmpty());
    EXPECT_NE(driver->waitFor([&] {
        QWidget *row = driver->named(QStringLiteral("creator-post-row"));
        if (!row)
            row = driver->named(QStringLiteral("creator-pinned-row"));
        if (row)
            return row;
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == QStringLiteral("TA 暂时还没有发布内容"))
                return static_cast<QWidget *>(label);
        return static_cast<QWidget *>(nullptr);
    }),
              nullptr)
        << "the posts tab shows the creator's works, or says there are none";
    driver->snapshot(QStringLiteral("creator_homepage_road"));
    // Another user's creator account: the bar reads the relationship.
    EXPECT_TRUE(driver->waitUntil([&] {
        for (const char *label : {"添加好友", "已申请", "对方已申请", "不可添加"})
            if (driver->buttonWithText(QString::fromUtf8(label)))
                return true;
        return false;
    })) << "the add-friend bar shows what the viewer may do";
    EXPECT_EQ(driver->buttonWithText(QStringLiteral("重试添加好友")), nullptr);

    // "关于": a web contact goes to the browser, a plain handle does not.
    QWidget *about = driver->waitFor([&] { return tab(QStringLiteral("关于")); });
    if (about) {
        driver->click(about);
        // The pages slide over "社区" first, and a press stops the slide there:
        // the contacts count once they rest where the page ends.
        int lastX = -1;
        driver->waitUntil(
            [&] {
                const QList<QPushButton *> rows = contactRows();
                const int x = rows.isEmpty() ? -1 : rows.first()->mapTo(window.get(), QPoint()).x();
                const bool resting = x >= 0 && x == lastX && x < window->width() / 2;
                lastX = x;
                return resting;
            },
            3000);
        for (QPushButton *row : contactRows()) {
            const bool web = row->text().contains(QStringLiteral("http"));
            const qsizetype before = opened.urls.size();
            driver->click(row);
            if (web) {
                EXPECT_TRUE(driver->waitUntil([&] { return opened.urls.size() == before + 1; }))
                    << row->text().toStdString();
            } else {
                EXPECT_NE(driver->waitFor([&] {
                    return driver->buttonWithText(QStringLiteral("无法打开链接，请稍后重试"))
                               ? driver->buttonWithText(QStringLiteral("无法打开链接，请稍后重试"))
                               : driver->ofClass("orvat::OrvatToastMessage");
                }),
                          nullptr)
                    << row->text().toStdString();
                EXPECT_EQ(opened.urls.size(), before);
            }
        }
        driver->snapshot(QStringLiteral("creator_homepage_road_about"));
    }

    // "加入社区" joins and opens the community; "进入社区" only opens it.
    auto *community =
        qobject_cast<QPushButton *>(driver->named(QStringLiteral("creator-community-button")));
    if (community) {
        driver->click(community);
        EXPECT_NE(driver->waitFor([&] { return driver->named(QStringLiteral("community_detail_page")); }),
                  nullptr)
            << standin->output().toStdString();
    }
}

} // namespace

#include "creator_homepage_road_test.moc"
