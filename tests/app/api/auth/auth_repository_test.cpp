/*
 * Checks what AuthRepository sends and what it makes of the answers, with a real client over a
 * fake server. The fixture holds the session of an earlier account, so each request shows by its
 * authorization header whether it went out anonymously. Two login modes run through the tests:
 * CurrentPage sends sign-ins flat to the v1 routes, Account wraps them with a legal proof for the
 * v2 routes. Later tests cover pending steps, failures, what may reach the logs, and reading the
 * current user.
 */
#include "app/api/auth/auth_repository.h"
#include "app/api/auth/auth_route_args.h"
#include "app/api/auth/auth_state_error.h"
#include "app/api/client/http_client_factory.h"
#include "app/api/diagnostics/diagnostic_errors.h"
#include "app/core/diagnostics/diagnostic_error_store.h"
#include "app/models/legal/legal_errors.h"
#include "engine/platform_log.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/thrown_by.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kSessions = QStringLiteral("/api/v1/auth/sessions");
const QString kLegalSessions = QStringLiteral("/api/v2/auth/sessions");
const QString kSms = QStringLiteral("/api/v1/auth/sms-codes");

// The legal runtime as a sign-in body sees it: a proof while consent is on
// record, and the consents of a ticked agreement.
class FakeLegalBinding final : public AuthLegalBinding
{
public:
    // Set to false to make proof, and with it consents, throw.
    bool consented = true;
    // Mutable because consents is const. It counts calls before the checks, so refused ones count
    // too, while direct calls of proof do not.
    mutable int consentRequests = 0;

    // Returns fixed ids that the tests look for at the head of a bound request.
    OrderedJson proof() const override
    {
        if (!consented)
            throw LegalStateError(QStringLiteral("Explicit consent required"));
        return OrderedJson{{"event_id", "event-1"}, {"release_id", "release-1"}};
    }
    OrderedJson consents(bool agreementTicked) const override
    {
        ++consentRequests;
        // The wording matters: the tests expect this same message from the sign-ins of the Account
        // mode and from registration.
        if (!agreementTicked)
            throw LegalStateError(QStringLiteral("Explicit login consent required"));
        // Called for its exception alone: a ticked agreement is not enough while no consent is on
        // record.
        proof();
        // The outer braces are the list of elements and the next ones the object, which gives an
        // array holding one consent.
        return OrderedJson::array(
            {{{"document_type", "privacy"}, {"document_version", "v1"}, {"accepted", true}}});
    }
};

// The id is a string here, as the repository is expected to return it.
json userJson(const char *id = "42")
{
    return json{{"id", id}, {"status", "normal"}, {"nickname", "阿青"}};
}

// A complete successful sign-in. The failure test removes or spoils one member at a time, so each
// member it touches must be valid here.
json sessionJson(const char *access = "a1", const char *refresh = "r1")
{
    return json{{"authentication_status", "authenticated"},
                {"access_token", access},
                {"refresh_token", refresh},
                {"next_step", "complete_profile"},
                {"user", userJson()}};
}

// The members depend on their order. client is initialised by build, which uses the clock, server,
// session, diagnostics and log, so these have to be declared above it. In return client is
// destroyed first, while the log and the list its sink writes to still exist.
class AuthRepositoryTest : public ::testing::Test
{
protected:
    // Shared by the server and the client, so both follow the same virtual time.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    // A session of an earlier account: anonymous calls must not carry it.
    FakeSession session{AuthTokenSnapshot{QStringLiteral("old-access"),
                                          QStringLiteral("old-refresh"),
                                          QStringLiteral("entry_home"), QStringLiteral("7")}};
    std::shared_ptr<FakeLegalBinding> legal = std::make_shared<FakeLegalBinding>();
    std::shared_ptr<DiagnosticErrorStore> diagnostics = std::make_shared<DiagnosticErrorStore>();
    PlatformLog log;
    QStringList logLines;
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(build(), nullptr);

