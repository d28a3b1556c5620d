/*
 * Drives the account view models against the loopback server of AuthWorld and checks what an
 * outcome leaves behind: the session state, the stored session entry, the current user and the
 * requests sent. A test first sets the reply for a route, then runs a view model task to its end,
 * or keeps it in a TaskProbe while something else happens, and finally reads the world back. The
 * view models and the assertions share one container, so a session taken by a call shows up in
 * `world.session()`. A restored session has to be set in `initial` before the first access,
 * because that access builds the container.
 */
#include "app/api/auth/auth_state_error.h"
#include "app/models/legal/legal_errors.h"
#include "app/viewmodels/auth/auth_view_model.h"
#include "auth_world.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/task_probe.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kSessions = QStringLiteral("/api/v1/auth/sessions");
const QString kPhone = QStringLiteral("13800138000");

class AuthViewModelTest : public ::testing::Test
{
protected:
    AuthWorld world;

    // Reads a different provider from otherForms(), but out of the same container, so both view
    // models act on one session store. The first use of either builds the container.
    AuthViewModel &signInPage()
    {
        return *world.container().read(currentPageLoginAuthViewModelProvider);
    }
    AuthViewModel &otherForms() { return *world.container().read(authViewModelProvider); }
    // Gives nullopt when there is no current user, so signed-in and signed-out states can be
    // compared with the same EXPECT_EQ.
    std::optional<QString> currentUserId()
    {
        const auto user = world.users()->currentUser();
        return user ? std::optional(user->id()) : std::nullopt;
    }
};

} // namespace

TEST_F(AuthViewModelTest, ASignInBecomesTheStoredSessionAndTheCurrentUser)
{
    world.server.on("POST", kSessions, FakeReply::envelope(AuthWorld::sessionJson()));
    const auto pending = runTask(signInPage().login(kPhone, QStringLiteral("pa55word"),
                                                    Agreement::Ticked, LoginCredential::Password));
    // An empty result means that no further step is left for the page. The password setup case
    // below returns a value instead.
    EXPECT_FALSE(pending);
    // The tokens, the step and the id are the defaults of sessionJson(). The trailing 1 is the
    // generation, which the second sign-in below raises to 2 although the id is still 42.
    EXPECT_EQ(world.session(),
              (SessionState{QStringLiteral("a1"), QStringLiteral("r1"),
                            QStringLiteral("complete_profile"), QStringLiteral("42"), 1}));
    EXPECT_EQ(world.stored()->at("access_token"), "a1");
    EXPECT_EQ(world.stored()->at("user_id"), "42");
    EXPECT_EQ(currentUserId(), QStringLiteral("42"));
    // The key ends in the user id, so user 42 is found under orvat_ov_user_v1_42. This shows that
    // the user was written to the preferences, not just held in memory.
    EXPECT_TRUE(world.engine.preferences().contains("orvat_ov_user_v1_42"));

    // The same account signing in again is still a new session.
    runTask(signInPage().login(kPhone, QStringLiteral("123456"), Agreement::Ticked,
                               LoginCredential::SmsCode));
    EXPECT_EQ(world.session().generation, 2);
    // Both sign-ins post to the same path, so last() picks the second one, where
    // LoginCredential::SmsCode has become the login type "sms".
    EXPECT_EQ(world.server.requestsTo("POST", kSessions).last().jsonBody()["login_type"], "sms");
}

TEST_F(AuthViewModelTest, AnSmsSignInThatNeedsAPasswordStoresNoSession)
{
    // The answer carries a setup token but no access or refresh token, so there is no session to
    // take yet.
    world.server.on("POST", kSessions,
                    FakeReply::envelope(json{{"authentication_status", "password_setup_required"},
                                             {"password_setup_token", "setup-1"}}));
    const auto pending = runTask(signInPage().login(kPhone, QStringLiteral("123456"),
                                                    Agreement::Ticked, LoginCredential::SmsCode));
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->requiresPasswordSetup());
    EXPECT_EQ(world.session(), SessionState{});
    EXPECT_EQ(world.stored(), std::nullopt) << "nothing written";
    EXPECT_EQ(currentUserId(), std::nullopt);

    world.server.on("POST", "/api/v1/auth/password-setups",
                    FakeReply::envelope(AuthWorld::sessionJson("77")));
    // The token is the one from the first answer. User 77 differs from the default 42, which
    // proves that the session comes from this second answer.
    runTask(signInPage().setupPassword(QStringLiteral("setup-1"), QStringLiteral("pa55word")));
    EXPECT_EQ(world.session().userId, QStringLiteral("77"));
    EXPECT_EQ(currentUserId(), QStringLiteral("77"));
}

