// The managed lists over a loopback service: the query each load sends, the
// generation that drops a late answer, what a failure leaves, and the
// idempotency key of a removal across retries.
#include "app/viewmodels/creator_content/creator_comments_view_model.h"
#include "tests/app/viewmodels/notification_settings/notification_settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kComments = QStringLiteral("/api/v2/me/community-comment-management");
// Community 5 in this path is the community_id that comment() puts on each item, so a removal of
// such an item posts here.
const QString kHolds = QStringLiteral("/api/v2/communities/5/content-holds");
// The placeholder takes the id of the comment to delete.
const QString kOwnDeletion = QStringLiteral("/api/v2/me/content/comment/%1");

json comment(qint64 id, qint64 userId = 9, const char *status = "published")
{
    return {{"target_type", "comment"}, {"id", id},          {"user_id", userId}, {"post_id", 70},
            {"community_id", 5},        {"content", "内容"}, {"status", status}};
}

// Without a cursor the page is the last one: has_more is false and next_cursor is a JSON null, not
// an empty string.
FakeReply page(QList<qint64> ids, const char *next = nullptr)
{
    json items = json::array();
    for (qint64 id : ids)
        items.push_back(comment(id));
    return FakeReply::envelope({{"items", items},
                                {"has_more", next != nullptr},
                                {"next_cursor", next ? json(next) : json()}});
}

QList<qint64> idsOf(const CreatorCommentsState &state)
{
    QList<qint64> ids;
    for (const ManagedComment &item : state.items)
        ids.append(item.id);
    return ids;
}

// Holds one world and one subscription per test. The subscription is declared after the world, so
// it is dropped while the container still exists. Call open() first: it queues the first answer
// and waits until the opening load has ended.
class CreatorCommentsTest : public ::testing::Test
{
protected:
    NotificationSettingsWorld world;
    ProviderSubscription keep;
    std::optional<qint64> creator = 3007;

    void open(FakeReply first)
    {
        // Queued before listening, because listening is what starts the first load.
        world.server.enqueue("GET", kComments, std::move(first));
        keep = world.container->listen(creatorCommentsProvider(creator.value_or(0)),
                                       [](const CreatorCommentsState &) {});
        // A failed ASSERT leaves only this helper, not the test that called it, so a test goes on
        // after a timeout here.
        ASSERT_TRUE(waitUntil([&] { return !state().loading; }, 5000));
    }
    const CreatorCommentsState &state()
    {
        return world.container->read(creatorCommentsProvider(creator.value_or(0)));
    }
    CreatorCommentsViewModel &model()
    {
        return world.container->read(creatorCommentsProvider(creator.value_or(0)).notifier());
    }
    // Needs at least one read to have been sent, since last() must not be called on an empty list.
    QUrlQuery lastQuery() { return world.server.requestsTo("GET", kComments).last().query; }
};

TEST_F(CreatorCommentsTest, LoadsSendTheCreatorCommunityStatusAndCursorTheyStandFor)
{
    open(page({1, 2}, "c1"));
    EXPECT_EQ(lastQuery().queryItemValue("creator_id"), "3007");
    EXPECT_EQ(lastQuery().queryItemValue("status"), "all");
    EXPECT_FALSE(lastQuery().hasQueryItem("community_id"));
    EXPECT_FALSE(lastQuery().hasQueryItem("cursor"));

    struct Case
    {
        const char *name;
        CreatorCommentsLoad load;
        const char *community; // nullptr: the key is absent
        const char *status;
        const char *cursor;
    };
    // The cases run in order on one model, and each builds on the filters left by the one before.
    // Community 8 set in the second is still sent in the third, and "processed" set in the third
    // is still sent in the last two. Reordering them changes what is expected.
    const Case cases[] = {
        {"more", {.more = true}, nullptr, "all", "c1"},
        {"a community",
         {.changeFilter = true, .community = ManagedCommunity{8, "甲"}},
         "8",
         "all",
         nullptr},
        {"processed keeps the community", {.processed = true}, "8", "processed", nullptr},
        {"全部社区 drops the community",
         {.changeFilter = true, .community = ManagedCommunity::all()},
         nullptr,
         "processed",
         nullptr},
        {"no community at all", {.changeFilter = true}, nullptr, "processed", nullptr},
    };
    for (const Case &c : cases) {
        // Each answer carries cursor "c1", so a cursor is at hand for the next load; only a load
        // for more may send it, and a changed filter starts again from the first page.
        world.server.enqueue("GET", kComments, page({3}, "c1"));
        runTask(model().load(c.load));
        const QUrlQuery query = lastQuery();
        // Whether the key is present is checked apart from its value, because a missing key and an
        // empty one both read as an empty string.
        EXPECT_EQ(query.hasQueryItem("community_id"), c.community != nullptr) << c.name;
        if (c.community) {
            EXPECT_EQ(query.queryItemValue("community_id"), c.community) << c.name;
        }
        EXPECT_EQ(query.queryItemValue("status"), c.status) << c.name;
        EXPECT_EQ(query.hasQueryItem("cursor"), c.cursor != nullptr) << c.name;
        if (c.cursor) {
            EXPECT_EQ(query.queryItemValue("cursor"), c.cursor) << c.name;
        }
    }
    // The last load changed the filter and named no community, which clears the stored one.
    EXPECT_FALSE(state().community.has_value());
}