    // Makes a new repository on each call over the same client and legal binding, so requests of
    // both modes end up in one record on the server.
    AuthRepository repository(AuthLoginMode mode) { return AuthRepository(client, legal, mode); }
    AuthRepository currentPage() { return repository(AuthLoginMode::CurrentPage); }
    AuthRepository account() { return repository(AuthLoginMode::Account); }

    std::shared_ptr<HttpClient> build()
    {
        // The sink keeps tag and message together in one line, so a search of logLines covers
        // both.
        log.setSink([this](const QString &tag, const QString &message) {
            logLines.append(tag + QLatin1Char(' ') + message);
        });
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        // Failed replies are recorded in the diagnostics store, which the test on credentials
        // searches afterwards.
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<DiagnosticErrors>(diagnostics)}};
        options.enableLogs = true; // even the optional reply log carries no body
        // The logger holds a pointer to the log of the fixture, so the log must outlive the
        // client.
        options.logger = Logger(&log);
        // The client takes its tokens from the store of the fake session, and this is where the
        // bearer token old-access comes from.
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    // Needs at least one recorded request, as last may not be called on an empty list.
    RecordedRequest last() const { return server.requests().last(); }
    // A request counts as anonymous when it has no authorization header at all.
    static bool anonymous(const RecordedRequest &request)
    {
        return !request.header("authorization");
    }
};

// Accepts the lower-case form of a version 4 UUID only: the third group starts with 4 and the
// fourth with 8, 9, a or b. The string check comes first because get would throw on a value of
// another type.
bool isUuid(const json &value)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return value.is_string() &&
           uuid.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

} // namespace

TEST_F(AuthRepositoryTest, PhoneNumbersGoOutBareWithTheCountryCode)
{
    struct Case
    {
        QString typed;
        std::string sent;
    };
    // Spaces go and so does a leading +86, which turns the first case into 13800138000. Without
    // the plus sign 86 is taken as part of the number, and dashes stay as typed.
    const Case cases[] = {
        {QStringLiteral(" +86 138 0013 8000 "), "13800138000"},
        {QStringLiteral("13800138000"), "13800138000"},
        {QStringLiteral("8613800138000"), "8613800138000"},
        {QStringLiteral("138-0013-8000"), "138-0013-8000"},
        {QStringLiteral("+8613800138000"), "13800138000"},
    };
    server.on("POST", kSms, FakeReply::envelope(json::object()));
    AuthRepository repo = currentPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        runTask(repo.sendLoginSms(c.typed));
        // Comparing the text of the body also fixes the order of the fields. The country code is
        // +86 for each case, whatever was typed.
        EXPECT_EQ(last().body.toStdString(),
                  R"({"phone_country_code":"+86","phone":")" + c.sent + R"(","scene":"sign_in"})");
    }
}

