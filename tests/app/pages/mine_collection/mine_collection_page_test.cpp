/*
 * Checks what a user sees on the collection pages as fake REST replies come in. The json helpers
 * build the reply bodies, a test registers them with on() or queues them with enqueue(), and
 * CollectionScreen opens one location and gives typed access to the page's body, tiles and footer
 * row. Loading is asynchronous, so tests that load something poll with waitFor() for a state
 * before looking at it, and use settle() to give an unwanted request time to show up. A reply has
 * to be in place before the load or click that asks for it.
 */
#include "app/components/chat_group/chat_group_collection_body.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/paged_list/orvat_paged_list_view.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/post/post_feed_card.h"
#include "app/pages/mine_collection/mine_collection_bodies.h"
#include "app/pages/mine_collection/mine_collection_page.h"
#include "app/pages/mine_collection/mine_collection_states.h"
#include "app/pages/mine_collection/mine_collection_tiles.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/mine_collection/mine_communities_state.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using json = nlohmann::json;

namespace {

const QString kPosts = QStringLiteral("/api/v1/me/posts");
const QString kFollowed = QStringLiteral("/api/v1/me/followed-creators");
const QString kCommunities = QStringLiteral("/api/v1/me/communities");

// The community object is added for the community type alone; the card's source line is built from
// its name. The id also goes into the title, so post 2 is titled 帖子 2.
json postJson(qint64 id, const char *type = "personal", const char *content = "正文")
{
    json post = {{"id", id},
                 {"post_type", type},
                 {"author", {{"id", 42}, {"display_name", "星河旅人"}}},
                 {"title", QStringLiteral("帖子 %1").arg(id).toStdString()},
                 {"content", content},
                 {"published_at", "2026-12-16T07:00:00Z"},
                 {"like_count", 3}};
    if (QLatin1String(type) == QLatin1String("community"))
        post["community"] = {{"id", 5}, {"name", "徒步社"}};
    return post;
}

// Passing an empty interests array gives a creator without a main interest, for which the tile
// shows a fallback label instead of the first interest's name.
json creatorJson(qint64 id, json interests = json::array({{{"name", "户外"}}}))
{
    return {{"id", id},
            {"display_name", QStringLiteral("UP %1").arg(id).toStdString()},
            {"follower_count", 12345},
            {"post_count", 8},
            {"is_following", true},
            {"main_interests", interests}};
}

json communityJson(qint64 id, const char *name)
{
    return {{"id", id},
            {"name", name},
            {"member_count", 30},
            {"post_count", 4},
            {"creator", {{"id", 9}, {"display_name", "山野"}}}};
}

// Both paging fields come from the one argument, so they cannot disagree: no cursor gives a null
// next_cursor with has_more false, and "c1" gives that cursor with has_more true.
json pageOf(json items, std::optional<std::string> next = std::nullopt)
{
    return {{"items", items},
            {"next_cursor", next ? json(*next) : json(nullptr)},
            {"has_more", next.has_value()}};
}

// The collection pages on their routes over a loopback service, with label
// pages where they lead.
class CollectionScreen : public RoutedPageScreen
{
public:
    using Serve = std::function<void(FakeRestServer &)>;

    explicit CollectionScreen(const QString &location, const Serve &serve = {})
    {
        build(
            {},
            [](ProviderContainer &c) {
                std::vector<RouteEntry> routes;
                for (const MineCollectionConfig &config : mineCollectionConfigs()) {
                    // The builder takes its own copy of config, since it runs after this loop has
                    // ended. The container is captured by reference and must outlive the routes.
                    routes.push_back(Route{.path = QStringLiteral("/mine/") + config.path,
                                           .builder = [&c, config](const RouteState &) {
                                               return new MineCollectionPage(c, config);
                                           }});
                }
                routes.push_back(
                    Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage});
                routes.push_back(
                    Route{.path = QStringLiteral("/creators/:creator_id"), .builder = labelPage});
                routes.push_back(Route{.path = QStringLiteral("/communities/:community_id"),
                                       .builder = labelPage});
                return routes;
            },
            QSize(390, 760));
        open(location, [this, serve] {
            // Calling an empty std::function throws, so a test that passes no serve simply leaves
            // the server without prepared replies.
            if (serve)
                serve(server);
        });
    }

    // A derived destructor's body runs before the base class is torn down, so the server is told
    // to hold everything while the screen's router and container still exist.
    ~CollectionScreen() override { server.holdEverything(); }