TEST_F(AuthViewModelTest, ASessionOvertakenBySignOutChangesNothing)
{
    // A held reply keeps the request open until release(), which leaves room to start the sign-out
    // between the request and its answer.
    world.server.on("POST", kSessions, FakeReply::held());
    // runTask() would wait here for an answer that is not released yet, so a probe follows the
    // task instead.
    TaskProbe<std::optional<ProviderLoginResult>> login(signInPage().login(
        kPhone, QStringLiteral("pa55word"), Agreement::Ticked, LoginCredential::Password));
    // The sign-in must have sent its request before the termination begins. Without this wait the
    // test could slip into the case of the next one, where the sign-in starts during the sign-out.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    TaskProbe<void> termination(world.store().beginTermination());
    world.server.release(FakeReply::envelope(AuthWorld::sessionJson()));
    ASSERT_TRUE(waitUntil([&] { return login.done(); }));
    // An overtaken sign-in ends with the same empty result as a completed one. Callers can tell
    // the two apart by the session, not by this value.
    EXPECT_FALSE(login.value()) << "no message from this layer";
    EXPECT_FALSE(world.session().isAuthenticated());
    EXPECT_EQ(currentUserId(), std::nullopt);
    world.store().finishTermination();
}

TEST_F(AuthViewModelTest, ASignInMadeWhileASignOutEndsWaitsForItsEndAndIsTaken)
{
    // The sign-in page is back while the sign-out still finishes its steps.
    TaskProbe<void> termination(world.store().beginTermination());
    world.store().clear();
    world.server.on("POST", kSessions, FakeReply::envelope(AuthWorld::sessionJson()));
    // This sign-in starts after beginTermination() and clear(), so it belongs to the time after
    // the old session. That is why it is kept waiting and then taken, while the one in the test
    // above is dropped.
    TaskProbe<std::optional<ProviderLoginResult>> login(signInPage().login(
        kPhone, QStringLiteral("pa55word"), Agreement::Ticked, LoginCredential::Password));
    // The request goes out although the sign-out is still open, so the waiting happens after
    // sending and not before it.
    ASSERT_TRUE(waitUntil([&] { return world.server.requestsTo("POST", kSessions).size() == 1; }));
    // Lets pending events run first, so that an unfinished login points to the wait for the
    // sign-out and not to an answer still to be handled.
    drainEvents();
    EXPECT_FALSE(login.done()) << "held until the sign-out ends";
    EXPECT_FALSE(world.session().isAuthenticated());

    world.store().finishTermination();
    ASSERT_TRUE(waitUntil([&] { return login.done(); }));
    EXPECT_EQ(world.session().userId, QStringLiteral("42"));
    EXPECT_EQ(currentUserId(), QStringLiteral("42"));
}

TEST_F(AuthViewModelTest, AUserThatCannotBeCachedLeavesTheSessionStanding)
{
    world.server.on("POST", kSessions, FakeReply::envelope(AuthWorld::sessionJson()));
    // Building the container also opens the preferences. Doing it before the failure is armed
    // keeps that set-up apart from the write that is meant to fail, the one for the user.
    world.container();
    world.engine.preferences().failNextWrite();
    runTask(signInPage().login(kPhone, QStringLiteral("pa55word"), Agreement::Ticked,
                               LoginCredential::Password));
    // The session goes to the secure store and the user to the preferences, so the failed write
    // for the user leaves the entry for 42 in place.
    EXPECT_TRUE(world.session().isAuthenticated());
    EXPECT_EQ(world.stored()->at("user_id"), "42");
}

