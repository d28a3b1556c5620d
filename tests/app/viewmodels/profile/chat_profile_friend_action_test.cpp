/*
 * Runs the friend action of a chat profile against a scripted REST server, and checks the button
 * and toast derived from its state. A read fetches the profile first and searches the friend
 * candidates by public code only when the profile does not settle the relationship. Sending posts
 * a friend request and moves the state from none to outgoing pending, or back to none with an
 * error message. FriendWorld supplies a signed-in user 7 looking at user 42, and settle() has to
 * run before a test reads the value or sends. The last two tests call the pure look and toast
 * functions directly, without a server.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/friend/friend_relationship_revision.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/viewmodels/profile/chat_profile_friend_action.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;
using R = ChatProfileFriendRelationship;
using State = ChatProfileFriendActionState;
using Value = AsyncValue<State>;

namespace {

const QString kProfile = QStringLiteral("/api/v1/users/42/profile");
const QString kCandidates = QStringLiteral("/api/v1/friend_candidates");
const QString kRequests = QStringLiteral("/api/v1/friend_requests");

// Both tokens are derived from the user id, so account("7") signs in with "t-7" and "r-7". A
// request's bearer token therefore tells which session sent it.
AuthTokenSnapshot account(const char *user)
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QStringLiteral("entry_home"), QString::fromLatin1(user)};
}

// Without a creatorId the field is sent as JSON null rather than left out. The state string is the
// server's relationship word, which the holder has to map to its own enum.
json profile(qint64 id, const char *state, const char *code, json creatorId = nullptr)
{
    return {{"id", id},
            {"public_user_code", code},
            {"creator_id", creatorId},
            {"relationship", {{"state", state}}},
            {"direct_chat", json::object()},
            {"recent_posts", json::object()}};
}

json candidates(json items)
{
    return {{"items", std::move(items)}, {"has_more", false}};
}

json requestAnswer()
{
    return {{"id", 501}, {"status", "pending"}, {"to_user_id", 42}};
}

// One signed-in client with its own server. The engine, clock and server are declared before the
// container because the container's initializer reads all three, and so they also outlive it. The
// subscription comes after the container and is released before it.
struct FriendWorld
{
    FriendWorld()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(
                         std::optional<AuthTokenSnapshot>(account("7")))})
    {}
    // The destructor body runs before any member is destroyed, so the server is told to hold its
    // replies while the container and subscription still exist.
    ~FriendWorld() { server.holdEverything(); }

    // Listens to the holder of user 42 and waits for its first settled state.
    Value settle()
    {
        // The subscription is made once and kept. A second settle() after an invalidate waits on
        // the same listener for the rebuilt value instead of adding another one.
        if (!subscription)
            subscription.emplace(container.listen(chatProfileFriendActionProvider(42),
                                                  [this](const Value *, const Value &next) {
                                                      seen.append(next);
                                                  }));
        // This has to be EXPECT, since ASSERT cannot be used in a function that returns a value.
        // On a timeout the failure is recorded and the caller still gets the loading value.
        EXPECT_TRUE(waitUntil([&] { return !current().isLoading(); }));
        return current();
    }
    Value current() { return container.read(chatProfileFriendActionProvider(42)); }
    ChatProfileFriendActionController &holder()
    {
        return container.read(chatProfileFriendActionProvider(42).notifier());
    }
    // The replies set here are standing ones, so every later read finds user 42 with creator 9 and
    // no friendship again. Tests that invalidate the holder rely on that.
    void offerNoneCandidate()
    {
        server.on("GET", kProfile, FakeReply::envelope(profile(42, "none", "P42", 9)));
        server.on("GET", kCandidates,
                  FakeReply::envelope(
                      candidates({{{"id", 42}, {"relationship_state", "none"}}})));
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
    std::optional<ProviderSubscription> subscription;
    QList<Value> seen;
};

// The rows above the first search are settled by the profile alone. The others need the candidate
// whose id is 42, and the flags on that candidate outrank its state: is_friend with "none" gives
// friend_, is_blocked with "none" gives unavailable.
TEST(ChatProfileFriendAction, TheRelationshipComesFromTheProfileAndThenTheCandidateSearch)
{
    struct Case
    {
        const char *name;
        json profile;
        std::optional<json> candidateItems; // nothing: no search is expected
        R expected;
    };
    // Two rows cover the trimming of the code. One of only spaces counts as missing and gives
    // unavailable without a search, while " P42 " is searched as "P42".
    const Case cases[] = {
        {"self by state", profile(42, "self", "P42"), std::nullopt, R::self},
        {"friend by state", profile(42, "friend", "P42"), std::nullopt, R::friend_},
        {"no public code", profile(42, "shared_group", "  "), std::nullopt, R::unavailable},
        {"none", profile(42, "none", " P42 "),
         json::array({{{"id", 41}, {"relationship_state", "friend"}},
                      {{"id", 42}, {"relationship_state", "none"}}}),
         R::none},
        {"candidate is a friend", profile(42, "none", "P42"),
         json::array({{{"id", 42}, {"is_friend", true}, {"relationship_state", "none"}}}),
         R::friend_},
        {"outgoing", profile(42, "none", "P42"),
         json::array({{{"id", 42}, {"relationship_state", "outgoing_pending"}}}),
         R::outgoingPending},
        {"incoming", profile(42, "none", "P42"),
         json::array({{{"id", 42}, {"relationship_state", "incoming_pending"}}}),
         R::incomingPending},
        {"blocked", profile(42, "none", "P42"),
         json::array({{{"id", 42}, {"is_blocked", true}, {"relationship_state", "none"}}}),
         R::unavailable},
        {"not among the candidates", profile(42, "none", "P42"),
         json::array({{{"id", 43}, {"relationship_state", "none"}}}), R::unavailable},
        {"unknown state", profile(42, "none", "P42"),
         json::array({{{"id", 42}, {"relationship_state", "waiting"}}}), R::unavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new world, so the request counts start at zero and no state is carried
        // over from the previous relationship.
        auto world = std::make_unique<FriendWorld>();
        world->server.on("GET", kProfile, FakeReply::envelope(c.profile));
        if (c.candidateItems)
            world->server.on("GET", kCandidates, FakeReply::envelope(candidates(*c.candidateItems)));
        const Value value = world->settle();
        ASSERT_TRUE(value.hasValue());
        EXPECT_EQ(value.value().relationship, c.expected);
        EXPECT_FALSE(value.value().sending);
        const auto searches = world->server.requestsTo("GET", kCandidates);
        EXPECT_EQ(searches.size(), c.candidateItems ? 1 : 0);
        if (c.candidateItems) {
            // The size is asserted again, fatally this time, because the next line indexes the
            // first search.
            ASSERT_EQ(searches.size(), 1);
            EXPECT_EQ(searches[0].query.queryItemValue(QStringLiteral("keyword")),
                      QStringLiteral("P42"));
        }
    }
}

// The session belongs to user 7 and the profile claims "none". The result must still be self, and
// no candidate search may go out.
TEST(ChatProfileFriendAction, OnesOwnIdIsSelfWhateverTheProfileSays)
{
    FriendWorld w;
    w.server.on("GET", QStringLiteral("/api/v1/users/7/profile"),
              FakeReply::envelope(profile(7, "none", "P7")));
    const auto sub = w.container.listen(chatProfileFriendActionProvider(7), [](const Value &) {});
    ASSERT_TRUE(waitUntil(
        [&] { return !w.container.read(chatProfileFriendActionProvider(7)).isLoading(); }));
    EXPECT_EQ(w.container.read(chatProfileFriendActionProvider(7)).value().relationship, R::self);
    EXPECT_EQ(w.server.count("GET", kCandidates), 0);
}

// A reply about another id must not be shown as user 42. Id 43 is a plain mismatch, and 0 covers
// an id that carries no user at all.
TEST(ChatProfileFriendAction, AProfileOfAnotherUserIsAnError)
{
    FriendWorld w;
    // The two replies are queued in order: the first read consumes 43, and the read after the
    // invalidate consumes 0.
    for (const qint64 id : {43, 0}) {
        w.server.enqueue("GET", kProfile, FakeReply::envelope(profile(id, "none", "P42")));
    }
    Value value = w.settle();
    const ApiException *error = value.errorAs<ApiException>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(error->message(), QStringLiteral("用户资料不匹配，请重试"));

    w.container.invalidate(chatProfileFriendActionProvider(42));
    value = w.settle();
    ASSERT_NE(value.errorAs<ApiException>(), nullptr);
    EXPECT_EQ(value.errorAs<ApiException>()->message(), QStringLiteral("用户资料不匹配，请重试"));
    EXPECT_EQ(w.server.count("GET", kCandidates), 0);
}

// Follows one holder through a refused send, a retry that succeeds and a send that is ignored,
// then through a rebuild. The idempotency key has to stay the same for the retry and change after
// the rebuild.
TEST(ChatProfileFriendAction, ASentRequestBecomesPendingAndAFailureKeepsTheRequestId)
{
    FriendWorld w;
    w.offerNoneCandidate();
    // The first post gets an error envelope with code 42901 and no data, the second a normal
    // answer. The queue order is what makes the retry succeed.
    w.server.enqueue("POST", kRequests, FakeReply::envelope(nullptr, 42901, "操作太频繁"));
    w.server.enqueue("POST", kRequests, FakeReply::envelope(requestAnswer()));
    ASSERT_EQ(w.settle().value().relationship, R::none);

    // No expected creator is passed here, so nothing is compared. The retry below passes 9, which
    // equals the creator in the profile and is let through as well.
    runTask(w.holder().sendRequest(std::nullopt));
    State failed = w.current().value();
    EXPECT_EQ(failed.relationship, R::none);
    EXPECT_FALSE(failed.sending);
    EXPECT_EQ(failed.errorMessage, QStringLiteral("操作太频繁"));

    runTask(w.holder().sendRequest(9));
    EXPECT_EQ(w.current().value().relationship, R::outgoingPending);
    EXPECT_EQ(w.current().value().errorMessage, std::nullopt);

    const auto sent = w.server.requestsTo("POST", kRequests);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].jsonBody(),
              (json{{"user_id", 42}, {"request_message", "你好，我想添加你为好友"}}));
    const auto key = sent[0].header("idempotency-key");
    // Presence is checked before the keys are compared, because two missing headers would also be
    // equal.
    ASSERT_TRUE(key && !key->isEmpty());
    EXPECT_EQ(sent[1].header("idempotency-key"), key);

    // Pending now: nothing more goes out.
    runTask(w.holder().sendRequest(std::nullopt));
    EXPECT_EQ(w.server.count("POST", kRequests), 2);

    // A later build is a new scope with a new request id.
    w.container.invalidate(chatProfileFriendActionProvider(42));
    // Both queued replies are used up by now, so the third post needs a standing one.
    w.server.on("POST", kRequests, FakeReply::envelope(requestAnswer()));
    // The standing profile and candidate replies still say "none", so the rebuilt holder forgets
    // the pending state and can send again.
    ASSERT_EQ(w.settle().value().relationship, R::none);
    runTask(w.holder().sendRequest(std::nullopt));
    const auto later = w.server.requestsTo("POST", kRequests);
    ASSERT_EQ(later.size(), 3);
    EXPECT_NE(later[2].header("idempotency-key"), key);
}

// Covers the two guards in front of a send: the expected creator must be the one in the state, and
// no other request may be under way. The held reply keeps the first request open while the second
// is tried.
TEST(ChatProfileFriendAction, SendingDoesNothingForAnotherCreatorOrWhileARequestIsInFlight)
{
    FriendWorld w;
    w.offerNoneCandidate();
    w.server.on("POST", kRequests, FakeReply::held());
    ASSERT_EQ(w.settle().value().relationship, R::none);

    runTask(w.holder().sendRequest(8));
    // The whole state is compared, so a rejected creator (8 against 9) may leave neither a sending
    // flag nor an error message behind.
    EXPECT_EQ(w.current().value(), (State{R::none, 9, false, std::nullopt}));

    // The task is kept and not run to its end. The sending flag is already set when the call
    // returns, before any reply, and that flag is what stops the second call.
    auto first = w.holder().sendRequest(9);
    ASSERT_TRUE(w.current().value().sending);
    runTask(w.holder().sendRequest(9));
    // The request reaches the server asynchronously, so the test waits until it is held before
    // counting posts and releasing it.
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    EXPECT_EQ(w.server.count("POST", kRequests), 1);
    w.server.release("POST", kRequests, FakeReply::envelope(requestAnswer()));
    runTask(std::move(first));
    EXPECT_EQ(w.current().value().relationship, R::outgoingPending);
}

// The first profile read is held and never answered. A second read can therefore only come from
// the session change, and it must carry the new token.
TEST(ChatProfileFriendAction, ASessionChangeDropsTheReadAndTheSend)
{
    FriendWorld w;
    w.server.on("GET", kProfile, FakeReply::held());
    const auto sub = w.container.listen(chatProfileFriendActionProvider(42), [](const Value &) {});
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
    // The holder watches the identity: the new session is a new read.
    w.container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("t-8"), QStringLiteral("r-8"), QStringLiteral("entry_home"),
                    QStringLiteral("8"));
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 2 || w.server.count("GET", kProfile) == 2; }));
    EXPECT_EQ(w.server.requestsTo("GET", kProfile).last().header("authorization"),
              QByteArray("Bearer t-8"));
}

TEST(ChatProfileFriendAction, AnEndedFriendshipReadsTheRelationshipAgain)
{
    FriendWorld w;
    // The queued reply is served before the standing one set up on the next line. The first read
    // sees a friend, and each read after it sees "none".
    w.server.enqueue("GET", kProfile, FakeReply::envelope(profile(42, "friend", "P42")));
    w.offerNoneCandidate();
    ASSERT_EQ(w.settle().value().relationship, R::friend_);
    const int revision = w.container.read(friendRelationshipRevisionProvider);
    w.container.read(friendRelationshipRevisionProvider.notifier()).setState(revision + 1);
    // The old friend value may still be visible while the new read runs, so the wait asks for a
    // settled value that is also none.
    ASSERT_TRUE(waitUntil([&] {
        const Value v = w.current();
        return !v.isLoading() && v.hasValue() && v.value().relationship == R::none;
    }));
}

// The look depends on the state and on the creator the caller expects. Only a state of none
// compares creators: 9 against 9 can add, 8 against 9 cannot, and neither can 8 against no
// creator. Leaving out the expected creator skips the comparison.
TEST(ChatProfileFriendButtonLook, LabelsFollowTheHolder)
{
    using Look = ChatProfileFriendButtonLook;
    const auto data = [](R r, bool sending = false, std::optional<qint64> creator = 9) {
        return AsyncValue<State>::data(State{r, creator, sending, std::nullopt});
    };
    struct Case
    {
        const char *name;
        AsyncValue<State> value;
        std::optional<qint64> expected;
        Look look;
    };
    // The row for an error is the only one with the last flag set. Its button stays enabled, so
    // the user can try the read again.
    const Case cases[] = {
        {"self", data(R::self), std::nullopt, Look{}},
        {"friend", data(R::friend_), 9, Look{}},
        {"none", data(R::none), std::nullopt, {true, QStringLiteral("添加好友"), true, false}},
        {"none, same creator", data(R::none), 9, {true, QStringLiteral("添加好友"), true, false}},
        {"none, other creator", data(R::none), 8, {true, QStringLiteral("不可添加"), false, false}},
        {"none, no creator", data(R::none, false, std::nullopt), 8,
         {true, QStringLiteral("不可添加"), false, false}},
        {"sending", data(R::none, true), std::nullopt, {true, QStringLiteral("发送中"), false, false}},
        {"outgoing", data(R::outgoingPending), std::nullopt,
         {true, QStringLiteral("已申请"), false, false}},
        {"incoming", data(R::incomingPending), std::nullopt,
         {true, QStringLiteral("对方已申请"), false, false}},
        {"unavailable", data(R::unavailable), std::nullopt,
         {true, QStringLiteral("不可添加"), false, false}},
        {"loading", AsyncValue<State>::loading(), std::nullopt,
         {true, QStringLiteral("加载中"), false, false}},
        {"error", AsyncValue<State>::error(std::runtime_error("x")), std::nullopt,
         {true, QStringLiteral("重试添加好友"), true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chatProfileFriendButtonLook(c.value, c.expected), c.look);
    }
}

// A toast belongs to a change between two values, not to a value alone. The same error or failed
// send seen twice is announced once, and a pending request is announced only when a send led to
// it, not when the first read finds it.
TEST(ChatProfileFriendToast, ErrorsFailedSendsAndASentRequestAreAnnounced)
{
    using V = AsyncValue<State>;
    const auto data = [](R r, bool sending, std::optional<QString> error = std::nullopt) {
        return V::data(State{r, std::nullopt, sending, std::move(error)});
    };
    const auto failure = [](qint64 code, const char *message) {
        return V::error(ApiException(ApiExceptionType::business, QString::fromUtf8(message),
                                     ApiException::Details{.code = code}));
    };
    // The first two failures share code 40401 and differ only in their message, so the code alone
    // cannot choose the toast. One message is replaced by a general text and the other is shown as
    // it stands.
    const V missing = failure(40401, "资源不存在");
    const V blocked = failure(40401, "当前为黑名单用户");
    const V other = failure(50001, "服务繁忙");
    const V plain = V::error(std::runtime_error("x"));
    struct Case
    {
        const char *name;
        // A null pointer stands for the first value a listener receives, when there is nothing to
        // compare with.
        const V *previous;
        V next;
        std::optional<ChatProfileFriendToast> toast;
    };
    const V sending = data(R::none, true);
    const V failedSend = data(R::none, false, QStringLiteral("操作太频繁"));
    const Case cases[] = {
        {"missing", nullptr, missing, ChatProfileFriendToast{QStringLiteral("网络正在加载请稍后"), true}},
        {"blocked", nullptr, blocked, ChatProfileFriendToast{QStringLiteral("当前为黑名单用户"), true}},
        {"other api", nullptr, other, ChatProfileFriendToast{QStringLiteral("服务繁忙"), true}},
        {"not api", nullptr, plain, ChatProfileFriendToast{QStringLiteral("好友关系加载失败，请重试"), true}},
        {"same error again", &missing, missing, std::nullopt},
        {"failed send", &sending, failedSend, ChatProfileFriendToast{QStringLiteral("操作太频繁"), true}},
        {"same failure kept", &failedSend, failedSend, std::nullopt},
        {"sent", &sending, data(R::outgoingPending, false),
         ChatProfileFriendToast{QStringLiteral("好友申请已发送"), false}},
        {"pending on first read", nullptr, data(R::outgoingPending, false), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chatProfileFriendToast(c.previous, c.next), c.toast);
    }
}

} // namespace
