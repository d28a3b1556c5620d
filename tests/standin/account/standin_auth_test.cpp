#include "app/models/user/ov_user.h"
#include "tests/standin/standin_fixture.h"

#include <QUuid>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// A fresh random id on each call means that a repeated attempt goes out as a new request, not
// under an earlier id.
std::string requestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// The helpers return the raw HttpResult, so a test can inspect a refusal as easily as a success;
// sessionOf is applied where a session is expected.
class StandinAuth : public StandinFixture
{
protected:
    // The country code travels in its own member, so the phone must be the bare national number.
    // This v1 form carries neither consents nor legal proof.
    HttpResult smsSignIn(const QString &phone, const QString &code)
    {
        return http->json("POST", "/api/v1/auth/sessions",
                          {{"auth_request_id", requestId()},
                           {"login_type", "sms"},
                           {"phone_country_code", "+86"},
                           {"phone", phone.toStdString()},
                           {"sms_code", code.toStdString()}});
    }
    // It shares the endpoint with SMS sign-in; login_type tells the service which credential
    // member to read.
    HttpResult passwordSignIn(const QString &phone, const std::string &password)
    {
        return http->json("POST", "/api/v1/auth/sessions",
                          {{"auth_request_id", requestId()},
                           {"login_type", "password"},
                           {"phone_country_code", "+86"},
                           {"phone", phone.toStdString()},
                           {"password", password}});
    }
    HttpResult registerAccount(const QString &phone, const QString &code,
                               const std::string &password)
    {
        // Consents belong inside the auth object, while legalBound places that object beside the
        // legal proof. Putting the consents at the top level would leave them out of auth.
        json auth = {{"auth_request_id", requestId()}, {"phone_country_code", "+86"},
                     {"phone", phone.toStdString()},   {"sms_code", code.toStdString()},
                     {"password", password},           {"consents", consents()}};
        return http->json("POST", "/api/v2/auth/registrations", legalBound(auth));
    }
};

