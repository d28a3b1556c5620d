/*
 * Computes storage names from the arguments alone, with no stored state, so equal inputs give
 * equal names in every run.
 */
#include "display_cache_names.h"

#include "framework/crypto/sha256.h"
#include "framework/json/json.h"

namespace orvat {

QString DisplayCacheNames::environmentScope(const QString &apiBaseUrl)
{
    return QStringLiteral("prod:") + apiBaseUrl;
}

QString DisplayCacheNames::accountScope(const QString &environmentScope, const QString &accountId)
{
    // The JSON quoting keeps the two parts apart: "ab" with "c" and "a" with "bc" would join to
    // the same text, but give different arrays and so different digests.
    const Json pair = Json::array({toStdString(environmentScope), toStdString(accountId)});
    return Sha256::hex(toJsonBytes(pair));
}

QString DisplayCacheNames::entryPrefix(const QString &scope)
{
    return QStringLiteral("primary_display_v1.") + scope + QLatin1Char('.');
}

QString DisplayCacheNames::entryKey(const QString &scope, const QString &viewKey)
{
    // The view key is hashed as a JSON string, quotes included.
    return entryPrefix(scope) + Sha256::hex(toJsonBytes(Json(toStdString(viewKey))));
}

QString DisplayCacheNames::scopeKeyName(const QString &scope)
{
    return QStringLiteral("primary_display_key_v1.") + scope;
}

QByteArray DisplayCacheNames::associatedData(const QString &scope, const QString &viewKey)
{
    // Changing this text makes entries that are already sealed impossible to open.
    return (scope + QLatin1Char(':') + viewKey).toUtf8();
}

} // namespace orvat
