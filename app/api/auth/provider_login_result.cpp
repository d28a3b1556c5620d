/*
 * Reads a sign-in answer as either a session or a pending step, depending on its status, and lets
 * callers ask which step is pending and whether its fields suffice.
 */
#include "provider_login_result.h"

#include "app/core/json/api_decoders.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {
const QString kAuthenticated = QStringLiteral("authenticated");

// Missing and null both give nothing; other values are turned into text, so a numeric token does
// not fail here.
std::optional<QString> textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

std::optional<QDateTime> lenientTime(const Json &object, const char *key)
{
    const std::optional<QString> text = textOf(object, key);
    return text ? IsoDateTime::parse(*text) : std::nullopt;
}

bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}
} // namespace

// The status alone is not enough: with an empty or missing token this stays false, and
// ProviderPhoneBindingArgs::from then gives nothing.
bool ProviderLoginResult::requiresPhoneBinding() const
{
    return status == QLatin1String("phone_binding_required") && filled(stateToken) &&
           filled(provider);
}

bool ProviderLoginResult::requiresPasswordSetup() const
{
    return status == QLatin1String("password_setup_required") && filled(passwordSetupToken);
}

ProviderLoginResult ProviderLoginResult::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    ProviderLoginResult result;
    result.status = textOf(object, "authentication_status").value_or(kAuthenticated);
    // A missing status lands here too, so an answer without status and tokens throws instead of
    // passing as pending.
    if (result.status == kAuthenticated) {
        result.session = AuthSessionResult::fromJson(object);
        return result;
    }
    result.stateToken = textOf(object, "state_token");
    result.stateExpiresAt = lenientTime(object, "state_expires_at");
    result.provider = textOf(object, "provider");
    result.passwordSetupToken = textOf(object, "password_setup_token");
    result.passwordSetupExpiresAt = lenientTime(object, "password_setup_expires_at");
    return result;
}

} // namespace orvat
