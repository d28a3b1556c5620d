// The search pages in a routed window against a loopback service: the entry
// with its chips and history, the results with their four tabs, highlights,
// cards and paging, and pictures of both at scales 1 and 2.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/core/platform/platform_providers.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/community/community_summary_card.h"
#include "app/components/post/post_follow_button.h"
#include "app/components/search/search_header_bar.h"
#include "app/components/search/search_result_cards.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/search/search_page.h"
#include "app/pages/search/search_results_page.h"
#include "app/pages/search/search_results_tab.h"
#include "app/viewmodels/search/search_results_tab_state.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kHot = QStringLiteral("/api/v1/search/hot_keywords");
const QString kResults = QStringLiteral("/api/v1/search/results");

// The intro is the same for every creator and contains the keyword the tests search for; the
// follower count and follow state are what vary.
json creator(qint64 id, const char *name, qint64 followers, bool following = false)
{
    return {{"id", id},
            {"display_name", name},
            {"intro", "记录每一次旅行，也分享路上的小事。"},
            {"follower_count", followers},
            {"is_following", following}};
}

// The author id is 100 plus the post id, so post 1 has author 101 and the two ids cannot be
// mistaken for each other.
json post(qint64 id, const char *title, const char *content = "")
{
    return {{"id", id},
            {"title", title},
            {"content", content},
            {"view_count", 12000},
            {"like_count", 30},
            {"author", {{"id", 100 + id}, {"display_name", "星河旅人"}}}};
}

// Builds one page of a list. A null cursor leaves "next_cursor" out altogether instead of sending
// a JSON null.
json page(json items, const char *cursor, bool more)
{
    json out = {{"items", items}, {"has_more", more}};
    if (cursor)
        out["next_cursor"] = cursor;
    return out;
}

// Answers like the service: `all` carries creators and contents, the others
// their own kind; contents page on in pages of `perPage` up to `total`.
struct World
{
    // The server handlers read these values on each request, so a test can change them between two
    // requests without registering the handlers again.
    int total = 3;
    int perPage = 20;
    bool failHot = false;
};

// The cursor is simply the index of the next item. With 95 items in pages of 20, a request from 0
// gets items 0 to 19 and cursor "20"; one from 80 gets items 80 to 94, no cursor and has_more
// false, as 100 lies beyond the total.
json contentsPage(const World &world, int from)
{
    json items = json::array();
    for (int i = from; i < std::min(world.total, from + world.perPage); ++i) {
        // The first two items are special: one has the keyword in its title and no content, the
        // other a blank title, so a card has to take its text from the content. The rest are
        // filler with numbered titles.
        if (i == 0)
            items.push_back(post(1, "川西旅行七日路线", ""));
        else if (i == 1)
            items.push_back(post(2, "   ", "有树荫、有溪流，晚上能看到星星。适合周末的短途旅行。再写一些让它变长的内容。"));
        else
            items.push_back(post(i + 1, ("Travel 日记 " + std::to_string(i + 1)).c_str()));
    }
    // The string made from the number is a temporary, but it lives until the whole return
    // expression is done, and page() has copied it by then.
    const int next = from + world.perPage;
    return page(items, next < world.total ? std::to_string(next).c_str() : nullptr,
                next < world.total);
}