TEST_F(AuthViewModelTest, AChangedPasswordSignsOutWithoutAskingTheServiceAgain)
{
    // Starts signed in without a sign-in request, which is why the total further down can be
    // exactly 1, the PUT itself.
    world.initial = AuthWorld::tokens("a1", "r1", "42");
    world.server.on("PUT", "/api/v1/me/password", FakeReply::envelope(json{{"changed", true}}));
    runTask(otherForms().changePassword(QStringLiteral("n3wpass1"), QStringLiteral("0ldpass1")));
    EXPECT_FALSE(world.session().isAuthenticated());
    // Signing out replaces the stored entry with a marker instead of removing it, so stored()
    // still returns a value here.
    EXPECT_EQ(world.stored(), AuthWorld::signedOutMarker());
    EXPECT_EQ(world.server.count("DELETE", "/api/v1/me/sessions/current"), 0);
    EXPECT_EQ(world.server.requests().size(), 1);

    // A refused change keeps the session.
    AuthWorld other;
    // A second world is needed because the first is signed out by now and its container has
    // already been built with its own `initial`.
    other.initial = AuthWorld::tokens("a1", "r1", "42");
    other.server.on("PUT", "/api/v1/me/password",
                    FakeReply::envelope(nullptr, 40003, QStringLiteral("当前密码不正确"), 400));
    const auto refused = thrownBy<ApiException>(
        other.container()
            .read(authViewModelProvider)
            ->changePassword(QStringLiteral("n3wpass1"), QStringLiteral("wrong")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("当前密码不正确"));
    EXPECT_TRUE(other.session().isAuthenticated());
}

TEST_F(AuthViewModelTest, RegistrationIsBoundToTheReleaseConsentedTo)
{
    world.server.on("POST", "/api/v2/auth/registrations",
                    FakeReply::envelope(AuthWorld::sessionJson("88")));
    runTask(otherForms().registerAccount(kPhone, QStringLiteral("123456"),
                                         QStringLiteral("pa55word"), Agreement::Ticked));
    const json body = world.server.requests().last().jsonBody();
    // The release is the one AuthWorld loaded and accepted in its constructor, so the proof must
    // name exactly that id.
    EXPECT_EQ(body["legal_proof"]["release_id"],
              world.legal->packageBinding()->releaseId().toStdString());
    // One consent is sent per document of the release: with three documents the array must have
    // three entries.
    EXPECT_EQ(body["auth"]["consents"].size(), world.legal->packageBinding()->documents().size());
    EXPECT_EQ(world.session().userId, QStringLiteral("88"));
}

TEST_F(AuthViewModelTest, FailuresReachThePageAsErrors)
{
    world.server.on("POST", kSessions,
                    FakeReply::envelope(nullptr, 40003, QStringLiteral("手机号或密码错误"), 400));
    const auto business = thrownBy<ApiException>(signInPage().login(
        kPhone, QStringLiteral("wrong"), Agreement::Ticked, LoginCredential::Password));
    ASSERT_TRUE(business);
    EXPECT_EQ(business->message(), QStringLiteral("手机号或密码错误"));

    // The route still answers with the error above. Getting an AuthStateError instead of an
    // ApiException shows that the unticked agreement decides the outcome, not the reply.
    const auto unticked = thrownBy<AuthStateError>(signInPage().login(
        kPhone, QStringLiteral("123456"), Agreement::Unticked, LoginCredential::SmsCode));
    ASSERT_TRUE(unticked);
    EXPECT_EQ(unticked->message(), QStringLiteral("Explicit login agreement required"));

    // Errors that are no API errors come back the same way, never ending the process.
    runTask(world.legal->load());
    // The legal runtime was loaded again just before, with no accept() after it, so the earlier
    // consent no longer counts and even Agreement::Ticked is refused.
    const auto legal = thrownBy<LegalStateError>(otherForms().registerAccount(
        kPhone, QStringLiteral("123456"), QStringLiteral("pa55word"), Agreement::Ticked));
    ASSERT_TRUE(legal);
    EXPECT_EQ(legal->message(), QStringLiteral("Explicit consent required"));
    // A count of 0 shows that the refusal comes before the registration is sent.
    EXPECT_EQ(world.server.count("POST", "/api/v2/auth/registrations"), 0);
    EXPECT_EQ(world.session(), SessionState{});
}

TEST_F(AuthViewModelTest, SmsCodesGoToTheirScenesAndAResetLeavesTheSession)
{
    world.initial = AuthWorld::tokens("a1", "r1", "42");
    world.server.on("POST", "/api/v1/auth/sms-codes", FakeReply::envelope(json::object()));
    world.server.on("POST", "/api/v1/auth/password-resets", FakeReply::envelope(json::object()));
    runTask(signInPage().sendLoginSms(kPhone));
    runTask(otherForms().sendRegisterSms(kPhone));
    runTask(otherForms().sendResetPasswordSms(kPhone));
    runTask(otherForms().sendProviderBindingSms(kPhone));
    QStringList scenes;
    // Every send above finishes before the next begins, so the recorded order is the call order
    // and the scenes can be compared as a list.
    for (const RecordedRequest &r : world.server.requestsTo("POST", "/api/v1/auth/sms-codes"))
        scenes.append(QString::fromStdString(r.jsonBody()["scene"].get<std::string>()));
    EXPECT_EQ(scenes,
              QStringList({"sign_in", "sign_up", "password_reset", "provider_phone_binding"}));

    // Taken before the reset so that the whole state can be compared afterwards. Unlike
    // changePassword(), which ends signed out, a reset by SMS code leaves the current session
    // alone.
    const SessionState before = world.session();
    runTask(otherForms().resetPasswordBySms(kPhone, QStringLiteral("123456"),
                                            QStringLiteral("n3wpass1")));
    EXPECT_EQ(world.session(), before);
}

TEST_F(AuthViewModelTest, AProviderSignInStoresItsSessionOrReturnsTheStep)
{
    // A reply is queued ahead of each of the two calls, so the same route and arguments lead first
    // to a pending step and then to a session.
    world.server.enqueue(
        "POST", kSessions,
        FakeReply::envelope(json{{"authentication_status", "phone_binding_required"},
                                 {"state_token", "st"},
                                 {"provider", "weixin"}}));
    const ProviderLoginResult binding = runTask(signInPage().providerLogin(
        QStringLiteral("weixin"), QStringLiteral("{}"), Agreement::Ticked));
    EXPECT_TRUE(binding.requiresPhoneBinding());
    EXPECT_FALSE(world.session().isAuthenticated());

    world.server.enqueue("POST", kSessions, FakeReply::envelope(AuthWorld::sessionJson("5")));
    const ProviderLoginResult signedIn = runTask(signInPage().providerLogin(
        QStringLiteral("weixin"), QStringLiteral("{}"), Agreement::Ticked));
    // providerLogin() returns a result in both outcomes, where login() returns an empty optional
    // once signed in. The session inside the result marks the finished case.
    EXPECT_TRUE(signedIn.session);
    EXPECT_EQ(world.session().userId, QStringLiteral("5"));
}
