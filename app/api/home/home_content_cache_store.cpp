/*
 * Keeps each account's last home content as one JSON entry in the preferences and clears it when
 * the session leaves that account. The public methods only put a job on the shared queue; the
 * static coroutines do the work when its turn comes. A read checks the entry's schema, owner and
 * age before decoding the content, and removes an entry that fails. The lifecycle object listens
 * to the session and sends its clears through the same queue, so they fall in line with reads and
 * writes already waiting.
 */
#include "home_content_cache_store.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/json/json.h"
#include "framework/time/iso_date_time.h"
#include "home_content_cache_json.h"

#include <cmath>
#include <stdexcept>

namespace orvat {

namespace {

// The "v1" belongs to the key's name and is separate from kSchemaVersion, which is stored inside
// the entry. Raising the schema version leaves the key as it is, so an old entry is found, refused
// and removed by the next read.
const QString kEntryPrefix = QStringLiteral("orvat_home_content_cache_v1_");
// Allows for a clock that was set back a little between the write and the read.
constexpr std::chrono::minutes kFutureTolerance{1};

// Raised when the preferences report that a value was not stored or not removed. A read can throw
// it too, since it removes entries it refuses.
class HomeContentCacheWriteError : public std::runtime_error
{
public:
    HomeContentCacheWriteError()
        : std::runtime_error("home content cache write failed")
    {}
};

// Why a stored entry is refused; internal, never shown.
class RefusedEntry : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Returns a reference into `object`, or to one static null when the key is missing, so the result
// must not outlive `object`. Callers can test for null without handling a missing key apart.
const Json &field(const Json &object, const char *key)
{
    static const Json absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

// Accepts a whole number, a float or integer text, so 2, 2.0 and " 2 " all give 2. Anything
// unreadable gives 0, which does not match the current version. The 1e9 bound keeps the conversion
// from double within range, and NaN fails the comparison and also gives 0.
qint64 schemaVersionOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::abs(number) < 1e9 ? qint64(number) : 0;
    }
    bool ok = false;
    const qint64 parsed = jsonValueText(value).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// Either returns the content or throws; readEntry turns the exception into a removal. `accountId`
// must already be trimmed, because it is compared exactly with the stored owner, which writeEntry
// saves trimmed.
HomeContent decodeEntry(const QString &text, const QString &accountId, const QDateTime &now)
{
    const std::optional<Json> stored = tryParseJson(text.toUtf8());
    if (!stored || !stored->is_object())
        throw RefusedEntry("cache must be object");
    const Json &entry = *stored;
    if (schemaVersionOf(field(entry, "schema_version")) !=
        SharedPreferencesHomeContentCacheStore::kSchemaVersion)
        throw RefusedEntry("cache identity mismatch");
    const Json &owner = field(entry, "account_id");
    if (owner.is_null() || jsonValueText(owner) != accountId)
        throw RefusedEntry("cache identity mismatch");
    const Json &savedText = field(entry, "saved_at");
    const std::optional<QDateTime> savedAt =
        savedText.is_null() ? std::nullopt
                            : IsoDateTime::parse(jsonValueText(savedText), ZonelessTime::Utc);
    if (!savedAt)
        throw RefusedEntry("cache expired");
    // Positive for an entry saved in the past. With a limit of 15 minutes, an age of exactly
    // 900000 ms is still accepted and 900001 ms is refused. An entry dated ahead has a negative
    // age: -60000 ms passes, -60001 ms does not.
    const qint64 ageMs = savedAt->msecsTo(now);
    if (ageMs > std::chrono::milliseconds(SharedPreferencesHomeContentCacheStore::kMaxAge).count())
        throw RefusedEntry("cache expired");
    if (-ageMs > std::chrono::milliseconds(kFutureTolerance).count())
        throw RefusedEntry("cache timestamp invalid");
    const Json &content = field(entry, "content");
    if (!content.is_object())
        throw RefusedEntry("content must be object");
    return homeContentFromCacheJson(content);
}

} // namespace

SharedPreferencesHomeContentCacheStore::SharedPreferencesHomeContentCacheStore(
    Preferences preferences, std::shared_ptr<Clock> clock)
    : m_preferences(std::move(preferences))
    , m_clock(std::move(clock))
{}

// Trims by itself, so " 42 " and "42" lead to the same entry whether or not the caller has
// trimmed.
QString SharedPreferencesHomeContentCacheStore::entryKey(const QString &accountId)
{
    return kEntryPrefix + accountId.trimmed();
}

// `self` keeps the store alive until the queued job has run. This needs the store to be owned by a
// shared_ptr, as makeHomeContentCacheStore arranges; shared_from_this throws otherwise.
QCoro::Task<std::optional<HomeContent>>
SharedPreferencesHomeContentCacheStore::read(QString accountId)
{
    auto self = shared_from_this();
    return m_chain.enqueue([self, accountId]() { return readEntry(self, accountId); });
}

QCoro::Task<> SharedPreferencesHomeContentCacheStore::write(QString accountId, HomeContent content)
{
    auto self = shared_from_this();
    return m_chain.enqueue([self, accountId, content = std::move(content)]() {
        return writeEntry(self, accountId, content);
    });
}

QCoro::Task<> SharedPreferencesHomeContentCacheStore::clearAccount(QString accountId)
{
    auto self = shared_from_this();
    return m_chain.enqueue([self, accountId]() { return clearEntry(self, accountId); });
}

// A static coroutine that takes its arguments by value: they live in its own frame, so it does not
// depend on the captures of the lambda that started it.
QCoro::Task<std::optional<HomeContent>> SharedPreferencesHomeContentCacheStore::readEntry(
    std::shared_ptr<SharedPreferencesHomeContentCacheStore> self, QString accountId)
{
    const QString account = accountId.trimmed();
    if (account.isEmpty())
        co_return std::nullopt;
    co_await self->m_preferences.open();
    const QString key = entryKey(account);
    const std::optional<QString> text = self->m_preferences.getString(key);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    // The result is carried out of the try block because co_await is not allowed inside a catch
    // handler, and the removal below has to await. Any std::exception from decoding counts as a
    // refused entry.
    std::optional<HomeContent> content;
    try {
        content = decodeEntry(*text, account, self->m_clock->nowUtc());
    } catch (const std::exception &) {
        content.reset();
    }
    if (!content) {
        // A refused entry is never worth keeping; a failed removal reaches the caller.
        if (!co_await self->m_preferences.remove(key))
            throw HomeContentCacheWriteError();
    }
    co_return content;
}

QCoro::Task<> SharedPreferencesHomeContentCacheStore::writeEntry(
    std::shared_ptr<SharedPreferencesHomeContentCacheStore> self, QString accountId,
    HomeContent content)
{
    const QString account = accountId.trimmed();
    if (account.isEmpty())
        co_return;
    co_await self->m_preferences.open();
    OrderedJson entry = OrderedJson::object();
    entry["schema_version"] = kSchemaVersion;
    entry["account_id"] = account;
    // Taken when the job runs, not when write was called, so time spent waiting in the queue does
    // not count towards the entry's age.
    entry["saved_at"] = IsoDateTime::formatUtc(self->m_clock->nowUtc());
    entry["content"] = homeContentToCacheJson(content);
    const QString text = QString::fromUtf8(toJsonBytes(entry));
    const QString key = entryKey(account);
    if (!co_await self->m_preferences.setString(key, text))
        throw HomeContentCacheWriteError();
}

QCoro::Task<> SharedPreferencesHomeContentCacheStore::clearEntry(
    std::shared_ptr<SharedPreferencesHomeContentCacheStore> self, QString accountId)
{
    const QString account = accountId.trimmed();
    if (account.isEmpty())
        co_return;
    co_await self->m_preferences.open();
    const QString key = entryKey(account);
    if (!co_await self->m_preferences.remove(key))
        throw HomeContentCacheWriteError();
}

std::shared_ptr<HomeContentCacheStore> makeHomeContentCacheStore(Ref &ref)
{
    return std::make_shared<SharedPreferencesHomeContentCacheStore>(ref.watch(preferencesProvider),
                                                                    ref.watch(clockProvider));
}

// Owns the store strongly, while the session listener holds only a weak pointer and so does not
// itself prolong the store's life.
class HomeContentCacheLifecycle
{
public:
    explicit HomeContentCacheLifecycle(std::shared_ptr<HomeContentCacheStore> cache)
        : store(std::move(cache))
    {}
    std::shared_ptr<HomeContentCacheStore> store;
};

std::shared_ptr<HomeContentCacheLifecycle> makeHomeContentCacheLifecycle(Ref &ref)
{
    auto lifecycle =
        std::make_shared<HomeContentCacheLifecycle>(ref.watch(homeContentCacheStoreProvider));
    const Logger logger = ref.read(loggerProvider);
    std::weak_ptr<HomeContentCacheStore> store = lifecycle->store;
    ref.listen(sessionStoreProvider,
               [store, logger](const SessionState *previous, const SessionState &next) {
                   const QString before =
                       previous ? previous->userId.value_or(QString()).trimmed() : QString();
                   // Acts only when a known account is left: "7" to none or to "8" clears the
                   // entry of 7, while none to "7" or "7" to " 7 " does nothing. The entry cleared
                   // is that of the previous account, not the new one.
                   if (before.isEmpty() || next.userId.value_or(QString()).trimmed() == before)
                       return;
                   // A failed clear is only logged: the entry expires on its own.
                   if (const auto alive = store.lock())
                       spawn(alive->clearAccount(before),
                             QStringLiteral("home_content_cache.clear_account"), logger);
               });
    return lifecycle;
}

} // namespace orvat