TEST_F(AuthRepositoryTest, OnlyTheSignInPagesSmsForSigningInIsAnonymous)
{
    struct Case
    {
        AuthLoginMode mode;
        const char *scene;
        bool anonymous;
    };
    // Being anonymous takes both the CurrentPage mode and one of two scenes. The same scenes in
    // the Account mode, and other scenes in the CurrentPage mode, carry the token.
    const Case cases[] = {
        {AuthLoginMode::CurrentPage, "sign_in", true},
        {AuthLoginMode::CurrentPage, "provider_phone_binding", true},
        {AuthLoginMode::CurrentPage, "password_reset", false},
        {AuthLoginMode::CurrentPage, "sign_up", false},
        {AuthLoginMode::Account, "sign_in", false},
        {AuthLoginMode::Account, "provider_phone_binding", false},
    };
    server.on("POST", kSms, FakeReply::envelope(json::object()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        runTask(repository(c.mode).sendSms(QStringLiteral("13800138000"),
                                           QString::fromLatin1(c.scene)));
        EXPECT_EQ(anonymous(last()), c.anonymous);
        if (!c.anonymous) {
            // The token is the one of the earlier account in the fixture, which shows that the
            // session was there to be used in the anonymous cases as well.
            EXPECT_EQ(last().header("authorization"), QByteArray("Bearer old-access"));
        }
        EXPECT_EQ(last().jsonBody()["scene"], c.scene);
    }
}

TEST_F(AuthRepositoryTest, TheSignInPageSignsInFlatAndAnonymously)
{
    server.on("POST", kSessions, FakeReply::envelope(sessionJson()));
    AuthRepository repo = currentPage();

    const ProviderLoginResult sms = runTask(repo.smsLogin(
        QStringLiteral(" +86 138 0013 8000"), QStringLiteral("123456"), Agreement::Ticked));
    ASSERT_TRUE(sms.session);
    EXPECT_EQ(sms.session->accessToken, QStringLiteral("a1"));
    const RecordedRequest smsRequest = last();
    EXPECT_TRUE(anonymous(smsRequest));
    const json smsBody = smsRequest.jsonBody();
    EXPECT_TRUE(isUuid(smsBody["auth_request_id"]));
    // The request id is random, so it is copied from the body after the UUID check. The comparison
    // then covers the remaining fields exactly and fails on an additional one.
    json expected{{"auth_request_id", smsBody["auth_request_id"]},
                  {"login_type", "sms"},
                  {"phone_country_code", "+86"},
                  {"phone", "13800138000"},
                  {"sms_code", "123456"}};
    EXPECT_EQ(smsBody, expected);
    // Parsed JSON no longer shows the order of the fields, so the raw text is searched. Position 2
    // comes right after the opening brace and quote, which makes auth_request_id the first field.
    EXPECT_EQ(smsRequest.body.toStdString().find("auth_request_id"), 2u) << "fields in wire order";

    const AuthSessionResult password = runTask(repo.passwordLogin(
        QStringLiteral("13800138000"), QStringLiteral("pa55word"), Agreement::Ticked));
    EXPECT_EQ(password.user.id(), QStringLiteral("42"));
    const json passwordBody = last().jsonBody();
    EXPECT_EQ(passwordBody["login_type"], "password");
    EXPECT_EQ(passwordBody["password"], "pa55word");
    // A second call through the same repository object must not reuse the id of the first.
    EXPECT_NE(passwordBody["auth_request_id"], smsBody["auth_request_id"])
        << "every call has its own request id";

    runTask(repo.providerLogin(QStringLiteral("weixin"), QStringLiteral(R"({"code":"c"})"),
                               Agreement::Ticked));
    // The credential is itself JSON but travels as a string, hence the escaped quotes. dump puts
    // the random id back with its quotes, so the whole text can be compared.
    EXPECT_EQ(
        last().body.toStdString(),
        R"({"auth_request_id":)" + last().jsonBody()["auth_request_id"].dump() +
            R"(,"login_type":"provider","provider":"weixin","provider_credential":"{\"code\":\"c\"}"})");
    // The flat sign-ins neither touched the v2 route nor asked the legal binding for consents,
    // although the agreement was ticked.
    EXPECT_EQ(server.count("POST", kLegalSessions), 0);
    EXPECT_EQ(legal->consentRequests, 0);
}

TEST_F(AuthRepositoryTest, OtherFormsBindTheSignInToTheLegalRelease)
{
    // Only the v2 route is registered, since this sign-in must not use the flat one.
    server.on("POST", kLegalSessions, FakeReply::envelope(sessionJson()));
    AuthRepository repo = account();
    runTask(repo.passwordLogin(QStringLiteral("13800138000"), QStringLiteral("pa55word"),
                               Agreement::Ticked));
    ASSERT_EQ(server.count("POST", kLegalSessions), 1);
    const RecordedRequest request = last();
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer old-access"))
        << "a legal-bound request is never anonymous";
    const json body = request.jsonBody();
    // rfind with position 0 tests whether the text starts with the pattern, so the proof has to be
    // the first member and event_id its first field.
    EXPECT_EQ(request.body.toStdString().rfind(R"({"legal_proof":{"event_id":"event-1")", 0), 0u);
    EXPECT_EQ(body["legal_proof"], (json{{"event_id", "event-1"}, {"release_id", "release-1"}}));
    const json &auth = body["auth"];
    EXPECT_EQ(auth["login_type"], "password");
    EXPECT_EQ(auth["phone"], "13800138000");
    EXPECT_EQ(auth["consents"][0]["document_type"], "privacy");
    // Catches a field added to or missing from the nested body without naming each of them.
    EXPECT_EQ(auth.size(), 6u);
}

TEST_F(AuthRepositoryTest, AnUntickedAgreementFailsBeforeAnythingIsSent)
{
    struct Case
    {
        AuthLoginMode mode;
        QString message;
    };
    // The first message appears only in the CurrentPage mode. The second is the text thrown by
    // FakeLegalBinding, which the sign-ins pass on inside an AuthStateError.
    const Case cases[] = {
        {AuthLoginMode::CurrentPage, QStringLiteral("Explicit login agreement required")},
        {AuthLoginMode::Account, QStringLiteral("Explicit login consent required")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        AuthRepository repo = repository(c.mode);
        const QString phone = QStringLiteral("13800138000");
        // The three ways to sign in must refuse alike, so each is run with the agreement unticked.
        const std::optional<AuthStateError> errors[] = {
            thrownBy<AuthStateError>(
                repo.smsLogin(phone, QStringLiteral("123456"), Agreement::Unticked)),
            thrownBy<AuthStateError>(
                repo.passwordLogin(phone, QStringLiteral("pa55word"), Agreement::Unticked)),
            thrownBy<AuthStateError>(repo.providerLogin(QStringLiteral("weixin"),
                                                        QStringLiteral("{}"), Agreement::Unticked)),
        };
        for (const auto &error : errors) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message(), c.message);
        }
    }
    // Covers both modes at once: the refusal comes before a request is made.
    EXPECT_TRUE(server.requests().isEmpty());

    // Registration leaves the refusal to the legal runtime.
    const auto refused = thrownBy<LegalStateError>(
        account().registerAccount(QStringLiteral("13800138000"), QStringLiteral("123456"),
                                  QStringLiteral("pa55word"), Agreement::Unticked));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("Explicit login consent required"));
    // Setting up a password takes no agreement argument, so what stops it is the missing proof.
    legal->consented = false;
    EXPECT_TRUE(thrownBy<LegalStateError>(
        account().setupPassword(QStringLiteral("setup-1"), QStringLiteral("pa55word"))));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AuthRepositoryTest, FollowUpsOfTheSignInPageAreFlatElsewhereBound)
{
    const QString setups = QStringLiteral("/auth/password-setups");
    const QString bindings = QStringLiteral("/auth/provider-phone-bindings");
    const QString registrations = QStringLiteral("/auth/registrations");
    // Both versions of each route get an answer, so a request to the wrong one does not fail in
    // the client but shows up in the path comparison below.
    for (const QString &path : {setups, bindings, registrations}) {
        server.on("POST", "/api/v1" + path, FakeReply::envelope(sessionJson()));
        server.on("POST", "/api/v2" + path, FakeReply::envelope(sessionJson()));
    }
    const auto phone = QStringLiteral("+86 13800138000");
    const auto code = QStringLiteral("123456");
    const auto password = QStringLiteral("pa55word");

    for (AuthLoginMode mode : {AuthLoginMode::CurrentPage, AuthLoginMode::Account}) {
        // Chooses the expectations for the whole round: flat, anonymous and v1 when true,
        // otherwise nested, with the token and v2.
        const bool page = mode == AuthLoginMode::CurrentPage;
        SCOPED_TRACE(page ? "sign-in page" : "other forms");
        AuthRepository repo = repository(mode);

        runTask(repo.setupPassword(QStringLiteral("setup-1"), password));
        RecordedRequest request = last();
        EXPECT_EQ(request.path, (page ? "/api/v1" : "/api/v2") + setups);
        EXPECT_EQ(anonymous(request), page);
        // The same fields are expected in both modes; bound requests just carry them one level
        // deeper, under auth.
        json fields = page ? request.jsonBody() : request.jsonBody()["auth"];
        // The random id is compared with itself, so this checks the other fields and that nothing
        // else, such as consents, is present.
        EXPECT_EQ(fields, (json{{"auth_request_id", fields["auth_request_id"]},
                                {"password_setup_token", "setup-1"},
                                {"password", "pa55word"}}))
            << "no consents";

        // The arguments run phone, password, code, while the body has the code before the
        // password. All three are strings, so a swapped pair would compile, and the comparison
        // below is what catches it.
        runTask(repo.bindProviderPhone(phone, password, code, QStringLiteral("state-1")));
        request = last();
        EXPECT_EQ(request.path, (page ? "/api/v1" : "/api/v2") + bindings);
        EXPECT_EQ(anonymous(request), page);
        fields = page ? request.jsonBody() : request.jsonBody()["auth"];
        EXPECT_EQ(fields, (json{{"auth_request_id", fields["auth_request_id"]},
                                {"state_token", "state-1"},
                                {"phone_country_code", "+86"},
                                {"phone", "13800138000"},
                                {"sms_code", "123456"},
                                {"password", "pa55word"}}));

        runTask(repo.registerAccount(phone, code, password, Agreement::Ticked));
        request = last();
        // Holds for both modes, which is why page plays no part in the checks on registration.
        EXPECT_EQ(request.path, "/api/v2" + registrations) << "registration is always bound";
        EXPECT_FALSE(anonymous(request));
        fields = request.jsonBody()["auth"];
        EXPECT_EQ(fields["consents"][0]["document_type"], "privacy");
        // The order is read from the raw text. Keep the check on consents above it, because find
        // returns the largest possible value for a text it does not find.
        EXPECT_GT(request.body.toStdString().find(R"("consents")"),
                  request.body.toStdString().find(R"("password")"))
            << "consents last";
    }
}

