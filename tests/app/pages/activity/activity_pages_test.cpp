/*
 * Drives the activity detail and content pages in a routed window against a fake REST server and
 * checks what they show, what they request and where their buttons lead. Each test builds an
 * ActivityScreen, whose constructor registers the routes, hands the test's server script to the
 * opening step and navigates to the page. The detail tests reply with activity(), often with a few
 * keys overwritten, and wait for a Shown state before they read texts or buttons. The post and
 * publish routes are plain label pages, so a navigation is judged by the router's location.
 */
#include "app/api/activity/activity_repository.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/activity/activity_content_page.h"
#include "app/pages/activity/activity_cover_header.h"
#include "app/pages/activity/activity_detail_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace orvat::test {
namespace {

// The id 7 here must agree with the default location of ActivityScreen and with the path that the
// button test compares against.
const QString kPath = QStringLiteral("/api/v1/activities/7");

// A complete reply that tests copy and then alter. The topics arrive with sort_order 3, 1, 2, so a
// page that kept the wire order would fail, and the two dates are written in different forms.
nlohmann::json activity()
{
    // A braced list becomes a JSON object only when each element is a pair starting with a string.
    // Each rule therefore needs its own double braces: with single ones the two "content" pairs
    // would merge into one object instead of an array of two.
    return {{"id", 7},
            {"title", "城市漫步季"},
            {"summary", "带上相机，走进街巷。"},
            {"content", "活动期间发布带话题的动态即可参与。\n路线不限。"},
            {"cover_url", ""},
            {"starts_at", "2025-03-01T08:00:00Z"},
            {"ends_at", "2025-3-31"},
            {"topics",
             {{{"id", 3}, {"name", "摄影日常"}, {"sort_order", 3}, {"role", "related"}},
              {{"id", 1}, {"name", "周末去哪儿"}, {"sort_order", 1}, {"role", "related"}},
              {{"id", 2}, {"name", "城市漫步"}, {"sort_order", 2}, {"role", "related"}}}},
            {"rules", {{{"content", "带上活动主话题。"}}, {{"content", "内容须为本人原创。"}}}},
            {"can_participate", true},
            {"current_entry_post_id", nullptr},
            {"participation_block_reason", nullptr}};
}

// Hosts the activity routes; the content page takes no container and the detail page gets its id
// from the path.
class ActivityScreen : public RoutedPageScreen
{
public:
    ActivityScreen(const std::function<void(FakeRestServer &)> &prepare,
                   const QString &location = AppRoutes::activityDetailPath(7))
    {
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/activities/:activity_id"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // The parameter is dereferenced unchecked because this route
                                  // only matches a path that has an activity_id segment. The
                                  // container is captured by reference and must outlive the
                                  // builder.
                                  return new ActivityDetailPage(
                                      c, state.pathParameter(QStringLiteral("activity_id"))
                                             ->toLongLong());
                              }},
                    Route{.path = AppRoutes::activityContent,
                          .builder = [](const RouteState &) { return new ActivityContentPage; }},
                    Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage},
                    Route{.path = QStringLiteral("/publish"), .builder = labelPage},
                };
            },
            QSize(390, 760));
        // The callback refers to the constructor's arguments, so it is valid only while open()
        // runs and must not be kept for later.
        open(location, [&] { prepare(server); });
    }

    ActivityDetailPage *detail() const { return page<ActivityDetailPage>(); }
    // The null check lets a wait begin before the router has put the page up. Callers assert the
    // result, because detail() may still be null when the wait fails.
    bool shows(ActivityDetailPage::Shown shown)
    {
        return waitFor([&] { return detail() && detail()->shown() == shown; });
    }
};

