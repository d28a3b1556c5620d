/*
 * Serves read, write, delete, readAll and deleteAll calls from the system keychain. The handler
 * checks arguments and queues the call; run then makes sure a session bus and a keychain service
 * exist, and answers a read directly from its entry. The other operations first load the index of
 * keys, which is kept in memory after the first load and changed there only once the keychain has
 * accepted the change. Because calls run one at a time, no two of them change the index at once.
 * After an await the plug-in may be gone, so self is tested before it is used again.
 */
#include "secure_storage_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"
#include "keychain_jobs.h"
#include "method_arguments.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace orvat {

namespace {
// Keeps "no keychain to talk to" apart from other failures, so the caller can tell the two cases
// apart.
void answerKeychainError(const MethodReply &reply, const KeychainResult &result)
{
    if (result.status == KeychainResult::Status::Unavailable)
        answerUnavailable(reply, result.message);
    else
        answerFailure(reply, result.message);
}

// Compact JSON, for example ["a","b"]; decodeIndex reads the same form back.
QString encodeIndex(const QStringList &keys)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

QStringList withKey(QStringList keys, const QString &key)
{
    keys.append(key);
    return keys;
}

// Works on its own copy, so the index in memory stays as it is until saveIndex has stored the new
// list.
QStringList withoutKeys(QStringList keys, const QStringList &gone)
{
    for (const QString &k : gone)
        keys.removeAll(k);
    return keys;
}

// The stores the keychain library can keep secrets in: the Secret Service
// (GNOME Keyring, KeePassXC and others), and KWallet through its own interface
// (KDE Plasma 5, and the KDE 4 name).
QStringList keychainServiceNames()
{
    return {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
            QStringLiteral("org.kde.kwalletd")};
}

// A function and not a literal in run, for the reason given above run; the same goes for the other
// message and indexKey.
QString noBusMessage()
{
    return QStringLiteral("No D-Bus session bus");
}

QString noKeychainMessage()
{
    return QStringLiteral("No keychain service on the session bus");
}

// Skips entries that are not text and repeated keys, so ["a","a",1] gives just a, and readAll and
// deleteAll visit each key once.
QStringList decodeIndex(const QString &text)
{
    QStringList keys;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue &v : doc.array()) {
        if (v.isString() && !keys.contains(v.toString()))
            keys.append(v.toString());
    }
    return keys;
}
} // namespace

void SecureStoragePlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new SecureStoragePlugin(registrar->messenger(), Options{}));
}