// Builds the reply from the request's query. A missing cursor converts to 0, which is the first
// page. A scope other than "all", "content" or "creators" is answered with communities.
json answer(const World &world, const RecordedRequest &request)
{
    const QUrlQuery query(request.rawQuery);
    const QString scope = query.queryItemValue(QStringLiteral("scope"));
    const int from = query.queryItemValue(QStringLiteral("cursor")).toInt();
    json data = {{"keyword", query.queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded)
                                 .toStdString()},
                 {"scope", scope.toStdString()}};
    // The counts cover the three forms of the follower label: 9999 in full, 12000 with a decimal
    // and 30000 without one. The second creator is already followed.
    const json creators = page(json::array({creator(7, "旅行笔记阿远", 9999),
                                            creator(8, "漫游小队长", 12000, true),
                                            creator(9, "出发吧少年", 30000)}),
                               nullptr, false);
    if (scope == QLatin1String("all")) {
        data["creators"] = creators;
        data["contents"] = contentsPage(world, from);
    } else if (scope == QLatin1String("content")) {
        data["contents"] = contentsPage(world, from);
    } else if (scope == QLatin1String("creators")) {
        data["creators"] = creators;
    } else {
        // The first community has no "viewer" entry and should offer to join; the second is marked
        // as joined and should show an arrow instead.
        data["communities"] = page(
            json::array({{{"id", 6},
                          {"name", "夜骑小队"},
                          {"description", "每周三晚上环湖，周末也约骑行旅行。"},
                          {"member_count", 99999}},
                         {{"id", 9},
                          {"name", "旅行搭子"},
                          {"member_count", 12},
                          {"viewer", {{"is_joined", true}}}}}),
            nullptr, false);
    }
    return data;
}

// Puts the real entry and results pages into a routed window and answers their two requests from a
// World. Posts, creators and communities lead to labels, so these routes exist without the pages
// behind them.
class SearchScreen : public RoutedPageScreen
{
public:
    explicit SearchScreen(QSize size = QSize(390, 760))
    {
        applyAppTheme();
        build(
            {},
            [](ProviderContainer &c) {
                // Makes a route builder whose label shows the URI it was opened with and carries
                // the given object name, by which it can be found.
                const auto stub = [](const QString &name) {
                    return [name](const RouteState &state) {
                        auto *label = new QLabel(state.uri);
                        label->setObjectName(name);
                        return label;
                    };
                };
                // The builders keep a reference to the provider container, so it has to live for
                // as long as the router can still build pages.
                return std::vector<RouteEntry>{
                    Route{.path = AppRoutes::search,
                          .builder = [&c](const RouteState &) { return new SearchPage(c); }},
                    Route{.path = AppRoutes::searchResults,
                          .builder =
                              [&c](const RouteState &state) {
                                  // A keyword or scope missing from the address reaches the page
                                  // as an empty string, not as an error.
                                  return new SearchResultsPage(
                                      c,
                                      state.queryParameter(QStringLiteral("keyword"))
                                          .value_or(QString()),
                                      searchScopeFromApiValue(
                                          state.queryParameter(QStringLiteral("scope"))
                                              .value_or(QString())));
                              }},
                    Route{.path = QStringLiteral("/posts/:post_id"),
                          .builder = stub(QStringLiteral("post-stub"))},
                    Route{.path = QStringLiteral("/creators/:creator_id"),
                          .builder = stub(QStringLiteral("creator-stub"))},
                    Route{.path = QStringLiteral("/communities/:community_id"),
                          .builder = stub(QStringLiteral("community-stub"))},
                };
            },
            size);
        // The handlers share ownership of the World. It is a member of this class and the server
        // belongs to the base, so on destruction the member goes first; the shared pointer keeps
        // the World alive for handlers that still exist.
        server.on("GET", kHot, [world = m_world](const RecordedRequest &) {
            if (world->failHot)
                return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
            return FakeReply::envelope({{"keywords", {"旅行", "露营", "咖啡", "徒步", "桌游",
                                                      "烘焙", "骑行", "看展"}}});
        });
        server.on("GET", kResults, [world = m_world](const RecordedRequest &request) {
            return FakeReply::envelope(answer(*world, request));
        });
    }

