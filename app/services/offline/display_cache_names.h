#pragma once

#include <QByteArray>
#include <QString>

namespace orvat {

// The names under which the display cache stores things. They are a storage
// format: entries written by an earlier run are found again only under the
// same texts.
class DisplayCacheNames
{
public:
    // "prod:" + the API base URL: separates the service's environments.
    static QString environmentScope(const QString &apiBaseUrl);
    // Lower-case hex SHA-256 of the JSON text [environment scope, account id].
    static QString accountScope(const QString &environmentScope, const QString &accountId);

    // Every entry of a scope starts with this preference key prefix.
    static QString entryPrefix(const QString &scope);
    // The prefix + hex SHA-256 of the view key's JSON string text.
    static QString entryKey(const QString &scope, const QString &viewKey);
    // The secure-store key of the scope's cipher key.
    static QString scopeKeyName(const QString &scope);
    // Binds a sealed entry to its scope and view key.
    static QByteArray associatedData(const QString &scope, const QString &viewKey);
};

} // namespace orvat
