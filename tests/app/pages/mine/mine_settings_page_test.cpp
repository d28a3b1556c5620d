// The settings menu: its three sections, where each entry leads, and a double
// tap that opens one page.
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_menu_section.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/mine/mine_settings_page.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Mounts the real settings page on its route and puts a label page behind each of the six places
// it leads to, so a test can judge a tap by the router's location without building the real
// destinations.
class SettingsScreen : public RoutedPageScreen
{
public:
    SettingsScreen()
    {
        build(
            {},
            [](ProviderContainer &) {
                std::vector<RouteEntry> routes{
                    Route{.path = QStringLiteral("/mine/settings"),
                          .builder = [](const RouteState &) { return new MineSettingsPage; }}};
                for (const char *path :
                     {"/mine/security", "/mine/notifications", "/membership/appearance",
                      "/membership/themes", "/mine/help", "/mine/about"})
                    routes.push_back(
                        Route{.path = QString::fromLatin1(path), .builder = labelPage});
                return routes;
            },
            QSize(390, 760));
        open(QStringLiteral("/mine/settings"), {});
        advance(400ms);
    }

    MineSettingsPage *settings() const { return page<MineSettingsPage>(); }
    QStringList stack() { return router().rootNavigator()->locations(); }
    void back()
    {
        spawn(popTop(&router()), QStringLiteral("test.pop"));
        advance(400ms);
    }

private:
    // The QPointer is taken by value, so the coroutine keeps its own copy, and it turns null if
    // the router is destroyed first. Being static, the task also holds no pointer to the screen.
    static QCoro::Task<> popTop(QPointer<Router> router)
    {
        if (router)
            co_await router->pop();
    }
};

void tap(QWidget *row)
{
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
}

TEST(MineSettingsPage, ThreeSectionsLeadToTheirPagesWithoutValues)
{
    SettingsScreen screen;
    MineSettingsPage *page = screen.settings();
    ASSERT_NE(page, nullptr);
    // Titles and locations are paired by index: tapping row i must open locations[i]. Only the
    // titles are compared with the row count, so both lists of a section have to stay the same
    // length.
    const struct
    {
        MineMenuSection *section;
        QStringList titles;
        QStringList locations;
    } sections[] = {
        {page->accountSection(),
         {QStringLiteral("账号与安全"), QStringLiteral("通知与推送")},
         {QStringLiteral("/mine/security"), QStringLiteral("/mine/notifications")}},
        {page->appearanceSection(),
         {QStringLiteral("头像装扮"), QStringLiteral("主页主题")},
         {QStringLiteral("/membership/appearance"), QStringLiteral("/membership/themes")}},
        {page->supportSection(),
         {QStringLiteral("用户帮助与反馈"), QStringLiteral("关于")},
         {QStringLiteral("/mine/help"), QStringLiteral("/mine/about")}},
    };
    EXPECT_LT(page->accountSection()->geometry().bottom(),
              page->appearanceSection()->geometry().top());
    EXPECT_LT(page->appearanceSection()->geometry().bottom(),
              page->supportSection()->geometry().top());
    for (const auto &s : sections) {
        // Stops the test on a wrong count, because the loop below indexes rows() by the number of
        // titles.
        ASSERT_EQ(s.section->rows().size(), s.titles.size());
        for (int i = 0; i < s.titles.size(); ++i) {
            SCOPED_TRACE(s.titles[i].toStdString());
            MineSettingRow *row = s.section->rows()[i];
            EXPECT_EQ(row->title(), s.titles[i]);
            EXPECT_TRUE(row->shownValue().isEmpty());
            tap(row);
            screen.advance(400ms);
            EXPECT_EQ(screen.router().location(), s.locations[i]);
            screen.back();
            // Adds to the 400ms already spent in back(), so a full second passes before the
            // location is read and the next row of the same page is tapped.
            screen.advance(600ms);
            EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/settings"));
        }
    }
    saveSnapshots(screen.window(), QStringLiteral("mine_settings_page"));
}

TEST(MineSettingsPage, ADoubleTapOpensTheNotificationSettingsOnce)
{
    SettingsScreen screen;
    MineSettingRow *row = screen.settings()->accountSection()->row(QStringLiteral("通知与推送"));
    ASSERT_NE(row, nullptr);
    // The depth is compared with its value before the taps, not with a fixed number, so the test
    // does not depend on what lies under the menu.
    const int before = int(screen.stack().size());
    // Two taps come with no time between them and a third 100ms later, which covers both a fast
    // double tap and a tap while the first one is still taking effect. Together they may add one
    // location.
    tap(row);
    tap(row);
    screen.advance(100ms);
    tap(row);
    screen.advance(600ms);
    EXPECT_EQ(screen.stack().size(), before + 1);
    EXPECT_EQ(screen.stack().last(), QStringLiteral("/mine/notifications"));
}

TEST(MineSettingsPage, BackLeavesTheMenu)
{
    SettingsScreen screen;
    // Closes through the page's own scaffold instead of back(), and must end on /home, a location
    // that the fixture's route list does not declare.
    screen.settings()->scaffold()->closePage();
    screen.advance(600ms);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/home"));
}

} // namespace
