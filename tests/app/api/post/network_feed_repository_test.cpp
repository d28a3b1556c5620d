/*
 * Runs the feed repository through a client with the comment presentation interceptor against a
 * fake server, covering reads, likes, bookmarks, new posts, comments and topics. Tests set
 * replies, run the call, then compare the decoded models and the last recorded request. The client
 * also holds a display cache, which the fixture switches off so that reads reach the server; only
 * the last test turns it on. Feed list replies must confirm the presentation, which postPage does,
 * or the read fails.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/post/comment_presentation_interceptor.h"
#include "app/api/post/network_feed_repository.h"
#include "app/utils/argument_error.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Reads the literal as UTF-8, so the Chinese texts in the tables come through intact.
QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// A display cache that keeps the last answer of each view key and serves it
// before the network, as the real one does with a fresh snapshot.
class SnapshotDisplayCache final : public DisplayCacheLoader
{
public:
    // One entry for each call of load(), in call order; fromSnapshot tells whether the answer came
    // from the stored copy or from the fetch.
    struct Load
    {
        QString section;
        QString view;
        StoredCopies stored;
        bool fromSnapshot;
    };
    // Reported by isActive(). The fixture sets it to false, and the cache test back to true.
    bool active = true;
    QList<Load> loads;
    QHash<QString, Json> snapshots;

    bool isActive() const override { return active; }
    // Not a coroutine itself: the choice and the log entry are made at once when it is called, and
    // one of two static coroutines then does the rest. StoredCopies::Skip only bypasses the
    // lookup; the fetched answer still replaces the snapshot.
    QCoro::Task<Json> load(QString key, QString section, Fetch fetch, Check check, QString view,
                           FailureNotice, StoredCopies stored) override
    {
        const bool serve = stored == StoredCopies::Serve && snapshots.contains(key);
        loads.append({section, view, stored, serve});
        if (serve)
            return answered(snapshots.value(key), std::move(check));
        return fetched(this, key, std::move(fetch), std::move(check));
    }

private:
    // Static, with its arguments taken by value, so the coroutine frame owns the data and the
    // check and does not depend on an implicit this. A stored answer goes through the same check
    // as a fresh one.
    static QCoro::Task<Json> answered(Json data, Check check)
    {
        check(data);
        co_return data;
    }
    // self is a plain pointer, so the cache has to outlive the task; the fixture's shared pointer
    // sees to that in these tests.
    static QCoro::Task<Json> fetched(SnapshotDisplayCache *self, QString key, Fetch fetch,
                                     Check check)
    {
        Json data = co_await fetch();
        // Runs before the insert on purpose: if the check throws, the refused answer is not kept
        // and the earlier snapshot stays.
        check(data);
        self->snapshots.insert(key, data);
        co_return data;
    }
};

// A post list as the service answers it, confirming the comment presentation.
Json postPage(std::initializer_list<qint64> ids, Json next = nullptr)
{
    // Made an array explicitly, since a default Json is null and an empty id list would then give
    // null in place of [].
    Json items = Json::array();
    for (qint64 id : ids)
        items.push_back({{"id", id}, {"title", "帖子" + std::to_string(id)}});
    // has_more follows from the cursor: the default null gives false, and "n2" gives true.
    return {{"items", items},
            {"next_cursor", next},
            {"has_more", !next.is_null()},
            {"comment_presentation", "v2"}};
}

// Keeps the order of the page, so that comparing the ids also checks the order of the posts.
QList<qint64> idsOf(const CursorPage<FeedPost> &page)
{
    QList<qint64> ids;
    for (const FeedPost &post : page.items)
        ids.append(post.id);
    return ids;
}

// Turns tasks with different results into Task<>, so that one table can hold all the calls. It
// still awaits the task, and an exception inside it reaches the caller.
template <typename T> QCoro::Task<> dropping(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// The feed client of the app's kind (comment presentation included) against a
// loopback server, its display cache a snapshot keeper.
class FeedRepositoryTest : public ::testing::Test
{
protected:
    // Each member uses the ones above it: buildHttp() reads clock, server and session, the client
    // takes the cache, and the repository takes the client. Keep this order.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access", "refresh")};
    std::shared_ptr<SnapshotDisplayCache> cache = std::make_shared<SnapshotDisplayCache>();
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(buildHttp(), cache);
    NetworkFeedRepository repository{client};

    // With the cache off, a repeated read goes to the server again, which the request checks
    // depend on.
    FeedRepositoryTest() { cache->active = false; }

    std::shared_ptr<HttpClient> buildHttp()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<CommentPresentationInterceptor>()}};
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    // The newest request. Call it only after one was recorded, since last() needs a list that is
    // not empty.
    const RecordedRequest &last() const { return server.requests().last(); }

    // The id matches the /posts/5 paths of the tests. The comment count and the bookmark are set
    // to values other than the defaults, so a write that disturbs them shows up in a comparison.
    FeedPost post(qint64 likes, bool liked)
    {
        return FeedPost::fromJson({{"id", 5},
                                   {"title", "t"},
                                   {"like_count", likes},
                                   {"comment_count", 2},
                                   {"viewer", {{"is_liked", liked}, {"is_bookmarked", true}}}});
    }
    // A comment has its like flag at the top level, whereas a post keeps it under viewer.
    CommentItem comment(qint64 likes, bool liked)
    {
        return CommentItem::fromJson({{"id", 6},
                                      {"content", "c"},
                                      {"like_count", likes},
                                      {"reply_count", 1},
                                      {"is_liked", liked}});
    }
};

TEST_F(FeedRepositoryTest, ReadsSendOnlyTheQueryTheyAreGivenOnTheirBase)
{
    using R = NetworkFeedRepository;
    // The query leaves out the presentation parameter; the flag beside it says whether the loop
    // should add it to what is expected.
    struct Case
    {
        const char *what;
        std::function<QCoro::Task<>(R &)> call;
        QString path;
        QList<std::pair<QString, QString>> query; // without comment_presentation
        bool presentation;                        // the list asks for v2 comments
    };
    const std::optional<QString> none;
    // Lists of posts are read under v1 and ask for the presentation; single posts and comments are
    // read under v2 and do not. Empty and missing cursors both send nothing, and so does an empty
    // post type. The replies of a root use the same path as the root comments and differ only by
    // parent_id.
    const std::vector<Case> cases = {
        {"discovery, empty cursor",
         [](R &r) { return dropping(r.fetchDiscovery(QString())); },
         q("/api/v1/feeds/discovery"),
         {},
         true},
        {"discovery, cursor",
         [](R &r) { return dropping(r.fetchDiscovery(q("c 1"))); },
         q("/api/v1/feeds/discovery"),
         {{q("cursor"), q("c 1")}},
         true},
        {"following, no cursor",
         [none](R &r) { return dropping(r.fetchFollowing(none)); },
         q("/api/v1/feeds/following"),
         {},
         true},
        {"my posts, empty type and cursor",
         [](R &r) { return dropping(r.fetchMyPosts(QString(), QString())); },
         q("/api/v1/me/posts"),
         {},
         true},
        {"my works",
         [](R &r) { return dropping(r.fetchMyPosts(q("c2"), q("creator"))); },
         q("/api/v1/me/posts"),
         {{q("cursor"), q("c2")}, {q("post_type"), q("creator")}},
         true},
        {"bookmarks",
         [](R &r) { return dropping(r.fetchMyBookmarks(q("c3"))); },
         q("/api/v1/me/bookmarks"),
         {{q("cursor"), q("c3")}},
         true},
        {"root comments",
         [](R &r) { return dropping(r.fetchComments(7, QString(), std::nullopt)); },
         q("/api/v2/posts/7/comments"),
         {},
         false},
        {"replies of a root",
         [](R &r) { return dropping(r.fetchComments(7, q("r1"), 30)); },
         q("/api/v2/posts/7/comments"),
         {{q("cursor"), q("r1")}, {q("parent_id"), q("30")}},
         false},
        {"one post",
         [](R &r) { return dropping(r.fetchPost(7)); },
         q("/api/v2/posts/7"),
         {},
         false},
        {"comment context",
         [](R &r) { return dropping(r.fetchCommentContext(7, 9)); },
         q("/api/v2/posts/7/comments/9/context"),
         {},
         false},
    };
    // These four paths are the ones that need the confirmation in the answer, so they are served
    // from postPage. The replies below hold just enough for the decoders to accept them.
    for (const char *list : {"/api/v1/feeds/discovery", "/api/v1/feeds/following",
                             "/api/v1/me/posts", "/api/v1/me/bookmarks"}) {
        server.on("GET", q(list), FakeReply::envelope(postPage({1})));
    }
    server.on("GET", q("/api/v2/posts/7/comments"),
              FakeReply::envelope({{"items", Json::array()}, {"comment_count", 0}}));
    server.on("GET", q("/api/v2/posts/7"), FakeReply::envelope({{"id", 7}}));
    server.on("GET", q("/api/v2/posts/7/comments/9/context"),
              FakeReply::envelope({{"available", false}}));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runTask(c.call(repository));
        EXPECT_EQ(last().path, c.path);
        auto query = c.query;
        if (c.presentation)
            query.append({q("comment_presentation"), q("v2")});
        // Both sides are sorted because the order of the parameters is not under test here. They
        // are compared fully decoded, so the cursor "c 1" matches whatever escape the space was
        // sent with.
        std::sort(query.begin(), query.end());
        auto sent = last().query.queryItems(QUrl::FullyDecoded);
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, query);
    }
}

TEST_F(FeedRepositoryTest, PagesAndModelsComeBackDecoded)
{
    // The cursor "n2" makes postPage set has_more as well, so all three parts of the page can be
    // checked.
    server.on("GET", q("/api/v1/feeds/following"), FakeReply::envelope(postPage({3, 4}, "n2")));
    const CursorPage<FeedPost> page = runTask(repository.fetchFollowing(std::nullopt));
    EXPECT_EQ(idsOf(page), (QList<qint64>{3, 4}));
    EXPECT_EQ(page.nextCursor, q("n2"));
    EXPECT_TRUE(page.hasMore);

    // The total is given as the text "12" and must decode to the number. It is a count of its own
    // and does not follow from the one root and one reply in the list.
    server.on("GET", q("/api/v2/posts/7/comments"),
              FakeReply::envelope(
                  {{"items", Json::array({{{"id", 1}, {"replies", Json::array({{{"id", 2}}})}}})},
                   {"comment_count", "12"}}));
    const CursorPage<CommentItem> comments =
        runTask(repository.fetchComments(7, std::nullopt, std::nullopt));
    ASSERT_EQ(comments.items.size(), 1);
    EXPECT_EQ(comments.items[0].replies.size(), 1);
    EXPECT_EQ(comments.commentCount, 12);

    server.on("GET", q("/api/v2/posts/8/comments/1/context"),
              FakeReply::envelope({{"available", true},
                                   {"root_comment", {{"id", 1}}},
                                   {"target_comment", {{"id", 3}, {"parent_id", 1}}}}));
    // Reads the context of comment 1, whose answer names another comment as target; the ASSERT
    // guards the access to the optional that follows.
    const CommentContext context = runTask(repository.fetchCommentContext(8, 1));
    ASSERT_TRUE(context.targetComment.has_value());
    EXPECT_EQ(context.targetComment->parentId, 1);
}

TEST_F(FeedRepositoryTest, MalformedAnswersFailTheRead)
{
    // Gives nullopt when nothing was thrown, so a call that wrongly succeeds fails the comparison
    // and is not dereferenced.
    const auto failureType = [](std::optional<ApiException> failure) {
        return failure ? std::optional(failure->type()) : std::nullopt;
    };
    // Replies that are no list fail the whole page, not just one comment.
    server.on("GET", q("/api/v2/posts/7/comments"),
              FakeReply::envelope(
                  {{"items", Json::array({{{"id", 1}}, {{"id", 2}, {"replies", {{"id", 3}}}}})}}));
    EXPECT_EQ(failureType(
                  thrownBy<ApiException>(repository.fetchComments(7, std::nullopt, std::nullopt))),
              ApiExceptionType::invalidResponse);

    // An empty array stands where the post object belongs. It must not decode to a post with
    // default fields.
    server.on("GET", q("/api/v2/posts/7"), FakeReply::envelope(Json::array()));
    EXPECT_EQ(failureType(thrownBy<ApiException>(repository.fetchPost(7))),
              ApiExceptionType::invalidResponse);

    // A list without the comment presentation's confirmation is refused.
    server.on("GET", q("/api/v1/feeds/discovery"), FakeReply::envelope({{"items", Json::array()}}));
    // The type is business and not invalidResponse, because the interceptor refuses the reply,
    // although its items list is well formed.
    EXPECT_EQ(failureType(thrownBy<ApiException>(repository.fetchDiscovery(std::nullopt))),
              ApiExceptionType::business);

    // A view event must be answered with an object.
    server.enqueue("POST", q("/api/v1/posts/7/view-events"), FakeReply::envelope(nullptr));
    // Queued second, so the first call meets the null answer and the next one this object.
    server.enqueue("POST", q("/api/v1/posts/7/view-events"),
                   FakeReply::envelope({{"recorded", true}}));
    EXPECT_EQ(failureType(thrownBy<ApiException>(repository.recordPostView(7))),
              ApiExceptionType::invalidResponse);
    runTask(repository.recordPostView(7));
    EXPECT_TRUE(last().body.isEmpty());
}

TEST_F(FeedRepositoryTest, PostsAndCommentsFollowOneLikeRule)
{
    // count and wasLiked describe the item before the call, liked is what the caller asks for, and
    // answer is the service's reply, which may disagree with both.
    struct Case
    {
        const char *what;
        bool liked;   // the request
        qint64 count; // before
        bool wasLiked;
        Json answer;
        qint64 expectedCount;
        bool expectedLiked;
    };
    // The flag is taken from the answer. An unchanged answer keeps the count. The answer's count
    // is used only if projection_pending is exactly false and like_count is a number, and is
    // raised to 0 when negative. Otherwise the count moves by one if the flag really changed,
    // never below 0. From 7 likes and an answer of 10, a pending like gives 8 and a finished one
    // 10.
    const std::vector<Case> cases = {
        {"unchanged keeps the count",
         true,
         7,
         false,
         {{"is_liked", true}, {"changed", false}},
         7,
         true},
        {"a pending projection moves by one, not to its count",
         true,
         7,
         false,
         {{"is_liked", true}, {"changed", true}, {"projection_pending", true}, {"like_count", 10}},
         8,
         true},
        {"unlike while pending",
         false,
         7,
         true,
         {{"is_liked", false}, {"changed", true}, {"projection_pending", true}, {"like_count", 10}},
         6,
         false},
        {"a done projection gives its count",
         true,
         7,
         false,
         {{"is_liked", true}, {"changed", true}, {"projection_pending", false}, {"like_count", 10}},
         10,
         true},
        {"pending must be exactly false",
         true,
         7,
         false,
         {{"is_liked", true}, {"changed", true}, {"projection_pending", 0}, {"like_count", 10}},
         8,
         true},
        {"a count as text is no count",
         true,
         7,
         false,
         {{"is_liked", true},
          {"changed", true},
          {"projection_pending", false},
          {"like_count", "10"}},
         8,
         true},
        {"unlike at 0 stays 0", false, 0, true, {{"is_liked", false}, {"changed", true}}, 0, false},
        {"a negative count is raised to 0",
         false,
         0,
         true,
         {{"is_liked", false},
          {"changed", true},
          {"projection_pending", false},
          {"like_count", -2}},
         0,
         false},
        {"changed but the flag already matched",
         true,
         7,
         true,
         {{"is_liked", true}, {"changed", true}},
         7,
         true},
        {"the flag follows the answer, not the request",
         true,
         7,
         false,
         {{"is_liked", false}, {"changed", false}},
         7,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The method follows the request, not the earlier state or the flag in the answer.
        const QByteArray method = c.liked ? "PUT" : "DELETE";
        // Two replies with the same answer, one for the post and one for the comment, so each case
        // shows that both kinds reach the same result.
        server.enqueue(method, q("/api/v1/posts/5/like"), FakeReply::envelope(c.answer));
        server.enqueue(method, q("/api/v1/comments/6/like"), FakeReply::envelope(c.answer));

        // The expected item is a copy of the original with two fields changed, so the comparison
        // also proves that the other compared fields were left alone.
        const FeedPost before = post(c.count, c.wasLiked);
        FeedPost expectedPost = before;
        expectedPost.likeCount = c.expectedCount;
        expectedPost.isLiked = c.expectedLiked;
        EXPECT_EQ(runTask(repository.setPostLiked(before, c.liked)), expectedPost);
        EXPECT_EQ(last().method, method);

        const CommentItem beforeComment = comment(c.count, c.wasLiked);
        CommentItem expectedComment = beforeComment;
        expectedComment.likeCount = c.expectedCount;
        expectedComment.isLiked = c.expectedLiked;
        EXPECT_EQ(runTask(repository.setCommentLiked(beforeComment, c.liked)), expectedComment);
        EXPECT_EQ(last().path, q("/api/v1/comments/6/like"));
    }
}

TEST_F(FeedRepositoryTest, BookmarksTakeTheAnswersFlagAndLeaveCountsAlone)
{
    // The 99 is a lure: the post must come back with its 3 likes, as a bookmark answer has no say
    // over the count.
    server.on("PUT", q("/api/v1/posts/5/bookmark"),
              FakeReply::envelope({{"is_bookmarked", true}, {"like_count", 99}}));
    // The text "true" is not the boolean, so the flag must end up false, which is also what
    // removing the bookmark expects.
    server.on("DELETE", q("/api/v1/posts/5/bookmark"),
              FakeReply::envelope({{"is_bookmarked", "true"}}));
    // post() builds bookmarked posts, so the starting state without a bookmark is made by hand.
    FeedPost unmarked = post(3, true);
    unmarked.isBookmarked = false;
    EXPECT_EQ(runTask(repository.setPostBookmarked(unmarked, true)), post(3, true));
    EXPECT_EQ(runTask(repository.setPostBookmarked(post(3, true), false)), unmarked);
}

TEST_F(FeedRepositoryTest, NewPostsWriteTheirKeysInOrderAndOnlyWhenGiven)
{
    struct Case
    {
        const char *what;
        NewPost post;
        QString path;
        QByteArray body;
    };
    // Content and location are trimmed, and a location of blanks only disappears along with its
    // key. A community id moves the post to the community's path and drops post_type from the
    // body. Unset ids and empty lists leave no key, but show_location is written even when false.
    // The idempotency key is sent as a header and never appears in the body.
    const std::vector<Case> cases = {
        {"everything",
         {.postType = q("personal"),
          .content = q("  你好 "),
          .assetIds = {q("a1"), q("a2")},
          .topicIds = {3, 4},
          .activityId = 9,
          .locationText = q(" 上海 "),
          .showLocation = true,
          .idempotencyKey = q("k1")},
         q("/api/v1/posts"),
         R"({"post_type":"personal","content":"你好","asset_ids":["a1","a2"],"topic_ids":[3,4],"activity_id":9,"location_text":"上海","show_location":true})"},
        {"a community post carries no type",
         {.postType = q("personal"),
          .content = q("hi"),
          .communityId = 4,
          .idempotencyKey = q("k2")},
         q("/api/v1/communities/4/posts"),
         R"({"content":"hi","show_location":false})"},
        {"a blank location is left out, the switch is not",
         {.postType = q("creator"),
          .content = q("作品"),
          .locationText = q("   "),
          .showLocation = true,
          .idempotencyKey = q("k3")},
         q("/api/v1/posts"),
         R"({"post_type":"creator","content":"作品","show_location":true})"},
    };
    server.on("POST", q("/api/v1/posts"), FakeReply::envelope({{"id", 70}}));
    server.on("POST", q("/api/v1/communities/4/posts"), FakeReply::envelope({{"id", 71}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FeedPost created = runTask(repository.createPost(c.post));
        EXPECT_GT(created.id, 0);
        EXPECT_EQ(last().path, c.path);
        // Compared as bytes, so a key that moves, or one that appears without being given, fails
        // the case.
        EXPECT_EQ(last().body, c.body);
        EXPECT_EQ(last().header("idempotency-key"), c.post.idempotencyKey.toUtf8());
    }
}

TEST_F(FeedRepositoryTest, AWorkForACommunityOrActivityIsRefusedBeforeAnyRequest)
{
    // The creator type may have neither a community nor an activity. The third entry has neither
    // of them and fails because "story" is no accepted type; it gets the same message.
    const std::vector<NewPost> refused = {
        {.postType = q("creator"), .content = q("x"), .communityId = 4},
        {.postType = q("creator"), .content = q("x"), .activityId = 2},
        {.postType = q("story"), .content = q("x")},
    };
    for (const NewPost &post : refused) {
        SCOPED_TRACE(post.postType.toStdString());
        const std::optional<ArgumentError> error =
            thrownBy<ArgumentError>(repository.createPost(post));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message(), q("作品不能同时作为社区帖子或活动投稿发布"));
    }
    // No reply was set up in this test either: the refusal has to come from checking the arguments
    // alone.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FeedRepositoryTest, CommentsGoAsWrittenWithTheirKey)
{
    // A comment keeps its surrounding spaces, where a new post is trimmed. The target goes out as
    // reply_to_comment_id, while the answer names it parent_id.
    server.on("POST", q("/api/v1/posts/5/comments"),
              FakeReply::envelope({{"id", 80}, {"content", " 好 "}, {"parent_id", 12}}));
    const CommentItem created = runTask(repository.createComment(5, q(" 好 "), q("key-1"), 12));
    EXPECT_EQ(created.id, 80);
    EXPECT_EQ(created.parentId, 12);
    EXPECT_EQ(last().body, QByteArray(R"({"content":" 好 ","reply_to_comment_id":12})"));
    EXPECT_EQ(last().header("idempotency-key"), QByteArray("key-1"));

    // Without a target the key is left out altogether and not sent as null.
    runTask(repository.createComment(5, q("根"), q("key-2"), std::nullopt));
    EXPECT_EQ(last().body, QByteArray(R"({"content":"根"})"));
}

TEST_F(FeedRepositoryTest, TheTopicCatalogueKeepsValidTopicsInOrder)
{
    // Of six entries two remain: ids of 0 and below, an empty name and a bare string are dropped,
    // and the id "1" is read as a number. The order is that of the answer, so topic 2 stays first
    // in spite of its sort_order of 9.
    server.enqueue(
        "GET", q("/api/v1/content_topics"),
        FakeReply::envelope(Json::array({{{"id", 2}, {"name", "旅行"}, {"sort_order", 9}},
                                         {{"id", 0}, {"name", "零"}},
                                         {{"id", -1}, {"name", "负"}},
                                         {{"id", 3}, {"name", ""}},
                                         "4",
                                         {{"id", "1"}, {"name", "美食"}}})));
    // The catalogue is a bare array. The same kind of topic wrapped in an items object gives an
    // empty list, not a failure.
    server.enqueue("GET", q("/api/v1/content_topics"),
                   FakeReply::envelope({{"items", Json::array({{{"id", 2}, {"name", "a"}}})}}));
    EXPECT_EQ(runTask(repository.fetchContentTopics()),
              (QList<ContentTopic>{{2, q("旅行")}, {1, q("美食")}}));
    EXPECT_TRUE(runTask(repository.fetchContentTopics()).isEmpty());
}

TEST_F(FeedRepositoryTest, ADiscoverReadWithTheCacheOnAnswersFromTheSnapshotFirst)
{
    // Must be set before the first read, as the snapshot is stored by a read that goes through the
    // cache.
    cache->active = true;
    // The two replies differ so that the source of each answer can be told: if the second read
    // went to the server, it would return 3 and leave nothing for the refresh.
    server.enqueue("GET", q("/api/v1/feeds/discovery"), FakeReply::envelope(postPage({1, 2})));
    server.enqueue("GET", q("/api/v1/feeds/discovery"), FakeReply::envelope(postPage({3})));
    EXPECT_EQ(idsOf(runTask(repository.fetchDiscovery(std::nullopt))), (QList<qint64>{1, 2}));
    // The next open shows what the last one saw without asking the service.
    EXPECT_EQ(idsOf(runTask(repository.fetchDiscovery(std::nullopt))), (QList<qint64>{1, 2}));
    EXPECT_EQ(server.count("GET", q("/api/v1/feeds/discovery")), 1);
    // A pull-to-refresh reaches the service.
    EXPECT_EQ(idsOf(runTask(repository.fetchDiscovery(std::nullopt, StoredCopies::Skip))),
              (QList<qint64>{3}));

    // Three more reads with the cache still on, of which only the first, following, may add an
    // entry to the log.
    server.on("GET", q("/api/v1/feeds/following"), FakeReply::envelope(postPage({5})));
    server.on("GET", q("/api/v1/me/posts"), FakeReply::envelope(postPage({6})));
    server.on("GET", q("/api/v1/me/bookmarks"), FakeReply::envelope(postPage({7})));
    runTask(repository.fetchFollowing(std::nullopt));
    runTask(repository.fetchMyPosts(std::nullopt, std::nullopt));
    runTask(repository.fetchMyBookmarks(std::nullopt));

    // Only the two feeds name a view; the user's own lists never go through it.
    ASSERT_EQ(cache->loads.size(), 4);
    const QString discover = q("discover");
    // The first read, the one served from the snapshot and the refresh all use one section and
    // view, whatever their source.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache->loads[i].section, discover);
        EXPECT_EQ(cache->loads[i].view, q("discover:discovery"));
    }
    EXPECT_FALSE(cache->loads[0].fromSnapshot);
    EXPECT_TRUE(cache->loads[1].fromSnapshot);
    // The caller's choice has to reach the cache unchanged; it is what made the third read pass
    // over the stored page.
    EXPECT_EQ(cache->loads[2].stored, StoredCopies::Skip);
    EXPECT_EQ(cache->loads[3].section, discover);
    EXPECT_EQ(cache->loads[3].view, q("discover:following"));
}

} // namespace
