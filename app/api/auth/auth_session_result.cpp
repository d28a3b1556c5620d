/*
 * Converts a session between the service's JSON and AuthSessionResult. Reading goes through the
 * shared user-JSON helpers, and one bad key fails the whole session, so no half-filled result
 * comes out. Writing goes key by key into an OrderedJson, which keeps the order of the
 * assignments.
 */
#include "auth_session_result.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/user/ov_user_json_fields.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {
constexpr char kOwner[] = "AuthSessionResult";

// Tells absent from unreadable: no text gives no time, while "soon" under access_expires_at throws
// "AuthSessionResult.access_expires_at is no ISO-8601 time".
std::optional<QDateTime> strictTime(const Json &object, const char *key)
{
    const std::optional<QString> text = ovuserjson::optionalText(object, kOwner, key);
    if (!text)
        return std::nullopt;
    const std::optional<QDateTime> time = IsoDateTime::parse(*text);
    if (!time)
        throw FormatException(QStringLiteral("%1.%2 is no ISO-8601 time")
                                  .arg(QLatin1String(kOwner), QLatin1String(key)));
    return time;
}

OrderedJson timeOrNull(const std::optional<QDateTime> &time)
{
    // nullptr turns into JSON null, so the key stays in the output.
    if (!time)
        return nullptr;
    return IsoDateTime::formatUtc(*time).toStdString();
}
} // namespace

AuthSessionResult AuthSessionResult::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    const Json *user = ovuserjson::present(object, "user");
    if (!user)
        throw JsonTypeError(QStringLiteral("AuthSessionResult.user is required"));
    // Filled by position, so the order must match the struct's field order: access and refresh
    // token swapped would still compile. Braced initializers run left to right, so the first bad
    // key decides which error is thrown.
    return AuthSessionResult{
        ovuserjson::optionalText(object, kOwner, "authentication_status")
            .value_or(QStringLiteral("authenticated")),
        ovuserjson::optionalText(object, kOwner, "session_id"),
        ovuserjson::requiredText(object, kOwner, "access_token"),
        ovuserjson::requiredText(object, kOwner, "refresh_token"),
        ovuserjson::optionalText(object, kOwner, "token_type").value_or(QStringLiteral("Bearer")),
        strictTime(object, "access_expires_at"),
        strictTime(object, "refresh_expires_at"),
        ovuserjson::requiredText(object, kOwner, "next_step"),
        OVUser::fromJson(ovuserjson::requireObject(*user, "AuthSessionResult.user")),
    };
}

OrderedJson AuthSessionResult::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["authentication_status"] = authenticationStatus.toStdString();
    json["session_id"] = ovuserjson::textOrNull(sessionId);
    json["access_token"] = accessToken.toStdString();
    json["refresh_token"] = refreshToken.toStdString();
    json["token_type"] = tokenType.toStdString();
    json["access_expires_at"] = timeOrNull(accessExpiresAt);
    json["refresh_expires_at"] = timeOrNull(refreshExpiresAt);
    json["next_step"] = nextStep.toStdString();
    json["user"] = user.toJson();
    return json;
}

} // namespace orvat
