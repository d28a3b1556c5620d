/*
 * Runs the network moderation repository and the providers built on it against a scripted server,
 * checking what is sent (path, query, body, idempotency key) and what comes back as a value or an
 * exception. Repository calls go through runTask, or through thrownBy where a failure is expected.
 * Provider tests build a container with the client and the sign-in tokens overridden, so their
 * requests reach the same server. A reply has to be registered before the call it answers, and
 * later checks read the server's request log, so the order of steps inside a test matters.
 */
#include "app/api/community/community_moderation_capabilities_providers.h"
#include "app/api/community/community_moderation_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/errors/format_exception.h"
#include "app/session/session_store.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kCapabilities = QStringLiteral("/api/v1/me/moderation-capabilities");
const QString kHolds = QStringLiteral("/api/v2/communities/12/content-holds");
const QString kTasks = QStringLiteral("/api/v2/communities/12/report-tasks");

// Claims can_submit for every status, so when canSubmit() is false for a case built here, the
// status alone is the reason: "pending" gives true, "platform_pending" gives false.
Json caseJson(qint64 id, const char *status)
{
    return {{"id", id}, {"target_type", "comment"}, {"target_id", 7}, {"status", status},
            {"can_submit", true}, {"community_id", 12}};
}

class CommunityModerationTasksTest : public ImRestTest
{
protected:
    // Built while the fixture is being constructed, which is before SetUp() runs, so the base
    // class must have client ready by the end of its own construction.
    NetworkCommunityModerationRepository repository{client};

    // Each call returns a fresh container, so a value that a provider worked out from an earlier
    // reply cannot carry over into the next check. The client is the fixture's own, which is what
    // lets a test count provider requests on server.
    std::unique_ptr<ProviderContainer> container()
    {
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("7")})),
            networkClientProvider.overrideWithValue(client),
        });
    }
    // Subscribes first and then waits on the future, so the provider has a listener for as long as
    // the read runs. The callback can stay empty because the result is taken from the future, and
    // a failure leaves here as the exception the task ended with.
    template <typename T> T load(ProviderContainer &c, const FutureProvider<T> &provider)
    {
        // The named variable lives until runTask has returned; an unnamed subscription would be
        // destroyed at the end of this statement, before the read begins.
        const ProviderSubscription held = c.listen(provider, [](const AsyncValue<T> &) {});
        return runTask(c.read(provider.future()).result());
    }
    // Hands back whatever load() threw, of whatever type, so the caller can rethrow it and look at
    // its class. A null pointer means the provider delivered a value, so the result can go
    // straight into ASSERT_TRUE.
    template <typename T>
    std::exception_ptr failureOf(ProviderContainer &c, const FutureProvider<T> &provider)
    {
        try {
            load(c, provider);
        } catch (...) {
            // The pointer shares ownership of the exception, so it stays valid after this handler
            // has ended.
            return std::current_exception();
        }
        return nullptr;
    }
};

TEST_F(CommunityModerationTasksTest, AHoldSendsTheCallersKeyAndANullNoteToTheV2Path)
{
    // One registration with on() answers both holds below; replies given with enqueue(), as in the
    // next test, are lined up call by call.
    server.on("POST", kHolds, FakeReply::envelope({{"id", 601}}));
    runTask(repository.hold(12, QStringLiteral("post"), 88, QStringLiteral("key-1"),
                            QStringLiteral("spam"), std::nullopt));
    runTask(repository.hold(12, QStringLiteral("comment"), 89, QStringLiteral("key-2"),
                            QStringLiteral("other"), QStringLiteral("重复广告")));
    ASSERT_EQ(server.count("POST", kHolds), 2);
    const RecordedRequest &first = server.requests().at(0);
    EXPECT_EQ(first.header("idempotency-key"), QByteArray("key-1"));
    // The whole body is compared, so a reason_note that was left out would fail just as an extra
    // field would: an absent key and an explicit null are different JSON objects.
    EXPECT_EQ(first.jsonBody(), (Json{{"target_type", "post"},
                                      {"target_id", 88},
                                      {"reason_code", "spam"},
                                      {"reason_note", nullptr}}));
    const RecordedRequest &second = server.requests().at(1);
    EXPECT_EQ(second.header("idempotency-key"), QByteArray("key-2"));
    EXPECT_EQ(second.jsonBody()["reason_note"], "重复广告");
    EXPECT_EQ(second.jsonBody()["target_type"], "comment");
}

