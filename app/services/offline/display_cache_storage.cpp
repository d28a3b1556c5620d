/*
 * Seals display data into the preferences under a per-scope key from the secure store, and opens
 * it again. The public methods only pass a copy of the storage object and their arguments to
 * coroutines in the unnamed namespace, which do the work. A write gets or creates the key, seals,
 * replaces the entry and then trims the scope; a read follows the same names back and checks the
 * age. Reading turns failures into a log line and an empty result, while the changing operations
 * let them reach the caller.
 */
#include "display_cache_storage.h"

#include "display_cache_limits.h"
#include "display_cache_names.h"
#include "display_entry_format.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/base64.h"
#include "framework/logging/exception_log_text.h"

namespace orvat {

namespace {

const QString logTag = QStringLiteral("orvat.display_cache");

// Failures come from the plug-ins and the stored entry: their texts may carry
// keys or bytes of the entry, so only what exceptionLogText allows is logged.
QString reasonOf(const std::exception &e)
{
    return exceptionLogText(e);
}

QCoro::Task<std::optional<Json>> readEntry(DisplayCacheStorage storage, QString scope,
                                           QString viewKey)
{
    QString failure;
    try {
        Preferences preferences = storage.preferences();
        co_await preferences.open();
        // An entry that was not stored ends the read without a log line and before the secure
        // store is asked.
        const auto stored = preferences.getString(DisplayCacheNames::entryKey(scope, viewKey));
        if (!stored)
            co_return std::nullopt;
        const SecureStore secureStore = storage.secureStore();
        const std::optional<QString> keyText =
            co_await secureStore.read(DisplayCacheNames::scopeKeyName(scope));
        // An absent key and one that is not Base64 are treated alike. Reading does not create a
        // key; only writing does, through scopeKey.
        const auto key = keyText ? Base64::decode(*keyText) : std::nullopt;
        if (!key) {
            storage.logger().log(logTag, QStringLiteral("read_skipped reason=missing_key"));
            co_return std::nullopt;
        }
        // The associated data has to match what writeEntry sealed with, so an entry placed under
        // another view key fails to open and ends in the catch below.
        const QByteArray plaintext = DisplayEntryFormat::open(
            *key, *stored, DisplayCacheNames::associatedData(scope, viewKey));
        DisplayEntryFormat::Contents contents = DisplayEntryFormat::parse(plaintext);
        // An age of exactly 2,592,000 seconds is still served and 2,592,001 is not. An entry
        // refused for its age stays stored until it is overwritten, trimmed or removed.
        const QDateTime now = storage.clock().nowUtc();
        // A time in the future means the clock was moved back: not trusted either.
        if (contents.saved > now ||
            contents.saved.secsTo(now) > qint64(displaycache::entryLifetime.count()))
            co_return std::nullopt;
        Json data = std::move(contents.data);
        co_return data;
    } catch (const std::exception &e) {
        failure = reasonOf(e);
    }
    storage.logger().log(logTag, QStringLiteral("read_skipped reason=%1").arg(failure));
    co_return std::nullopt;
}

// The scope's cipher key; a missing or unusable one is replaced (nothing
// sealed under an unusable key could be opened anyway).
QCoro::Task<QByteArray> scopeKey(DisplayCacheStorage storage, QString scope)
{
    SecureStore secureStore = storage.secureStore();
    const QString name = DisplayCacheNames::scopeKeyName(scope);
    // If this read throws, the function ends before a key is generated, so a key that merely could
    // not be read is not overwritten.
    const std::optional<QString> text = co_await secureStore.read(name);
    if (text) {
        const auto key = Base64::decode(*text);
        if (key && key->size() == AesGcm::KeySize)
            co_return *key;
        storage.logger().log(logTag, QStringLiteral("scope_key_replaced reason=unusable"));
    }
    const QByteArray key = AesGcm::generateKey();
    // The key is stored before it is returned: if this throws, nothing gets sealed under a key
    // that a later run could not find. Entries sealed under a replaced key no longer open, and
    // readEntry skips them.
    co_await secureStore.write(name, Base64::encode(key));
    co_return key;
}

// Oldest entries go first until the scope is within its limits; the entry
// just written stays even when it alone is over them.
QCoro::Task<> trimScope(DisplayCacheStorage storage, QString scope, QString written)
{
    Preferences preferences = storage.preferences();
    // The preferences must already be open, which writeEntry sees to. Taking the first keys as the
    // oldest relies on writeEntry removing an entry before setting it again.
    const QStringList keys = preferences.keys(DisplayCacheNames::entryPrefix(scope));
    qsizetype count = keys.size();
    qsizetype characters = 0;
    for (const QString &key : keys)
        characters += preferences.getString(key).value_or(QString()).size();
    // With 201 short entries the first key that is not the written one goes, the count falls to
    // 200 and the next pass stops. Both limits must hold before the loop ends early.
    for (const QString &key : keys) {
        if (count <= displaycache::maxStoredEntries &&
            characters <= displaycache::maxStoredCharacters)
            break;
        if (key == written)
            continue;
        // Measured before the removal, since the text cannot be read afterwards.
        const qsizetype length = preferences.getString(key).value_or(QString()).size();
        if (!co_await preferences.remove(key))
            storage.logger().log(logTag, QStringLiteral("trim_failed reason=refused"));
        --count;
        characters -= length;
    }
}

QCoro::Task<DisplayCacheStorage::WriteOutcome> writeEntry(DisplayCacheStorage storage,
                                                          QString scope, QString viewKey,
                                                          QByteArray dataJson,
                                                          std::function<bool()> stillCurrent)
{
    using Outcome = DisplayCacheStorage::WriteOutcome;
    if (!stillCurrent())
        co_return Outcome::Superseded;
    const QByteArray plaintext = DisplayEntryFormat::plaintext(storage.clock().nowUtc(), dataJson);
    // The limit covers the whole plaintext, saving time included: 2,097,152 bytes pass and
    // 2,097,153 do not. An earlier entry for the view key is left as it was.
    if (plaintext.size() > displaycache::maxPlaintextBytes)
        co_return Outcome::TooLarge;
    Preferences preferences = storage.preferences();
    co_await preferences.open();
    const QByteArray key = co_await scopeKey(storage, scope);
    const QString sealed =
        DisplayEntryFormat::seal(key, plaintext, DisplayCacheNames::associatedData(scope, viewKey));
    // The awaits above may have suspended for a while, so the answer can have changed since the
    // first check. Ending here leaves the entries in the preferences untouched.
    if (!stillCurrent())
        co_return Outcome::Superseded;
    // Removed first so that the entry becomes the newest in the store's key order.
    const QString entryKey = DisplayCacheNames::entryKey(scope, viewKey);
    // The result is not tested; on a first write there is nothing to remove.
    co_await preferences.remove(entryKey);
    if (!co_await preferences.setString(entryKey, sealed))
        throw DisplayCachePersistenceError();
    co_await trimScope(storage, scope, entryKey);
    co_return Outcome::Stored;
}

// The scope's key stays, because the other entries of the scope are sealed under it.
QCoro::Task<> removeEntry(DisplayCacheStorage storage, QString scope, QString viewKey)
{
    Preferences preferences = storage.preferences();
    co_await preferences.open();
    if (!co_await preferences.remove(DisplayCacheNames::entryKey(scope, viewKey)))
        throw DisplayCachePersistenceError();
}

QCoro::Task<> clearEntries(DisplayCacheStorage storage, QString scope)
{
    SecureStore secureStore = storage.secureStore();
    // The key goes first: once it is deleted, entries left behind by a failing clear can no longer
    // be opened. The next write to the scope creates a new key.
    co_await secureStore.remove(DisplayCacheNames::scopeKeyName(scope));
    Preferences preferences = storage.preferences();
    co_await preferences.open();
    if (!co_await preferences.clear(DisplayCacheNames::entryPrefix(scope)))
        throw DisplayCachePersistenceError();
}

} // namespace

// The text is fixed and carries no key or scope name, and logText returns it as it is.
DisplayCachePersistenceError::DisplayCachePersistenceError()
    : std::runtime_error("Display snapshot persistence failed")
{}

// The clock must not be null, since clock() dereferences it without a test.
DisplayCacheStorage::DisplayCacheStorage(Preferences preferences, SecureStore secureStore,
                                         std::shared_ptr<Clock> clock, Logger logger)
    : m_preferences(std::move(preferences))
    , m_secureStore(std::move(secureStore))
    , m_clock(std::move(clock))
    , m_logger(std::move(logger))
{}

QCoro::Task<std::optional<Json>> DisplayCacheStorage::read(QString scope, QString viewKey) const
{
    // The coroutine keeps its own copy of *this and of the arguments, so it can resume after this
    // object is gone.
    return readEntry(*this, std::move(scope), std::move(viewKey));
}

QCoro::Task<DisplayCacheStorage::WriteOutcome>
DisplayCacheStorage::write(QString scope, QString viewKey, QByteArray dataJson,
                           std::function<bool()> stillCurrent) const
{
    return writeEntry(*this, std::move(scope), std::move(viewKey), std::move(dataJson),
                      std::move(stillCurrent));
}

QCoro::Task<> DisplayCacheStorage::remove(QString scope, QString viewKey) const
{
    return removeEntry(*this, std::move(scope), std::move(viewKey));
}

QCoro::Task<> DisplayCacheStorage::clearScope(QString scope) const
{
    return clearEntries(*this, std::move(scope));
}

} // namespace orvat
