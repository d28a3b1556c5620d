// The client's sign-in repository against the stand-in service: both forms
// of every credential call as the client sends them, answered as the client
// reads them.

#include "app/api/auth/auth_repository.h"
#include "app/api/client/http_client_factory.h"
#include "app/services/auth/legal_runtime_auth_binding.h"
#include "app/services/legal/legal_runtime.h"
#include "tests/standin/standin_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

using namespace orvat;
using namespace orvat::test;

namespace {

// The client reads its tokens from the session's store, so what take() puts there decides which
// account the later calls of a test run as. One legal runtime and one client serve every
// repository a test builds.
class StandinAuthClientTest : public StandinFixture
{
protected:
    TestEngine engine;
    FakeSession session;
    std::shared_ptr<LegalRuntime> legal;
    std::shared_ptr<NetworkClient> client;

    void SetUp() override
    {
        // The base set-up runs first because the clock and the server address used below belong to
        // the base fixture.
        StandinFixture::SetUp();
        legal = LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset);
        // Loading and then accepting are run to their end here, so a repository built later binds
        // to a runtime whose agreement has already been accepted.
        runTask(legal->load());
        runTask(legal->accept());
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("orvat-1-ff"), session.store(),
                                              options),
            nullptr);
    }

    AuthRepository repository(AuthLoginMode mode)
    {
        return AuthRepository(client, std::make_shared<LegalRuntimeAuthBinding>(legal), mode);
    }
    // Nothing else in these tests hands a sign-in result to the session, so a call that needs a
    // signed-in user must come after this one.
    void take(const AuthSessionResult &result)
    {
        session.signIn(AuthTokenSnapshot{result.accessToken, result.refreshToken, result.nextStep,
                                         result.user.id()});
    }
};

} // namespace

TEST_F(StandinAuthClientTest, TheSignInPageSignsInAndSetsUpAPassword)
{
    AuthRepository page = repository(AuthLoginMode::CurrentPage);
    // The code sent to this spelling is redeemed under kCompletePhone, so the spaces and the +86
    // prefix must not make it a different number.
    runTask(page.sendLoginSms(QStringLiteral(" +86 138 0000 0001 ")));
    const ProviderLoginResult known =
        runTask(page.smsLogin(kCompletePhone, lastSmsCode(), Agreement::Ticked));
    // The result holds either a session or a set-up token, so each is asserted before it is
    // dereferenced.
    ASSERT_TRUE(known.session);
    EXPECT_EQ(known.session->nextStep, QStringLiteral("entry_home"));

    const QString newcomer = QStringLiteral("13912345678");
    runTask(page.sendLoginSms(newcomer));
    const ProviderLoginResult pending =
        runTask(page.smsLogin(newcomer, lastSmsCode(), Agreement::Ticked));
    ASSERT_TRUE(pending.requiresPasswordSetup());
    const AuthSessionResult created =
        runTask(page.setupPassword(*pending.passwordSetupToken, QStringLiteral("pa55word")));
    EXPECT_EQ(created.nextStep, QStringLiteral("complete_profile"));

    const AuthSessionResult again =
        runTask(page.passwordLogin(newcomer, QStringLiteral("pa55word"), Agreement::Ticked));
    EXPECT_EQ(again.user.id(), created.user.id());
}

TEST_F(StandinAuthClientTest, OtherFormsAreBoundToTheShippedRelease)
{
    AuthRepository forms = repository(AuthLoginMode::Account);
    const QString phone = QStringLiteral("13712345678");
    runTask(forms.sendSms(phone, QStringLiteral("sign_up")));
    const AuthSessionResult registered = runTask(
        forms.registerAccount(phone, lastSmsCode(), QStringLiteral("pa55word"), Agreement::Ticked));
    // loadCurrentUser takes no token, so the session must be filled before it is called.
    take(registered);

    const OVUser me = runTask(forms.loadCurrentUser());
    EXPECT_EQ(me.id(), registered.user.id());
    EXPECT_FALSE(me.creator());

    const AuthSessionResult bound =
        runTask(forms.passwordLogin(phone, QStringLiteral("pa55word"), Agreement::Ticked));
    EXPECT_EQ(bound.user.id(), registered.user.id());
    take(bound);

    const auto provider = thrownBy<ApiException>(
        forms.providerLogin(QStringLiteral("weixin"), QStringLiteral("{}"), Agreement::Ticked));
    ASSERT_TRUE(provider);
    // The refusal must reach the caller as a business error, not as a transport failure.
    EXPECT_EQ(provider->type(), ApiExceptionType::business);

    // The new password comes first and the current one second; swapping them would send a wrong
    // current password.
    runTask(forms.changePassword(QStringLiteral("n3wpass99"), QStringLiteral("pa55word")));
    // The clock has not moved since the sign_up code, so this passes only while the wait between
    // codes does not carry over from that scene to this one.
    runTask(forms.sendSms(phone, QStringLiteral("password_reset")));
    runTask(forms.resetPasswordBySms(phone, lastSmsCode(), QStringLiteral("an0therpass")));
    // Signing in through the other mode shows that the reset password belongs to the account, not
    // to the form that set it.
    EXPECT_EQ(runTask(repository(AuthLoginMode::CurrentPage)
                          .passwordLogin(phone, QStringLiteral("an0therpass"), Agreement::Ticked))
                  .user.id(),
              registered.user.id());
}