    MineCollectionPage *collection() const { return page<MineCollectionPage>(); }
    // Gives null when no collection page is showing or when its body is of another type, so a
    // non-null result also proves that the route built the expected kind of body.
    template <typename Body> Body *body() const
    {
        return collection() ? dynamic_cast<Body *>(collection()->body()) : nullptr;
    }

    // Accepts a null list and then returns nothing, which lets a waitFor() condition call it
    // before the list is there. Rows whose tile is of another type are skipped, so the size counts
    // just the tiles asked for.
    template <typename Tile> QList<Tile *> tiles(PagedCollectionFrame *list) const
    {
        QList<Tile *> out;
        if (!list)
            return out;
        for (PagedCollectionRowWidget *row : list->rowWidgets())
            if (auto *tile = qobject_cast<Tile *>(row->tile()))
                out.append(tile);
        return out;
    }

    // Finds the first row that is not an item, such as the end notice or the failed-page retry,
    // and gives null when there is none. Unlike tiles(), it needs a non-null list.
    PagedCollectionRowWidget *endRow(PagedCollectionFrame *list) const
    {
        for (PagedCollectionRowWidget *row : list->rowWidgets())
            if (row->row().kind != PagedCollectionRowData::Kind::item)
                return row;
        return nullptr;
    }
};

TEST(MineCollectionPage, CommentsShowThePlaceholderAndAskNothing)
{
    CollectionScreen screen(QStringLiteral("/mine/comments"));
    auto *body = screen.body<MinePlaceholderBody>();
    ASSERT_NE(body, nullptr);
    // Lets pending work run first, so that a request sent late would already be recorded when the
    // list of requests is checked below.
    screen.settle();
    EXPECT_EQ(body->emptyState()->title(), QStringLiteral("还没有发表评论"));
    EXPECT_EQ(body->emptyState()->message(),
              QStringLiteral("该内容没有独立列表接口，暂不展示不真实的占位数据。"));
    EXPECT_EQ(screen.collection()->scaffold()->appBar()->title(), QStringLiteral("我的评论"));
    EXPECT_TRUE(screen.server.requests().isEmpty()) << "no request for a placeholder";
    saveSnapshots(screen.window(), QStringLiteral("mine_collection_comments"));
}