// The session result carries every member the client reads strictly, and its
// user decodes with the client's own user model.
TEST_F(StandinAuth, SmsSignInAnswersASessionTheClientDecodes)
{
    struct Case
    {
        QString phone;
        const char *nextStep;
        bool hasNickname;
    };
    // The two accounts stand on either side of profile completion: one goes straight home and has
    // a nickname, the other is sent to complete its profile and has none.
    const Case cases[] = {{kCompletePhone, "entry_home", true},
                          {kNewcomerPhone, "complete_profile", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        const SignedIn session = signIn(c.phone);
        const json &data = session.data;
        EXPECT_EQ(data["authentication_status"], "authenticated");
        EXPECT_EQ(data["token_type"], "Bearer");
        EXPECT_EQ(data["next_step"], c.nextStep);
        EXPECT_FALSE(session.accessToken.isEmpty());
        EXPECT_FALSE(session.refreshToken.isEmpty());
        EXPECT_NE(session.accessToken, session.refreshToken);
        for (const char *key : {"access_expires_at", "refresh_expires_at"}) {
            // A malformed time gives an invalid QDateTime instead of throwing, so validity has to
            // be checked explicitly.
            const auto at = QDateTime::fromString(QString::fromStdString(data[key]), Qt::ISODate);
            EXPECT_TRUE(at.isValid()) << key;
        }
        const OVUser user = OVUser::fromJson(data["user"]);
        EXPECT_EQ(user.id(), session.userId);
        EXPECT_EQ(user.status(), "normal");
        // The first three and last four digits stay visible: 13912345678 would become 139****5678.
        EXPECT_EQ(user.phoneMasked(), c.phone.left(3) + "****" + c.phone.right(4));
        EXPECT_EQ(user.nickname().has_value(), c.hasNickname);
        // The account id can also be read from the token's middle part.
        const auto claims = QByteArray::fromBase64(
            session.accessToken.split('.').value(1).toLatin1(), QByteArray::Base64UrlEncoding);
        // The sub claim is a JSON number, so the textual id is converted before comparing. Had the
        // token no second part, value(1) would give an empty string and the parse would throw,
        // instead of reading out of range.
        EXPECT_EQ(json::parse(claims.toStdString())["sub"], session.userId.toLongLong());
    }
}

// A verified number without an account gets a password set-up step; setting
// a password creates the account and signs it in, once.
TEST_F(StandinAuth, NewNumberSignsUpThroughPasswordSetup)
{
    const QString phone = QStringLiteral("13912345678");
    // A sign-in code is granted although the number has no account; the difference only shows when
    // the code is redeemed.
    ASSERT_EQ(requestSms(phone, "sign_in").status, 200);
    const HttpResult pending = smsSignIn(phone, lastSmsCode());
    ASSERT_EQ(pending.status, 200);
    // The HTTP status is 200 here as it is for a finished sign-in, so a caller must read
    // authentication_status to learn whether it holds a session.
    EXPECT_EQ(pending.data()["authentication_status"], "password_setup_required");
    EXPECT_FALSE(pending.data().contains("access_token"));
    const std::string token = pending.data()["password_setup_token"];
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(pending.data()["password_setup_expires_at"]),
                              Qt::ISODate)
            .isValid());

    // Each attempt gets its own request id, which leaves the token and the password as the only
    // things that decide the answer.
    auto setup = [&](const std::string &password, const std::string &setupToken) {
        return http->json("POST", "/api/v1/auth/password-setups",
                          {{"auth_request_id", requestId()},
                           {"password_setup_token", setupToken},
                           {"password", password}});
    };
    // This password mixes letters and a digit, so its length of six is what gets it refused. The
    // next call succeeds with the same token, which shows that the refusal did not spend it.
    EXPECT_EQ(setup("short1", token).code(), 40001); // the rule is checked before the token is used
    const SignedIn session = sessionOf(setup("Passw0rd!", token));
    EXPECT_EQ(session.data["next_step"], "complete_profile");
    EXPECT_EQ(setup("Passw0rd!", token).code(), 40004); // used up
    // An unknown token answers with the same code as a spent one, so the reply does not tell the
    // two apart.
    EXPECT_EQ(setup("Passw0rd!", "pst_unknown").code(), 40004);
    EXPECT_EQ(passwordSignIn(phone, "Passw0rd!").status, 200);
}

// Three codes are used in turn: one for a wrong guess and single use, one for the limit on misses,
// one for expiry. Each new code needs the clock moved past the resend wait first.
TEST_F(StandinAuth, SmsCodesAreCheckedLimitedAndUsedOnce)
{
    ASSERT_EQ(requestSms(kCompletePhone, "sign_in").status, 200);
    const QString code = lastSmsCode();
    ASSERT_EQ(code.size(), 6);
    // The console shows the number masked, never in full.
    EXPECT_FALSE(console.last().contains(kCompletePhone));

    EXPECT_EQ(requestSms(kCompletePhone, "sign_in").code(), 42901); // too soon
    // The guess is chosen against the real code so that it can never match by chance: if the code
    // were 000000, 111111 is sent.
    const QString wrong = code == "000000" ? "111111" : "000000";
    EXPECT_EQ(smsSignIn(kCompletePhone, wrong).code(), 40002);
    // A code of the wrong length is answered like a wrong code, not as a malformed request.
    EXPECT_EQ(smsSignIn(kCompletePhone, "12345").code(), 40002);
    // The code survives the refused resend and the two failed attempts above; only a successful
    // sign-in uses it up.
    EXPECT_EQ(smsSignIn(kCompletePhone, code).status, 200);
    EXPECT_EQ(smsSignIn(kCompletePhone, code).code(), 40002); // used up

    // The resend wait was still running at the second request above; 61 seconds are enough to
    // clear it.
    clock->advance(std::chrono::seconds(61));
    ASSERT_EQ(requestSms(kCompletePhone, "sign_in").status, 200);
    const QString second = lastSmsCode();
    // Misses one to four get the ordinary wrong-code answer, and the fifth, after the loop, gets
    // 42902. Misses made against the first code do not count here, or the limit would be reached
    // inside the loop.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(smsSignIn(kCompletePhone, second == "000000" ? "111111" : "000000").code(),
                  40002);
    EXPECT_EQ(smsSignIn(kCompletePhone, second == "000000" ? "111111" : "000000").code(), 42902);
    EXPECT_EQ(smsSignIn(kCompletePhone, second).code(), 40002); // discarded after five misses

    clock->advance(std::chrono::seconds(61));
    // A fresh code is granted after the lockout once the wait is over, so the limit on misses ends
    // the code and does not block the number.
    ASSERT_EQ(requestSms(kCompletePhone, "sign_in").status, 200);
    const QString third = lastSmsCode();
    // This code was neither tried nor replaced, so its age is the only thing that can make it
    // fail.
    clock->advance(std::chrono::minutes(6));
    EXPECT_EQ(smsSignIn(kCompletePhone, third).code(), 40002); // expired
}