    // Changes made here take effect from the next request on. Set them before show() when the
    // first load should already see them.
    World &world() { return *m_world; }
    void show(const QString &location) { open(location, {}); }
    SearchPage *entry() { return page<SearchPage>(); }
    SearchResultsPage *results() { return page<SearchResultsPage>(); }
    // Gives null while the results page is not up yet, so a wait can poll it right after
    // navigation.
    SearchResultsTab *tab(SearchScope scope)
    {
        return results() ? results()->tab(scope) : nullptr;
    }
    // Looks the tab up again on each poll, as it may not exist at first. It waits for the list to
    // be shown and for a running request for more to finish, so that the row count does not change
    // under the checks that follow.
    bool tabLoaded(SearchScope scope)
    {
        return waitFor([&] {
            SearchResultsTab *t = tab(scope);
            return t && t->state().body() == SearchResultsTabState::Body::list &&
                   !t->state().isLoadingMore();
        });
    }
    // Lists the kinds of the rows in order, which lets a test compare the structure of a tab in
    // one go. The tab has to exist, so wait with tabLoaded() first.
    QList<SearchRow::Kind> kinds(SearchScope scope)
    {
        QList<SearchRow::Kind> out;
        for (const SearchRow &row : tab(scope)->rows())
            out.append(row.kind);
        return out;
    }
    // Lets pending work settle and delivers waiting events before the picture, so that late layout
    // is not missed.
    void snapshot(const QString &name)
    {
        settle();
        QApplication::processEvents();
        saveSnapshots(window(), name);
    }

private:
    std::shared_ptr<World> m_world = std::make_shared<World>();
};

// Covers the way from stored history and hot keywords to a search by keyboard, including how the
// new keyword is stored.
TEST(SearchEntryPage, ShowsHotKeywordsAndHistoryAndSearchesWithEnter)
{
    SearchScreen screen;
    Preferences preferences = screen.container().read(preferencesProvider);
    // Stored before the page opens, so the page starts with these two entries.
    runTask(preferences.setStringList(QStringLiteral("orvat_search_history_42"),
                               {QStringLiteral("咖啡"), QStringLiteral("露营")}));
    screen.show(AppRoutes::search);
    ASSERT_TRUE(screen.waitFor([&] { return screen.entry() && screen.entry()->hotChips().size() == 8; }));
    SearchPage *entry = screen.entry();
    EXPECT_EQ(entry->hotChips().first()->text(), QStringLiteral("旅行"));
    ASSERT_EQ(entry->historyEntries().size(), 2);
    EXPECT_TRUE(entry->clearHistoryButton()->isEnabled());
    // Focus arrives some time after the page is shown; waiting for it also proves that the user
    // can type at once.
    ASSERT_TRUE(screen.waitFor([&] { return entry->header()->field()->hasFocus(); }));
    EXPECT_EQ(entry->header()->field()->accessibleName(), QStringLiteral("搜索UP主、内容、社区"));
    EXPECT_EQ(entry->clearHistoryButton()->accessibleName(), QStringLiteral("清空历史"));
    screen.snapshot(QStringLiteral("search-entry"));

    // The spaces around the word are deliberate: the address, the stored history and the results
    // page's field must all have plain "Trip".
    QTest::keyClicks(entry->header()->field(), QStringLiteral("  Trip "));
    QTest::keyClick(entry->header()->field(), Qt::Key_Return);
    ASSERT_TRUE(screen.waitFor([&] { return screen.results() != nullptr; }));
    EXPECT_EQ(screen.router().location(), AppRoutes::searchResultsPath(QStringLiteral("Trip"), std::nullopt));
    // The newest search goes to the front and the older ones keep their order behind it.
    EXPECT_EQ(screen.container().read(preferencesProvider)
                  .getStringList(QStringLiteral("orvat_search_history_42")),
              (QStringList{QStringLiteral("Trip"), QStringLiteral("咖啡"), QStringLiteral("露营")}));
    EXPECT_EQ(screen.results()->header()->field()->text(), QStringLiteral("Trip"));
}