TEST(ActivityDetailPage, ShowsTheActivityWithSortedPillsDatesRulesAndTheParticipationTopic)
{
    ActivityScreen screen([](FakeRestServer &server) {
        server.on("GET", kPath, FakeReply::envelope(activity()));
    });
    ASSERT_TRUE(screen.shows(ActivityDetailPage::Shown::content));
    const QStringList texts = screen.detail()->texts();
    // The comparison covers order as well as content: pills sorted by sort_order, then title,
    // dates, summary, content, numbered rules and the participation topic, which is the first
    // sorted pill again. The full timestamp becomes 2025.03.01, while "2025-3-31" comes through as
    // it was sent.
    const QStringList expected = {
        QStringLiteral("#周末去哪儿"),   QStringLiteral("#城市漫步"),
        QStringLiteral("#摄影日常"),     QStringLiteral("城市漫步季"),
        QStringLiteral("活动时间：2025.03.01 - 2025-3-31"),
        QStringLiteral("带上相机，走进街巷。"),
        QStringLiteral("活动期间发布带话题的动态即可参与。\n路线不限。"),
        QStringLiteral("活动规则"),      QStringLiteral("1"),
        QStringLiteral("带上活动主话题。"), QStringLiteral("2"),
        QStringLiteral("内容须为本人原创。"), QStringLiteral("参与主话题  #周末去哪儿"),
    };
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(screen.detail()->header()->cover()->address(),
              QString::fromLatin1(ActivityCoverHeader::fallbackCover))
        << "no cover: the packaged banner";
    QPushButton *button = screen.detail()->participationButton();
    EXPECT_EQ(button->text(), QStringLiteral("立即参与"));
    // Assistive tools read the accessible name rather than the painted label, so the two are
    // checked separately.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
              QStringLiteral("立即参与"));
    saveSnapshots(screen.window(), QStringLiteral("activity_detail"));

    // The cover gives way as the page scrolls, down to the bar; a low window
    // makes the short activity scroll.
    screen.window().resize(390, 420);
    QScrollBar *scroll = screen.detail()->scrollArea()->verticalScrollBar();
    // The layout follows the resize later, and a scroll bar clamps setValue to its current
    // maximum. Without this wait, 100 could be cut short and the height below would be wrong.
    ASSERT_TRUE(screen.waitFor([&] { return scroll->maximum() > 200; })) << scroll->maximum();
    scroll->setValue(100);
    // Heights are read straight after setValue with no wait, so the header has to resize within
    // the scroll bar's own change signal.
    EXPECT_EQ(screen.detail()->header()->height(), 120);
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(screen.detail()->header()->height(), ActivityCoverHeader::collapsedHeight);
    saveSnapshots(screen.window(), QStringLiteral("activity_detail_scrolled"));
    scroll->setValue(0);
    EXPECT_EQ(screen.detail()->header()->height(), ActivityCoverHeader::expandedHeight);
}