TEST_F(StandinAuth, SmsRequestsAreValidated)
{
    struct Case
    {
        const char *what;
        json body;
        int status;
        long long code;
    };
    // The first four bodies each break one rule of the request and get 400 with 40001. The last is
    // well formed and clashes with an existing account, hence 409 and a code of its own.
    const Case cases[] = {
        {"another country",
         {{"phone_country_code", "+1"}, {"phone", "13800000001"}, {"scene", "sign_in"}},
         400,
         40001},
        {"short number",
         {{"phone_country_code", "+86"}, {"phone", "1380000000"}, {"scene", "sign_in"}},
         400,
         40001},
        {"number with +86",
         {{"phone_country_code", "+86"}, {"phone", "+8613800000001"}, {"scene", "sign_in"}},
         400,
         40001},
        {"unknown scene",
         {{"phone_country_code", "+86"}, {"phone", "13800000001"}, {"scene", "login"}},
         400,
         40001},
        {"sign-up of a registered number",
         {{"phone_country_code", "+86"}, {"phone", "13800000001"}, {"scene", "sign_up"}},
         409,
         40006},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result = http->json("POST", "/api/v1/auth/sms-codes", c.body);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.code(), c.code);
    }
    // A reset for a number without an account answers alike but sends nothing.
    const qsizetype before = console.size();
    EXPECT_EQ(requestSms("13711112222", "password_reset").status, 200);
    // One console line is still written, so the count must rise by exactly one; what tells this
    // case apart is that the line carries no code.
    ASSERT_EQ(console.size(), before + 1);
    EXPECT_FALSE(console.last().contains("code="));
}

TEST_F(StandinAuth, RestrictedAccountIsRefusedEverywhere)
{
    // The restricted account can still request a code; the refusal comes when the code is
    // redeemed.
    ASSERT_EQ(requestSms(kRestrictedPhone, "sign_in").status, 200);
    const HttpResult result = smsSignIn(kRestrictedPhone, lastSmsCode());
    EXPECT_EQ(result.status, 403);
    EXPECT_EQ(result.code(), 40302);

    // A session opened before the restriction stops working at once.
    const SignedIn session = signIn(kCompletePhone);
    // The status is changed directly in the service's world, so the tokens themselves are
    // untouched and the refusals below must come from the account's state.
    world().users.setStatus(session.userId.toLongLong(), "restricted");
    EXPECT_EQ(http->get("/api/v1/me", session.accessToken).code(), 40302);
    const HttpResult refresh = http->json("POST", "/api/v1/auth/token/refresh",
                                          {{"refresh_request_id", requestId()},
                                           {"refresh_token", session.refreshToken.toStdString()}});
    EXPECT_EQ(refresh.status, 403);
    // Both tokens answer 40302 instead of the 40101 of an ended session, which lets a client tell
    // a restriction from a sign-out.
    EXPECT_EQ(refresh.code(), 40302);
}

