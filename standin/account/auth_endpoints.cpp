/*
 * Handles sign-in, registration, password set-up and reset, and token refresh. A request body is
 * first reduced to its auth fields and, in the legal-bound form, a consent proof; each handler
 * then checks the fields, proves the caller's claim by code, password or token, and ends in
 * signedIn, which opens the session. An SMS sign-in for a number without an account takes two
 * calls: it answers a set-up token, and setUpPassword turns that token into an account. Codes,
 * tokens, users and consent history live in the shared world.
 */
#include "password_hash.h"
#include "phone_number.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "legal/consent_proof.h"
#include "user_json.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
// The direct form posts the fields flat under /api/v1; the legal-bound form
// posts {legal_proof, auth} under /api/v2.
enum class Form { Direct, LegalBound };
// Whether the auth part must carry the sign-in consents. This counts only for the legal-bound
// form.
enum class Consents { Required, None };

// The credentials of a request in either form. A proof is present exactly when the legal-bound
// form was read, and later steps use that to tell the forms apart.
struct AuthBody
{
    Json auth;
    std::optional<ConsentProof> proof;
};

// Brings both forms to one shape, so the handlers need not know which was posted. In the direct
// form the whole body is the auth part, and the consents argument has no effect.
AuthBody readAuthBody(const Request &request, Form form, Consents consents)
{
    Json body = jsonObjectBody(request);
    if (form == Form::Direct)
        return {std::move(body), std::nullopt};
    const Fields fields(body);
    ConsentProof proof =
        readConsentProof(fields.object("legal_proof"), QStringLiteral("legal_proof"));
    Json auth = fields.object("auth");
    if (consents == Consents::Required) {
        // Missing consents are passed on as null, so one function judges both absent and wrong
        // ones.
        const auto it = auth.find("consents");
        checkSignInConsents(it == auth.end() ? Json() : *it, QStringLiteral("auth.consents"));
    }
    return {std::move(auth), std::move(proof)};
}

// The prefix places the fields under "auth" for the legal-bound form; the direct form has them at
// the top and gets none.
Fields authFields(const AuthBody &body)
{
    return Fields(body.auth, body.proof ? QStringLiteral("auth") : QString());
}

const QRegularExpression &smsCodePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
    return pattern;
}

// A missing code is an invalid field, but a malformed one such as "12345" or "12a456" answers
// 40002, the error resetPassword also gives for a number without an account.
QString readSmsCode(const Fields &fields)
{
    if (!fields.has("sms_code"))
        throw fields.invalid("sms_code");
    const QString code = fields.text("sms_code", 16);
    if (!smsCodePattern().match(code).hasMatch())
        throw ApiError(400, 40002, QStringLiteral("验证码错误或已过期"));
    return code;
}

// The key is a parameter because a reset sends "new_password" while the other requests send
// "password".
QString readNewPassword(const Fields &fields, const char *key)
{
    const QString password = fields.text(key, 128);
    if (!isAcceptablePassword(password))
        throw ApiError::invalidParameter(QStringLiteral("密码至少8位，且必须包含字母和数字"));
    return password;
}

// The device id is optional: an absent or unusable header gives none, and the session opens
// without it instead of being refused.
std::optional<QString> deviceIdOf(const Request &request)
{
    // Visible ASCII without the space, 1 to 128 characters, so "my phone" is dropped while
    // "my-phone" is kept.
    static const QRegularExpression printable(QStringLiteral("^[\\x21-\\x7e]{1,128}$"));
    const auto header = request.header("x-device-id");
    if (!header)
        return std::nullopt;
    const QString id = QString::fromLatin1(*header);
    return printable.match(id).hasMatch() ? std::optional<QString>(id) : std::nullopt;
}

ApiError phoneRegistered()
{
    return {409, 40006, QStringLiteral("该手机号已注册，请直接登录")};
}

// One error for an unknown number, an account without a password and a wrong password, so the
// answer does not tell them apart.
ApiError wrongPassword()
{
    return {400, 40003, QStringLiteral("手机号或密码错误")};
}

ApiError providerUnavailable()
{
    return {400, 40008, QStringLiteral("当前平台暂不支持第三方账号登录")};
}

// The state of an outside sign-in, or a password set-up, is gone.
ApiError signInStateGone()
{
    return {400, 40004, QStringLiteral("登录状态已失效，请重新登录")};
}

// Checks the shape of an outside sign-in and keeps nothing, so a malformed request gets a field
// error before the general refusal.
void readProvider(const Fields &fields)
{
    const QString provider = fields.text("provider", 16);
    if (provider != QLatin1String("apple") && provider != QLatin1String("weixin") &&
        provider != QLatin1String("douyin"))
        throw fields.invalid("provider");
    fields.text("provider_credential", 16 * 1024);
}

class AuthRoutes
{
public:
    explicit AuthRoutes(EndpointContext &context)
        : m(context)
    {}

