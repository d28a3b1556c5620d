/*
 * Follows a login session through initialising, login, refusal, kick, expiry, logout and
 * un-initialising, against the simulated service. The tests await SDK calls, settle or advance the
 * virtual clock where callbacks are due, and then compare answer codes, login status and recorded
 * events. Expiry is reached by moving the clock, so nothing waits in real time.
 */
#include "im_sim_fixture.h"
#include "imsdk/usersig/user_sig.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class LoginSessionTest : public ImSimTest
{
};

TEST_F(LoginSessionTest, InitialisingConnectsAndLoginGivesTheLoggedInStatus)
{
    auto alice = device();
    // Comparing the whole list also shows that initialising brings no other event.
    EXPECT_EQ(alice->heard->events, QStringList({"connecting", "connectSuccess"}));
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, V2TIM_STATUS_LOGOUT);

    const auto login = await(alice->sdk->login(QStringLiteral("alice"), sig("alice")));
    EXPECT_EQ(login.code, 0);
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, V2TIM_STATUS_LOGINED);
    EXPECT_EQ(await(alice->sdk->getLoginUser()).data, QStringLiteral("alice"));
    EXPECT_TRUE(service.isLoggedIn(QStringLiteral("alice")));
}

TEST_F(LoginSessionTest, EveryRefusedLoginHasItsCode)
{
    // One device goes through all the cases, so a refused login must also leave it able to try the
    // next one.
    auto d = device();
    service.registerAccount(QStringLiteral("dave"));
    service.setAccountDisabled(QStringLiteral("dave"), true);
    const QByteArray secret = testConfig().userSigSecret;
    // Signatures take their expiry in seconds, while the clock gives milliseconds.
    const qint64 now = clock.epochMillis() / 1000;
    struct Case
    {
        const char *name;
        QString user;
        QString sig;
        int code;
    };
    // Each case is wrong in one respect, so the code can only come from that. The expired one, for
    // example, has the right app, user and secret, and ended one second ago.
    const Case cases[] = {
        {"garbage", QStringLiteral("alice"), QStringLiteral("nonsense"), ERR_SVR_SIG_INVALID},
        {"other secret", QStringLiteral("alice"),
         issueUserSig(kTestAppId, QStringLiteral("alice"), now + 60,
                      QByteArrayLiteral("some-other-secret-123")),
         ERR_SVR_SIG_INVALID},
        {"other app", QStringLiteral("alice"),
         issueUserSig(kTestAppId + 1, QStringLiteral("alice"), now + 60, secret),
         ERR_SVR_SIG_APP_MISMATCH},
        {"other user", QStringLiteral("alice"), sig("bob"), ERR_SVR_SIG_USER_MISMATCH},
        {"expired", QStringLiteral("alice"),
         issueUserSig(kTestAppId, QStringLiteral("alice"), now - 1, secret), ERR_SVR_SIG_EXPIRED},
        {"unknown account", QStringLiteral("zed"), sig("zed"), ERR_SVR_ACCOUNT_NOT_FOUND},
        {"disabled account", QStringLiteral("dave"), sig("dave"), ERR_SVR_ACCOUNT_DISABLED},
    };
    for (const auto &c : cases) {
        const auto result = await(d->sdk->login(c.user, c.sig));
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(await(d->sdk->getLoginStatus()).data, V2TIM_STATUS_LOGOUT) << c.name;
    }

    // An SDK initialised for another app is refused as a configuration fault.
    Device other;
    other.sdk = createInProcessImSdk(service, clock);
    // Initialising with the foreign app id succeeds; the refusal comes only at login, although the
    // signature itself is made for the service's own app.
    initialiseDevice(other, kTestAppId + 5);
    EXPECT_EQ(await(other.sdk->login(QStringLiteral("alice"), sig("alice"))).code,
              ERR_SVR_SDK_APP_ID_UNKNOWN);
}

TEST_F(LoginSessionTest, CallsBeforeInitialisingOrLoginFailWithTheirCodes)
{
    // Built by hand because device() would already initialise it.
    Device bare;
    bare.sdk = createInProcessImSdk(service, clock);
    EXPECT_EQ(await(bare.sdk->login(QStringLiteral("alice"), sig("alice"))).code,
              ERR_SDK_NOT_INITIALIZED);
    auto d = device();
    EXPECT_EQ(await(d->conversations().getConversationList(QStringLiteral("0"))).code,
              ERR_SDK_NOT_LOGGED_IN);
    EXPECT_EQ(await(d->sdk->logout()).code, 0); // nobody logged in: nothing to do
}

