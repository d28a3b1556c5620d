/*
 * Drives the wait for a chat group to become enterable and the gathering of the groups a user
 * manages, using the network repositories against a fake server. JSON builders supply a plain
 * default that a test changes in the one field it is about, and the fake server returns it as a
 * reply. Replies arrive through the event loop in real time while delays run on a virtual clock,
 * so a test must see a delay begin before it moves the clock. Request counts then show how often
 * the server was asked.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/services/chat_group/group_readiness.h"
#include "app/utils/argument_error.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kDetail = QStringLiteral("/api/v1/chat-groups/7");
const QString kMine = QStringLiteral("/api/v1/me/chat-groups");

// The default detail evaluates to syncing: pending, not enterable and without an IM id. Changes
// replace whole top-level values, so a case that passes its own "membership" loses the default
// role and must restate the status it needs.
Json detailJson(Json changes = Json::object())
{
    Json d = {{"id", 7},
              {"status", "active"},
              {"sync_status", "pending"},
              {"can_enter_chat", false},
              {"provider_group_id", nullptr},
              {"membership", {{"role", "member"}, {"status", "active"}}}};
    d.update(changes);
    return d;
}

// The default entry passes isManagedActiveChatGroup. Changes are merged last, so they win over the
// role argument as well as over the fixed fields.
Json managed(qint64 id, const char *role = "admin", Json changes = Json::object())
{
    Json s = {{"id", id},
              {"name", "读书会"},
              {"group_status", "active"},
              {"my_status", "active"},
              {"my_role", role}};
    s.update(changes);
    return s;
}

// Builds the page already parsed, in the form the creation bootstrap holds it, whereas pageJson
// gives the wire form of the later pages that the repository has to fetch.
CursorPage<ChatGroupSummary> firstPage(Json items, bool hasMore, std::optional<QString> cursor)
{
    CursorPage<ChatGroupSummary> page;
    for (const Json &item : items)
        page.items.append(ChatGroupSummary::fromJson(item));
    page.hasMore = hasMore;
    page.nextCursor = std::move(cursor);
    return page;
}

Json pageJson(Json items, bool hasMore, Json cursor)
{
    return {{"items", std::move(items)}, {"has_more", hasMore}, {"next_cursor", std::move(cursor)}};
}

// Joins the service to a repository that talks to the fake server. Members are initialised in the
// order they are declared, so the repository must stay above the service that receives it.
class GroupReadinessTest : public ImRestTest
{
protected:
    std::shared_ptr<ChatGroupRepository> repository = std::make_shared<NetworkChatGroupRepository>(
        client, std::make_shared<NetworkImageUploadRepository>(*client));
    int delays = 0;
    // The delay function is wrapped to count each wait before passing it to the virtual clock.
    // Tests use that count to know that a read has been answered and judged as syncing.
    NetworkChatGroupReadinessService service{
        repository, clock, [this](std::chrono::milliseconds by, CancellationToken cancel) {
            ++delays;
            return clock->sleep(by, std::move(cancel));
        }};
    ChatGroupReadinessCancellationToken token;

    int reads() const { return server.count("GET", kDetail); }
    // Network answers arrive in real time; only the spacing of reads is
    // virtual. Waits until the delay after `count` reads has begun.
    void awaitDelayAfter(int count)
    {
        // Waits on the delay count and not on the read count, because a request is counted before
        // its answer has been handled; advancing the clock at that point could come too early for
        // the delay. A failed assertion here leaves only this helper, and the calling test goes
        // on.
        ASSERT_TRUE(waitUntil([&] { return delays == count; }));
        EXPECT_EQ(reads(), count);
    }
};

TEST(ChatGroupReadinessEvaluation, DecidesEachDetailByTheFirstRuleThatApplies)
{
    struct Case
    {
        const char *what;
        Json changes;
        ChatGroupReadinessState expected;
    };
    // The cases fix the order of the rules. Enterable with a non-blank IM id comes first and wins
    // even over a disabled group; then a disabled group or a failed sync of the group or the
    // viewer gives failed; whatever is left is syncing. The IM id and the enterable flag are each
    // also tried alone, and neither is enough.
    const QList<Case> cases = {
        {"enterable with an IM id",
         {{"can_enter_chat", true}, {"provider_group_id", "@tg1"}},
         ChatGroupReadinessState::ready},
        {"enterable even while the group reads disabled",
         {{"can_enter_chat", true}, {"provider_group_id", "@tg1"}, {"status", "disabled"}},
         ChatGroupReadinessState::ready},
        {"enterable but a blank IM id",
         {{"can_enter_chat", true}, {"provider_group_id", "   "}},
         ChatGroupReadinessState::syncing},
        {"enterable but no IM id", {{"can_enter_chat", true}}, ChatGroupReadinessState::syncing},
        {"disabled while the IM side is pending",
         {{"status", "disabled"}, {"sync_status", "pending"}},
         ChatGroupReadinessState::failed},
        {"the group's sync failed", {{"sync_status", "failed"}}, ChatGroupReadinessState::failed},
        {"the viewer's sync failed",
         {{"membership", {{"status", "active"}, {"provider_sync_status", "failed"}}}},
         ChatGroupReadinessState::failed},
        {"an IM id but not yet enterable",
         {{"provider_group_id", "@tg1"}},
         ChatGroupReadinessState::syncing},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(evaluateChatGroupReadiness(ChatGroupDetail::fromJson(detailJson(c.changes))),
                  c.expected)
            << c.what;
    }
}

TEST(ChatGroupReadinessEvaluation, OnlyAReadyResultWithANonBlankImIdCanEnterTheChat)
{
    // Spaces around an id do not make it blank: " @g " still counts as an id, while the two spaces
    // set further down do not.
    ChatGroupDetail detail = ChatGroupDetail::fromJson(detailJson({{"provider_group_id", " @g "}}));
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma inside the braces.
    EXPECT_TRUE((ChatGroupReadinessResult{ChatGroupReadinessState::ready, detail}.canEnterChat()));
    EXPECT_FALSE(
        (ChatGroupReadinessResult{ChatGroupReadinessState::timedOut, detail}.canEnterChat()));
    detail.providerGroupId = QStringLiteral("  ");
    EXPECT_FALSE((ChatGroupReadinessResult{ChatGroupReadinessState::ready, detail}.canEnterChat()));
}

TEST_F(GroupReadinessTest, AGroupEnterableAtTheFirstReadIsReadyWithoutAnyWait)
{
    server.on(
        "GET", kDetail,
        FakeReply::envelope(detailJson({{"can_enter_chat", true}, {"provider_group_id", "@tg7"}})));
    const ChatGroupReadinessResult result = runTask(service.waitUntilReady(7, token));
    EXPECT_EQ(result.state, ChatGroupReadinessState::ready);
    EXPECT_TRUE(result.canEnterChat());
    EXPECT_EQ(result.detail.providerGroupId, QStringLiteral("@tg7"));
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(delays, 0);
    // The IM id is taken from the answer and is not sent as a query parameter of the read.
    EXPECT_FALSE(server.requests().first().query.hasQueryItem(QStringLiteral("provider_group_id")));
}

TEST_F(GroupReadinessTest, ADisabledGroupFailsAtOnceWhileItsImSideIsStillPending)
{
    // The default sync status is still "pending", which alone would mean syncing and another read.
    // The single read shows that the disabled status ends the wait.
    server.on("GET", kDetail, FakeReply::envelope(detailJson({{"status", "disabled"}})));
    const ChatGroupReadinessResult result = runTask(service.waitUntilReady(7, token));
    EXPECT_EQ(result.state, ChatGroupReadinessState::failed);
    EXPECT_FALSE(result.canEnterChat());
    EXPECT_EQ(reads(), 1);
}

TEST_F(GroupReadinessTest, ReadsAgainTwoSecondsApartUntilTheChatBecomesEnterable)
{
    // Queued replies are used up in order before the standing one answers. Read 1 is therefore
    // syncing, read 2 is enterable with a blank id and so still syncing, and read 3 is ready.
    server.enqueue("GET", kDetail, FakeReply::envelope(detailJson()));
    server.enqueue(
        "GET", kDetail,
        FakeReply::envelope(detailJson(
            {{"can_enter_chat", true}, {"provider_group_id", "   "}}))); // blank: syncing
    server.on(
        "GET", kDetail,
        FakeReply::envelope(detailJson({{"can_enter_chat", true}, {"provider_group_id", "@tg7"}})));
    TaskProbe<ChatGroupReadinessResult> wait(service.waitUntilReady(7, token));

    awaitDelayAfter(1);
    // Stops one millisecond short of the 2000 ms interval. Draining the events gives a read sent
    // too early the chance to reach the server before the count is checked.
    advance(std::chrono::milliseconds(1999));
    drainEvents();
    EXPECT_EQ(reads(), 1) << "the second read waits the whole interval";
    advance(std::chrono::milliseconds(1));
    awaitDelayAfter(2);
    advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([&] { return wait.done(); }));
    EXPECT_EQ(wait.value().state, ChatGroupReadinessState::ready);
    EXPECT_EQ(reads(), 3);
}

TEST_F(GroupReadinessTest, GivesUpAfterThirtySyncingReadsWithTheLastDetail)
{
    server.on("GET", kDetail, FakeReply::envelope(detailJson({{"name", "还在同步"}})));
    TaskProbe<ChatGroupReadinessResult> wait(service.waitUntilReady(7, token));
    // Thirty reads have only 29 delays between them, so the loop covers reads 1 to 29. The 30th
    // must end the wait without a further delay: the clock is not moved again, and a 30th delay
    // would leave the wait unfinished.
    for (int read = 1; read < NetworkChatGroupReadinessService::kMaxAttempts; ++read) {
        awaitDelayAfter(read);
        advance(NetworkChatGroupReadinessService::kAttemptInterval);
    }
    ASSERT_TRUE(waitUntil([&] { return wait.done(); }));
    EXPECT_EQ(wait.value().state, ChatGroupReadinessState::timedOut);
    EXPECT_EQ(wait.value().detail.name, QStringLiteral("还在同步"));
    EXPECT_EQ(reads(), 30);
}

TEST_F(GroupReadinessTest, CancellingDuringTheDelayEndsTheWaitAtOnce)
{
    server.on("GET", kDetail, FakeReply::envelope(detailJson()));
    TaskProbe<ChatGroupReadinessResult> wait(service.waitUntilReady(7, token));
    awaitDelayAfter(1);
    ASSERT_FALSE(wait.done());
    token.cancel();
    token.cancel(); // a second cancel changes nothing
    // Checked directly after the cancel, with neither the clock moved nor the event loop run in
    // between, so cancelling has to finish the waiting task from within the call.
    ASSERT_TRUE(wait.done()) << "without moving the clock";
    EXPECT_THROW(wait.value(), ChatGroupReadinessCancelledException);
    // Moves well past the 2 s interval to show that the abandoned delay does not lead to a second
    // read.
    advance(std::chrono::seconds(10));
    drainEvents();
    EXPECT_EQ(reads(), 1);
}

TEST_F(GroupReadinessTest, AnAnswerArrivingAfterCancellationIsDropped)
{
    // The held reply keeps the request open, so the token is cancelled while a read is under way
    // and not during a delay.
    server.on("GET", kDetail, FakeReply::held());
    TaskProbe<ChatGroupReadinessResult> wait(service.waitUntilReady(7, token));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    token.cancel();
    // The released answer would by itself make the group ready. Only a check of the token after
    // the read can turn it into the cancelled exception.
    ASSERT_TRUE(server.release(FakeReply::envelope(
        detailJson({{"can_enter_chat", true}, {"provider_group_id", "@tg7"}}))));
    ASSERT_TRUE(waitUntil([&] { return wait.done(); }));
    EXPECT_THROW(wait.value(), ChatGroupReadinessCancelledException);
}

TEST_F(GroupReadinessTest, RefusesABadIdOrACancelledTokenBeforeAnyRead)
{
    // The returned task is not awaited, so the error has to come out of the call itself. An
    // exception stored in the task would go unseen here and the test would reach FAIL.
    try {
        (void)service.waitUntilReady(0, token);
        FAIL() << "an id of 0 is refused";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("chatGroupId"));
        EXPECT_EQ(error.message(), QStringLiteral("必须为正整数"));
    }
    EXPECT_THROW((void)service.waitUntilReady(-3, token), ArgumentError);

    token.cancel();
    // The id is valid this time, which leaves the cancelled token as the only reason to stop. The
    // empty request list below covers the bad ids as well.
    EXPECT_THROW(runTask(service.waitUntilReady(7, token)), ChatGroupReadinessCancelledException);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GroupReadinessTest, AFailedReadEndsTheWaitWithItsError)
{
    // The first read is syncing so that the error meets a wait already in progress. The second
    // read's error ends it: the count stays at 2, with no retry.
    server.enqueue("GET", kDetail, FakeReply::envelope(detailJson()));
    server.on("GET", kDetail, FakeReply::envelope(nullptr, 40400, QStringLiteral("社群不存在")));
    TaskProbe<ChatGroupReadinessResult> wait(service.waitUntilReady(7, token));
    awaitDelayAfter(1);
    advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([&] { return wait.done(); }));
    EXPECT_THROW(wait.value(), ApiException);
    EXPECT_EQ(reads(), 2);
}

TEST(ManagedChatGroupPredicate, NeedsAnActiveGroupAnActiveMembershipAndAManagingRole)
{
    struct Case
    {
        Json summary;
        bool managed;
    };
    // Each refused case breaks a single condition, the role, the group status or the viewer's own
    // status, so that no other condition can hide a missing check.
    const QList<Case> cases = {
        {managed(1, "owner"), true},
        {managed(1, "admin"), true},
        {managed(1, "member"), false},
        {managed(1, "admin", {{"group_status", "disabled"}}), false},
        {managed(1, "owner", {{"my_status", "pending"}}), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isManagedActiveChatGroup(ChatGroupSummary::fromJson(c.summary)), c.managed)
            << c.summary.dump();
    }
}

TEST_F(GroupReadinessTest, CollectsManagedGroupsAcrossPagesOncePerGroupSortedById)
{
    ChatGroupCreationBootstrap bootstrap;
    // Group 4 drops out because a member does not manage it, and the entry with id 0 drops out
    // although its role is owner. Groups 9 and 3 stay. The cursor has spaces around it and must be
    // sent trimmed, as "c2".
    bootstrap.managedGroups =
        firstPage(Json::array({managed(9), managed(4, "member"),
                               managed(3, "owner", {{"name", "旧名"}}), managed(0, "owner")}),
                  true, QStringLiteral(" c2 "));
    // Group 3 comes again with a new name and replaces the bootstrap's entry, and 5 is added. The
    // last page adds 1 and says there is no more, so its cursor "c4" is not followed. Sorted by id
    // this gives 1, 3, 5, 9.
    server.enqueue(
        "GET", kMine,
        FakeReply::envelope(pageJson(
            Json::array({managed(3, "owner", {{"name", "新名"}}), managed(5)}), true, "c3")));
    server.enqueue("GET", kMine,
                   FakeReply::envelope(pageJson(Json::array({managed(1)}), false, "c4")));

    const QList<ChatGroupSummary> groups = runTask(collectManagedChatGroups(repository, bootstrap));

    QList<qint64> ids;
    for (const ChatGroupSummary &g : groups)
        ids.append(g.id);
    EXPECT_EQ(ids, (QList<qint64>{1, 3, 5, 9}));
    EXPECT_EQ(groups[1].name, QStringLiteral("新名")) << "a later page replaces the entry";
    const QList<RecordedRequest> reads = server.requestsTo("GET", kMine);
    ASSERT_EQ(reads.size(), 2) << "no page after one without more";
    EXPECT_EQ(reads[0].query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("c2"));
    EXPECT_EQ(reads[0].query.queryItemValue(QStringLiteral("managed_only")),
              QStringLiteral("true"));
    EXPECT_EQ(reads[1].query.queryItemValue(QStringLiteral("cursor")), QStringLiteral("c3"));
}

TEST_F(GroupReadinessTest, ARepeatedCursorEndsTheCollectionAndListsTheGroupOnce)
{
    ChatGroupCreationBootstrap bootstrap;
    // The bootstrap's cursor is used for one read, whose answer names "same" again. Since that
    // cursor has been used, the walk stops there; the standing reply would otherwise go on
    // claiming more pages.
    bootstrap.managedGroups = firstPage(Json::array({managed(2)}), true, QStringLiteral("same"));
    // The server keeps answering the same page with the same cursor.
    server.on("GET", kMine, FakeReply::envelope(pageJson(Json::array({managed(2)}), true, "same")));

    const QList<ChatGroupSummary> groups = runTask(collectManagedChatGroups(repository, bootstrap));

    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].id, 2);
    EXPECT_EQ(server.count("GET", kMine), 1);
}

TEST_F(GroupReadinessTest, ABootstrapWithoutMoreOrWithoutACursorNeedsNoRead)
{
    ChatGroupCreationBootstrap noMore;
    // A page without more ends the walk even though it carries a cursor.
    noMore.managedGroups = firstPage(Json::array({managed(2)}), false, QStringLiteral("c"));
    EXPECT_EQ(runTask(collectManagedChatGroups(repository, noMore)).size(), 1);
    ChatGroupCreationBootstrap blankCursor;
    // The opposite case: more is promised, but a cursor of spaces counts as none, so there is
    // nothing to ask with.
    blankCursor.managedGroups = firstPage(Json::array({managed(2)}), true, QStringLiteral("  "));
    EXPECT_EQ(runTask(collectManagedChatGroups(repository, blankCursor)).size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
