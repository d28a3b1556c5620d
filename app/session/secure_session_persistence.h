#pragma once

#include "framework/json/json.h"
#include "framework/logging/logger.h"
#include "framework/plugins/secure_store.h"
#include "session_persistence.h"

#include <QStringList>
#include <optional>

namespace orvat {

// The session as one JSON entry in the secure key store, scoped to the
// environment and API base it was made for:
//   {"version":1,"environment_scope":"prod|https://…","access_token":…,
//    "refresh_token":…,"next_step":…|null,"user_id":…|null[,"refresh_request_id":…]}
// Signed out, the entry is {"version":1,"signed_out":true}. A stored entry
// that cannot be read fails every operation that reads it (FormatException).
class SecureSessionPersistence final : public SessionPersistence
{
public:
    static QString key() { return QStringLiteral("orvat_session_v1"); }
    // Keys of an older layout; every save and clear removes them.
    static QStringList legacyKeys();

    SecureSessionPersistence(SecureStore store, QString environment, QString apiBaseUrl,
                             Logger logger = {});

    // Environment name, "|", API base URL.
    QString scope() const { return m_scope; }

    // The stored session of this build's scope. Nothing stored, or a session
    // of another scope, is replaced by the signed-out marker and reads as
    // nothing; a stored marker reads as nothing without a write. An entry that
    // cannot be read fails (FormatException), as does the keychain itself.
    QCoro::Task<std::optional<AuthTokenSnapshot>> load();

    QCoro::Task<> save(AuthTokenSnapshot snapshot) override;
    QCoro::Task<> clear() override;
    QCoro::Task<QString> prepareRefresh(AuthTokenSnapshot snapshot) override;

private:
    QCoro::Task<std::optional<Json>> readEntry() const;
    OrderedJson entryFor(const AuthTokenSnapshot &snapshot) const;
    // The stored refresh id, while the entry is ours and for this refresh token.
    std::optional<QString> reusableRefreshId(const std::optional<Json> &entry,
                                             const QString &refreshToken) const;
    QCoro::Task<> write(OrderedJson entry);
    QCoro::Task<> removeLegacyKeys();

    SecureStore m_store;
    QString m_scope;
    Logger m_logger;
};

} // namespace orvat