TEST(MineCollectionPage, EveryRouteHasItsKindTitleAndEmptyText)
{
    struct Expected
    {
        const char *path;
        MineCollectionKind kind;
        const char *title;
        const char *empty;
    };
    // The order counts: entry i is compared with entry i of mineCollectionConfigs(), so a page
    // moved there must be moved here too. The posts entry expects an empty text in its config.
    const Expected expected[] = {
        {"posts", MineCollectionKind::posts, "我的动态", ""},
        {"comments", MineCollectionKind::placeholder, "我的评论", "还没有发表评论"},
        {"followed-creators", MineCollectionKind::followedCreators, "我的关注", "还没有关注 UP 主"},
        {"groups", MineCollectionKind::chatGroups, "我的社群", "还没有加入社群"},
        {"circles", MineCollectionKind::communities, "我的社区", "还没有加入社区"},
        {"favorites", MineCollectionKind::bookmarks, "收藏夹", "还没有收藏内容"},
    };
    // Has to stop the test on a mismatch, because the loop runs over the configs and would read
    // past the end of the table if there were more of them.
    ASSERT_EQ(mineCollectionConfigs().size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < mineCollectionConfigs().size(); ++i) {
        const MineCollectionConfig &c = mineCollectionConfigs()[i];
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(c.path, QString::fromUtf8(expected[i].path));
        EXPECT_EQ(c.routeName, QStringLiteral("mine-") + c.path);
        EXPECT_EQ(c.kind, expected[i].kind);
        EXPECT_EQ(c.title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(c.emptyText, QString::fromUtf8(expected[i].empty));
    }
}

TEST(MineCollectionPage, PostTabsAskForTheirTypeAndKeepTheirOwnLists)
{
    CollectionScreen screen(QStringLiteral("/mine/posts"), [&](FakeRestServer &server) {
        server.on("GET", kPosts, [](const RecordedRequest &request) {
            const QString type = request.query.queryItemValue(QStringLiteral("post_type"));
            // The id range shows which request filled a list: a community read gives posts 301 and
            // 302, a creator read 201 and 202. With no post_type the value is an empty string, so
            // the base is 0 and the posts are 1 and 2.
            const qint64 base = type == QLatin1String("creator")     ? 200
                                : type == QLatin1String("community") ? 300
                                : type == QLatin1String("personal")  ? 100
                                                                     : 0;
            const char *kind = base == 300 ? "community" : base == 200 ? "creator" : "personal";
            return FakeReply::envelope(pageOf(json::array(
                {postJson(base + 1, kind, "第一行\n\n第二行"), postJson(base + 2, kind)})));
        });
    });
    auto *body = screen.body<MinePostsBody>();
    ASSERT_NE(body, nullptr);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        body->tabView()->setCurrentIndex(index);
        // Waits for each tab's two cards before the next tab is chosen, which fixes the order of
        // the requests compared below. The null check comes first because the list is polled right
        // after the switch.
        ASSERT_TRUE(screen.waitFor([&] {
            return body->list(index) &&
                   body->list(index)->shown() == PagedCollectionView::Body::list &&
                   screen.tiles<MinePostCard>(body->list(index)).size() == 2;
        }));
    }
    const auto reads = screen.server.requestsTo("GET", kPosts);
    QStringList types;
    // queryItemValue() gives an empty string both for a missing key and for an empty value, so
    // hasQueryItem() is asked first. The first tab must leave post_type out altogether, not send
    // it empty.
    for (const RecordedRequest &read : reads)
        types.append(read.query.hasQueryItem(QStringLiteral("post_type"))
                         ? read.query.queryItemValue(QStringLiteral("post_type"))
                         : QStringLiteral("(none)"));
    EXPECT_EQ(types, (QStringList{"(none)", "personal", "creator", "community"}));

    PagedCollection<FeedPost> *community = body->list(3);
    MinePostCard *card = screen.tiles<MinePostCard>(community).first();
    EXPECT_EQ(card->typeLabel(), QStringLiteral("社区"));
    EXPECT_EQ(card->sourceText(), QStringLiteral("来自 徒步社"));
    // The content was sent as two lines with a blank line between them; the card joins them with a
    // single space.
    EXPECT_EQ(card->card()->bodyText(), QStringLiteral("第一行 第二行"));
    PagedCollectionRowWidget *end = screen.endRow(community);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->row().kind, PagedCollectionRowData::Kind::end) << "没有更多了";
    screen.advance(std::chrono::milliseconds(400)); // the tabs at rest
    saveSnapshots(screen.window(), QStringLiteral("mine_collection_posts"));

    // The tabs were kept: going back asks nothing again.
    body->tabView()->setCurrentIndex(0);
    // Gives a repeated read time to reach the server. The count must stay at four, one for each
    // tab visited above.
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kPosts), 4);
}

TEST(MineCollectionPage, APostPageThatAnswersTrueTakesThePostOffOthersLeaveIt)
{
    // Each round builds a fresh screen, so the removal in the first round cannot affect the list
    // in the second.
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "only looked at");
        CollectionScreen screen(QStringLiteral("/mine/posts"), [&](FakeRestServer &server) {
            server.on(
                "GET", kPosts,
                FakeReply::envelope(pageOf(json::array({postJson(1), postJson(2), postJson(3)}))));
        });
        auto *body = screen.body<MinePostsBody>();
        ASSERT_TRUE(
            screen.waitFor([&] { return screen.tiles<MinePostCard>(body->list(0)).size() == 3; }));
        MinePostCard *second = screen.tiles<MinePostCard>(body->list(0))[1];
        QTest::mouseClick(second->card(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] {
            // The label page is found by the route pattern as its object name, while its text
            // holds the actual location. That is how the next check can tell that post 2 was
            // opened and not just some post.
            return screen.window().findChild<QLabel *>(QStringLiteral("/posts/:post_id"));
        }));
        EXPECT_EQ(screen.window().findChild<QLabel *>(QStringLiteral("/posts/:post_id"))->text(),
                  QStringLiteral("/posts/2"));
        // The value given to pop() goes back to whoever opened the post page. True takes post 2
        // off the list, and a pop without a value leaves all three. The server's answer still
        // holds three posts, so {1, 3} has to come from a removal in the list itself and not from
        // a new read.
        if (deleted)
            runTask(screen.router().pop(true));
        else
            runTask(screen.router().pop());
        screen.settle();
        QStringList ids;
        for (const FeedPost &post : body->list(0)->state().items())
            ids.append(QString::number(post.id));
        EXPECT_EQ(ids, deleted ? QStringList({"1", "3"}) : QStringList({"1", "2", "3"}));
    }
}

