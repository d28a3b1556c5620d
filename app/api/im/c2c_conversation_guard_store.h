#pragma once

#include "app/models/im/guards/c2c_guard_snapshot.h"
#include "framework/async/shared_task.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Where the account's guard snapshot is kept between runs.
class C2cConversationGuardStore
{
public:
    virtual ~C2cConversationGuardStore() = default;

    // Waits for the account's pending save first. A stored snapshot that
    // cannot be read fails with FormatException or JsonTypeError.
    virtual QCoro::Task<C2cGuardSnapshot> loadSnapshot(QString account) = 0;
    // Saves of one account run one after another; a save the store did not
    // take fails with C2cGuardStateError.
    virtual QCoro::Task<> saveSnapshot(QString account, C2cGuardSnapshot snapshot) = 0;
};

// The snapshot in the key-value preferences: the current format under
// "c2c_conversation_guards.v2.<API base, URI-component encoded>.<account>",
// the older list of ended peers under "c2c_conversation_guards.v1.<account>",
// read only while no current entry exists and never deleted.
class SharedPreferencesC2cConversationGuardStore final
    : public C2cConversationGuardStore,
      public std::enable_shared_from_this<SharedPreferencesC2cConversationGuardStore>
{
public:
    SharedPreferencesC2cConversationGuardStore(Preferences preferences, QString apiBaseUrl);

    QCoro::Task<C2cGuardSnapshot> loadSnapshot(QString account) override;
    QCoro::Task<> saveSnapshot(QString account, C2cGuardSnapshot snapshot) override;

    QString currentKey(const QString &account) const;
    static QString legacyKey(const QString &account);

private:
    static QCoro::Task<C2cGuardSnapshot>
    load(std::shared_ptr<SharedPreferencesC2cConversationGuardStore> self, QString account);
    static QCoro::Task<> save(std::shared_ptr<SharedPreferencesC2cConversationGuardStore> self,
                              SharedTask<void> previous, QString account,
                              C2cGuardSnapshot snapshot);

    Preferences m_preferences;
    QString m_apiBaseUrl;
    QHash<QString, SharedTask<void>> m_pendingWrites;
};

std::shared_ptr<C2cConversationGuardStore> makeC2cConversationGuardStore(Ref &ref);
inline const Provider<std::shared_ptr<C2cConversationGuardStore>>
    c2cConversationGuardStoreProvider(makeC2cConversationGuardStore);

} // namespace orvat
