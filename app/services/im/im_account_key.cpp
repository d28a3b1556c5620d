/*
 * Reads the middle part of a three-part access token as Base64 JSON and builds the account key
 * from it, or from the whole token when that part cannot be decoded.
 */
#include "im_account_key.h"

#include "framework/crypto/base64.h"
#include "framework/json/json.h"

namespace orvat {

std::optional<QString> imAccountKey(const SessionState &state)
{
    if (!state.accessToken || state.accessToken->isEmpty())
        return std::nullopt;
    const QString &token = *state.accessToken;
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    QString payload = parts[1];
    // JWT parts use the URL-safe alphabet, so "ab-_" becomes "ab+/" for the decoder.
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    const QString fallback = QStringLiteral("token:") + token;
    const auto bytes = Base64::decode(payload);
    if (!bytes)
        return fallback;
    const QString text = QString::fromUtf8(*bytes);
    if (text.toUtf8() != *bytes)
        return fallback; // not UTF-8
    const auto json = tryParseJson(*bytes);
    if (!json)
        return fallback;
    // Valid JSON that is no object, such as a list, gives no key at all instead of the fallback.
    if (!json->is_object())
        return std::nullopt;
    const auto sub = json->find("sub");
    if (sub != json->end() && !sub->is_null()) {
        const QString id = jsonValueText(*sub).trimmed();
        if (!id.isEmpty())
            return QStringLiteral("sub:") + id;
    }
    return fallback;
}

} // namespace orvat