// Goes through removing one entry, clearing the rest and leaving with Escape.
TEST(SearchEntryPage, HistoryEntriesGoAndEscLeaves)
{
    SearchScreen screen;
    Preferences preferences = screen.container().read(preferencesProvider);
    // The same word is stored twice, at positions 0 and 2, to see what removing it does.
    runTask(preferences.setStringList(QStringLiteral("orvat_search_history_42"),
                               {QStringLiteral("咖啡"), QStringLiteral("露营"), QStringLiteral("咖啡")}));
    screen.show(AppRoutes::search);
    ASSERT_TRUE(screen.waitFor([&] { return screen.entry() && screen.entry()->historyEntries().size() == 3; }));
    screen.entry()->findChild<QAbstractButton *>(QStringLiteral("search-history-remove-0"))->click();
    // The count drops from 3 to 1: removal goes by the word and not by the position, so both
    // copies disappear and the other entry stays.
    ASSERT_TRUE(screen.waitFor([&] { return screen.entry()->historyEntries().size() == 1; }));
    screen.entry()->clearHistoryButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.entry()->historyEntries().isEmpty(); }));
    // With nothing left, the page shows its empty text and disables the button that clears the
    // history.
    EXPECT_TRUE(screen.entry()->findChild<QLabel *>(QStringLiteral("search-history-empty"))->isVisibleTo(screen.entry()));
    EXPECT_FALSE(screen.entry()->clearHistoryButton()->isEnabled());

    QTest::keyClick(screen.entry()->header()->field(), Qt::Key_Escape);
    ASSERT_TRUE(screen.waitFor([&] { return screen.router().location() == QStringLiteral("/home"); }));
}

// The hot keyword request fails first and works after the switch is flipped, so the retry button
// has to send a new request for the chips to appear.
TEST(SearchEntryPage, AFailedReadOffersARetry)
{
    SearchScreen screen;
    screen.world().failHot = true;
    screen.show(AppRoutes::search);
    ASSERT_TRUE(screen.waitFor([&] { return screen.entry() && !screen.entry()->statusText().isEmpty(); }));
    EXPECT_EQ(screen.entry()->statusText(), QStringLiteral("热门搜索加载失败"));
    screen.world().failHot = false;
    screen.entry()->findChild<QPushButton *>(QStringLiteral("search-retry"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.entry()->hotChips().size() == 8; }));
}

// The scope is left out of the address here, which opens the tab that shows creators and contents
// together.
TEST(SearchResultsPage, TheOverviewListsCreatorsThenContentsHighlighted)
{
    SearchScreen screen;
    screen.show(AppRoutes::searchResultsPath(QStringLiteral("旅行"), std::nullopt));
    ASSERT_TRUE(screen.tabLoaded(SearchScope::all));
    screen.settle();
    using K = SearchRow::Kind;
    // Index 0 is the creators' heading, 1 to 3 the creators, 4 a gap, 5 the contents' heading, 6
    // to 8 the contents and 9 the footer. The checks below use these positions. All three contents
    // fit on the first page of 20, so the footer marks the end.
    EXPECT_EQ(screen.kinds(SearchScope::all),
              (QList<K>{K::section, K::creator, K::creator, K::creator, K::gap, K::section,
                        K::content, K::content, K::content, K::footer}));
    SearchResultsTab *all = screen.tab(SearchScope::all);
    EXPECT_EQ(all->rows()[0].text, QStringLiteral("相关UP主"));
    EXPECT_EQ(all->rows()[5].text, QStringLiteral("精彩内容"));
    EXPECT_EQ(all->rows().back().footer, SearchResultsTabState::Footer::end);

    // Row widgets can appear later than the row data. Index 7 is used below, so at least eight are
    // needed; on failure the message gives the number there were.
    ASSERT_TRUE(screen.waitFor([&] { return all->rowWidgets().size() >= 8; }))
        << all->rowWidgets().size();
    const QList<SearchRowWidget *> shown = all->rowWidgets();
    SearchCreatorCard *first = shown[1]->creatorCard();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->accessibleName(), QStringLiteral("旅行笔记阿远"));
    EXPECT_EQ(first->followButton()->text(), QStringLiteral("+ 关注"));
    // The second creator is the one the service marks as followed, so the label differs from the
    // first card's.
    EXPECT_EQ(shown[2]->creatorCard()->followButton()->text(), QStringLiteral("已关注"));
    // Row 7 is the second content item, whose title is just spaces; its accessible name has to
    // come from the content.
    SearchContentCard *blankTitle = shown[7]->contentCard();
    ASSERT_TRUE(blankTitle);
    EXPECT_TRUE(blankTitle->accessibleName().startsWith(QStringLiteral("有树荫")));
    // The long content must be cut to the number of lines the card allows.
    EXPECT_LE(blankTitle->textLines().size(), SearchContentCard::maxTextLines);
    screen.snapshot(QStringLiteral("search-results-all"));

    // "查看全部" moves to the creators' tab.
    shown[0]->button()->click();
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.results()->tabView()->currentIndex() == searchScopeIndex(SearchScope::creators);
    }));
    // The page's own scope has to follow the tab view, not just the visible index.
    EXPECT_EQ(screen.results()->currentScope(), SearchScope::creators);
}