// Registration is legal-bound: the proof and the consents must be there, the
// number must be new, and the consent lands in the account's history.
TEST_F(StandinAuth, RegistrationCreatesAnAccountWithItsConsent)
{
    const QString phone = QStringLiteral("13655556666");
    ASSERT_EQ(requestSms(phone, "sign_up").status, 200);
    const QString code = lastSmsCode();

    // The same code goes into every refused registration below and is still accepted by the valid
    // one, so these refusals must not use it up.
    json noConsents = legalBound({{"auth_request_id", requestId()},
                                  {"phone_country_code", "+86"},
                                  {"phone", phone.toStdString()},
                                  {"sms_code", code.toStdString()},
                                  {"password", "Passw0rd"}});
    EXPECT_EQ(http->json("POST", "/api/v2/auth/registrations", noConsents).code(), 40001);
    json badProof = noConsents;
    // Consents are added before the proof is altered, so the event id is the only thing wrong with
    // this body.
    badProof["auth"]["consents"] = consents();
    badProof["legal_proof"]["event_id"] = "6F1C1A5E-4B1D-4C55-9A0E-1D2C3B4A5F60";
    EXPECT_EQ(http->json("POST", "/api/v2/auth/registrations", badProof).code(), 40001);
    EXPECT_EQ(registerAccount(phone, code, "password").code(), 40001); // no digit
    // The unbound v1 path does not exist for registration, unlike sign-in, which has both a v1 and
    // a v2 form.
    EXPECT_EQ(http->json("POST", "/api/v1/auth/registrations", noConsents).status, 404);

    const SignedIn session = sessionOf(registerAccount(phone, code, "Passw0rd"));
    EXPECT_EQ(session.data["next_step"], "complete_profile");
    const HttpResult history = http->get("/api/v2/me/legal-consents", session.accessToken);
    ASSERT_EQ(history.status, 200);
    // Exactly one entry means the refused attempts left no consent behind. The assertion also
    // keeps the index below within range.
    ASSERT_EQ(history.data()["items"].size(), 1u);
    EXPECT_EQ(history.data()["items"][0]["event_id"], proof()["event_id"]);

    // The code is already spent, yet the answer is 40006 and not 40002: an existing account is
    // reported ahead of the used code.
    EXPECT_EQ(registerAccount(phone, code, "Passw0rd").code(), 40006);
    EXPECT_EQ(passwordSignIn(phone, "Passw0rd").status, 200);
    EXPECT_EQ(passwordSignIn(phone, "Passw0rd1").code(), 40003);
    EXPECT_EQ(passwordSignIn(kCompletePhone, "Passw0rd").code(), 40003); // demo accounts have none
}

TEST_F(StandinAuth, LegalBoundSignInNeedsProofAndConsents)
{
    ASSERT_EQ(requestSms(kCompletePhone, "sign_in").status, 200);
    // The object is built once, so all three attempts share one request id and one SMS code. The
    // last can succeed only if a refusal consumes neither.
    json auth = {{"auth_request_id", requestId()},
                 {"login_type", "sms"},
                 {"phone_country_code", "+86"},
                 {"phone", kCompletePhone.toStdString()},
                 {"sms_code", lastSmsCode().toStdString()}};
    EXPECT_EQ(http->json("POST", "/api/v2/auth/sessions", legalBound(auth)).code(), 40001);
    auth["consents"] = consents();
    // Consents are now in place, which leaves the absent proof as the only reason for the refusal.
    json missingProof = {{"auth", auth}};
    EXPECT_EQ(http->json("POST", "/api/v2/auth/sessions", missingProof).code(), 40001);
    const SignedIn session =
        sessionOf(http->json("POST", "/api/v2/auth/sessions", legalBound(auth)));
    const HttpResult history = http->get("/api/v2/me/legal-consents", session.accessToken);
    // The proof sent with a sign-in is recorded too, so an account's history is not limited to its
    // registration.
    EXPECT_EQ(history.data()["items"][0]["event_id"], proof()["event_id"]);
}

