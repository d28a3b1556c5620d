/*
 * Drives the app's HTTP client against a fake REST server and a fake session to pin what happens
 * when a request meets an expired login: refresh the tokens, repeat the request, sign out, cancel
 * or give up. A test scripts replies per route, starts requests, then reads back what the server
 * received and what became of the session. Held replies keep a request open while the test changes
 * the session or lets others catch up; wait for the held count before releasing one. Time comes
 * from a virtual clock shared by client and server, so delays pass only when a test advances it.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/diagnostics/diagnostic_errors.h"
#include "engine/platform_log.h"
#include "fake_session.h"
#include "framework/async/virtual_clock.h"
#include "network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Decoder that hands the reply's data through unchanged, so a test can index the JSON directly.
const auto asJson = [](const json &data) { return data; };

const QString kMe = QStringLiteral("/api/v1/me");
const QString kRefresh = QStringLiteral("/api/v1/auth/token/refresh");

// The code lies in the body and the HTTP status is 401. The sign-out test expects this message and
// code on the error of each failed request, so changing them here breaks it.
FakeReply sessionExpired(qint64 code = 40102)
{
    return FakeReply::json({{"code", code}, {"message", "登录已过期"}}, 401);
}

FakeReply refreshedTo(const std::string &access, const std::string &refresh, json extra = {})
{
    // `extra` defaults to a JSON null, which update() would throw on, hence the object check. A
    // key that is also in `data` is overwritten by the one in `extra`.
    json data = {{"access_token", access}, {"refresh_token", refresh}};
    if (extra.is_object())
        data.update(extra);
    return FakeReply::envelope(data);
}

// GET /me succeeds only with the given token, else answers 401 / 40102.
FakeRestServer::Handler meAcceptingOnly(QByteArray token)
{
    // The token is captured by value because the handler runs long after this function has
    // returned. A request without the header compares unequal and gets the 401 too.
    return [token](const RecordedRequest &r) {
        if (r.header("authorization") == "Bearer " + token)
            return FakeReply::envelope({{"id", 42}});
        return sessionExpired();
    };
}

// One client against one fake server and one fake session.
struct World
{
    // Members are initialised in this order, and build() reads the clock, server, session,
    // diagnostics and log, so `http` must stay below them. Destruction runs backwards: the clients
    // go before the server and the lists that their callbacks write to.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("old", "r-old")};
    std::shared_ptr<DiagnosticErrorStore> diagnostics = std::make_shared<DiagnosticErrorStore>();
    PlatformLog platformLog;
    QStringList logLines;
    QList<json> users;
    std::shared_ptr<HttpClient> http = build();
    NetworkClient client{http, nullptr};

    std::shared_ptr<HttpClient> build()
    {
        // A recorded line is the tag, one space and the message, which is the form the log
        // expectations compare with.
        platformLog.setSink([this](const QString &tag, const QString &message) {
            logLines.append(tag + QLatin1Char(' ') + message);
        });
        AppClientOptions options;
        options.onUserSnapshot = [this](const json &user) { users.append(user); };
        // Errors are recorded at the reply stage, which lets a test count how many failures of one
        // call end up in the store.
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<DiagnosticErrors>(diagnostics)}};
        options.clock = clock;
        options.logger = Logger(&platformLog);
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("device-1"), session.store(),
                                                 options);
    }

    // A QCoro task starts running when it is called, not when it is awaited, so several getMe()
    // calls in a row are in flight together. The relative path reaches the server as kMe.
    QCoro::Task<json> getMe() { return client.get(QStringLiteral("/me"), asJson); }
};

// Deriving from World gives each TEST_F a new server, session and client, with their members in
// direct reach. Tests that loop over cases create a World per case instead.
class TokenRecoveryTest : public ::testing::Test, public World
{
};

} // namespace

TEST_F(TokenRecoveryTest, SendsTheStandardHeadersWithTheToken)
{
    server.on("GET", kMe, FakeReply::envelope({{"id", 42}}));
    runTask(getMe());
    const RecordedRequest sent = server.requests().first();
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer old"));
    EXPECT_EQ(sent.header("x-device-id"), QByteArray("device-1"));
    EXPECT_EQ(sent.header("accept"), QByteArray("application/json"));
    EXPECT_EQ(sent.header("x-platform"), QByteArray("macos"));
    EXPECT_EQ(sent.header("x-app-version"), QByteArray("1.0.3"));
    EXPECT_EQ(sent.header("x-app-channel"), QByteArray("prod"));

    // Only the four named headers are collected, so others may stand between them; what is pinned
    // is their order relative to each other.
    QList<QByteArray> order;
    for (const auto &[name, value] : sent.headers) {
        if (name == "accept" || name == "x-platform" || name == "x-app-version" ||
            name == "x-app-channel")
            order.append(name);
    }
    EXPECT_EQ(order, (QList<QByteArray>{"accept", "x-platform", "x-app-version", "x-app-channel"}));
}

TEST_F(TokenRecoveryTest, NeverSendsTokenOrDeviceIdToAnotherOriginNorRecoversThere)
{
    // A second server has an origin of its own, while the client's base URL still points at
    // `server`.
    FakeRestServer other(clock);
    other.on("GET", "/profile", FakeReply::envelope({{"ok", true}}));
    other.on("GET", "/expired", sessionExpired());
    // This refresh would succeed, so the zero count below means that none was tried, not that one
    // failed.
    server.on("POST", kRefresh, refreshedTo("new", "r-new"));

    runTask(client.get(other.origin() + "/profile", asJson));
    const auto error = failureOf<ApiException>(client.get(other.origin() + "/expired", asJson));

    for (const auto &r : other.requests()) {
        EXPECT_FALSE(r.header("authorization")) << r.path.toStdString();
        EXPECT_FALSE(r.header("x-device-id")) << r.path.toStdString();
        EXPECT_TRUE(r.header("x-request-id"));
    }
    EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    EXPECT_EQ(server.count("POST", kRefresh), 0) << "no refresh for another origin's 401";
    EXPECT_EQ(session.tokens->accessToken, QStringLiteral("old"));
}

TEST_F(TokenRecoveryTest, ConcurrentSessionFailuresShareOneRefreshAndRepeatOnceEach)
{
    server.on("GET", kMe, meAcceptingOnly("new"));
    // Holding the refresh keeps it unfinished until all three requests have been sent, so they
    // have to share it.
    server.on("POST", kRefresh, FakeReply::held());

    auto first = getMe();
    auto second = getMe();
    auto third = getMe();
    ASSERT_TRUE(
        waitUntil([&] { return server.heldCount() == 1 && server.count("GET", kMe) == 3; }));
    // Gives a surplus refresh the chance to arrive before the count is taken; without this, the
    // check could pass too early.
    drainEvents();
    EXPECT_EQ(server.count("POST", kRefresh), 1);
    server.release(refreshedTo("new", "r-new", {{"user", {{"id", 42}, {"nickname", "n"}}}}));

    EXPECT_EQ(runTask(std::move(first))["id"], 42);
    EXPECT_EQ(runTask(std::move(second))["id"], 42);
    EXPECT_EQ(runTask(std::move(third))["id"], 42);
    EXPECT_EQ(server.count("POST", kRefresh), 1);
    const auto me = server.requestsTo("GET", kMe);
    // Three requests with the old token plus one repetition each make six, so indexes 3 to 5 are
    // the repetitions.
    ASSERT_EQ(me.size(), 6);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(me[i].header("authorization"), QByteArray("Bearer new"));

    const RecordedRequest refresh = server.requestsTo("POST", kRefresh).first();
    // Compared byte for byte, so the key order counts as well. The refresh token travels in the
    // body, and the expired access token is not sent along.
    EXPECT_EQ(refresh.body,
              QByteArray(R"({"refresh_request_id":"refresh-id-1","refresh_token":"r-old"})"));
    EXPECT_FALSE(refresh.header("authorization"));
    EXPECT_EQ(session.tokens, tokensOf("new", "r-new", "42"));
    // Three waiting requests, but the new tokens are stored once and the user in the reply is
    // reported once.
    EXPECT_EQ(session.commits, 1);
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first()["nickname"], "n");
    EXPECT_TRUE(
        logLines.contains(QStringLiteral("auth.recovery refresh_result status=refreshed http=0")));
}

TEST(TokenRecovery, ARefusedRefreshSignsOutExactlyOnce)
{
    struct Case
    {
        FakeReply refreshReply;
        const char *label;
    };
    // A refusal can come as a 401, as a 403, or as HTTP 200 with a refusing code in the envelope;
    // the last case shows that the status alone does not decide.
    const Case cases[] = {
        {FakeReply::json({{"code", 40101}, {"message", "x"}}, 401), "401/40101"},
        {FakeReply::json({{"code", 40102}}, 401), "401/40102"},
        {FakeReply::json({{"code", 40302}}, 403), "403/40302"},
        {FakeReply::json({{"code", 40101}}, 200), "envelope 40101"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case signs the session out, so the next one needs a new World to begin signed in.
        World w;
        w.server.on("GET", kMe, sessionExpired());
        w.server.on("POST", kRefresh, FakeReply::held());
        auto a = w.getMe();
        auto b = w.getMe();
        auto d = w.getMe();
        // Every 401 is in (only the refresh is left on the wire): one that came
        // after the sign-out would rightly end as cancelled instead.
        ASSERT_TRUE(waitUntil([&] {
            return w.server.heldCount() == 1 && w.server.count("GET", kMe) == 3 &&
                   w.http->inFlightCount() == 1;
        }));
        w.server.release(c.refreshReply);
        for (auto *task : {&a, &b, &d}) {
            const auto error = failureOf<ApiException>(std::move(*task));
            EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
            EXPECT_EQ(error.message(), QStringLiteral("登录已过期"));
            // Callers get the failure of their own request, not that of the refresh: in the
            // 403/40302 case the code is still 40102, and in the first case the message is not
            // "x".
            EXPECT_EQ(error.code(), 40102);
        }
        EXPECT_EQ(w.session.terminations, 1);
        EXPECT_FALSE(w.session.tokens.has_value());
        EXPECT_EQ(w.server.count("GET", kMe), 3) << "nothing is repeated";

        // A later 401 finds no session and does not sign out again.
        const auto later = failureOf<ApiException>(w.getMe());
        EXPECT_EQ(later.type(), ApiExceptionType::unauthorized);
        EXPECT_EQ(w.session.terminations, 1);
        EXPECT_EQ(w.server.count("POST", kRefresh), 1);
    }
}

TEST_F(TokenRecoveryTest, ARequestFailingAfterAnotherRefreshIsRepeatedWithoutARefresh)
{
    // The queued reply serves the first GET; the repetition then falls through to the standing
    // handler, which wants the new token.
    server.enqueue("GET", kMe, FakeReply::held());
    server.on("GET", kMe, meAcceptingOnly("new"));
    auto pending = getMe();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Assigning the tokens directly keeps the session identity, unlike signIn(). The request went
    // out with "old" and now finds "new", so it can be repeated at once.
    session.tokens = tokensOf("new", "r-new"); // another request refreshed meanwhile
    server.release(sessionExpired());
    EXPECT_EQ(runTask(std::move(pending))["id"], 42);
    EXPECT_EQ(server.count("POST", kRefresh), 0);
    EXPECT_EQ(server.requestsTo("GET", kMe).last().header("authorization"),
              QByteArray("Bearer new"));
}

TEST_F(TokenRecoveryTest, AnonymousRequestsCarryNoTokenAndAreNeverRecovered)
{
    server.on("POST", "/api/v1/auth/login", sessionExpired());
    RequestArgs args;
    args.options.extras.set(extras::anonymousLogin(), true);
    // A header set by the caller must not get through either: the request has to arrive with no
    // authorization at all.
    args.options.headers.set("authorization", "Bearer caller-set");
    const auto error =
        failureOf<ApiException>(client.post(QStringLiteral("/auth/login"), asJson, args));
    EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    EXPECT_FALSE(server.requests().first().header("authorization"));
    EXPECT_EQ(server.count("POST", kRefresh), 0);
}

TEST_F(TokenRecoveryTest, OnlyTheTwoSessionCodesAreRecovered)
{
    struct Case
    {
        FakeReply reply;
        ApiExceptionType type;
        const char *message;
    };
    // Recovery needs the status and the code together. 40100 with a 401 is an ordinary business
    // error that shows its own text, a 401 without a body is a server error, and 40102 with a 403
    // counts as unauthorized but starts no refresh.
    const Case cases[] = {
        {FakeReply::json({{"code", 40100}, {"message", "无权限"}}, 401), ApiExceptionType::business,
         "无权限"},
        {FakeReply::raw(401), ApiExceptionType::server, "暂时无法确认登录状态，请稍后重试"},
        {FakeReply::json({{"code", 40102}}, 403), ApiExceptionType::unauthorized,
         "请求失败，请稍后重试"},
    };
    // A working refresh is on offer, so the final count of zero proves that no case asked for it.
    server.on("POST", kRefresh, refreshedTo("new", "r-new"));
    for (const auto &c : cases) {
        server.enqueue("GET", kMe, c.reply);
        const auto error = failureOf<ApiException>(getMe());
        EXPECT_EQ(error.type(), c.type) << c.message;
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(server.count("POST", kRefresh), 0);
}

TEST(TokenRecovery, ARefreshThatCannotCompleteShowsTheRightFailure)
{
    struct Case
    {
        FakeReply refreshReply;
        ApiExceptionType type;
        const char *message;
    };
    // None of these replies refuses the session, so it is kept and nobody is signed out. An empty
    // or missing refresh token, an unrelated envelope code and a 400 all appear as a connection
    // failure; only the 502 appears as a server error.
    const Case cases[] = {
        {refreshedTo("new", ""), ApiExceptionType::connection, "网络连接失败，请检查网络设置"},
        {FakeReply::envelope({{"access_token", "new"}}), ApiExceptionType::connection,
         "网络连接失败，请检查网络设置"},
        {FakeReply::envelope(nullptr, 50010), ApiExceptionType::connection,
         "网络连接失败，请检查网络设置"},
        {FakeReply::raw(400, "oops"), ApiExceptionType::connection, "网络连接失败，请检查网络设置"},
        {FakeReply::raw(502), ApiExceptionType::server, "服务器暂时不可用，请稍后重试"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        World w;
        w.server.on("GET", kMe, sessionExpired());
        w.server.on("POST", kRefresh, c.refreshReply);
        const auto error = failureOf<ApiException>(w.getMe());
        EXPECT_EQ(error.type(), c.type);
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(w.session.tokens, tokensOf("old", "r-old")) << "the session is kept";
        EXPECT_EQ(w.session.terminations, 0);
        // Without new tokens there is nothing to repeat the request with, so the first GET stays
        // the only one.
        EXPECT_EQ(w.server.count("GET", kMe), 1);
    }
}

TEST_F(TokenRecoveryTest, ASynthesisedRefreshFailureKeepsItsOwnTextOnTheCause)
{
    server.on("GET", kMe, sessionExpired());
    server.on("POST", kRefresh, refreshedTo("new", ""));
    const auto error = failureOf<ApiException>(getMe());
    // The same reply shows the general connection text in the test above; the specific reason
    // survives only on the wrapped HttpError.
    const auto cause = error.causeAs<HttpError>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->message(), QStringLiteral("登录状态暂时无法恢复，请稍后重试"));
    EXPECT_EQ(cause->request().path, QStringLiteral("/me")) << "re-targeted at the request";
}

TEST_F(TokenRecoveryTest, ARefreshThatNeverAnswersTimesOut)
{
    server.on("GET", kMe, sessionExpired());
    server.on("POST", kRefresh, FakeReply::held());
    auto pending = getMe();
    // The refresh must be on the wire before the clock moves, or the advance would be spent before
    // its timeout had begun to run.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    clock->advance(15s);
    const auto error = failureOf<ApiException>(std::move(pending));
    EXPECT_EQ(error.type(), ApiExceptionType::timeout);
    EXPECT_EQ(error.message(), QStringLiteral("网络请求超时，请稍后重试"));
}

TEST_F(TokenRecoveryTest, ARequestThatOutlivesItsSessionIsCancelledWhateverItsStatus)
{
    // The 401 in the middle would normally start a recovery; here it must end like the 500 and the
    // 404.
    for (const FakeReply &reply : {FakeReply::raw(500), sessionExpired(), FakeReply::raw(404)}) {
        server.enqueue("GET", kMe, FakeReply::held());
        auto pending = getMe();
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
        // signIn() starts another session, which separates this from a mere change of tokens: the
        // reply belongs to a user who is gone.
        session.signIn(tokensOf("other", "r-other", "7"));
        server.release(reply);
        const auto error = failureOf<ApiException>(std::move(pending));
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled) << reply.status;
        EXPECT_EQ(error.message(), QStringLiteral("请求已取消"));
        EXPECT_EQ(error.causeAs<HttpError>()->message(), QStringLiteral("登录会话已切换"));
    }
    // Not even the expired 401 may spend the new session's refresh token.
    EXPECT_EQ(server.count("POST", kRefresh), 0);
}

TEST_F(TokenRecoveryTest, ASecond401AfterTheRepetitionIsPassedOnWithoutLooping)
{
    server.on("GET", kMe, sessionExpired());
    server.on("POST", kRefresh, refreshedTo("new", "r-new"));
    const auto error = failureOf<ApiException>(getMe());
    EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    EXPECT_EQ(server.count("POST", kRefresh), 1);
    // The original and one repetition. The repetition's 401 arrives after a successful refresh and
    // goes to the caller instead of starting another round.
    EXPECT_EQ(server.count("GET", kMe), 2);
    EXPECT_EQ(diagnostics->entries().size(), 1) << "the failed repetition, recorded once";
}

TEST_F(TokenRecoveryTest, ARefreshKeepsTheOldStepAndUserUnlessTheServiceSendsNewOnes)
{
    server.on("GET", kMe, meAcceptingOnly("new"));
    server.enqueue("POST", kRefresh, refreshedTo("new", "r-new"));
    runTask(getMe());
    // The refresh reply names no user, so the "42" can only be carried over from the tokens held
    // before.
    EXPECT_EQ(session.tokens, tokensOf("new", "r-new", "42"));
    EXPECT_TRUE(users.isEmpty());

    // The session now holds "new", which this handler rejects, and that forces a second refresh
    // whose reply does bring a step and a user. The numeric id 43 is stored as text.
    server.on("GET", kMe, meAcceptingOnly("newer"));
    server.enqueue("POST", kRefresh,
                   refreshedTo("newer", "r-newer",
                               {{"next_step", "complete_profile"}, {"user", {{"id", 43}}}}));
    runTask(getMe());
    EXPECT_EQ(session.tokens->nextStep, QStringLiteral("complete_profile"));
    EXPECT_EQ(session.tokens->userId, QStringLiteral("43"));
}

TEST_F(TokenRecoveryTest, TokensChangedDuringTheRefreshDropItsResult)
{
    server.on("GET", kMe, sessionExpired());
    server.on("POST", kRefresh, FakeReply::held());
    auto pending = getMe();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Unlike a new sign-in this does not cancel the request. The refresh result no longer fits the
    // tokens it was asked for, so it is not committed, and the request fails with its own 401.
    session.tokens = tokensOf("elsewhere", "r-elsewhere"); // same identity, new tokens
    server.release(refreshedTo("new", "r-new"));
    const auto error = failureOf<ApiException>(std::move(pending));
    EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    EXPECT_EQ(session.tokens, tokensOf("elsewhere", "r-elsewhere"));
    EXPECT_EQ(session.commits, 0);
    EXPECT_TRUE(
        logLines.contains(QStringLiteral("auth.recovery refresh_result status=superseded http=0")));
}

TEST_F(TokenRecoveryTest, RequestIdsDifferWithinOneMicrosecond)
{
    server.on("GET", kMe, FakeReply::envelope({}));
    // The virtual clock stands still here, so all three ids share one microsecond value and only
    // the counter behind the dash tells them apart.
    auto a = getMe();
    auto b = getMe();
    auto c = getMe();
    runTask(std::move(a));
    runTask(std::move(b));
    runTask(std::move(c));
    QSet<QByteArray> ids;
    for (const auto &r : server.requests())
        ids.insert(*r.header("x-request-id"));
    const QByteArray micros = QByteArray::number(clock->epochMicros());
    // Compared as a set, because the order in which the requests arrive does not matter.
    EXPECT_EQ(ids, (QSet<QByteArray>{micros + "-0", micros + "-1", micros + "-2"}));
}

namespace {
// A store without session identity, as a plain token holder would be.
class PlainStore final : public AuthTokenStore
{
public:
    std::optional<AuthTokenSnapshot> tokens;
    std::optional<AuthTokenSnapshot> read() const override { return tokens; }
    QCoro::Task<> save(AuthTokenSnapshot s) override { return assign(this, std::move(s)); }
    QCoro::Task<> clear() override { return assign(this, std::nullopt); }

private:
    // Shared by save() and clear(), where an empty optional means signed out. The snapshot is
    // taken by value so that the coroutine owns it; `self` must outlive the task.
    static QCoro::Task<> assign(PlainStore *self, std::optional<AuthTokenSnapshot> s)
    {
        self->tokens = std::move(s);
        co_return;
    }
};
} // namespace

TEST(TokenRecovery, APlainStoreReusesTheRequestIdForTheSameRefreshToken)
{
    auto clock = std::make_shared<VirtualClock>();
    FakeRestServer server(clock);
    auto store = std::make_shared<PlainStore>();
    store->tokens = tokensOf("old", "r-old");
    AppClientOptions options;
    options.clock = clock;
    options.baseUrl = server.baseUrl();
    NetworkClient client(HttpClientFactory::buildAppClient({}, store, options), nullptr);
    server.on("GET", kMe, meAcceptingOnly("new"));
    // Each of the first two calls uses up one 503, which leaves the tokens in place, so all three
    // refreshes are made with "r-old".
    server.enqueue("POST", kRefresh, FakeReply::raw(503));
    server.enqueue("POST", kRefresh, FakeReply::raw(503));
    server.enqueue("POST", kRefresh, refreshedTo("new", "r-new"));

    failureOf<ApiException>(client.get(QStringLiteral("/me"), asJson));
    failureOf<ApiException>(client.get(QStringLiteral("/me"), asJson));
    EXPECT_EQ(runTask(client.get(QStringLiteral("/me"), asJson))["id"], 42);

    const auto refreshes = server.requestsTo("POST", kRefresh);
    ASSERT_EQ(refreshes.size(), 3);
    const json first = refreshes[0].jsonBody();
    EXPECT_EQ(first["refresh_token"], "r-old");
    EXPECT_EQ(refreshes[1].jsonBody()["refresh_request_id"], first["refresh_request_id"]);
    // 36 characters is the length of a UUID with its hyphens; an id from RequestIds::stable()
    // would have 64.
    EXPECT_EQ(QString::fromStdString(first["refresh_request_id"].get<std::string>()).size(), 36);
    EXPECT_EQ(store->tokens, tokensOf("new", "r-new", "42"));
}

TEST(AppClient, TheOptionalLogLineNamesTheCallWithoutItsQuery)
{
    // Lends its server, clock, session and log sink; the requests go through a second client that
    // has logging switched on.
    World w;
    AppClientOptions options;
    options.enableLogs = true;
    options.clock = w.clock;
    options.logger = Logger(&w.platformLog);
    options.baseUrl = w.server.baseUrl();
    NetworkClient logged(HttpClientFactory::buildAppClient({}, w.session.store(), options),
                         nullptr);
    // The delay runs on the virtual clock, so the logged duration is exactly 250ms and not a
    // measured time.
    w.server.on("GET", kMe, FakeReply::envelope({}).after(250ms));
    RequestArgs args;
    args.queryParameters = {{"phone", "13812345678"}};
    auto pending = logged.get(QStringLiteral("/me"), asJson, args);
    // The server must have the request before the clock moves, as the reply's delay counts from
    // there.
    ASSERT_TRUE(waitUntil([&] { return w.server.count("GET", kMe) == 1; }));
    w.clock->advance(250ms);
    runTask(std::move(pending));
    // Comparing the whole list also rules out a second line that might show the phone number.
    EXPECT_EQ(w.logLines, QStringList{QStringLiteral("ORVAT.Network <-- GET %1/me?[redacted] 250ms")
                                          .arg(w.server.baseUrl())});

    // A share token in the path stays out of the line as well.
    w.logLines.clear();
    const QString token = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcd");
    w.server.on("GET", "/api/public/v1/shares/" + token, FakeReply::envelope({}));
    // Given as a full URL because the path lies outside the /api/v1 base. The clock is not
    // advanced this time, hence 0ms.
    runTask(logged.get(w.server.origin() + "/api/public/v1/shares/" + token, asJson));
    EXPECT_EQ(
        w.logLines,
        QStringList{QStringLiteral("ORVAT.Network <-- GET %1/api/public/v1/shares/[已隐藏] 0ms")
                        .arg(w.server.origin())});
}