// Opens the communities tab straight from the address, then moves through the content and creators
// tabs, checking and picturing each one.
TEST(SearchResultsPage, EachTabListsItsKindAndIsPictured)
{
    SearchScreen screen;
    screen.show(AppRoutes::searchResultsPath(QStringLiteral("旅行"), QStringLiteral("communities")));
    ASSERT_TRUE(screen.tabLoaded(SearchScope::communities));
    EXPECT_EQ(screen.results()->tabView()->currentIndex(), searchScopeIndex(SearchScope::communities));
    SearchResultsTab *communityTab = screen.tab(SearchScope::communities);
    ASSERT_TRUE(screen.waitFor([&] { return communityTab->rowWidgets().size() >= 2; }));
    const QList<SearchRowWidget *> communities = communityTab->rowWidgets();
    ASSERT_TRUE(communities[0]->communityCard());
    // The community without a membership offers the join button, and the joined one below shows
    // the arrow.
    EXPECT_TRUE(communities[0]->communityCard()->joinButton()->isVisibleTo(communities[0]));
    EXPECT_TRUE(communities[1]->communityCard()->showsArrow());
    screen.snapshot(QStringLiteral("search-results-communities"));

    for (SearchScope scope : {SearchScope::content, SearchScope::creators}) {
        // Loading is awaited after the switch and not before, since the tab being moved to need
        // not have its rows yet.
        screen.results()->tabView()->setCurrentIndex(searchScopeIndex(scope));
        ASSERT_TRUE(screen.tabLoaded(scope));
        ASSERT_TRUE(screen.waitFor([&] { return screen.tab(scope)->rowWidgets().size() >= 3; }));
        // The pages slide into place before the picture.
        ASSERT_TRUE(screen.waitFor([&] {
            // Each poll also moves the clock by 50 ms, which drives the slide forward. The tab has
            // come to rest when its left edge lies at x = 0 of the window.
            screen.advance(std::chrono::milliseconds(50));
            return screen.tab(scope)->mapTo(&screen.window(), QPoint()).x() == 0;
        }));
        // The scope's service name ends the file name, as in "search-results-content".
        screen.snapshot(QStringLiteral("search-results-") + searchScopeApiValue(scope));
    }
    SearchResultsTab *creatorTab = screen.tab(SearchScope::creators);
    ASSERT_TRUE(screen.waitFor([&] { return creatorTab->rowWidgets().size() >= 3; }));
    const QList<SearchRowWidget *> creators = creatorTab->rowWidgets();
    // Under ten thousand the count is written out. From there it is given in units of 万 with one
    // decimal, and a zero decimal is dropped: 12000 becomes 1.2万 and 30000 becomes 3万.
    EXPECT_EQ(creators[0]->creatorCard()->subtitleText(),
              QStringLiteral("9999粉丝 · 记录每一次旅行，也分享路上的小事。"));
    EXPECT_TRUE(creators[1]->creatorCard()->subtitleText().startsWith(QStringLiteral("1.2万粉丝")));
    EXPECT_TRUE(creators[2]->creatorCard()->subtitleText().startsWith(QStringLiteral("3万粉丝")));
}