TEST_F(CommunityModerationTasksTest, AHoldWhoseAnswerIsNoObjectOrARefusalFails)
{
    // The envelope itself is well formed and only its data has the wrong type, so the failure
    // arises while decoding. It surfaces as an ApiException that carries the FormatException as
    // its cause.
    server.enqueue("POST", kHolds, FakeReply::envelope(Json::array()));
    const std::optional<ApiException> malformed = thrownBy<ApiException>(repository.hold(
        12, QStringLiteral("post"), 1, QStringLiteral("k"), QStringLiteral("spam"), std::nullopt));
    ASSERT_TRUE(malformed);
    const std::optional<FormatException> cause = malformed->causeAs<FormatException>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->message(), QStringLiteral("响应 data 必须是 JSON 对象"));

    // The service code 40301 and the HTTP status 403 are separate values in the reply;
    // statusCode() has to report the second.
    server.enqueue("POST", kHolds,
                   FakeReply::envelope(nullptr, 40301, QStringLiteral("仅社区管理员可以处理"), 403));
    const std::optional<ApiException> refused = thrownBy<ApiException>(repository.hold(
        12, QStringLiteral("post"), 1, QStringLiteral("k"), QStringLiteral("spam"), std::nullopt));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->statusCode(), 403);
    EXPECT_EQ(refused->message(), QStringLiteral("仅社区管理员可以处理"));
}

TEST_F(CommunityModerationTasksTest, TasksAskForTheStatusAndTheCursorOnlyWhenGiven)
{
    server.on("GET", kTasks,
              FakeReply::envelope({{"items", Json::array({caseJson(5, "pending"), 3,
                                                          caseJson(6, "platform_pending")})},
                                   {"has_more", true},
                                   {"next_cursor", "c2"}}));
    const CursorPage<ModerationCase> first =
        runTask(repository.tasks(12, QStringLiteral("pending"), std::nullopt));
    // The bare 3 leaves no gap behind, so index 1 below is the case with id 6.
    ASSERT_EQ(first.items.size(), 2) << "entries that are no objects are skipped";
    EXPECT_EQ(first.items[0].id, 5);
    EXPECT_EQ(first.items[0].targetType, "comment");
    EXPECT_TRUE(first.items[0].canSubmit());
    EXPECT_FALSE(first.items[1].canSubmit()) << "a case with the platform is never submittable";
    EXPECT_TRUE(first.hasMore);
    EXPECT_EQ(first.nextCursor, QStringLiteral("c2"));
    const RecordedRequest &sent = server.requests().last();
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("status")), "pending");
    // Asks for presence rather than for the value, because queryItemValue() returns an empty
    // string both for a missing cursor and for one sent empty.
    EXPECT_FALSE(sent.query.hasQueryItem(QStringLiteral("cursor")));

    runTask(repository.tasks(12, QStringLiteral("completed"), QStringLiteral("c2")));
    const RecordedRequest &more = server.requests().last();
    EXPECT_EQ(more.query.queryItemValue(QStringLiteral("status")), "completed");
    EXPECT_EQ(more.query.queryItemValue(QStringLiteral("cursor")), "c2");
    // Exactly status and cursor, so an additional parameter would be noticed here.
    EXPECT_EQ(more.query.queryItems().size(), 2);
}

TEST_F(CommunityModerationTasksTest, ACaseAndASubmissionUseTheCasePathsAndDecodeTheCase)
{
    // The id comes as text and must still decode to 15, while the number 1 in can_submit must not
    // count as true: ids are read leniently, the permission strictly.
    server.on("GET", kTasks + QStringLiteral("/15"),
              FakeReply::envelope({{"id", "15"}, {"status", "pending"}, {"can_submit", 1}}));
    const ModerationCase read = runTask(repository.task(12, 15));
    EXPECT_EQ(read.id, 15);
    EXPECT_FALSE(read.canSubmit()) << "only the JSON true allows a submission";

    const QString submissions = kTasks + QStringLiteral("/15/submissions");
    // The reply has neither a label nor a hidden flag, so both values checked below have to be
    // derived from status and submission_action.
    server.on("POST", submissions,
              FakeReply::envelope({{"id", 15},
                                   {"status", "platform_pending"},
                                   {"submission_action", "hide"}}));
    const ModerationCase submitted =
        runTask(repository.submit(12, 15, QStringLiteral("hide"), QStringLiteral("k-15"),
                                  QStringLiteral("spam"), std::nullopt));
    EXPECT_EQ(submitted.statusLabel(), "平台审核中");
    EXPECT_TRUE(submitted.hidden);
    const RecordedRequest &sent = server.requests().last();
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("k-15"));
    EXPECT_EQ(sent.jsonBody(),
              (Json{{"action", "hide"}, {"reason_code", "spam"}, {"reason_note", nullptr}}));

    server.on("GET", kTasks + QStringLiteral("/16"), FakeReply::envelope("text"));
    const std::optional<ApiException> malformed =
        thrownBy<ApiException>(repository.task(12, 16));
    ASSERT_TRUE(malformed);
    EXPECT_TRUE(malformed->causeAs<FormatException>());
    // An array is refused even when it is empty: a page must be an object holding its items, not
    // the bare list.
    server.on("GET", kTasks, FakeReply::envelope(Json::array()));
    EXPECT_TRUE(thrownBy<ApiException>(
        repository.tasks(12, QStringLiteral("pending"), std::nullopt)));
}

