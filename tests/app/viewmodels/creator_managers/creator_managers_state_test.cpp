// The managers page's state and the invitation search over a loopback
// service: the quota, the owned side a non-creator lacks, the keys of
// retried actions, which queries also search candidates, the merge of both
// answers and the debounce.
#include "app/viewmodels/creator_managers/creator_managers_state.h"
#include "tests/app/viewmodels/notification_settings/notification_settings_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const QString kOwned = QStringLiteral("/api/v1/me/creator-managers");
const QString kReceived = QStringLiteral("/api/v1/me/creator-manager-invitations");
const QString kFriends = QStringLiteral("/api/v1/friends");
const QString kCandidates = QStringLiteral("/api/v1/friend_candidates");

// The manager's user id is derived from the delegation id, so delegation 7 belongs to user 107.
// The version is what a decision later sends as its If-Match header.
json delegation(qint64 id, const char *status, qint64 version = 1)
{
    return {{"id", id},
            {"creator_id", 3007},
            {"creator_name", "星河旅人"},
            {"manager_user_id", 100 + id},
            {"manager_nickname", "管理员"},
            {"status", status},
            {"version", version}};
}

// Both the owned and the received side are answered in this shape, so one helper serves both.
// Tests that fill the quota rely on the default maximum of 3.
FakeReply dashboard(json items, int max = 3)
{
    return FakeReply::envelope({{"items", std::move(items)}, {"max_managers", max}});
}

// Confirmations are accepted at once, so an action runs through without a dialog, and picking an
// invitee always gives none. Only the toasts are kept, since a failed action is told there.
class QuietUi final : public CreatorManagersUi
{
public:
    QStringList toasts;
    void toast(const QString &text) override { toasts.append(text); }
    QCoro::Task<bool> confirm(QString, QString, QString, bool) override { co_return true; }
    QCoro::Task<std::optional<InviteCandidate>> pickInvitee() override { co_return std::nullopt; }
    void open(const QString &) override {}
};

class CreatorManagersStateTest : public ::testing::Test
{
protected:
    NotificationSettingsWorld world;
    QuietUi ui;

    // Creating the state starts its load, so the server's replies must be registered before this
    // is called. It returns once loading has ended, whether the load succeeded or failed.
    std::unique_ptr<CreatorManagersState> open(bool managed = false)
    {
        auto state = std::make_unique<CreatorManagersState>(*world.container, managed, ui);
        EXPECT_TRUE(waitUntil([&] { return !state->loading(); }, 5000));
        return state;
    }
};

TEST_F(CreatorManagersStateTest, AFullQuotaStopsInvitations)
{
    world.server.on("GET", kReceived, dashboard(json::array()));
    // One active and two pending delegations make 3 of 3, so a pending invitation takes a place
    // just as an active one does.
    world.server.on("GET", kOwned,
                    dashboard(json::array({delegation(1, "active"), delegation(2, "pending"),
                                           delegation(3, "pending")})));
    auto state = open();
    ASSERT_TRUE(state->owned().has_value());
    EXPECT_TRUE(state->quotaFull());
    EXPECT_FALSE(state->canInvite());
}

TEST_F(CreatorManagersStateTest, ANonCreatorKeepsOnlyTheReceivedSide)
{
    world.server.on("GET", kReceived, dashboard(json::array({delegation(4, "pending")})));
    // The code 40303 tells that the account is no creator. The state then leaves the owned side
    // empty and keeps the received one.
    world.server.on(
        "GET", kOwned,
        FakeReply::envelope(nullptr, 40303, QStringLiteral("仅创作者可以设置管理员"), 403));
    auto state = open();
    EXPECT_FALSE(state->owned().has_value());
    ASSERT_TRUE(state->received().has_value());
    EXPECT_EQ(state->received()->items.size(), 1);
    EXPECT_FALSE(state->error().has_value()) << "40303 is no failure";

    // Any other refusal of the owned side fails the load.
    world.server.on("GET", kOwned,
                    FakeReply::envelope(nullptr, 40301, QStringLiteral("无权访问"), 403));
    // The same state loads again and the received side still answers, yet the refusal of the owned
    // side drops both and leaves the server's message as the error.
    runTask(state->load());
    EXPECT_EQ(state->error(), QStringLiteral("无权访问"));
    EXPECT_FALSE(state->received().has_value());
}

