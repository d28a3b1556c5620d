#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/mine/network_mine_repository.h"
#include "app/api/post/comment_presentation_interceptor.h"
#include "app/models/user/ov_user.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinTokens : public StandinFixture
{
protected:
    HttpResult refresh(const QString &refreshToken, const std::string &requestId)
    {
        return http->json(
            "POST", "/api/v1/auth/token/refresh",
            {{"refresh_request_id", requestId}, {"refresh_token", refreshToken.toStdString()}});
    }

    // The application's own REST client over a session holding `session`.
    NetworkClient appClient(FakeSession &fake)
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        // As the app's client asks: with the second comment presentation.
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<CommentPresentationInterceptor>()}};
        return NetworkClient(
            HttpClientFactory::buildAppClient(QStringLiteral("device-1"), fake.store(), options),
            nullptr);
    }
};

TEST_F(StandinTokens, AccessTokensExpireAndRefreshRotatesBoth)
{
    const SignedIn session = signIn(kCompletePhone);
    EXPECT_EQ(http->get("/api/v1/me", session.accessToken).status, 200);

    clock->advance(std::chrono::minutes(31));
    const HttpResult expired = http->get("/api/v1/me", session.accessToken);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.code(), 40102);

    const HttpResult refreshed = refresh(session.refreshToken, "req-1");
    ASSERT_EQ(refreshed.status, 200);
    const SignedIn next = sessionOf(refreshed);
    EXPECT_NE(next.accessToken, session.accessToken);
    EXPECT_NE(next.refreshToken, session.refreshToken);
    EXPECT_EQ(next.data["next_step"], "entry_home");
    EXPECT_EQ(OVUser::fromJson(next.data["user"]).id(), session.userId);
    EXPECT_EQ(http->get("/api/v1/me", next.accessToken).status, 200);
    EXPECT_EQ(http->get("/api/v1/me", session.accessToken).code(), 40101); // replaced

    // The refresh token expires too.
    clock->advance(std::chrono::hours(24 * 31));
    const HttpResult stale = refresh(next.refreshToken, "req-2");
    EXPECT_EQ(stale.status, 401);
    EXPECT_EQ(stale.code(), 40102);
}

// A refresh whose answer was lost comes back with the same request id and
// gets a fresh pair; the same old token with another id means it leaked, and
// the whole session ends.
TEST_F(StandinTokens, ReplayedRefreshIsAnsweredAndReuseEndsTheSession)
{
    const SignedIn session = signIn(kCompletePhone);
    const SignedIn lost = sessionOf(refresh(session.refreshToken, "req-1"));
    const SignedIn replayed = sessionOf(refresh(session.refreshToken, "req-1"));
    EXPECT_NE(replayed.refreshToken, lost.refreshToken);
    EXPECT_EQ(http->get("/api/v1/me", lost.accessToken).code(), 40101);
    EXPECT_EQ(http->get("/api/v1/me", replayed.accessToken).status, 200);

    const HttpResult reused = refresh(session.refreshToken, "req-other");
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(reused.code(), 40101);
    EXPECT_EQ(http->get("/api/v1/me", replayed.accessToken).code(), 40101);
    EXPECT_EQ(refresh(replayed.refreshToken, "req-3").code(), 40101);
}

TEST_F(StandinTokens, ReplayIsHonouredOnlyShortlyAfterTheRotation)
{
    const SignedIn session = signIn(kCompletePhone);
    sessionOf(refresh(session.refreshToken, "req-1"));
    clock->advance(std::chrono::minutes(3));
    EXPECT_EQ(refresh(session.refreshToken, "req-1").code(), 40101);
}

// The application's REST client recovers an expired access token by itself
// against the stand-in: one refresh, the request repeated, the user decoded.
TEST_F(StandinTokens, TheClientsRefreshLogicWorksAgainstTheStandIn)
{
    const SignedIn session = signIn(kCompletePhone);
    FakeSession fake(AuthTokenSnapshot{session.accessToken, session.refreshToken,
                                       QStringLiteral("entry_home"), session.userId});
    NetworkClient client = appClient(fake);
    auto id = [](const nlohmann::json &data) {
        return QString::fromStdString(data.at("id").get<std::string>());
    };

    EXPECT_EQ(runTask(client.get(QStringLiteral("/me"), id)), session.userId);
    clock->advance(std::chrono::minutes(31));
    EXPECT_EQ(runTask(client.get(QStringLiteral("/me"), id)), session.userId);
    EXPECT_EQ(fake.commits, 1);
    ASSERT_TRUE(fake.tokens.has_value());
    EXPECT_NE(fake.tokens->accessToken, session.accessToken);
    EXPECT_EQ(fake.terminations, 0);

    // Signing out through the client's repository ends the session; the next
    // request's 401 cannot be recovered and ends the local session too.
    fake.refreshRequestId = QStringLiteral("refresh-id-2"); // a new refresh token, a new id
    NetworkMineRepository mine(std::make_shared<NetworkClient>(client));
    runTask(mine.logout());
    try {
        runTask(client.get(QStringLiteral("/me"), id));
        ADD_FAILURE() << "a request after sign-out succeeded";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::unauthorized);
        EXPECT_EQ(e.code(), 40101);
    }
    EXPECT_EQ(fake.terminations, 1);
}

} // namespace