    // Opens a session for a verified account, recording the consent that
    // came with a legal-bound request.
    Reply signedIn(const Request &request, const UserRecord &user,
                   const std::optional<ConsentProof> &proof)
    {
        // Tested before anything is written, so a restricted account gets neither a consent record
        // nor a session.
        if (user.isRestricted())
            throw ApiError::accountRestricted();
        if (proof)
            m.world.legalHistory.record(user.id, proof->eventId, QStringLiteral("bootstrap"),
                                        proof->releaseId, proof->documents, m.now());
        const IssuedTokens tokens = m.world.tokens.open(user.id, deviceIdOf(request));
        return Reply::data(sessionJson(tokens, user));
    }

    // Sends a code for one purpose. The scene is stored with it, and the handlers consume codes
    // under their own scene, such as "sign_in" or "password_reset".
    Reply sendSms(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString scene = fields.text("scene", 32);
        if (scene != QLatin1String("sign_in") && scene != QLatin1String("sign_up") &&
            scene != QLatin1String("password_reset") &&
            scene != QLatin1String("provider_phone_binding"))
            throw fields.invalid("scene");
        const QString phone = readPhone(fields);
        const bool registered = m.world.users.byPhone(phone).has_value();
        // Only sign_up refuses a known number. An unknown number is fine for sign_in, because
        // signIn then leads to a password set-up.
        if (scene == QLatin1String("sign_up") && registered)
            throw phoneRegistered();
        // A reset for a number without an account answers like any other, so
        // the answer tells nobody which numbers have accounts.
        if (scene == QLatin1String("password_reset") && !registered)
            m.world.sms.noteNotSent(phone, scene, QStringLiteral("no_account"));
        else
            m.world.sms.send(phone, scene);
        OrderedJson data = OrderedJson::object();
        data["expires_in_seconds"] = m.config.smsCodeLifetime.count();
        // In test mode the client is told it may ask again at once.
        data["resend_after_seconds"] = m.config.testMode ? 0 : m.config.smsResendInterval.count();
        return Reply::data(data);
    }

    // Signs in by the method in login_type. Only "sms" can succeed for a number without an
    // account, and then it answers a set-up token instead of a session.
    Reply signIn(const RouteContext &route, Form form)
    {
        const AuthBody body = readAuthBody(route.request, form, Consents::Required);
        const Fields fields = authFields(body);
        // Read only for its check: a request without a well-formed id stops here, and the value is
        // not used further.
        fields.text("auth_request_id", uuidPattern());
        const QString type = fields.text("login_type", 16);
        if (type == QLatin1String("sms")) {
            const QString phone = readPhone(fields);
            // The code's format is checked before consume runs, so a malformed code never reaches
            // the stored one. The account is looked up only afterwards, so whether it exists is
            // told only to someone who holds the code.
            m.world.sms.consume(phone, QStringLiteral("sign_in"), readSmsCode(fields));
            if (const auto user = m.world.users.byPhone(phone))
                return signedIn(route.request, *user, body.proof);
            // A verified number without an account: it becomes one once a
            // password is set.
            const auto setup = m.world.passwordSetups.issue(phone);
            // No session is opened and no consent recorded yet, as there is no user id to attach
            // them to. The set-up request brings its own proof.
            OrderedJson data = OrderedJson::object();
            data["authentication_status"] = "password_setup_required";
            data["password_setup_token"] = toStdString(setup.token);
            data["password_setup_expires_at"] = isoUtc(setup.expiresAt);
            return Reply::data(data);
        }
        if (type == QLatin1String("password")) {
            const QString phone = readPhone(fields);
            const QString password = fields.text("password", 128);
            const auto user = m.world.users.byPhone(phone);
            // The order matters: the user and then the hash must be present before they are read.
            if (!user || !user->passwordHash ||
                !PasswordHash::verify(password, *user->passwordHash))
                throw wrongPassword();
            return signedIn(route.request, *user, body.proof);
        }
        if (type == QLatin1String("provider")) {
            readProvider(fields);
            throw providerUnavailable();
        }
        throw fields.invalid("login_type");
    }

    // Creates an account from a phone, a code and a password in one call. The code is consumed
    // last of the checks, so a weak password or a registered number does not use it up.
    Reply registerAccount(const RouteContext &route)
    {
        const AuthBody body = readAuthBody(route.request, Form::LegalBound, Consents::Required);
        const Fields fields = authFields(body);
        fields.text("auth_request_id", uuidPattern());
        const QString phone = readPhone(fields);
        const QString code = readSmsCode(fields);
        const QString password = readNewPassword(fields, "password");
        if (m.world.users.byPhone(phone))
            throw phoneRegistered();
        m.world.sms.consume(phone, QStringLiteral("sign_up"), code);
        const UserRecord user = m.world.users.create(
            phone, PasswordHash::make(password, m.config.passwordIterations), m.now());
        return signedIn(route.request, user, body.proof);
    }