TEST(MineCollectionPage, ATabbedListStopsPagingOnAFailedPageAndShowsTheRefreshBanner)
{
    CollectionScreen screen(QStringLiteral("/mine/posts"), [](FakeRestServer &server) {
        json items = json::array();
        for (int i = 1; i <= 3; ++i)
            items.push_back(postJson(i));
        // Queued replies are used up in order: the first read gets three posts and the cursor c1,
        // and the read for the next page gets the 500.
        server.enqueue("GET", kPosts, FakeReply::envelope(pageOf(items, "c1")));
        server.enqueue("GET", kPosts,
                       FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    });
    auto *body = screen.body<MinePostsBody>();
    PagedCollection<FeedPost> *list = nullptr;
    // The short first page leaves the end in view: the next page is asked for at once.
    ASSERT_TRUE(screen.waitFor([&] {
        list = body->list(0);
        return list && list->state().hasLoadMoreFailed();
    }));
    EXPECT_EQ(screen.toast(), QStringLiteral("加载更多失败，请稍后重试"));
    screen.settle();
    PagedCollectionRowWidget *end = screen.endRow(list);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->row().kind, PagedCollectionRowData::Kind::loadMoreFailed);
    // Reaching the bottom would normally ask for the next page. After a failure it must not, so
    // the count stays at two: the first page and the failed one.
    list->listView()->verticalScrollBar()->setValue(
        list->listView()->verticalScrollBar()->maximum());
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kPosts), 2) << "no automatic paging after a failure";

    // The user's retry pages on.
    screen.server.enqueue("GET", kPosts, FakeReply::envelope(pageOf(json::array({postJson(4)}))));
    auto *retry = end->findChild<QPushButton *>(QStringLiteral("mine-collection-load-more-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("加载更多失败，点击重试"));
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return list->state().items().size() == 4; }));
    const auto reads = screen.server.requestsTo("GET", kPosts);
    // The retry sends the same cursor as the failed read, so no page is skipped: three posts plus
    // the one from this reply make four.
    EXPECT_EQ(reads.last().query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("c1"));

    // A failed refresh keeps the posts and offers the banner, which refreshes.
    screen.server.enqueue("GET", kPosts,
                          FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    QTest::mouseClick(
        screen.window().findChild<QAbstractButton *>(QStringLiteral("mine-posts-refresh")),
        Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return list->view().banner; }));
    EXPECT_TRUE(list->refreshBanner()->isVisible());
    EXPECT_EQ(list->refreshBanner()->text(), QStringLiteral("刷新失败，点击重试"));
    EXPECT_EQ(list->state().items().size(), 4);
    saveSnapshots(screen.window(), QStringLiteral("mine_collection_posts_banner"));
    screen.server.enqueue("GET", kPosts, FakeReply::envelope(pageOf(json::array({postJson(9)}))));
    QTest::mouseClick(list->refreshBanner(), Qt::LeftButton);
    // A refresh that succeeds replaces the list instead of adding to it, so the four posts become
    // one, not five, and the banner goes away.
    ASSERT_TRUE(screen.waitFor([&] { return list->state().items().size() == 1; }));
    EXPECT_FALSE(list->refreshBanner()->isVisible());
}

