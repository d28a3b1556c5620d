// "创作者设置" against a loopback service: a change under review locks the
// tags row, the certification texts, the direct-message labels and the two
// load error views.
#include "app/api/client/network_client.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/creator_settings/creator_settings_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;

// Opens the settings page on one canned reply and compares the text and state of its rows, or of
// its error view. SettingsScreen registers the reply and opens the route; the test then waits for
// a text that depends on the answer, since the page exists before its data does. The text helpers
// are static and are checked without a screen.
const QString kSettings = QStringLiteral("/api/v1/me/creator-settings");

// The pending change is the one part a test chooses. The two current interests have other ids than
// the proposed one, so the tags row can show which set it displays.
json settings(json pending)
{
    return {{"direct_message_policy", "mutual"},
            {"auto_reply_enabled", true},
            {"auto_reply_content", "稍后回复"},
            {"certification_name", "旅行博主"},
            {"main_interests",
             json::array({{{"id", "101"}, {"name", "旅行"}}, {{"id", "201"}, {"name", "摄影"}}})},
            {"pending_interest_change", std::move(pending)},
            {"creator_interest_version", 3},
            {"certified_at", "2025-04-01T08:00:00Z"},
            {"version", 2}};
}

class SettingsScreen : public test::RoutedPageScreen
{
public:
    explicit SettingsScreen(FakeReply reply)
    {
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{
                        .path = QStringLiteral("/mine/creator-settings"),
                        .builder = [&c](const RouteState &) { return new CreatorSettingsPage(c); }},
                };
            },
            QSize(400, 760));
        // The callback holds its own copy of the reply, so it doesn't depend on the constructor's
        // parameter.
        open(QStringLiteral("/mine/creator-settings"),
             [this, reply] { server.on("GET", kSettings, reply); });
    }
    ~SettingsScreen() override { server.holdEverything(); }
    CreatorSettingsPage *settingsPage() const { return page<CreatorSettingsPage>(); }
};

TEST(CreatorSettingsPage, AChangeUnderReviewLocksTheTagsRow)
{
    SettingsScreen screen(FakeReply::envelope(settings(
        {{"status", "pending"}, {"interests", json::array({{{"id", "303"}, {"name", "美食"}}})}})));
    // The label is what "mutual" turns into, so seeing it means the reply has reached the rows.
    // row() is dereferenced as soon as the page exists, which relies on the rows being made with
    // the page.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.settingsPage() &&
               screen.settingsPage()->row(QStringLiteral("私信设置"))->value() == "仅互相关注";
    }));
    CreatorSettingsPage &page = *screen.settingsPage();
    // The row keeps the current tags, joined by "、"; the proposed 美食 must not appear before it is
    // approved.
    EXPECT_EQ(page.row(QStringLiteral("主营行业标签"))->value(), QStringLiteral("旅行、摄影"));
    EXPECT_FALSE(page.row(QStringLiteral("主营行业标签"))->isTappable());
    EXPECT_TRUE(page.row(QStringLiteral("标签变更状态"))->isVisible());
    EXPECT_EQ(page.row(QStringLiteral("标签变更状态"))->value(), QStringLiteral("审核中"));
    // The row exists but is hidden: the change is still pending, so there is no result to show.
    EXPECT_FALSE(page.row(QStringLiteral("上次审核结果"))->isVisible());
    EXPECT_EQ(page.row(QStringLiteral("自动回复"))->value(), QStringLiteral("已开启"));
    EXPECT_EQ(page.row(QStringLiteral("认证时间"))->value(), QStringLiteral("2025-04-01"));
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("creator_settings_pending"));
}

TEST(CreatorSettingsPage, TextsOfTheCertificationAndDirectMessages)
{
    struct Case
    {
        std::optional<QString> certifiedAt;
        const char *shown;
    };
    // A timestamp is cut to its date. Blank and missing both mean no end date, so spaces alone
    // must count as empty. A text too short to hold a date, such as "2025", comes through
    // unchanged.
    const Case cases[] = {{QStringLiteral("2025-04-01T08:00:00Z"), "2025-04-01"},
                          {QStringLiteral("  "), "长期有效"},
                          {std::nullopt, "长期有效"},
                          {QStringLiteral("2025"), "2025"}};
    for (const Case &c : cases)
        EXPECT_EQ(CreatorSettingsPage::certifiedAtText(c.certifiedAt), QString::fromUtf8(c.shown));
    EXPECT_EQ(CreatorSettingsPage::directMessageLabel(QStringLiteral("closed")),
              QStringLiteral("关闭私信"));
    EXPECT_EQ(CreatorSettingsPage::directMessageLabel(QStringLiteral("strangers")),
              QStringLiteral("所有人"));
}

TEST(CreatorSettingsPage, ANotYetActiveIdentityIs40401With404Only)
{
    struct Case
    {
        int status;
        const char *title;
    };
    // Both replies carry the same code 40401, so the HTTP status alone decides: 404 leads back to
    // "我的", 403 offers a reload. Each round has its own screen, destroyed before the next is
    // built.
    for (const Case &c : {Case{404, "创作者身份尚未生效"}, Case{403, "创作者设置加载失败"}}) {
        SettingsScreen screen(
            FakeReply::envelope(nullptr, 40401, QStringLiteral("创作者不存在"), c.status));
        // The title label is there with an empty text until the load has failed, so a non-empty
        // title marks the end of the wait.
        ASSERT_TRUE(screen.waitFor([&] {
            return screen.settingsPage() && !screen.settingsPage()->errorTitle()->text().isEmpty();
        }));
        EXPECT_EQ(screen.settingsPage()->errorTitle()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(screen.settingsPage()->errorButton()->text(),
                  c.status == 404 ? QStringLiteral("返回我的") : QStringLiteral("重新加载"));
    }
}

} // namespace
} // namespace orvat
