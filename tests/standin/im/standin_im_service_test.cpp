#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "tests/standin/standin_fixture.h"
#include "tests/support/run_task.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The parameters are taken by value so that they live in the coroutine across its awaits; the
// shared clock also has to outlast the SDK, which is built on it.
QCoro::Task<int> logInOverWebSocket(QUrl url, std::shared_ptr<Clock> clock, qint64 appId,
                                    QString user, QString sig)
{
    std::unique_ptr<V2TIMManager> sdk = createWebSocketImSdk(url, *clock);
    const auto init = co_await sdk->initSDK(appId, std::make_shared<V2TimSDKListener>());
    // A failed init ends here with its own code, so a result other than 0 does not tell which of
    // the two steps failed.
    if (init.code != 0)
        co_return init.code;
    const auto login = co_await sdk->login(user, sig);
    co_return login.code;
}

// The stand-in hosts the IM service: what POST /im/session hands out logs in there.
class StandinImService : public StandinFixture
{
};

TEST_F(StandinImService, TheIssuedSessionLogsInToTheHostedImServiceOverItsWebSocket)
{
    const SignedIn session = signIn(kCompletePhone);
    const json data =
        http->json("POST", "/api/v1/im/session", json::object(), session.accessToken).data();
    const QString imUserId = QString::fromStdString(data["im_user_id"]);
    const QString userSig = QString::fromStdString(data["user_sig"]);
    const qint64 appId = data["sdk_app_id"];
    // The account is already known to the IM service before its WebSocket listens.
    EXPECT_TRUE(server->imService().hasAccount(imUserId));

    ASSERT_NE(server->listenIm(0), 0);
    const QString url = server->imServiceUrl();
    EXPECT_TRUE(url.startsWith(QStringLiteral("ws://127.0.0.1:")));
    EXPECT_EQ(runTask(logInOverWebSocket(QUrl(url), clock, appId, imUserId, userSig)), 0);
    EXPECT_TRUE(server->imService().isLoggedIn(imUserId));

    // A signature the stand-in did not issue is refused.
    EXPECT_NE(runTask(logInOverWebSocket(QUrl(url), clock, appId, imUserId,
                                         userSig.left(userSig.size() - 2) + QStringLiteral("xx"))),
              0);
}

TEST_F(StandinImService, AnAccountUnknownToTheRestSideCannotLogIn)
{
    ASSERT_NE(server->listenIm(0), 0);
    // The service issues this signature itself, so the refusal has to come from the unknown
    // account and not from the signature.
    const QString sig =
        server->imService().issueUserSig(QStringLiteral("u999"), std::chrono::hours(1));
    EXPECT_NE(runTask(logInOverWebSocket(QUrl(server->imServiceUrl()), clock,
                                         server->config().imSdkAppId, QStringLiteral("u999"), sig)),
              0);
}

} // namespace