TEST_F(AuthRepositoryTest, AccountCallsGoFlatWithTheBearerToken)
{
    server.on("POST", "/api/v1/auth/password-resets", FakeReply::envelope(json{{"reset", true}}));
    server.on("PUT", "/api/v1/me/password", FakeReply::envelope(json{{"changed", true}}));
    // The envelope has no data, and the call must still count as a success.
    server.on("POST", "/api/v1/me/auth-providers", FakeReply::envelope(nullptr));

    for (AuthLoginMode mode : {AuthLoginMode::CurrentPage, AuthLoginMode::Account}) {
        // Runs in both modes because the result may not depend on them: the flat v1 route and the
        // token are used each time.
        runTask(repository(mode).resetPasswordBySms(
            QStringLiteral("13800138000"), QStringLiteral("123456"), QStringLiteral("n3wpass")));
        EXPECT_FALSE(anonymous(last())) << "a reset is never anonymous";
        EXPECT_EQ(
            last().body.toStdString(),
            R"({"phone_country_code":"+86","phone":"13800138000","sms_code":"123456","new_password":"n3wpass"})");
    }

    AuthRepository repo = account();
    // The new password is the first argument and the old one the second, the reverse of their
    // order in the body. The different values make a swap visible.
    runTask(repo.changePassword(QStringLiteral("n3wpass"), QStringLiteral("0ldpass")));
    EXPECT_EQ(last().method, QByteArray("PUT"));
    EXPECT_EQ(
        last().body.toStdString(),
        R"({"verification_method":"password","old_password":"0ldpass","new_password":"n3wpass"})");
    EXPECT_EQ(last().header("authorization"), QByteArray("Bearer old-access"));

    runTask(repo.bindCurrentUserProvider(QStringLiteral("apple"), QStringLiteral("{}")));
    EXPECT_EQ(last().body.toStdString(), R"({"provider":"apple","provider_credential":"{}"})");
}