TEST_F(CreatorManagersStateTest, ARetriedAcceptKeepsItsKeyUntilTheVersionMoves)
{
    // The state is opened as managed, and only the received side gets a reply here.
    world.server.on("GET", kReceived, dashboard(json::array({delegation(7, "pending", 4)})));
    auto state = open(true);
    // This copy stays at version 4 when the list is loaded again, so the second attempt repeats
    // the first one exactly.
    const CreatorManagerDelegation pending = state->received()->items[0];
    const QString decisions = kReceived + QStringLiteral("/7/decisions");
    // An enqueued reply serves one request, while a reply set with on() stands for all that
    // follow. The 502 therefore fails only the first attempt.
    world.server.enqueue("POST", decisions, FakeReply::raw(502));
    runTask(state->decide(pending, CreatorManagerDecision::accept));
    ASSERT_EQ(ui.toasts.size(), 1) << "the failure is told, nothing is resent";
    EXPECT_FALSE(state->busy());
    // The accept succeeds but the delegation comes back as pending at version 5, and the list is
    // changed to match. That leaves something to accept a third time under a new version.
    world.server.enqueue("POST", decisions, FakeReply::envelope(delegation(7, "pending", 5)));
    world.server.on("GET", kReceived, dashboard(json::array({delegation(7, "pending", 5)})));
    runTask(state->decide(pending, CreatorManagerDecision::accept));
    EXPECT_TRUE(state->actionKeys().isEmpty()) << "a success empties the keys";
    world.server.enqueue("POST", decisions, FakeReply::envelope(delegation(7, "active", 6)));
    // The item is taken from the state again, which now holds version 5, and not from the copy at
    // version 4.
    runTask(state->decide(state->received()->items[0], CreatorManagerDecision::accept));

    const QList<RecordedRequest> sent = world.server.requestsTo("POST", decisions);
    ASSERT_EQ(sent.size(), 3);
    // Requests 0 and 1 are the same decision on version 4 and share a key, so the service can
    // recognise the repeat. Request 2 is for version 5 and needs its own key.
    EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
    EXPECT_NE(sent[1].header("idempotency-key"), sent[2].header("idempotency-key"));
    EXPECT_EQ(sent[0].header("if-match"), QByteArray("\"4\""));
    EXPECT_EQ(sent[2].header("if-match"), QByteArray("\"5\""));
    EXPECT_EQ(sent[0].jsonBody()["decision"], "accept");
}

TEST(ManagerInviteIdentifiers, ExactIdentifiersAlsoSearchCandidates)
{
    struct Case
    {
        const char *query;
        bool exact;
    };
    // Some rows differ from an accepted one in a single respect: 12812345678 has eleven digits
    // like 13812345678 but another second digit, and 1abcdef starts with a digit where xinghe_01
    // starts with a letter.
    const Case cases[] = {
        {"abc", false},
        {"13812345678", true},
        {"+8613812345678", true},
        {"12812345678", false},
        {"xinghe_01", true},
        {"1abcdef", false},
        {"0123456789abcdef01234567", true},
        {"星河", false},
    };
    // The query is printed on failure, because the loop would otherwise not tell which row broke.
    for (const Case &c : cases)
        EXPECT_EQ(isExactInviteIdentifier(QString::fromUtf8(c.query)), c.exact) << c.query;
}

