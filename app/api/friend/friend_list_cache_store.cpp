/*
 * Keeps friend-list answers as JSON strings in the preferences, one per request, beside a
 * per-account index that bounds their number. Writes, removals and account clears go through one
 * queue, because each changes several keys in steps. Reads bypass the queue and check an entry
 * against the request before returning it; a refused entry is removed and reported as a miss. The
 * lifecycle object at the end listens to the session and clears an account's entries once the
 * token no longer names that account.
 */
#include "friend_list_cache_store.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/access_token_subject.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/crypto/sha256.h"
#include "framework/time/iso_date_time.h"

#include <stdexcept>

namespace orvat {

namespace {

const QString kEntryPrefix = QStringLiteral("orvat_friend_list_cache_v1");
const QString kIndexPrefix = QStringLiteral("orvat_friend_list_cache_index_v1");

// A write the preferences store reported as not done.
class FriendListCacheWriteError : public std::runtime_error
{
public:
    FriendListCacheWriteError()
        : std::runtime_error("friend list cache write failed")
    {}
};

// Why a stored entry is refused; internal, never shown.
class RefusedEntry : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Turns a false result of the store into an exception, so that a failed step ends the coroutine
// before the later steps run.
void require(bool stored)
{
    if (!stored)
        throw FriendListCacheWriteError();
}

// Accepts the rows under `items` or, when that is missing or null, under `list`. An `items` of
// another type is refused without a look at `list`; an empty array passes.
bool isObjectList(const Json &data)
{
    const auto items = data.find("items");
    const Json *list = items != data.end() && !items->is_null() ? &*items : nullptr;
    if (!list) {
        const auto fallback = data.find("list");
        list = fallback != data.end() && !fallback->is_null() ? &*fallback : nullptr;
    }
    if (!list || !list->is_array())
        return false;
    for (const Json &item : *list) {
        if (!item.is_object())
            return false;
    }
    return true;
}

// Rebuilds the entry from its stored text or throws RefusedEntry, the exception readEntry answers
// by deleting the entry. `saved_at` is not looked at, so age alone never refuses an entry.
FriendListCacheEntry decodeEntry(const QString &text, const FriendListCacheRequest &request)
{
    const std::optional<Json> stored = tryParseJson(text.toUtf8());
    if (!stored || !stored->is_object())
        throw RefusedEntry("cache must be object");
    const Json &object = *stored;
    const auto field = [&object](const char *key) {
        const auto found = object.find(key);
        return found == object.end() ? Json() : *found;
    };
    const Json version = field("schema_version");
    const Json account = field("account_id");
    const Json signature = field("request_signature");
    // Each type test stands before its get, since get throws a JSON type error on a wrong type,
    // which readEntry does not treat as a refusal. Comparing the whole signature also catches text
    // stored under this key for another request.
    if (!version.is_number_integer() || version.get<qint64>() != 1 ||
        !account.is_number_integer() || account.get<qint64>() != request.accountId ||
        !signature.is_string() ||
        QString::fromStdString(signature.get<std::string>()) != request.signature())
        throw RefusedEntry("cache identity mismatch");
    const Json data = field("data");
    if (!data.is_object())
        throw RefusedEntry("data must be object");
    if (!isObjectList(data))
        throw RefusedEntry("items must be object list");
    FriendListCacheEntry entry{data, std::nullopt};
    const Json tag = field("etag");
    if (!tag.is_null()) {
        const QString trimmed = jsonValueText(tag).trimmed();
        if (!trimmed.isEmpty())
            entry.entityTag = trimmed;
    }
    return entry;
}

} // namespace

// Serves both as hash input for the entry key and as the identity stored in the entry, so changing
// a field name or the order makes older entries unreachable.
QString FriendListCacheRequest::signature() const
{
    OrderedJson json = OrderedJson::object();
    json["account_id"] = accountId;
    json["keyword"] = keyword.toStdString();
    json["cursor"] = cursor.toStdString();
    json["limit"] = limit;
    return QString::fromUtf8(toJsonBytes(json));
}

SharedPreferencesFriendListCacheStore::SharedPreferencesFriendListCacheStore(
    Preferences preferences, std::shared_ptr<Clock> clock)
    : m_preferences(std::move(preferences))
    , m_clock(std::move(clock))
{}

QString SharedPreferencesFriendListCacheStore::entryKey(const FriendListCacheRequest &request)
{
    return entryPrefix(request.accountId) + Sha256::hexOfUtf8(request.signature());
}

QString SharedPreferencesFriendListCacheStore::indexKey(qint64 accountId)
{
    return kIndexPrefix + QLatin1Char('_') + QString::number(accountId);
}

// The closing underscore keeps accounts apart: without it the prefix of account 1 would also match
// the keys of account 12, and clearing one would delete the other's entries.
QString SharedPreferencesFriendListCacheStore::entryPrefix(qint64 accountId)
{
    return kEntryPrefix + QLatin1Char('_') + QString::number(accountId) + QLatin1Char('_');
}

QCoro::Task<std::optional<FriendListCacheEntry>>
SharedPreferencesFriendListCacheStore::read(FriendListCacheRequest request)
{
    // shared_from_this needs an instance owned by a shared_ptr, as makeFriendListCacheStore
    // creates it. The static coroutine holds that pointer and so keeps the store alive while it is
    // suspended.
    return readEntry(shared_from_this(), std::move(request));
}

QCoro::Task<> SharedPreferencesFriendListCacheStore::write(FriendListCacheRequest request,
                                                           FriendListCacheEntry entry)
{
    auto self = shared_from_this();
    return m_chain.enqueue([self, request, entry]() { return writeEntry(self, request, entry); });
}

QCoro::Task<> SharedPreferencesFriendListCacheStore::remove(FriendListCacheRequest request)
{
    auto self = shared_from_this();
    return m_chain.enqueue([self, request]() { return removeEntry(self, request); });
}

QCoro::Task<> SharedPreferencesFriendListCacheStore::clearAccount(qint64 accountId)
{
    auto self = shared_from_this();
    return m_chain.enqueue([self, accountId]() { return clearEntries(self, accountId); });
}

// Runs outside the queue because it awaits remove, which is queued: from inside the queue it would
// wait for itself.
QCoro::Task<std::optional<FriendListCacheEntry>> SharedPreferencesFriendListCacheStore::readEntry(
    std::shared_ptr<SharedPreferencesFriendListCacheStore> self, FriendListCacheRequest request)
{
    std::optional<QString> text;
    try {
        co_await self->m_preferences.open();
        text = self->m_preferences.getString(entryKey(request));
    } catch (...) {
        // A store that cannot be opened or read counts as a miss, and nothing is deleted.
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    try {
        co_return decodeEntry(*text, request);
    } catch (const RefusedEntry &) {
    }
    // C++ does not allow co_await inside a catch block, hence the empty handler above and the
    // removal after it.
    try {
        co_await self->remove(request);
    } catch (...) {
        // A miss either way; the next write replaces the entry.
    }
    co_return std::nullopt;
}

QCoro::Task<> SharedPreferencesFriendListCacheStore::writeEntry(
    std::shared_ptr<SharedPreferencesFriendListCacheStore> self, FriendListCacheRequest request,
    FriendListCacheEntry entry)
{
    co_await self->m_preferences.open();
    const QString key = entryKey(request);
    OrderedJson stored = OrderedJson::object();
    stored["schema_version"] = 1;
    stored["account_id"] = request.accountId;
    stored["request_signature"] = request.signature().toStdString();
    stored["etag"] = entry.entityTag ? OrderedJson(entry.entityTag->toStdString()) : OrderedJson();
    stored["data"] = parseOrderedJson(toJsonBytes(entry.data));
    stored["saved_at"] = IsoDateTime::formatUtc(self->m_clock->nowUtc()).toStdString();
    // The entry is stored before the index names it. If a later step fails, the entry may be
    // missing from the index, but clearEntries still finds it, as it goes by prefix.
    require(co_await self->m_preferences.setString(key, QString::fromUtf8(toJsonBytes(stored))));

    QStringList index = self->indexOf(request.accountId);
    // Removing and appending moves a rewritten key to the end, which leaves the least recently
    // written key in front. With 128 keys listed, a new one makes 129 and the loop drops one;
    // rewriting a listed key stays at 128.
    index.removeAll(key);
    index.append(key);
    while (index.size() > kMaxEntriesPerAccount) {
        const QString oldest = index.takeFirst();
        require(co_await self->m_preferences.remove(oldest));
    }
    const Json list = index;
    require(co_await self->m_preferences.setString(indexKey(request.accountId),
                                                   QString::fromUtf8(toJsonBytes(list))));
}

QCoro::Task<> SharedPreferencesFriendListCacheStore::removeEntry(
    std::shared_ptr<SharedPreferencesFriendListCacheStore> self, FriendListCacheRequest request)
{
    co_await self->m_preferences.open();
    const QString key = entryKey(request);
    require(co_await self->m_preferences.remove(key));
    QStringList index = self->indexOf(request.accountId);
    index.removeAll(key);
    const Json list = index;
    require(co_await self->m_preferences.setString(indexKey(request.accountId),
                                                   QString::fromUtf8(toJsonBytes(list))));
}

QCoro::Task<> SharedPreferencesFriendListCacheStore::clearEntries(
    std::shared_ptr<SharedPreferencesFriendListCacheStore> self, qint64 accountId)
{
    co_await self->m_preferences.open();
    // Goes by prefix rather than by the index, so entries the index does not list go too. The
    // index key starts differently and needs its own removal.
    require(co_await self->m_preferences.clear(entryPrefix(accountId)));
    require(co_await self->m_preferences.remove(indexKey(accountId)));
}

// Reads the preferences without opening them, so callers open them first.
QStringList SharedPreferencesFriendListCacheStore::indexOf(qint64 accountId) const
{
    QStringList keys;
    const std::optional<QString> text = m_preferences.getString(indexKey(accountId));
    const std::optional<Json> list = text ? tryParseJson(text->toUtf8()) : std::nullopt;
    if (!list || !list->is_array())
        return keys;
    const QString prefix = entryPrefix(accountId);
    for (const Json &key : *list) {
        if (!key.is_string())
            continue;
        const QString text = QString::fromStdString(key.get<std::string>());
        // Keys outside this account's prefix are skipped, so that trimming in writeEntry cannot
        // remove another account's entry; duplicates are skipped so that each key counts once
        // toward the limit.
        if (text.startsWith(prefix) && !keys.contains(text))
            keys.append(text);
    }
    return keys;
}

std::optional<qint64> friendCacheAccountIdFromAccessToken(const std::optional<QString> &token)
{
    return accessTokenSubject(token);
}

std::shared_ptr<FriendListCacheStore> makeFriendListCacheStore(Ref &ref)
{
    return std::make_shared<SharedPreferencesFriendListCacheStore>(ref.watch(preferencesProvider),
                                                                   ref.watch(clockProvider));
}

// Owns the store while the lifecycle lives; the session listener holds just a weak pointer to it.
class FriendListCacheLifecycle
{
public:
    explicit FriendListCacheLifecycle(std::shared_ptr<FriendListCacheStore> cache)
        : store(std::move(cache))
    {}
    std::shared_ptr<FriendListCacheStore> store;
};

std::shared_ptr<FriendListCacheLifecycle> makeFriendListCacheLifecycle(Ref &ref)
{
    auto lifecycle =
        std::make_shared<FriendListCacheLifecycle>(ref.watch(friendListCacheStoreProvider));
    const Logger logger = ref.read(loggerProvider);
    std::weak_ptr<FriendListCacheStore> store = lifecycle->store;
    ref.listen(sessionStoreProvider, [store, logger](const SessionState *previous,
                                                     const SessionState &next) {
        const std::optional<qint64> before =
            previous ? friendCacheAccountIdFromAccessToken(previous->accessToken) : std::nullopt;
        // A renewed token for the same account compares equal and keeps the cache; a move from
        // account 7 to 8, or from 7 to none, clears account 7.
        if (!before || friendCacheAccountIdFromAccessToken(next.accessToken) == before)
            return;
        // The listener is a plain callback and cannot await, so the clearing is spawned as a task
        // of its own.
        if (const auto alive = store.lock())
            spawn(alive->clearAccount(*before), QStringLiteral("friend_list_cache.clear_account"),
                  logger);
    });
    return lifecycle;
}

} // namespace orvat