// Scrolls to the end to load another page, then gives the open results page a new keyword and
// scope and checks that the tabs follow.
TEST(SearchResultsPage, TheContentTabPagesAtItsEndAndTheRouteMovesTheTabs)
{
    SearchScreen screen(QSize(390, 700));
    // 95 items in pages of 20 make five pages, so there is more to load whether one or two pages
    // are in at the start.
    screen.world().total = 95;
    screen.show(AppRoutes::searchResultsPath(QStringLiteral("旅行"), QStringLiteral("content")));
    ASSERT_TRUE(screen.tabLoaded(SearchScope::content));
    SearchResultsTab *content = screen.tab(SearchScope::content);
    // The list may already have asked for a second page when its first did
    // not reach far below the view; either way, its end asks for the next.
    ASSERT_TRUE(screen.waitFor([&] { return !content->state().isLoadingMore(); }));
    // Remembered as the starting point: with 20 items loaded the scroll must bring at least 40,
    // and with 40 at least 60.
    const qsizetype loaded = content->state().results()->data().contents->items.size();
    ASSERT_GE(loaded, 20);
    QScrollBar *bar = content->list()->verticalScrollBar();
    // Held at the end, as a user would: rows laid out late can move the end
    // after the first scroll.
    ASSERT_TRUE(screen.waitFor([&] {
        // The maximum is read again on each poll because it grows as rows are laid out, and the
        // bar has to reach the new end to ask for more.
        bar->setValue(bar->maximum());
        return content->state().results()->data().contents->items.size() >= loaded + 20 &&
               !content->state().isLoadingMore();
    }));

    // Changes the route on the page that is already open, so the tab pointer taken earlier stays
    // in use below.
    screen.results()->setRoute(QStringLiteral("咖啡"), SearchScope::creators);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.results()->tabView()->currentIndex() == searchScopeIndex(SearchScope::creators);
    }));
    EXPECT_EQ(screen.results()->header()->field()->text(), QStringLiteral("咖啡"));
    // The content tab is no longer the current one, yet it must take over the new keyword too, or
    // going back to it would show results for the old one.
    EXPECT_EQ(content->state().keyword(), QStringLiteral("咖啡"));
}

// Checks the text helpers of the cards directly, without a window or a server.
TEST(SearchCards, CountsLabelsAndTextFollowTheirRules)
{
    struct Case
    {
        qint64 followers;
        const char *shown;
    };
    // 99999 shows the rounding: 9.9999 becomes 10.0 with one decimal, and without the zero the
    // label reads 10万.
    for (const Case &c : {Case{9999, "9999"}, Case{12000, "1.2万"}, Case{30000, "3万"},
                          Case{99999, "10万"}}) {
        CreatorSummary summary;
        summary.followerCount = c.followers;
        summary.intro = QStringLiteral("简介");
        EXPECT_EQ(searchCreatorSubtitle(summary),
                  QString::fromUtf8(c.shown) + QStringLiteral("粉丝 · 简介"));
    }
    EXPECT_EQ(searchFollowLabel(false), QStringLiteral("+ 关注"));
    EXPECT_EQ(searchFollowLabel(true), QStringLiteral("已关注"));
    // Title and content hold just spaces, so both count as empty and the preview is used, with its
    // own spaces trimmed.
    FeedPost post;
    post.title = QStringLiteral("  ");
    post.content = QStringLiteral("  ");
    post.contentPreview = QStringLiteral(" 预览 ");
    EXPECT_EQ(searchContentText(post), QStringLiteral("预览"));
    post.viewCount = 12000;
    post.likeCount = 30;
    // Views are shortened by the same rule as followers, while 30 stays as it is; the two spaces
    // on each side of the dot are part of the expected text.
    EXPECT_EQ(searchContentCounts(post), QStringLiteral("1.2万浏览  ·  30点赞"));
}

} // namespace