TEST(ManagerInviteIdentifiers, AFriendInBothListsStaysOnceAtTheCandidatesPlaceWithLaterData)
{
    const QList<InviteCandidate> candidates{{5, QStringLiteral("候选"), QStringLiteral("a5"), {}}};
    const QList<InviteCandidate> friends{{3, QStringLiteral("三"), {}, {}},
                                         {5, QStringLiteral("好友备注"), QStringLiteral("a5"), {}}};
    // User 5 is in both lists. It keeps its first place from the candidates but takes the name
    // from the friends, and user 3 follows, so the order is 5, 3.
    const QList<InviteCandidate> merged = mergeInviteCandidates(candidates, friends);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].userId, 5);
    EXPECT_EQ(merged[0].name, QStringLiteral("好友备注"));
    EXPECT_EQ(merged[1].userId, 3);
}

class InviteSearchTest : public ::testing::Test
{
protected:
    NotificationSettingsWorld world;
    // The search gets the world's clock, so a test moves the waiting time by hand. It is declared
    // after the world because its initializer reads from it.
    std::unique_ptr<ManagerInviteSearch> search = std::make_unique<ManagerInviteSearch>(
        world.container->read(friendRepositoryProvider), world.clock, [] { return true; });

    void SetUp() override
    {
        world.server.on(
            "GET", kFriends,
            FakeReply::envelope(
                {{"items", json::array({{{"friend_user_id", 5}, {"nickname", "阿青"}}})},
                 {"has_more", false}}));
        // User 5 is a friend and also appears in the friends' reply under another name. User 6 is
        // no friend and must not reach the results.
        world.server.on(
            "GET", kCandidates,
            FakeReply::envelope(
                {{"items",
                  json::array({{{"id", 5}, {"nickname", "候选"}, {"is_friend", true}},
                               {{"id", 6}, {"nickname", "陌生人"}, {"is_friend", false}}})},
                 {"has_more", false}}));
    }
};

TEST_F(InviteSearchTest, TypingWaitsAndExactQueriesAskBoth)
{
    struct Case
    {
        const char *query;
        int candidateRequests;
    };
    const Case cases[] = {{"abc", 0}, {"13812345678", 1}, {"+8613812345678", 1}, {"xinghe01", 1}};
    int candidates = 0;
    int friends = 0;
    for (const Case &c : cases) {
        search->changed(QString::fromUtf8(c.query));
        // One millisecond short of the limit nothing may be sent. Processing events gives a
        // request that started too early the chance to be counted.
        world.clock->advance(299ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(world.server.count("GET", kFriends), friends) << c.query << " waits 300 ms";
        world.clock->advance(1ms);
        // Both conditions are needed, since searching() alone is also false before the first
        // search has begun.
        ASSERT_TRUE(waitUntil([&] { return search->hasSearched() && !search->searching(); }, 5000));
        friends += 1;
        // The server counts from the start of the test, so the expected numbers are running
        // totals: after the four queries they are 4 friend requests and 3 candidate requests.
        candidates += c.candidateRequests;
        EXPECT_EQ(world.server.count("GET", kFriends), friends) << c.query;
        EXPECT_EQ(world.server.count("GET", kCandidates), candidates) << c.query;
    }
    ASSERT_EQ(search->candidates().size(), 1) << "the stranger is no friend; 5 once";
    // The last query asked both services, so this name shows that the friend's data won over the
    // candidate's.
    EXPECT_EQ(search->candidates()[0].name, QStringLiteral("阿青"));
    EXPECT_TRUE(search->complete());
}

TEST_F(InviteSearchTest, AChangeCancelsTheRequestInFlight)
{
    // The candidates' reply is held back, which keeps the search in flight until the text changes.
    world.server.on("GET", kCandidates, FakeReply::held());
    search->changed(QStringLiteral("13812345678"));
    // Calling search() directly skips the 300 ms wait; searching() is true before any event has
    // been processed.
    search->search();
    ASSERT_TRUE(search->searching());
    search->changed(QStringLiteral("13812345679"));
    EXPECT_EQ(search->lastCancelReason(), QStringLiteral("搜索词已变更"));
    // The new text waits for the clock, which is not advanced here, so no search is running after
    // the cancel.
    EXPECT_FALSE(search->searching());
    EXPECT_TRUE(search->candidates().isEmpty());
}

} // namespace