TEST_F(CommunityModerationTasksTest, TheFlagsReadOnlyTheJsonTrue)
{
    struct Case
    {
        const char *what;
        Json data;
        bool enabled;
        bool canHide;
    };
    // The third row uses "true" and 1, which a loose conversion would accept, and the fourth shows
    // that an absent field also reads as false instead of failing.
    const Case cases[] = {
        {"both true", {{"enabled", true}, {"can_hide", true}}, true, true},
        {"can hide false", {{"enabled", true}, {"can_hide", false}}, true, false},
        {"texts and numbers", {{"enabled", "true"}, {"can_hide", 1}}, false, false},
        {"missing", Json::object(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Registering the path again puts this row's data in place of the previous row's reply.
        server.on("GET", kCapabilities, FakeReply::envelope(c.data));
        EXPECT_EQ(runTask(repository.enabled()), c.enabled);
        EXPECT_EQ(runTask(repository.canHide()), c.canHide);
        auto providers = container();
        // The two providers must give the same answers as the repository calls above for identical
        // data.
        EXPECT_EQ(load(*providers, communityModerationEnabledProvider), c.enabled);
        EXPECT_EQ(load(*providers, communityModerationCanHideProvider), c.canHide);
    }
}

// The enabled and can-hide providers turn odd data into false, whereas this one fails: a can_hide
// of 1 reads as false there and is an exception here.
TEST_F(CommunityModerationTasksTest, StrictCapabilitiesRefuseAnythingButTwoBooleans)
{
    server.on("GET", kCapabilities,
              FakeReply::envelope({{"enabled", true}, {"can_hide", false}}));
    {
        auto providers = container();
        EXPECT_EQ(load(*providers, communityModerationCapabilitiesProvider),
                  (CommunityModerationCapabilities{true, false}));
    }

    const Json refused[] = {
        {{"enabled", "true"}, {"can_hide", true}},
        {{"enabled", true}, {"can_hide", 1}},
        {{"enabled", true}},
        {{"enabled", nullptr}, {"can_hide", false}},
    };
    for (const Json &data : refused) {
        SCOPED_TRACE(data.dump());
        server.on("GET", kCapabilities, FakeReply::envelope(data));
        auto providers = container();
        const std::exception_ptr failure =
            failureOf(*providers, communityModerationCapabilitiesProvider);
        ASSERT_TRUE(failure);
        // An exception_ptr cannot be inspected directly, so it is rethrown to match on its type.
        // The FormatException is expected itself, not as the cause of an ApiException as in the
        // repository tests, and the last handler turns another type into a test failure.
        try {
            std::rethrow_exception(failure);
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid moderation capabilities"));
        } catch (...) {
            ADD_FAILURE() << "not a format error";
        }
    }
    server.on("GET", kCapabilities, FakeReply::raw(500));
    auto providers = container();
    EXPECT_TRUE(failureOf(*providers, communityModerationCapabilitiesProvider))
        << "a failed read fails, so the page can say the capability is unconfirmed";
}

TEST_F(CommunityModerationTasksTest, CapabilitiesAreReadAgainForAnotherSession)
{
    server.on("GET", kCapabilities, FakeReply::envelope({{"enabled", true}, {"can_hide", true}}));
    auto providers = container();
    // Kept open across the session change, so the second read concerns a provider that already
    // holds a value and is being watched.
    const ProviderSubscription held = providers->listen(
        communityModerationCapabilitiesProvider,
        [](const AsyncValue<CommunityModerationCapabilities> &) {});
    runTask(providers->read(communityModerationCapabilitiesProvider.future()).result());
    EXPECT_EQ(server.count("GET", kCapabilities), 1);

    // Has to be registered before setSession(), because the change of session may start the new
    // read at once.
    server.on("GET", kCapabilities, FakeReply::envelope({{"enabled", false}, {"can_hide", false}}));
    providers->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("8"), SessionStore::Persist::No);
    const CommunityModerationCapabilities other =
        runTask(providers->read(communityModerationCapabilitiesProvider.future()).result());
    // One read for each session: a count of 1 would mean the first user's answer was reused, a
    // higher one that a session was asked for twice.
    EXPECT_EQ(server.count("GET", kCapabilities), 2);
    EXPECT_FALSE(other.enabled);
}

} // namespace

namespace {

TEST_F(CommunityModerationTasksTest, ASignedOutUserTakesPartInNothingAndNothingIsAsked)
{
    server.on("GET", kCapabilities, FakeReply::envelope({{"enabled", true}, {"can_hide", true}}));
    // The empty optional means no session, yet the client still reaches a server ready to answer
    // true twice. Two false results with a count of zero therefore show that the providers decide
    // before sending a request.
    ProviderContainer signedOut(std::vector<Override>{
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>()),
        networkClientProvider.overrideWithValue(client),
    });
    EXPECT_FALSE(load(signedOut, communityModerationEnabledProvider));
    EXPECT_FALSE(load(signedOut, communityModerationCanHideProvider));
    EXPECT_EQ(server.count("GET", kCapabilities), 0);
}

} // namespace