TEST_F(CreatorCommentsTest, MoreAppendsAndALateAnswerOfAnOlderLoadIsDropped)
{
    open(page({1, 2}, "c1"));
    world.server.enqueue("GET", kComments, page({3}, "c2"));
    runTask(model().load({.more = true}));
    // The further page is added after the first two; a load without the more flag replaces the
    // list instead.
    EXPECT_EQ(idsOf(state()), (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(state().hasMore);

    world.server.enqueue("GET", kComments, FakeReply::held());
    TaskProbe<void> stale(model().load({.processed = true}));
    // Wait until the older request has taken the held reply. Otherwise the newer load could reach
    // the server first and be the one held.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }, 5000));
    world.server.enqueue("GET", kComments, page({9}));
    runTask(model().load({.processed = false}));
    // The older load is answered only after the newer one has finished, so 7 and 8 arrive last and
    // must still not replace 9.
    world.server.release(page({7, 8}));
    // A dropped answer still ends its task, so whoever waits on it is not left hanging.
    ASSERT_TRUE(waitUntil([&] { return stale.done(); }, 5000));
    EXPECT_EQ(idsOf(state()), (QList<qint64>{9})) << "the newer load wins";
    // The filter belongs to the newer load too; the older one had asked for processed items.
    EXPECT_FALSE(state().processed);
}

TEST_F(CreatorCommentsTest, FailuresOfAFurtherPageKeepTheListUnlessAccessIsLost)
{
    open(page({1, 2}, "c1"));
    struct Case
    {
        const char *name;
        FakeReply reply;
        QList<qint64> kept;
        bool hasMore;
        const char *error;
    };
    // A 409 on a further page leaves the two loaded items and the chance to try again. A 404 or
    // 403 means the community is gone or no longer open to this user, so the items are cleared and
    // no more are offered. All three show the server's message.
    const Case cases[] = {
        {"refused otherwise",
         FakeReply::envelope(nullptr, 40901, QStringLiteral("请稍后重试"), 409),
         {1, 2},
         true,
         "请稍后重试"},
        {"404",
         FakeReply::envelope(nullptr, 40401, QStringLiteral("社区不存在"), 404),
         {},
         false,
         "社区不存在"},
        {"403",
         FakeReply::envelope(nullptr, 40301, QStringLiteral("无权管理"), 403),
         {},
         false,
         "无权管理"},
    };
    for (const Case &c : cases) {
        // Each round begins with a full load, since the case before it may have emptied the list
        // and dropped the cursor.
        world.server.enqueue("GET", kComments, page({1, 2}, "c1"));
        runTask(model().load());
        ASSERT_EQ(idsOf(state()), (QList<qint64>{1, 2}));
        world.server.enqueue("GET", kComments, c.reply);
        runTask(model().load({.more = true}));
        EXPECT_EQ(idsOf(state()), c.kept) << c.name;
        EXPECT_EQ(state().hasMore, c.hasMore) << c.name;
        EXPECT_EQ(state().error, QString::fromUtf8(c.error)) << c.name;
        EXPECT_FALSE(state().loading) << c.name;
    }
}

TEST_F(CreatorCommentsTest, ARemovalKeepsItsKeyUntilItSucceeds)
{
    open(page({1, 2}));
    // A standing answer, because every removal reads the list again.
    world.server.on("GET", kComments, page({1, 2}));
    const ManagedComment target = state().items[1];

    // The connection drops: the outcome is unknown and the key stays.
    world.server.enqueue("POST", kHolds, FakeReply::raw(502));
    // remove() returns the message to show on failure and std::nullopt on success, so a value here
    // means the removal failed.
    const std::optional<QString> first =
        runTask(model().remove(target, QStringLiteral("spam"), QStringLiteral("引流")));
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(state().processing);
    world.server.enqueue("POST", kHolds, FakeReply::envelope({{"id", 1}}));
    EXPECT_EQ(runTask(model().remove(target, QStringLiteral("spam"), QStringLiteral("引流"))),
              std::nullopt);
    // The same comment, reason and note a third time, now after a success: it counts as a new
    // action and needs a new key.
    world.server.enqueue("POST", kHolds, FakeReply::envelope({{"id", 2}}));
    runTask(model().remove(target, QStringLiteral("spam"), QStringLiteral("引流")));

    const QList<RecordedRequest> holds = world.server.requestsTo("POST", kHolds);
    ASSERT_EQ(holds.size(), 3);
    // The retry repeats the first key, so a service that had already carried out the first request
    // can recognise the second as the same one.
    EXPECT_EQ(holds[0].header("idempotency-key"), holds[1].header("idempotency-key"));
    EXPECT_NE(holds[1].header("idempotency-key"), holds[2].header("idempotency-key"))
        << "a success forgets the key";
    EXPECT_EQ(holds[0].jsonBody()["reason_code"], "spam");
    // The target was items[1], whose id is 2.
    EXPECT_EQ(holds[0].jsonBody()["target_id"], 2);
    // Two different keys were used, and neither is left once its removal has succeeded.
    EXPECT_TRUE(model().actionKeys().isEmpty());
    // One read from open() and one for each of the three removals, the failed one included.
    EXPECT_GE(world.server.count("GET", kComments), 4) << "every removal reloads";
}

TEST_F(CreatorCommentsTest, OwnDeletionGoesToTheOwnerClientAndOneRemovalRunsAtATime)
{
    open(page({4}));
    world.server.on("GET", kComments, page({4}));
    const ManagedComment own = state().items[0];
    world.server.enqueue("DELETE", kOwnDeletion.arg(4), FakeReply::held());
    TaskProbe<std::optional<QString>> running(
        model().remove(own, QStringLiteral("author_delete"), std::nullopt));
    // Checked without waiting: the flag must be up before the removal first pauses, or a second
    // tap could slip in.
    EXPECT_TRUE(state().processing);
    // The second removal is turned away with a message and is not queued to run later.
    EXPECT_EQ(runTask(model().remove(own, QStringLiteral("spam"), std::nullopt)),
              QStringLiteral("正在处理，请稍候"));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }, 5000));
    world.server.release(FakeReply::envelope({{"deleted", true}}));
    ASSERT_TRUE(waitUntil([&] { return running.done(); }, 5000));
    EXPECT_EQ(running.value(), std::nullopt);
    // No hold was posted by either call: the author's own deletion went out as a DELETE, and the
    // refused one sent nothing.
    EXPECT_EQ(world.server.count("POST", kHolds), 0);
    EXPECT_FALSE(state().processing);
}

TEST(CreatorCommentsActions, TheActionNameIsIdCodeAndNote)
{
    ManagedComment item;
    item.id = 12;
    EXPECT_EQ(
        CreatorCommentsViewModel::actionName(item, QStringLiteral("other"), QStringLiteral("说明")),
        "12|other|说明");
    // A missing note leaves the last part empty but keeps its separator, so the name has the same
    // three parts either way.
    EXPECT_EQ(CreatorCommentsViewModel::actionName(item, QStringLiteral("spam"), std::nullopt),
              "12|spam|");
}

} // namespace