    // Completes the sign-in that answered a set-up token. The password is checked before the token
    // is redeemed, so a refused password leaves the token untouched.
    Reply setUpPassword(const RouteContext &route, Form form)
    {
        const AuthBody body = readAuthBody(route.request, form, Consents::None);
        const Fields fields = authFields(body);
        fields.text("auth_request_id", uuidPattern());
        const QString token = fields.text("password_setup_token", 512);
        const QString password = readNewPassword(fields, "password");
        // The phone comes from the token and not from the request, so the account gets the number
        // that was verified by SMS.
        const auto phone = m.world.passwordSetups.redeem(token);
        if (!phone)
            throw signInStateGone();
        // The number may have gained an account since the token was issued, for example through a
        // registration.
        if (m.world.users.byPhone(*phone))
            throw phoneRegistered();
        const UserRecord user = m.world.users.create(
            *phone, PasswordHash::make(password, m.config.passwordIterations), m.now());
        return signedIn(route.request, user, body.proof);
    }

    // Checks the fields as a real binding would, so malformed input gets its own error, and then
    // ends in the same refusal for every request.
    Reply bindProviderPhone(const RouteContext &route, Form form)
    {
        const AuthBody body = readAuthBody(route.request, form, Consents::None);
        const Fields fields = authFields(body);
        fields.text("auth_request_id", uuidPattern());
        fields.text("state_token", 1024);
        readPhone(fields);
        readSmsCode(fields);
        fields.text("password", 128);
        // No outside sign-in is offered here, so no state token is ever valid.
        throw signInStateGone();
    }

    // Replaces the password of the account behind a verified number. The answer carries no tokens,
    // so the client has to sign in again.
    Reply resetPassword(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString phone = readPhone(fields);
        const QString code = readSmsCode(fields);
        const QString password = readNewPassword(fields, "new_password");
        // Consumed before the account is looked up, so an unknown number meets the code check
        // first and learns nothing more from the error that follows.
        m.world.sms.consume(phone, QStringLiteral("password_reset"), code);
        const auto user = m.world.users.byPhone(phone);
        if (!user)
            throw ApiError(400, 40002, QStringLiteral("验证码错误或已过期"));
        m.world.users.setPassword(user->id,
                                  PasswordHash::make(password, m.config.passwordIterations));
        // A new password ends every session of the account.
        m.world.tokens.revokeAllOf(user->id);
        return Reply::data({{"reset", true}});
    }

    // Exchanges a refresh token for new tokens. The exchange comes first because only its result
    // says which user the token belongs to.
    Reply refresh(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString requestId = fields.text("refresh_request_id", 128);
        const QString token = fields.text("refresh_token", 512);
        const IssuedTokens tokens = m.world.tokens.refresh(token, requestId);
        const auto user = m.world.users.byId(tokens.userId);
        // The account may have been restricted or removed since the session opened. The session
        // just renewed is revoked before the error, so it cannot be refreshed again.
        if (!user || user->isRestricted()) {
            m.world.tokens.revoke(tokens.sessionId);
            throw ApiError::accountRestricted();
        }
        return Reply::data(sessionJson(tokens, *user));
    }

private:
    EndpointContext &m;
};
} // namespace

// Maps the paths to the two forms: v1 takes the direct form and v2 the legal-bound one, and
// registration exists only under v2. All are public, since callers have no valid session yet or
// prove themselves by what they send.
void addAuthRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<AuthRoutes>(context);
    const auto v1 = QStringLiteral("/api/v1/auth");
    const auto v2 = QStringLiteral("/api/v2/auth");
    router.add("POST", v1 + QStringLiteral("/sms-codes"), Access::Public,
               [routes](const RouteContext &r) { return routes->sendSms(r); });
    router.add("POST", v1 + QStringLiteral("/sessions"), Access::Public,
               [routes](const RouteContext &r) { return routes->signIn(r, Form::Direct); });
    router.add("POST", v2 + QStringLiteral("/sessions"), Access::Public,
               [routes](const RouteContext &r) { return routes->signIn(r, Form::LegalBound); });
    router.add("POST", v2 + QStringLiteral("/registrations"), Access::Public,
               [routes](const RouteContext &r) { return routes->registerAccount(r); });
    router.add("POST", v1 + QStringLiteral("/password-setups"), Access::Public,
               [routes](const RouteContext &r) { return routes->setUpPassword(r, Form::Direct); });
    router.add(
        "POST", v2 + QStringLiteral("/password-setups"), Access::Public,
        [routes](const RouteContext &r) { return routes->setUpPassword(r, Form::LegalBound); });
    router.add(
        "POST", v1 + QStringLiteral("/provider-phone-bindings"), Access::Public,
        [routes](const RouteContext &r) { return routes->bindProviderPhone(r, Form::Direct); });
    router.add(
        "POST", v2 + QStringLiteral("/provider-phone-bindings"), Access::Public,
        [routes](const RouteContext &r) { return routes->bindProviderPhone(r, Form::LegalBound); });
    router.add("POST", v1 + QStringLiteral("/password-resets"), Access::Public,
               [routes](const RouteContext &r) { return routes->resetPassword(r); });
    router.add("POST", v1 + QStringLiteral("/token/refresh"), Access::Public,
               [routes](const RouteContext &r) { return routes->refresh(r); });
}

} // namespace orvat::standin