TEST_F(AuthRepositoryTest, AnSmsSignInMayStopAtAPendingStep)
{
    // A successful reply that holds a setup token in place of a session, so the sign-in is not
    // finished yet.
    server.enqueue(
        "POST", kSessions,
        FakeReply::envelope(json{{"authentication_status", "password_setup_required"},
                                 {"password_setup_token", "setup-1"},
                                 {"password_setup_expires_at", "2026-01-01T00:10:00Z"}}));
    const ProviderLoginResult pending = runTask(currentPage().smsLogin(
        QStringLiteral("13800138000"), QStringLiteral("123456"), Agreement::Ticked));
    // No session and no exception: the caller has to ask the result which step comes next.
    EXPECT_FALSE(pending.session);
    EXPECT_TRUE(pending.requiresPasswordSetup());
    EXPECT_FALSE(pending.requiresPhoneBinding());
    // The arguments for the next page are derived from the result. They exist only for the step
    // that is pending, so the phone binding further down yields nothing.
    const auto args = PasswordSetupArgs::from(pending);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->passwordSetupToken, QStringLiteral("setup-1"));
    // The Z in the reply means UTC, so the expected time is built in UTC and the test does not
    // depend on the local time zone.
    EXPECT_EQ(args->expiresAt, QDateTime(QDate(2026, 1, 1), QTime(0, 10), Qt::UTC));
    EXPECT_TRUE(args->fromSignIn);
    EXPECT_FALSE(ProviderPhoneBindingArgs::from(pending));
}