TEST_F(LoginSessionTest, ASecondLoginOfTheSameUserKicksTheFirst)
{
    // The labels differ but the user is the same, and it is the user that allows one login at a
    // time here.
    auto laptop = loggedIn(QStringLiteral("alice"), QStringLiteral("laptop"));
    auto phone = loggedIn(QStringLiteral("alice"), QStringLiteral("phone"));
    settle();
    EXPECT_EQ(laptop->heard->count(QStringLiteral("kicked")), 1);
    EXPECT_EQ(phone->heard->count(QStringLiteral("kicked")), 0);
    // The kicked device is logged out on its own side too, so its calls fail as if it had never
    // logged in, while the phone's go through.
    EXPECT_EQ(await(laptop->sdk->getLoginStatus()).data, V2TIM_STATUS_LOGOUT);
    EXPECT_EQ(await(laptop->conversations().getConversationList(QStringLiteral("0"))).code,
              ERR_SDK_NOT_LOGGED_IN);
    EXPECT_EQ(await(phone->conversations().getConversationList(QStringLiteral("0"))).code, 0);
    // The service still sees alice as logged in, through the phone.
    EXPECT_TRUE(service.isLoggedIn(QStringLiteral("alice")));
}

TEST_F(LoginSessionTest, AnExpiredSignatureIsReportedThenRefusedUntilANewLogin)
{
    auto alice = device();
    ASSERT_EQ(await(alice->sdk->login(QStringLiteral("alice"), sig("alice", 10min))).code, 0);
    // Goes up to the last second of the lifetime, when nothing may be reported yet; the next
    // second reaches ten minutes exactly and brings the report.
    advance(10min - 1s);
    EXPECT_EQ(alice->heard->count(QStringLiteral("sigExpired")), 0);
    advance(1s);
    EXPECT_EQ(alice->heard->count(QStringLiteral("sigExpired")), 1);

    const auto refused = await(alice->conversations().getConversationList(QStringLiteral("0")));
    // An expired login has its own code, distinct from the one for not being logged in, so a
    // caller can tell that a fresh signature is needed.
    EXPECT_EQ(refused.code, ERR_USER_SIG_EXPIRED);

    // Logging in again with a fresh signature, as re-authentication does, lifts it.
    ASSERT_EQ(await(alice->sdk->login(QStringLiteral("alice"), sig("alice"))).code, 0);
    EXPECT_EQ(await(alice->conversations().getConversationList(QStringLiteral("0"))).code, 0);

    // An expiry forced by a test is told the same way, and logging out still works.
    script.expireUserSig(QStringLiteral("alice"));
    settle();
    // The record was not cleared, so this is the first expiry plus the forced one.
    EXPECT_EQ(alice->heard->count(QStringLiteral("sigExpired")), 2);
    EXPECT_EQ(await(alice->sdk->logout()).code, 0);
    EXPECT_FALSE(service.isLoggedIn(QStringLiteral("alice")));
}

TEST_F(LoginSessionTest, ConnectionCallbacksReachTheUsersDevices)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    auto bob = loggedIn(QStringLiteral("bob"));
    // Initialising has already recorded connecting events on both devices; without clearing them
    // the exact comparison below would fail.
    alice->heard->events.clear();
    bob->heard->events.clear();
    script.connectionEvent(QStringLiteral("alice"), QStringLiteral("connecting"));
    script.connectionEvent(QStringLiteral("alice"), QStringLiteral("failed"), 6200);
    script.connectionEvent(QStringLiteral("alice"), QStringLiteral("success"));
    settle();
    EXPECT_EQ(alice->heard->events,
              QStringList({"connecting", "connectFailed:6200", "connectSuccess"}));
    EXPECT_TRUE(bob->heard->events.isEmpty());
}

TEST_F(LoginSessionTest, UnInitForgetsTheLoginAndTheListeners)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    ASSERT_EQ(await(alice->sdk->unInitSDK()).code, 0);
    settle();
    EXPECT_FALSE(service.isLoggedIn(QStringLiteral("alice")));
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, V2TIM_STATUS_LOGOUT);
    // Drops what was recorded up to now, so that an event found below could only come from the
    // injected message.
    alice->heard->events.clear();
    script.injectText(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("hello?"));
    settle();
    EXPECT_TRUE(alice->heard->events.isEmpty());
}

TEST_F(LoginSessionTest, TheServiceRefusesAWeakOrMissingSecret)
{
    ImSimConfig config = testConfig();
    config.userSigSecret = QByteArrayLiteral("short");
    EXPECT_THROW(ImSimService(clock, config), std::invalid_argument);
    // Starts again from a good configuration, so that the short secret cannot be what makes the
    // second constructor throw.
    config = testConfig();
    config.sdkAppId = 0;
    EXPECT_THROW(ImSimService(clock, config), std::invalid_argument);
}

} // namespace