TEST(MineCollectionPage, AFailedFirstLoadShowsTheErrorAndRetries)
{
    CollectionScreen screen(QStringLiteral("/mine/followed-creators"), [&](FakeRestServer &server) {
        server.enqueue("GET", kFollowed,
                       FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    });
    auto *body = screen.body<MineCreatorsBody>();
    ASSERT_TRUE(
        screen.waitFor([&] { return body->list()->shown() == PagedCollectionView::Body::error; }));
    EXPECT_EQ(body->list()->errorMessage(), QStringLiteral("内容暂时加载失败"));
    saveSnapshots(screen.window(), QStringLiteral("mine_collection_error"));
    // Queued before the click, as the retry sends a new read. The reply is a valid page with no
    // items, so the body must move from error to empty and not stay on the error.
    screen.server.enqueue("GET", kFollowed, FakeReply::envelope(pageOf(json::array())));
    QTest::mouseClick(
        body->list()->findChild<QPushButton *>(QStringLiteral("mine-collection-retry")),
        Qt::LeftButton);
    ASSERT_TRUE(
        screen.waitFor([&] { return body->list()->shown() == PagedCollectionView::Body::empty; }));
    EXPECT_EQ(body->list()->emptyTitle(), QStringLiteral("还没有关注 UP 主"));
    EXPECT_EQ(body->list()->emptyMessage(),
              QStringLiteral("关注 UP 主后，可以在这里快速回到 TA 的主页。"));
}

TEST(MineCollectionPage, AFilterThatHidesEveryItemShowsTheNoMatchTexts)
{
    CollectionScreen screen(QStringLiteral("/mine/followed-creators"), [&](FakeRestServer &server) {
        server.on("GET", kFollowed,
                  FakeReply::envelope(pageOf(json::array({creatorJson(7), creatorJson(8)}))));
    });
    auto *body = screen.body<MineCreatorsBody>();
    ASSERT_TRUE(
        screen.waitFor([&] { return body->list()->shown() == PagedCollectionView::Body::list; }));
    // The texts are checked right after this call without waiting, so the filter has to take
    // effect at once on the items already loaded. The noMatch flag is what tells a list whose
    // items are all hidden from one that loaded nothing.
    body->list()->setFilter([](const CreatorSummary &) { return false; });
    EXPECT_EQ(body->list()->shown(), PagedCollectionView::Body::empty);
    EXPECT_TRUE(body->list()->view().noMatch);
    // Without no-match texts of its own the list says its empty texts.
    EXPECT_EQ(body->list()->emptyTitle(), QStringLiteral("还没有关注 UP 主"));
}

TEST(MineCollectionPage, CreatorTilesShowTheirFiguresAndAnUnfollowGoesOutOnce)
{
    struct Case
    {
        const char *name;
        bool pending;
        std::optional<qint64> published;
    };
    // The server answers 12344 followers in both cases. With the projection settled the event
    // carries that number; while it is pending the event must carry no count at all, which the
    // empty optional stands for.
    const Case cases[] = {{"settled count", false, 12344}, {"projection pending", true, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CollectionScreen screen(
            QStringLiteral("/mine/followed-creators"), [&](FakeRestServer &server) {
                server.on("GET", kFollowed,
                          FakeReply::envelope(pageOf(
                              json::array({creatorJson(7), creatorJson(8, json::array())}))));
                // A held reply keeps the DELETE open until release() is called, so the tile can be
                // examined and pressed again while its request is under way.
                server.enqueue("DELETE", kFollowed + QStringLiteral("/7"), FakeReply::held());
            });
        auto *body = screen.body<MineCreatorsBody>();
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.tiles<MineCreatorTile>(body->list()).size() == 2; }));
        const QList<MineCreatorTile *> tiles = screen.tiles<MineCreatorTile>(body->list());
        EXPECT_EQ(tiles[0]->interestLabel(), QStringLiteral("户外"));
        EXPECT_EQ(tiles[1]->interestLabel(), QStringLiteral("待补齐"));
        // 12345 followers are 1.2345万, shown with one decimal as 1.2万; the 8 works are below that
        // unit and shown as they are.
        EXPECT_EQ(tiles[0]->statsLine(), QStringLiteral("1.2万 粉丝  ·  8 作品"));
        if (!c.pending)
            saveSnapshots(screen.window(), QStringLiteral("mine_collection_creators"));

        // Three presses are made in all: two before the request is known to have arrived and one,
        // through click(), while the tile is busy. Exactly one DELETE may reach the server.
        QTest::mouseClick(tiles[0]->followButton(), Qt::LeftButton);
        QTest::mouseClick(tiles[0]->followButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
        EXPECT_TRUE(tiles[0]->isBusy());
        tiles[0]->followButton()->click();
        screen.settle();
        EXPECT_EQ(screen.server.count("DELETE", kFollowed + QStringLiteral("/7")), 1);

        // Listening starts while the reply is still held, so the event cannot be missed. The
        // optional is declared before the subscription and is therefore destroyed after it, so the
        // callback does not outlive what it writes to.
        std::optional<CreatorFollowEvent> event;
        ProviderSubscription follows = screen.container().listen(
            creatorFollowCoordinatorProvider,
            [&](const CreatorFollowCoordinatorState &state) { event = state.event; });
        // Must be replaced before the DELETE is released, because the follow change reads the list
        // again and the old reply would bring creator 7 back.
        screen.server.on("GET", kFollowed,
                         FakeReply::envelope(pageOf(json::array({creatorJson(8)}))));
        ASSERT_TRUE(
            screen.server.release(FakeReply::envelope({{"creator_id", 7},
                                                       {"is_following", false},
                                                       {"follower_count", 12344},
                                                       {"changed", true},
                                                       {"projection_pending", c.pending}})));
        ASSERT_TRUE(screen.waitFor([&] { return event.has_value(); }));
        EXPECT_EQ(event->creatorId, 7);
        EXPECT_FALSE(event->isFollowing);
        EXPECT_EQ(event->followerCount, c.published);
        // The follow change makes a fresh list.
        ASSERT_TRUE(screen.waitFor([&] {
            return body->list()->shown() == PagedCollectionView::Body::list &&
                   body->list()->state().items().size() == 1;
        }));
        EXPECT_EQ(body->list()->state().items().first().id, 8);
    }
}