TEST_F(AuthRepositoryTest, FailuresArriveAsTheClientsErrors)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        ApiExceptionType type;
        QString message;
    };
    // Each spoiled reply starts from a valid session and differs in one member, so the failure can
    // be put down to that member.
    json noRefresh = sessionJson();
    noRefresh.erase("refresh_token");
    json badTime = sessionJson();
    badTime["access_expires_at"] = "tomorrow";
    json noUser = sessionJson();
    noUser.erase("user");
    // Two messages are told apart: a missing member is reported as a wrong type (类型), while an
    // unreadable time or data that is no object is a wrong format (格式). A refusal by the server
    // keeps its own text.
    const Case cases[] = {
        {"business refusal",
         FakeReply::envelope(nullptr, 40003, QStringLiteral("手机号或密码错误"), 400),
         ApiExceptionType::business, QStringLiteral("手机号或密码错误")},
        {"no refresh token", FakeReply::envelope(noRefresh), ApiExceptionType::invalidResponse,
         QStringLiteral("服务器返回数据类型异常")},
        {"no user", FakeReply::envelope(noUser), ApiExceptionType::invalidResponse,
         QStringLiteral("服务器返回数据类型异常")},
        {"a time that is none", FakeReply::envelope(badTime), ApiExceptionType::invalidResponse,
         QStringLiteral("服务器返回数据格式异常")},
        {"data no object", FakeReply::envelope(json::array()), ApiExceptionType::invalidResponse,
         QStringLiteral("服务器返回数据格式异常")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One reply is queued for the one request of the case, so no case sees the reply of
        // another.
        server.enqueue("POST", kSessions, c.reply);
        const ApiException e = failureOf<ApiException>(currentPage().passwordLogin(
            QStringLiteral("13800138000"), QStringLiteral("pa55word"), Agreement::Ticked));
        EXPECT_EQ(e.type(), c.type);
        EXPECT_EQ(e.message(), c.message);
    }
}

TEST_F(AuthRepositoryTest, CredentialsNeverReachALogOrTheDiagnostics)
{
    // The SMS goes out (a reply log line); the rest fail (diagnostics entries).
    server.on("POST", kSessions, [](const RecordedRequest &) {
        // The failing reply repeats phone, password and code in its data, so logging or recording
        // that body would be noticed.
        return FakeReply::envelope(json{{"echo", "13800138000 s3cretpass 654321"}}, 40003,
                                   QStringLiteral("登录失败"), 400);
    });
    // The phone number comes back in a successful reply too, because reply logging is switched on
    // in the fixture.
    server.on("POST", kSms, FakeReply::envelope(json{{"phone", "13800138000"}}));
    server.on("PUT", "/api/v1/me/password",
              FakeReply::envelope(nullptr, 40003, QStringLiteral("当前密码不正确"), 400));
    AuthRepository repo = currentPage();
    const QString phone = QStringLiteral("13800138000");
    runTask(repo.sendLoginSms(phone));
    // The outcome is ignored here; these calls are made for the traces that their failures leave
    // behind.
    thrownBy<ApiException>(repo.smsLogin(phone, QStringLiteral("654321"), Agreement::Ticked));
    thrownBy<ApiException>(
        repo.passwordLogin(phone, QStringLiteral("s3cretpass"), Agreement::Ticked));
    // Goes out with the bearer token, which puts old-access among the values that could leak.
    thrownBy<ApiException>(
        account().changePassword(QStringLiteral("n3wpass99"), QStringLiteral("s3cretpass")));

    // Both sources must hold something, otherwise the search below would pass without having
    // looked at anything.
    ASSERT_FALSE(logLines.isEmpty());
    ASSERT_FALSE(diagnostics->entries().isEmpty());
    const QString everything = logLines.join('\n') + '\n' + diagnostics->summary();
    // Covers the phone number, the code, both passwords and the access token. The failing one is
    // named in the output.
    for (const char *secret : {"13800138000", "654321", "s3cretpass", "n3wpass99", "old-access"})
        EXPECT_FALSE(everything.contains(QLatin1String(secret))) << secret;
}

