/*
 * Saves and loads an account's guard snapshot in the preferences, with a fallback to an older list
 * of peers. Each save waits for the account's previous one, and m_pendingWrites remembers the
 * latest so that a load can wait for it too. Accounts do not wait for each other. The map is keyed
 * by the account text exactly as given, so callers must spell an account the same way each time.
 */
#include "c2c_conversation_guard_store.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"

#include <QUrl>

namespace orvat {

namespace {
// Waits until a save is over, whatever its outcome, so one failed save does not stop the next save
// or a load. An invalid task, which the map returns for an account with no pending save, finishes
// at once.
QCoro::Task<> settled(SharedTask<void> task)
{
    if (!task.isValid())
        co_return;
    try {
        co_await task;
    } catch (...) {
        // The failed save was reported to its own caller.
    }
}
} // namespace

SharedPreferencesC2cConversationGuardStore::SharedPreferencesC2cConversationGuardStore(
    Preferences preferences, QString apiBaseUrl)
    : m_preferences(std::move(preferences))
    , m_apiBaseUrl(std::move(apiBaseUrl))
{}

// The API base is part of the key, so snapshots from different servers stay apart for the same
// account. With base "a:1/b" and account "7" the key is "c2c_conversation_guards.v2.a%3A1%2Fb.7".
QString SharedPreferencesC2cConversationGuardStore::currentKey(const QString &account) const
{
    // As a URI component: everything but letters, digits and -_.!~*'() is escaped.
    const QString base = QString::fromLatin1(QUrl::toPercentEncoding(m_apiBaseUrl, "!~*'()"));
    return QStringLiteral("c2c_conversation_guards.v2.") + base + QLatin1Char('.') + account;
}

QString SharedPreferencesC2cConversationGuardStore::legacyKey(const QString &account)
{
    return QStringLiteral("c2c_conversation_guards.v1.") + account;
}

QCoro::Task<C2cGuardSnapshot>
SharedPreferencesC2cConversationGuardStore::loadSnapshot(QString account)
{
    return load(shared_from_this(), std::move(account));
}

QCoro::Task<> SharedPreferencesC2cConversationGuardStore::saveSnapshot(QString account,
                                                                       C2cGuardSnapshot snapshot)
{
    // Looked up before the new save is inserted; the other way round, the save would be waiting
    // for itself.
    const SharedTask<void> previous = m_pendingWrites.value(account);
    SharedTask<void> write(save(shared_from_this(), previous, account, std::move(snapshot)));
    // Inserted before the callback is attached, so the callback finds this save in the map
    // whenever it runs.
    m_pendingWrites.insert(account, write);
    std::weak_ptr<SharedPreferencesC2cConversationGuardStore> weak = weak_from_this();
    // Only the latest save may remove the entry. If A is followed by B, the map holds B when A
    // finishes, so the entry stays; removing it then would let a load run ahead of B. The weak
    // pointer keeps the callback from extending the store's life.
    write.whenDone([weak, account, write] {
        const auto self = weak.lock();
        if (self && self->m_pendingWrites.value(account) == write)
            self->m_pendingWrites.remove(account);
    });
    return write.result();
}

QCoro::Task<C2cGuardSnapshot> SharedPreferencesC2cConversationGuardStore::load(
    std::shared_ptr<SharedPreferencesC2cConversationGuardStore> self, QString account)
{
    // Waiting for the latest save covers the earlier ones, since each waits for its predecessor. A
    // save requested after this lookup is not waited for.
    co_await settled(self->m_pendingWrites.value(account));
    co_await self->m_preferences.open();
    const std::optional<QString> current = self->m_preferences.getString(self->currentKey(account));
    if (current) {
        // The last argument turns off parse exceptions, so bad text comes back as a discarded
        // value. An unreadable current entry fails the load and does not fall back to the older
        // list.
        const Json decoded = Json::parse(toStdString(*current), nullptr, false);
        if (decoded.is_discarded())
            throw FormatException(QStringLiteral("Invalid C2C snapshot"));
        co_return C2cGuardSnapshot::fromJson(decoded);
    }
    C2cGuardSnapshot snapshot;
    const std::optional<QString> legacy = self->m_preferences.getString(legacyKey(account));
    if (legacy) {
        const Json decoded = Json::parse(toStdString(*legacy), nullptr, false);
        if (decoded.is_discarded() || !decoded.is_array())
            throw FormatException(QStringLiteral("Invalid C2C snapshot"));
        // One entry that is not a string fails the whole load, so a partly read list is never
        // returned. The result is not written back here; the older list is read again until a save
        // creates the current entry.
        for (const Json &peer : decoded) {
            if (!peer.is_string())
                throw JsonTypeError(QStringLiteral("Invalid C2C legacy peer"));
            snapshot.legacyPeers.insert(toQString(peer.get<std::string>()));
        }
    }
    co_return snapshot;
}

QCoro::Task<> SharedPreferencesC2cConversationGuardStore::save(
    std::shared_ptr<SharedPreferencesC2cConversationGuardStore> self, SharedTask<void> previous,
    QString account, C2cGuardSnapshot snapshot)
{
    // The snapshot is held by value during this wait, so what gets written is the state handed to
    // saveSnapshot, not a later one.
    co_await settled(previous);
    co_await self->m_preferences.open();
    const QString text = toQString(snapshot.toJson().dump());
    const bool saved = co_await self->m_preferences.setString(self->currentKey(account), text);
    if (!saved)
        throw C2cGuardStateError(QStringLiteral("C2C guard persistence failed"));
}

std::shared_ptr<C2cConversationGuardStore> makeC2cConversationGuardStore(Ref &ref)
{
    return std::make_shared<SharedPreferencesC2cConversationGuardStore>(
        ref.watch(preferencesProvider), ref.watch(apiBaseUrlProvider));
}

} // namespace orvat