// Runs the participation button through its combinations of entry, right to join and reason,
// checking label, enabled state and the route that a press opens.
TEST(ActivityDetailPage, TheButtonFollowsTheEntryAndTheRightToTakePart)
{
    struct Case
    {
        const char *what;
        // These are JSON values rather than C++ types so that a row can hold null or a value of
        // the wrong type.
        nlohmann::json entry;
        nlohmann::json canParticipate;
        nlohmann::json reason;
        QString label;
        bool enabled;
        QString pattern; // the route a click opens, empty for none
    };
    // An entry comes first: with 88 the button stays enabled even when can_participate is false.
    // Without one, only the JSON boolean true allows joining; the string "true" in the last row
    // counts as no. The server's reason then becomes the label, and a null reason gives the page's
    // own text.
    const Case cases[] = {
        {"an entry, can join", 88, true, nullptr, QStringLiteral("查看我的参与动态"), true,
         QStringLiteral("/posts/:post_id")},
        {"an entry, cannot join", 88, false, "活动已结束", QStringLiteral("查看我的参与动态"),
         true, QStringLiteral("/posts/:post_id")},
        {"no entry, can join", nullptr, true, nullptr, QStringLiteral("立即参与"), true,
         QStringLiteral("/publish")},
        {"no entry, cannot join, a reason", nullptr, false, "名额已满",
         QStringLiteral("名额已满"), false, {}},
        {"no entry, cannot join, no reason", nullptr, "true", nullptr,
         QStringLiteral("暂不可参与"), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json data = activity();
        data["current_entry_post_id"] = c.entry;
        data["can_participate"] = c.canParticipate;
        data["participation_block_reason"] = c.reason;
        // The lambda holds a reference to data, which is declared before the screen and so
        // outlives it.
        ActivityScreen screen(
            [&data](FakeRestServer &server) { server.on("GET", kPath, FakeReply::envelope(data)); });
        ASSERT_TRUE(screen.shows(ActivityDetailPage::Shown::content));
        QPushButton *button = screen.detail()->participationButton();
        EXPECT_EQ(button->text(), c.label);
        EXPECT_EQ(button->isEnabled(), c.enabled);
        // The accessible press does what a click does.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Gives a wrongly started navigation time to happen; otherwise the disabled rows below
        // could pass too early.
        screen.settle();
        if (c.pattern.isEmpty()) {
            EXPECT_TRUE(screen.router().location().startsWith(QStringLiteral("/activities/")));
            continue;
        }
        // The location changes some time after the press, so the path is read only once it differs
        // from the activity's.
        ASSERT_TRUE(screen.waitFor([&] { return screen.router().location() != AppRoutes::activityDetailPath(7); }));
        // Parsing as a URL separates the path from the query, which the publish route uses to
        // carry the activity and topic.
        const QUrl location(screen.router().location());
        if (c.pattern == QStringLiteral("/posts/:post_id")) {
            EXPECT_EQ(location.path(), QStringLiteral("/posts/88"));
        } else {
            EXPECT_EQ(location.path(), QStringLiteral("/publish"));
            const QUrlQuery query(location);
            EXPECT_EQ(query.queryItemValue(QStringLiteral("activity_id")), QStringLiteral("7"));
            EXPECT_EQ(query.queryItemValue(QStringLiteral("activity_topic_id")),
                      QStringLiteral("1"))
                << "the participation topic: the first after sorting";
            // The topic name is not ASCII and travels percent-encoded, so it has to be fully
            // decoded before the comparison.
            EXPECT_EQ(query.queryItemValue(QStringLiteral("activity_topic_name"),
                                           QUrl::FullyDecoded),
                      QStringLiteral("周末去哪儿"));
        }
        EXPECT_TRUE(screen.router().canPop()) << "a plain push over the activity";
    }
}

TEST(ActivityDetailPage, AFailureOffersARetryThatLoadsAgain)
{
    ActivityScreen screen([](FakeRestServer &server) {
        // Queued replies are used in order: the first GET gets the 400 and the retry gets the good
        // activity.
        server.enqueue("GET", kPath,
                       FakeReply::envelope(nullptr, 40001, QStringLiteral("参数错误"), 400));
        nlohmann::json bare = activity();
        bare["rules"] = nullptr;
        // The cover address is built in here because the server's origin is known only at run
        // time; the check below compares just the ending for the same reason.
        bare["cover_url"] = server.origin().toStdString() + "/cover.png";
        server.enqueue("GET", kPath, FakeReply::envelope(bare));
    });
    ASSERT_TRUE(screen.shows(ActivityDetailPage::Shown::failure));
    QPushButton *retry = screen.detail()->retryButton();
    // The label is the page's own wording, not the message that came with the error reply.
    EXPECT_EQ(retry->text(), QStringLiteral("活动加载失败，点击重试"));
    EXPECT_TRUE(retry->isVisible());
    saveSnapshots(screen.window(), QStringLiteral("activity_detail_failure"));
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(screen.shows(ActivityDetailPage::Shown::content));
    // One failed load plus one retry makes two, so the page neither retries by itself nor loads
    // twice for a click.
    EXPECT_EQ(screen.server.count("GET", kPath), 2);
    EXPECT_TRUE(screen.detail()->texts().contains(QStringLiteral("暂无补充规则")));
    EXPECT_TRUE(screen.detail()->header()->cover()->address().endsWith(QStringLiteral("/cover.png")));
}

TEST(ActivityDetailPage, AnUndecodableActivityShowsNothingPartial)
{
    ActivityScreen screen([](FakeRestServer &server) {
        nlohmann::json broken = activity();
        // An empty topic list makes the whole activity invalid, though every other field is good.
        // The page has to end in failure with no texts at all, not show the parts it could read.
        broken["topics"] = nlohmann::json::array();
        server.on("GET", kPath, FakeReply::envelope(broken));
    });
    ASSERT_TRUE(screen.shows(ActivityDetailPage::Shown::failure));
    EXPECT_TRUE(screen.detail()->texts().isEmpty());
}

TEST(ActivityContentPage, TheVideoTabTurnsTheFirstSampleIntoAVideo)
{
    // Nothing is scripted on the server because the samples checked here do not depend on a reply.
    ActivityScreen screen([](FakeRestServer &) {}, AppRoutes::activityContent);
    auto *page = screen.page<ActivityContentPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tabBar()->labels(),
              (QStringList{QStringLiteral("全部"), QStringLiteral("图文"), QStringLiteral("视频")}));
    EXPECT_FALSE(page->firstCardIsVideo());
    QStringList texts;
    for (const QLabel *label : page->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("向野出发")));
    EXPECT_TRUE(texts.contains(QStringLiteral("露营达人小K")));
    EXPECT_TRUE(texts.contains(QStringLiteral("精选参与内容")));
    saveSnapshots(screen.window(), QStringLiteral("activity_content"));
    // Indexes follow the labels above: 0 is 全部, 1 is 图文 and 2 is 视频.
    page->selectTab(2);
    screen.settle();
    EXPECT_TRUE(page->firstCardIsVideo());
    EXPECT_EQ(page->tabBar()->selectedIndex(), 2);
    saveSnapshots(screen.window(), QStringLiteral("activity_content_video"));
    // Going back to a tab other than the video one must restore the first card at once, as nothing
    // is settled before the check.
    page->selectTab(1);
    EXPECT_FALSE(page->firstCardIsVideo());
}

} // namespace
} // namespace orvat::test
