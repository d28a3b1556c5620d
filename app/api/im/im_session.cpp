/*
 * Reads the login material of the IM service from JSON without ever refusing a field: what is
 * absent falls back to an empty or zero value. Callers must therefore ask isUsable() before they
 * log in with the result.
 */
#include "im_session.h"

#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {
QString textOf(const Json &data, const char *key)
{
    const auto it = data.find(key);
    return it == data.end() ? QString() : jsonValueText(*it);
}

qint64 integerOf(const Json &data, const char *key)
{
    // A text such as "12x" or "" fails to parse and gives 0.
    bool ok = false;
    const qint64 value = textOf(data, key).toLongLong(&ok);
    return ok ? value : 0;
}
} // namespace

ImSession ImSession::fromJson(const Json &data)
{
    ImSession session;
    if (!data.is_object())
        return session;
    session.sdkAppId = integerOf(data, "sdk_app_id");
    session.imUserId = textOf(data, "im_user_id");
    session.userSig = textOf(data, "user_sig");
    session.expiresAt = IsoDateTime::parse(textOf(data, "expires_at"));
    session.environment = textOf(data, "environment");
    session.accountStatus = textOf(data, "account_status");
    session.retryAfterSeconds = integerOf(data, "retry_after_seconds");
    return session;
}

} // namespace orvat