TEST(MineCollectionPage, AFailedUnfollowSaysSoAndTheButtonTakesPressesAgain)
{
    CollectionScreen screen(QStringLiteral("/mine/followed-creators"), [&](FakeRestServer &server) {
        server.on("GET", kFollowed, FakeReply::envelope(pageOf(json::array({creatorJson(7)}))));
        server.enqueue("DELETE", kFollowed + QStringLiteral("/7"),
                       FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    });
    auto *body = screen.body<MineCreatorsBody>();
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.tiles<MineCreatorTile>(body->list()).size() == 1; }));
    MineCreatorTile *tile = screen.tiles<MineCreatorTile>(body->list()).first();
    QTest::mouseClick(tile->followButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.toast() == QStringLiteral("取消关注失败，请稍后重试"); }));
    // The failure has to clear the busy state, or the button would refuse the next try. The
    // creator also stays in the list, since the unfollow did not go through.
    EXPECT_FALSE(tile->isBusy());
    EXPECT_TRUE(tile->followButton()->isEnabled());
    EXPECT_EQ(body->list()->state().items().size(), 1);
}

TEST(MineCollectionPage, CommunitiesAskBothRolesAndShowEachCommunityOnce)
{
    CollectionScreen screen(QStringLiteral("/mine/circles"), [&](FakeRestServer &server) {
        server.on("GET", kCommunities, [](const RecordedRequest &request) {
            // Community 1 is in both answers, as a creator is also a member. It must appear once,
            // under the created heading, leaving only community 2 under the joined one.
            const bool created =
                request.query.queryItemValue(QStringLiteral("scope")) == QLatin1String("created");
            return FakeReply::envelope(created ? pageOf(json::array({communityJson(1, "徒步社")}))
                                               : pageOf(json::array({communityJson(1, "徒步社"),
                                                                     communityJson(2, "读书会")})));
        });
    });
    auto *body = screen.body<MineCommunitiesBody>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(screen.waitFor([&] { return body->shown() == MineCommunitiesBody::Shown::list; }));
    QStringList shown;
    // children() lists widgets in the order they were added, so the headings and tiles come out as
    // one sequence that shows which tile belongs under which heading. Other children, such as a
    // layout, match neither cast and are passed over.
    for (QObject *child : body->content()->children()) {
        if (auto *label = dynamic_cast<MineSectionLabel *>(child))
            shown.append(label->text());
        if (auto *tile = qobject_cast<MineCommunityTile *>(child))
            shown.append(tile->community().name + QLatin1Char('/') + tile->badge());
    }
    EXPECT_EQ(shown, (QStringList{"我创建的", "徒步社/我创建的", "我加入的", "读书会/已加入"}));
    QStringList scopes;
    for (const RecordedRequest &read : screen.server.requestsTo("GET", kCommunities))
        scopes.append(read.query.queryItemValue(QStringLiteral("scope")));
    // The created scope is asked for first, then the joined one, with a single read for each.
    EXPECT_EQ(scopes, (QStringList{"created", "joined"}));
    saveSnapshots(screen.window(), QStringLiteral("mine_collection_communities"));
}

TEST(MineCollectionPage, TheGroupsRouteShowsTheJoinedGroups)
{
    // No replies are prepared here, so the test looks at the body's type, its mode and the title,
    // and at nothing that depends on loaded groups.
    CollectionScreen screen(QStringLiteral("/mine/groups"));
    auto *body = screen.body<ChatGroupCollectionBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mode(), ChatGroupCollectionMode::joined);
    EXPECT_EQ(screen.collection()->scaffold()->appBar()->title(), QStringLiteral("我的社群"));
}

} // namespace