TEST_F(StandinAuth, OutsideProvidersAreUnavailableHere)
{
    // The provider credential is itself a JSON document carried as a string, which is why its
    // quotes are escaped.
    const HttpResult signInResult =
        http->json("POST", "/api/v1/auth/sessions",
                   {{"auth_request_id", requestId()},
                    {"login_type", "provider"},
                    {"provider", "apple"},
                    {"provider_credential", "{\"identity_token\":\"x\"}"}});
    EXPECT_EQ(signInResult.code(), 40008);
    const HttpResult binding = http->json("POST", "/api/v1/auth/provider-phone-bindings",
                                          {{"auth_request_id", requestId()},
                                           {"state_token", "st"},
                                           {"phone_country_code", "+86"},
                                           {"phone", "13800000001"},
                                           {"sms_code", "123456"},
                                           {"password", "Passw0rd"}});
    // No code was requested for this number, yet the answer is 40004 and not 40002, so the state
    // token is judged before the SMS code.
    EXPECT_EQ(binding.code(), 40004);
    const SignedIn session = signIn(kCompletePhone);
    EXPECT_EQ(http->json("POST", "/api/v1/me/auth-providers",
                         {{"provider", "weixin"}, {"provider_credential", "{}"}},
                         session.accessToken)
                  .code(),
              40008);
}

// Reset and change of the password: both end every session of the account.
TEST_F(StandinAuth, PasswordResetAndChangeEndAllSessions)
{
    // This session is opened before the reset so that there is one for the reset to end.
    const SignedIn first = signIn(kNewcomerPhone);
    ASSERT_EQ(requestSms(kNewcomerPhone, "password_reset").status, 200);
    const json reset = {{"phone_country_code", "+86"},
                        {"phone", kNewcomerPhone.toStdString()},
                        {"sms_code", lastSmsCode().toStdString()},
                        {"new_password", "Newpass1"}};
    EXPECT_EQ(http->json("POST", "/api/v1/auth/password-resets", reset).status, 200);
    EXPECT_EQ(http->get("/api/v1/me", first.accessToken).code(), 40101);
    // Sending the identical body again fails on the spent code, so one code cannot reset the
    // password twice.
    EXPECT_EQ(http->json("POST", "/api/v1/auth/password-resets", reset).code(), 40002);

    const SignedIn second = sessionOf(passwordSignIn(kNewcomerPhone, "Newpass1"));
    // The calls share one access token. The refused changes must leave that session alive for the
    // last to go through, and after that success the token is dead.
    auto change = [&](const std::string &oldPassword, const std::string &newPassword) {
        return http->json("PUT", "/api/v1/me/password",
                          {{"verification_method", "password"},
                           {"old_password", oldPassword},
                           {"new_password", newPassword}},
                          second.accessToken);
    };
    EXPECT_EQ(change("Wrong1234", "Other1234").code(), 40003);
    // The old password is right here and on the next line, so 40001 concerns the new one: first it
    // equals the current password, then it has no digit.
    EXPECT_EQ(change("Newpass1", "Newpass1").code(), 40001);
    EXPECT_EQ(change("Newpass1", "letters-only").code(), 40001);
    EXPECT_EQ(change("Newpass1", "Other1234").status, 200);
    // The change ends even the session that made it, so the user has to sign in again with the new
    // password.
    EXPECT_EQ(http->get("/api/v1/me", second.accessToken).code(), 40101);
    EXPECT_EQ(passwordSignIn(kNewcomerPhone, "Other1234").status, 200);
}

TEST_F(StandinAuth, SignOutEndsOnlyThisSession)
{
    const SignedIn one = signIn(kCompletePhone);
    // Two codes for one number need a gap between them; 61 seconds clear it so that the second
    // sign-in is not refused.
    clock->advance(std::chrono::seconds(61));
    const SignedIn two = signIn(kCompletePhone);
    const HttpResult out = http->del("/api/v1/me/sessions/current", one.accessToken);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.code(), 0);
    EXPECT_EQ(http->get("/api/v1/me", one.accessToken).code(), 40101);
    // The refresh token must die with the access token, or the ended session could be renewed.
    EXPECT_EQ(http->json("POST", "/api/v1/auth/token/refresh",
                         {{"refresh_request_id", requestId()},
                          {"refresh_token", one.refreshToken.toStdString()}})
                  .code(),
              40101);
    EXPECT_EQ(http->get("/api/v1/me", two.accessToken).status, 200);
    // Signing out twice is not answered as a success: the first call ended the token that the
    // second one presents.
    EXPECT_EQ(http->del("/api/v1/me/sessions/current", one.accessToken).code(), 40101);
}

} // namespace