TEST_F(AuthRepositoryTest, TheCurrentUserIsReadFromMe)
{
    const QString me = QStringLiteral("/api/v1/me");
    // The later replies are copies of this one with a single part changed, apart from the creator
    // case, which also drops the profile version.
    json plain{{"id", "42"},
               {"status", "normal"},
               {"phone_masked", "138****8000"},
               {"profile",
                {{"nickname", "阿青"}, {"avatar_url", "https://cdn.test/a.png"}, {"version", 3}}},
               {"creator", json::object()},
               {"capabilities", {{"can_create_chat_group", true}}}};
    server.enqueue("GET", me, FakeReply::envelope(plain));
    const OVUser user = runTask(account().loadCurrentUser());
    EXPECT_EQ(user.nickname(), QStringLiteral("阿青"));
    EXPECT_EQ(user.avatarUrl(), QStringLiteral("https://cdn.test/a.png"));
    // An asset id that the reply does not have reads as no value, not as an empty string.
    EXPECT_EQ(user.avatarAssetId(), std::nullopt);
    EXPECT_EQ(user.profileVersion(), 3);
    EXPECT_EQ(user.phoneMasked(), QStringLiteral("138****8000"));
    // An empty creator object means that the user is no creator, and there is no id then.
    EXPECT_FALSE(user.creator());
    EXPECT_EQ(user.creatorId(), std::nullopt);
    EXPECT_TRUE(user.capabilities().canCreateChatGroup());
    EXPECT_EQ(last().header("authorization"), QByteArray("Bearer old-access"));

    json creator = plain;
    // The id is a number here and a string in the pending case below; the user gives it as text
    // both times.
    creator["creator"] = {{"id", 7}, {"status", "active"}};
    // A profile without a version is accepted and reads as version 0.
    creator["profile"].erase("version");
    server.enqueue("GET", me, FakeReply::envelope(creator));
    const OVUser active = runTask(account().loadCurrentUser());
    EXPECT_TRUE(active.creator());
    EXPECT_EQ(active.creatorId(), QStringLiteral("7"));
    EXPECT_EQ(active.creatorStatus(), QStringLiteral("active"));
    EXPECT_EQ(active.profileVersion(), 0);

    json noCreator = plain;
    // Leaving the creator out altogether has the same effect as the empty object.
    noCreator.erase("creator");
    server.enqueue("GET", me, FakeReply::envelope(noCreator));
    EXPECT_FALSE(runTask(account().loadCurrentUser()).creator());

    json pending = plain;
    // An application that is still pending has an id but does not make the user a creator, so
    // creatorId alone must not be taken as proof of that.
    pending["creator"] = {{"id", "9"}, {"status", "pending"}};
    server.enqueue("GET", me, FakeReply::envelope(pending));
    const OVUser applicant = runTask(account().loadCurrentUser());
    EXPECT_FALSE(applicant.creator());
    EXPECT_EQ(applicant.creatorId(), QStringLiteral("9"));

    json noProfile = plain;
    // Unlike the creator, the profile is required: without it the whole reply is refused.
    noProfile.erase("profile");
    server.enqueue("GET", me, FakeReply::envelope(noProfile));
    const ApiException e = failureOf<ApiException>(account().loadCurrentUser());
    EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(e.message(), QStringLiteral("服务器返回数据格式异常"));
}