// m_bus is built from m_options.connector, so m_options must stay declared before it in the class.
SecureStoragePlugin::SecureStoragePlugin(BinaryMessenger *messenger, Options options,
                                         QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_bus(new SessionBus(m_options.connector, this))
    , m_methods(messenger, QString::fromLatin1(channels::kSecureStorage),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
{}

QString SecureStoragePlugin::indexKey()
{
    return QStringLiteral("orvat_secure_storage_index_v1");
}

void SecureStoragePlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    static const QHash<QString, Operation> operations{
        {QStringLiteral("read"), Operation::Read},
        {QStringLiteral("write"), Operation::Write},
        {QStringLiteral("delete"), Operation::Delete},
        {QStringLiteral("readAll"), Operation::ReadAll},
        {QStringLiteral("deleteAll"), Operation::DeleteAll},
    };
    const auto operation = operations.constFind(call.method);
    if (operation == operations.constEnd()) {
        reply.notImplemented();
        return;
    }
    const MethodArguments args(call.arguments);
    Pending pending{*operation, {}, {}, reply};
    if (pending.operation == Operation::Read || pending.operation == Operation::Write ||
        pending.operation == Operation::Delete) {
        const auto key = args.text(QStringLiteral("key"));
        // The index key is refused like an empty one: a write or delete through it would destroy
        // the list of stored keys.
        if (!key || key->isEmpty() || *key == indexKey()) {
            answerBadArguments(reply, QStringLiteral("key must be non-empty text"));
            return;
        }
        pending.key = *key;
    }
    if (pending.operation == Operation::Write) {
        const auto value = args.text(QStringLiteral("value"));
        // Only a value that is not text is refused; empty text can be stored.
        if (!value) {
            answerBadArguments(reply, QStringLiteral("value must be text"));
            return;
        }
        pending.value = *value;
    }
    m_calls.pending.push_back(std::move(pending));
    drainSerially(QPointer<SecureStoragePlugin>(this), &SecureStoragePlugin::m_calls,
                  &SecureStoragePlugin::run);
}

// String literals stay out of the coroutines below: GCC 12 mis-compiles some of
// them inside coroutine frames.
QCoro::Task<> SecureStoragePlugin::run(QPointer<SecureStoragePlugin> self, Pending pending)
{
    // Reply and key are copies in the coroutine's own frame, so they can be used after the plug-in
    // is gone.
    const MethodReply reply = pending.reply;
    const QString key = pending.key;
    // Looked up until a service has been found once, then skipped. A failed lookup is not
    // remembered, so a keychain that appears later is found by a later call.
    if (!self->m_serviceSeen) {
        const auto connection = co_await self->m_bus->connection();
        if (!self)
            co_return;
        if (!connection) {
            answerUnavailable(reply, noBusMessage());
            co_return;
        }
        bool provided = false;
        const QStringList names = keychainServiceNames();
        // One service is enough, so the search stops at the first name that is running or can be
        // started.
        for (const QString &name : names) {
            provided = co_await isServiceProvided(*connection, name);
            if (!self)
                co_return;
            if (provided)
                break;
        }
        if (!provided) {
            answerUnavailable(reply, noKeychainMessage());
            co_return;
        }
        self->m_serviceSeen = true;
    }

    const QString service = self->m_options.service;
    // A read needs no index, so it works even when the index cannot be loaded.
    if (pending.operation == Operation::Read) {
        const KeychainResult read = co_await readKeychainEntry(service, key);
        if (read.status == KeychainResult::Status::Ok)
            reply.success(read.text);
        else if (read.status == KeychainResult::Status::NotFound)
            reply.success();
        else
            answerKeychainError(reply, read);
        co_return;
    }

    const auto indexFailure = co_await ensureIndex(self);
    if (!self)
        co_return;
    if (indexFailure) {
        answerKeychainError(reply, *indexFailure);
        co_return;
    }

    switch (pending.operation) {
    // Answered above; the case is here so that the switch names every operation.
    case Operation::Read:
        break;
    case Operation::Write: {
        // A new key enters the index before its value is stored, and if that fails no value is
        // written. If the value then fails, the index lists a key without an entry, which readAll
        // drops. Overwriting a known key leaves the index alone.
        if (!self->m_index->contains(key)) {
            const KeychainResult saved = co_await saveIndex(self, withKey(*self->m_index, key));
            if (!self)
                co_return;
            if (saved.status != KeychainResult::Status::Ok) {
                answerKeychainError(reply, saved);
                co_return;
            }
        }
        // Nothing below touches self, so it needs no test after this await.
        const KeychainResult written = co_await writeKeychainEntry(service, key, pending.value);
        if (written.status == KeychainResult::Status::Ok)
            reply.success();
        else
            answerKeychainError(reply, written);
        break;
    }
    case Operation::Delete: {
        const KeychainResult deleted = co_await deleteKeychainEntry(service, key);
        if (!self)
            co_return;
        if (deleted.status != KeychainResult::Status::Ok) {
            answerKeychainError(reply, deleted);
            co_return;
        }
        // The value is gone; should the index keep the key, readAll drops it later.
        if (self->m_index->contains(key))
            co_await saveIndex(self, withoutKeys(*self->m_index, QStringList(key)));
        reply.success();
        break;
    }
    case Operation::ReadAll: {
        QVariantMap all;
        QStringList stale;
        // A copy, because the loop awaits between keys and must not iterate over a member of an
        // object that may go.
        const QStringList keys = *self->m_index;
        for (const QString &k : keys) {
            const KeychainResult read = co_await readKeychainEntry(service, k);
            if (!self)
                co_return;
            if (read.status == KeychainResult::Status::Ok) {
                all.insert(k, read.text);
            } else if (read.status == KeychainResult::Status::NotFound) {
                // Collected and removed after the loop in one index write. With keys a and b where
                // b has no entry, the answer holds a and the index becomes a alone.
                stale.append(k);
            } else {
                answerKeychainError(reply, read);
                co_return;
            }
        }
        // The result is not checked, as the answer is already complete; if the save fails, the
        // stale keys stay listed and the next readAll tries again.
        if (!stale.isEmpty())
            co_await saveIndex(self, withoutKeys(keys, stale));
        reply.success(all);
        break;
    }
    case Operation::DeleteAll: {
        const QStringList keys = *self->m_index;
        QStringList deletedKeys;
        for (const QString &k : keys) {
            const KeychainResult deleted = co_await deleteKeychainEntry(service, k);
            if (!self)
                co_return;
            if (deleted.status != KeychainResult::Status::Ok) {
                // Keeps the index true after a partial run: with a, b and c, when a is deleted and
                // b fails, the index is saved as b and c, and the caller gets the error of b.
                co_await saveIndex(self, withoutKeys(keys, deletedKeys));
                answerKeychainError(reply, deleted);
                co_return;
            }
            deletedKeys.append(k);
        }
        // The index entry goes last, so that the keys stay listed until their values are gone.
        const KeychainResult cleared = co_await deleteKeychainEntry(service, indexKey());
        if (!self)
            co_return;
        if (cleared.status != KeychainResult::Status::Ok) {
            answerKeychainError(reply, cleared);
            co_return;
        }
        // An empty list and not nullopt, so ensureIndex need not read the keychain again.
        self->m_index = QStringList{};
        reply.success();
        break;
    }
    }
}

// Loads the index on first need. Returns nothing when m_index is ready, else the failed result for
// the caller to answer with; a failure leaves m_index unset, so the next call tries again.
QCoro::Task<std::optional<KeychainResult>>
SecureStoragePlugin::ensureIndex(QPointer<SecureStoragePlugin> self)
{
    if (self->m_index)
        co_return std::nullopt;
    const KeychainResult read = co_await readKeychainEntry(self->m_options.service, indexKey());
    // The value does not matter here, as run tests self before it looks at the result.
    if (!self)
        co_return read;
    if (read.status == KeychainResult::Status::Ok)
        self->m_index = decodeIndex(read.text);
    else if (read.status == KeychainResult::Status::NotFound)
        self->m_index = QStringList{};
    else
        co_return read;
    co_return std::nullopt;
}

// Stores the list, then takes it over in memory only on success. Self must be alive on entry, as
// it is used before the first await.
QCoro::Task<KeychainResult> SecureStoragePlugin::saveIndex(QPointer<SecureStoragePlugin> self,
                                                           QStringList keys)
{
    const QString service = self->m_options.service;
    KeychainResult saved = co_await writeKeychainEntry(service, indexKey(), encodeIndex(keys));
    if (self && saved.status == KeychainResult::Status::Ok)
        self->m_index = keys;
    co_return saved;
}

} // namespace orvat
