/*
 * Sends the sign-in and credential requests. Public methods collect the fields in wire order and,
 * password change and current user aside, describe the request as an AuthCall; argsFor turns that
 * into a target and arguments, and send or sendDiscarding posts it. signIn and followUp pick body
 * form and access from the repository's mode. The coroutines are free functions taking the Context
 * by value, so a request under way keeps client and legal binding alive even when the repository
 * is gone.
 */
#include "auth_repository.h"

#include "app/api/client/request_ids.h"
#include "app/api/legal/legal_endpoint.h"
#include "auth_phone.h"
#include "auth_state_error.h"
#include "current_user_json.h"

namespace orvat {

namespace {

using Context = AuthRepository::Context;

// Direct posts the fields as the whole body; LegalBound wraps them as {"legal_proof": …, "auth":
// {fields}}.
enum class BodyForm { Direct, LegalBound };
// Anonymous sets the client's anonymous-login extra; Bearer leaves the request options untouched.
enum class Access { Bearer, Anonymous };

// One credential call: its path under the API base, its fields in wire
// order, and how it travels.
struct AuthCall
{
    QString path;
    OrderedJson fields;
    BodyForm form = BodyForm::Direct;
    Access access = Access::Bearer;
    // Legal-bound calls that carry the sign-in consents: the agreement they
    // are taken for.
    std::optional<Agreement> consents;
};

// Writes the address to `target` and returns the rest. On a legal-bound call the proof is taken
// here, so a missing consent throws before the client is asked to post.
RequestArgs argsFor(const Context &context, const AuthCall &call, QString *target)
{
    RequestArgs args;
    if (call.form == BodyForm::LegalBound) {
        OrderedJson body = OrderedJson::object();
        body["legal_proof"] = context.legal->proof();
        OrderedJson auth = call.fields;
        // The consents go inside "auth", after the call's own fields, and not beside the proof;
        // calls without an agreement leave the key out.
        if (call.consents)
            auth["consents"] = context.legal->consents(*call.consents == Agreement::Ticked);
        body["auth"] = std::move(auth);
        args.data = std::move(body);
        *target = legalEndpoint(context.client->apiBaseUrl(), call.path);
    } else {
        args.data = call.fields;
        *target = call.path;
    }
    if (call.access == Access::Anonymous)
        args.options.extras.set(extras::anonymousLogin(), true);
    return args;
}

template <typename Decoder>
QCoro::Task<NetworkClient::Decoded<Decoder>> send(Context context, AuthCall call, Decoder decoder)
{
    QString target;
    RequestArgs args = argsFor(context, call, &target);
    co_return co_await context.client->post(target, std::move(decoder), std::move(args));
}

QCoro::Task<> sendDiscarding(Context context, AuthCall call)
{
    QString target;
    RequestArgs args = argsFor(context, call, &target);
    // Moved out on a line of its own: moving args.data and args within one call would depend on
    // the order in which the arguments are evaluated.
    RequestBody body = std::move(args.data);
    co_await context.client->postEmpty(target, std::move(body), std::move(args));
}

// The three sign-ins: the sign-in page needs the ticked agreement and signs in
// anonymously; any other form sends the consents of the release in force.
template <typename Decoder>
QCoro::Task<NetworkClient::Decoded<Decoder>> signIn(Context context, OrderedJson fields,
                                                    Agreement agreement, Decoder decoder)
{
    // Runs as a coroutine, so the refusals below reach the caller when the task is awaited, not
    // from the call itself.
    AuthCall call{QStringLiteral("/auth/sessions"), std::move(fields)};
    if (context.mode == AuthLoginMode::CurrentPage) {
        if (agreement != Agreement::Ticked)
            throw AuthStateError(QStringLiteral("Explicit login agreement required"));
        call.access = Access::Anonymous;
    } else {
        if (agreement != Agreement::Ticked)
            throw AuthStateError(QStringLiteral("Explicit login consent required"));
        call.form = BodyForm::LegalBound;
        // Ticked by now, so argsFor asks the legal binding for consents(true).
        call.consents = agreement;
    }
    co_return co_await send(std::move(context), std::move(call), std::move(decoder));
}

// The sign-in page's follow-up submits go flat and anonymous; elsewhere they
// are bound to the release in force.
AuthCall followUp(const Context &context, QString path, OrderedJson fields)
{
    // `consents` stays unset in both modes, so a legal-bound follow-up carries the proof but no
    // "consents" key.
    AuthCall call{std::move(path), std::move(fields)};
    if (context.mode == AuthLoginMode::CurrentPage)
        call.access = Access::Anonymous;
    else
        call.form = BodyForm::LegalBound;
    return call;
}

// Starts the field list, which puts "auth_request_id" first among the fields; each submit asks
// RequestIds for another id.
OrderedJson withRequestId()
{
    OrderedJson fields = OrderedJson::object();
    fields["auth_request_id"] = RequestIds::next().toStdString();
    return fields;
}

// Splits the number over two keys: "+86 138 0013" goes out as "+86" and "1380013".
void addPhone(OrderedJson &fields, const QString &phone)
{
    fields["phone_country_code"] = authPhoneCountryCode().toStdString();
    fields["phone"] = normalizeAuthPhone(phone).toStdString();
}

ProviderLoginResult decodeProviderLogin(const Json &data)
{
    return ProviderLoginResult::fromJson(data);
}

AuthSessionResult decodeSession(const Json &data)
{
    return AuthSessionResult::fromJson(data);
}

// Writes whose answer carries nothing the caller needs.
bool ignoreData(const Json &)
{
    // The value itself means nothing; put is given a decoder, and changePasswordWith drops its
    // result.
    return true;
}

OVUser decodeCurrentUser(const Json &data)
{
    return OVUser::fromJson(currentUserJsonFromMe(data));
}

// Bypasses send, which can only post; the answer's data is not looked at, but a failed request
// still throws.
QCoro::Task<> changePasswordWith(Context context, OrderedJson fields)
{
    RequestArgs args;
    args.data = std::move(fields);
    co_await context.client->put(QStringLiteral("/me/password"), ignoreData, std::move(args));
}

QCoro::Task<OVUser> loadCurrentUserWith(Context context)
{
    co_return co_await context.client->get(QStringLiteral("/me"), decodeCurrentUser);
}

} // namespace

AuthRepository::AuthRepository(std::shared_ptr<NetworkClient> client,
                               std::shared_ptr<const AuthLegalBinding> legal, AuthLoginMode mode)
    : m_context{std::move(client), std::move(legal), mode}
{}

QCoro::Task<> AuthRepository::sendSms(QString phone, QString scene)
{
    OrderedJson fields = OrderedJson::object();
    addPhone(fields, phone);
    fields["scene"] = scene.toStdString();
    AuthCall call{QStringLiteral("/auth/sms-codes"), std::move(fields)};
    // Both scenes belong to signing in, so on the sign-in page they travel anonymously; "sign_up"
    // and "password_reset" keep Bearer access in either mode.
    const bool signInScene =
        scene == QLatin1String("sign_in") || scene == QLatin1String("provider_phone_binding");
    if (m_context.mode == AuthLoginMode::CurrentPage && signInScene)
        call.access = Access::Anonymous;
    return sendDiscarding(m_context, std::move(call));
}

QCoro::Task<> AuthRepository::sendLoginSms(QString phone)
{
    return sendSms(std::move(phone), QStringLiteral("sign_in"));
}

// Decoded as a ProviderLoginResult because the answer may stop at a pending step, such as setting
// a password.
QCoro::Task<ProviderLoginResult> AuthRepository::smsLogin(QString phone, QString code,
                                                          Agreement agreement)
{
    OrderedJson fields = withRequestId();
    fields["login_type"] = "sms";
    addPhone(fields, phone);
    fields["sms_code"] = code.toStdString();
    return signIn(m_context, std::move(fields), agreement, decodeProviderLogin);
}

// Reads the answer strictly as a session: a pending status without the tokens fails in the decoder
// rather than giving a next step.
QCoro::Task<AuthSessionResult> AuthRepository::passwordLogin(QString phone, QString password,
                                                             Agreement agreement)
{
    OrderedJson fields = withRequestId();
    fields["login_type"] = "password";
    addPhone(fields, phone);
    fields["password"] = password.toStdString();
    return signIn(m_context, std::move(fields), agreement, decodeSession);
}

QCoro::Task<ProviderLoginResult> AuthRepository::providerLogin(QString provider, QString credential,
                                                               Agreement agreement)
{
    OrderedJson fields = withRequestId();
    fields["login_type"] = "provider";
    fields["provider"] = provider.toStdString();
    fields["provider_credential"] = credential.toStdString();
    return signIn(m_context, std::move(fields), agreement, decodeProviderLogin);
}

QCoro::Task<AuthSessionResult>
AuthRepository::registerAccount(QString phone, QString code, QString password, Agreement agreement)
{
    OrderedJson fields = withRequestId();
    addPhone(fields, phone);
    fields["sms_code"] = code.toStdString();
    fields["password"] = password.toStdString();
    // Legal-bound whatever the mode, and with Bearer access even on the sign-in page, since
    // followUp is not used here.
    AuthCall call{QStringLiteral("/auth/registrations"), std::move(fields), BodyForm::LegalBound};
    // No check of its own: the legal runtime refuses an unticked agreement.
    call.consents = agreement;
    return send(m_context, std::move(call), decodeSession);
}

// Goes through followUp, so the mode decides between a flat anonymous post and a legal-bound one
// with Bearer access.
QCoro::Task<AuthSessionResult> AuthRepository::setupPassword(QString token, QString password)
{
    OrderedJson fields = withRequestId();
    fields["password_setup_token"] = token.toStdString();
    fields["password"] = password.toStdString();
    return send(m_context, followUp(m_context, QStringLiteral("/auth/password-setups"), fields),
                decodeSession);
}

QCoro::Task<AuthSessionResult> AuthRepository::bindProviderPhone(QString phone, QString password,
                                                                 QString code, QString stateToken)
{
    OrderedJson fields = withRequestId();
    fields["state_token"] = stateToken.toStdString();
    addPhone(fields, phone);
    fields["sms_code"] = code.toStdString();
    fields["password"] = password.toStdString();
    return send(m_context,
                followUp(m_context, QStringLiteral("/auth/provider-phone-bindings"), fields),
                decodeSession);
}

// Posted flat with Bearer access in both modes, and without a request id.
QCoro::Task<> AuthRepository::resetPasswordBySms(QString phone, QString code, QString newPassword)
{
    OrderedJson fields = OrderedJson::object();
    addPhone(fields, phone);
    fields["sms_code"] = code.toStdString();
    fields["new_password"] = newPassword.toStdString();
    return sendDiscarding(m_context, AuthCall{QStringLiteral("/auth/password-resets"), fields});
}

// Takes the new password first and the old one second; both are QString, so swapped arguments
// compile unnoticed.
QCoro::Task<> AuthRepository::changePassword(QString newPassword, QString oldPassword)
{
    OrderedJson fields = OrderedJson::object();
    fields["verification_method"] = "password";
    fields["old_password"] = oldPassword.toStdString();
    fields["new_password"] = newPassword.toStdString();
    return changePasswordWith(m_context, std::move(fields));
}

QCoro::Task<> AuthRepository::bindCurrentUserProvider(QString provider, QString credential)
{
    OrderedJson fields = OrderedJson::object();
    fields["provider"] = provider.toStdString();
    fields["provider_credential"] = credential.toStdString();
    return sendDiscarding(m_context, AuthCall{QStringLiteral("/me/auth-providers"), fields});
}

QCoro::Task<OVUser> AuthRepository::loadCurrentUser()
{
    return loadCurrentUserWith(m_context);
}

} // namespace orvat
