/*
 * Keeps short lists of groups as JSON text in the preferences store and hands them back while they
 * are fresh. The public read, write and clear calls each queue a static coroutine on the one
 * serial queue; that coroutine holds a shared pointer to the cache, so the object must be owned by
 * a shared_ptr. An entry repeats its scope, account and tab inside the JSON, and decoding checks
 * those and the age before a list is returned. A separate lifecycle object listens to the session
 * and queues a clear when an account is left.
 */
#include "group_summary_cache.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/json/json.h"
#include "framework/time/iso_date_time.h"

#include <QUrl>
#include <stdexcept>

namespace orvat {

namespace {

// The entry itself has no version field, so a change to its layout needs a new prefix to keep old
// text from reaching decodeEntry.
const QString kEntryPrefix = QStringLiteral("orvat_group_summary_v2.");
const QString kLegacyPrefix = QStringLiteral("orvat_group_summary_v1.");
// clearEntries walks this list, so a new tab has to be added here as well as in
// groupSummaryTabText, or its entries would outlive the account's clearing.
constexpr GroupSummaryTab kTabs[] = {GroupSummaryTab::joined, GroupSummaryTab::managed,
                                     GroupSummaryTab::recommended};

// A write the preferences store reported as not done.
class GroupSummaryCacheWriteError : public std::runtime_error
{
public:
    GroupSummaryCacheWriteError()
        : std::runtime_error("group summary cache write failed")
    {}
};

// Turns a false answer from the store into an exception, so callers of write and clearAccount
// learn of it the same way as of a store that throws.
void require(bool stored)
{
    if (!stored)
        throw GroupSummaryCacheWriteError();
}

// As a URI component is encoded on the web, so keys match those written there.
QString uriComponent(const QString &text)
{
    // The second argument names characters left as they are besides the unreserved ones. The bar
    // in a scope is escaped, so "prod|" becomes "prod%7C".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

// The pointer goes into `object` and is valid only while that Json lives. Null means the key is
// absent; a JSON null still gives a pointer, so callers check the type too.
const Json *field(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A missing or non-string value counts as a mismatch. The type is tested before the conversion,
// which would throw on any other type.
bool isText(const Json *value, const QString &expected)
{
    return value && value->is_string() && toQString(value->get<std::string>()) == expected;
}

ChatGroupSummary cachedSummary(const Json &item)
{
    // An item that is not an object leaves `id` null, which leaves the other three null, so the
    // one condition below covers every malformed shape.
    const Json *id = item.is_object() ? field(item, "id") : nullptr;
    const Json *name = id ? field(item, "name") : nullptr;
    const Json *avatar = id ? field(item, "avatar_url") : nullptr;
    const Json *members = id ? field(item, "member_count") : nullptr;
    if (!id || !id->is_number_integer() || !name || !name->is_string() || !avatar ||
        !avatar->is_string() || !members || !members->is_number_integer())
        throw std::invalid_argument("malformed cached group");
    ChatGroupSummary summary;
    summary.id = id->get<qint64>();
    summary.name = toQString(name->get<std::string>());
    summary.avatarUrl = toQString(avatar->get<std::string>());
    summary.memberCount = members->get<qint64>();
    summary.status = QStringLiteral("cached");
    summary.viewerRole = QStringLiteral("unknown");
    summary.membershipStatus = QStringLiteral("unknown");
    summary.joinPolicy = QStringLiteral("open");
    summary.memberLimit = 0;
    return summary;
}

// Throws on anything that is not this scope's, account's and tab's fresh entry.
QList<ChatGroupSummary> decodeEntry(const QString &text, const QString &scope,
                                    const QString &account, const QString &tab,
                                    const QDateTime &now)
{
    const std::optional<Json> stored = tryParseJson(text.toUtf8());
    if (!stored || !stored->is_object())
        throw std::invalid_argument("cache entry must be an object");
    const Json &object = *stored;
    // The key already carries these three values; comparing the body too keeps text that ended up
    // under another key from being shown as this account's list.
    if (!isText(field(object, "environment_scope"), scope) ||
        !isText(field(object, "account"), account) || !isText(field(object, "tab"), tab))
        throw std::invalid_argument("foreign cache entry");
    const Json *savedText = field(object, "saved_at");
    const std::optional<QDateTime> saved =
        savedText && savedText->is_string()
            ? IsoDateTime::parse(toQString(savedText->get<std::string>()))
            : std::nullopt;
    if (!saved)
        throw std::invalid_argument("unreadable save time");
    const qint64 age = saved->msecsTo(now);
    // The limit is 900 s, or 900000 ms, and is exclusive: an entry saved at 12:00:00 still passes
    // at 12:14:59 and is refused at 12:15:00. A negative age means the clock now stands before the
    // save time.
    if (age < 0 || age >= std::chrono::milliseconds(GroupSummaryCache::kValidity).count())
        throw std::invalid_argument("cache entry out of date");
    const Json *items = field(object, "items");
    if (!items || !items->is_array())
        throw std::invalid_argument("items must be a list");
    QList<ChatGroupSummary> summaries;
    // One malformed item throws out of the loop, so the entry is refused as a whole and no partial
    // list is returned.
    for (const Json &item : *items)
        summaries.append(cachedSummary(item));
    return summaries;
}

// Takes the task by value, so this coroutine's frame owns the work until it ends.
QCoro::Task<> ignoreFailure(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // A leftover entry is refused again at its next read.
    }
}

// Both parameters are by value: the frame keeps its own copies across the suspension, and callers
// may pass a temporary key.
QCoro::Task<> removeQuietly(Preferences preferences, QString key)
{
    try {
        co_await preferences.remove(key);
    } catch (...) {
        // As above: refused again next time.
    }
}

} // namespace

QString groupSummaryTabText(GroupSummaryTab tab)
{
    switch (tab) {
    case GroupSummaryTab::joined:
        return QStringLiteral("joined");
    case GroupSummaryTab::managed:
        return QStringLiteral("managed");
    case GroupSummaryTab::recommended:
        return QStringLiteral("recommended");
    }
    // Reached only by a value outside the enum.
    return {};
}

GroupSummaryCache::GroupSummaryCache(Preferences preferences, QString environment,
                                     QString apiBaseUrl, std::shared_ptr<Clock> clock)
    : m_preferences(std::move(preferences))
    , m_environment(std::move(environment))
    , m_apiBaseUrl(std::move(apiBaseUrl))
    , m_clock(std::move(clock))
{}

QString GroupSummaryCache::scope() const
{
    return m_environment + QLatin1Char('|') + m_apiBaseUrl;
}

QString GroupSummaryCache::entryKey(const QString &account, GroupSummaryTab tab) const
{
    // For account "a b" and the joined tab the key ends in ".a%20b.joined".
    return kEntryPrefix + uriComponent(scope()) + QLatin1Char('.') + uriComponent(account) +
           QLatin1Char('.') + groupSummaryTabText(tab);
}

QString GroupSummaryCache::legacyEntryKey(const QString &account, GroupSummaryTab tab)
{
    return kLegacyPrefix + uriComponent(account) + QLatin1Char('.') + groupSummaryTabText(tab);
}

QCoro::Task<std::optional<QList<ChatGroupSummary>>> GroupSummaryCache::read(QString account,
                                                                            GroupSummaryTab tab)
{
    // The queued closure shares ownership, so the cache outlives a wait in its own queue. The work
    // is a static coroutine with by-value parameters rather than a coroutine lambda, whose
    // captures would die with the closure.
    auto self = shared_from_this();
    return m_queue.enqueue([self, account, tab]() { return readEntry(self, account, tab); });
}

QCoro::Task<> GroupSummaryCache::write(QString account, GroupSummaryTab tab,
                                       QList<ChatGroupSummary> summaries)
{
    auto self = shared_from_this();
    return m_queue.enqueue(
        [self, account, tab, summaries]() { return writeEntry(self, account, tab, summaries); });
}

QCoro::Task<> GroupSummaryCache::clearAccount(QString account)
{
    auto self = shared_from_this();
    return m_queue.enqueue([self, account]() { return clearEntries(self, account); });
}

QCoro::Task<std::optional<QList<ChatGroupSummary>>>
GroupSummaryCache::readEntry(std::shared_ptr<GroupSummaryCache> self, QString account,
                             GroupSummaryTab tab)
{
    // Read, write and clear all trim the account the same way, so " 7 " and "7" reach the same
    // entry.
    const QString owner = account.trimmed();
    if (owner.isEmpty())
        co_return std::nullopt;
    std::optional<QString> text;
    // A store that cannot be opened or read counts as no entry; nothing is deleted, because no
    // text has been judged yet.
    try {
        co_await self->m_preferences.open();
        text = self->m_preferences.getString(self->entryKey(owner, tab));
    } catch (...) {
        co_return std::nullopt;
    }
    // Done before the check for a missing entry, so the old one goes even when there is nothing in
    // the current format.
    co_await removeQuietly(self->m_preferences, legacyEntryKey(owner, tab));
    if (!text)
        co_return std::nullopt;
    try {
        co_return decodeEntry(*text, self->scope(), owner, groupSummaryTabText(tab),
                              self->m_clock->nowUtc());
    } catch (const std::exception &) {
    }
    // Only a refused entry gets here, since a good one has already returned. The removal stands
    // after the handler because C++ does not allow co_await inside a catch block.
    co_await removeQuietly(self->m_preferences, self->entryKey(owner, tab));
    co_return std::nullopt;
}

QCoro::Task<> GroupSummaryCache::writeEntry(std::shared_ptr<GroupSummaryCache> self,
                                            QString account, GroupSummaryTab tab,
                                            QList<ChatGroupSummary> summaries)
{
    const QString owner = account.trimmed();
    if (owner.isEmpty())
        co_return;
    OrderedJson items = OrderedJson::array();
    // Of 60 summaries the first 50 are kept, of 10 all 10. An empty list is stored too and reads
    // back as an empty list, which differs from no entry.
    for (const ChatGroupSummary &summary : summaries.mid(0, kMaxItems)) {
        OrderedJson item = OrderedJson::object();
        item["id"] = summary.id;
        item["name"] = toStdString(summary.name);
        item["avatar_url"] = toStdString(summary.avatarUrl);
        item["member_count"] = summary.memberCount;
        items.push_back(std::move(item));
    }
    OrderedJson entry = OrderedJson::object();
    // These field names and value forms must match what decodeEntry and cachedSummary look for, or
    // each entry would be refused and deleted at its next read.
    entry["environment_scope"] = toStdString(self->scope());
    entry["account"] = toStdString(owner);
    entry["tab"] = toStdString(groupSummaryTabText(tab));
    entry["saved_at"] = toStdString(IsoDateTime::formatUtc(self->m_clock->nowUtc()));
    entry["items"] = std::move(items);
    co_await self->m_preferences.open();
    require(co_await self->m_preferences.setString(self->entryKey(owner, tab),
                                                   QString::fromUtf8(toJsonBytes(entry))));
}

QCoro::Task<> GroupSummaryCache::clearEntries(std::shared_ptr<GroupSummaryCache> self,
                                              QString account)
{
    const QString owner = account.trimmed();
    if (owner.isEmpty())
        co_return;
    co_await self->m_preferences.open();
    // Every tab is tried, so one failure leaves as little behind as it can.
    bool removed = true;
    for (const GroupSummaryTab tab : kTabs) {
        // Awaited into its own variable: in `removed && co_await ...` the short circuit would skip
        // the tabs after the first false.
        const bool done = co_await self->m_preferences.remove(self->entryKey(owner, tab));
        removed = removed && done;
    }
    require(removed);
}

std::shared_ptr<GroupSummaryCache> makeGroupSummaryCache(Ref &ref)
{
    return std::make_shared<GroupSummaryCache>(
        ref.watch(preferencesProvider), QStringLiteral("prod"), ref.watch(apiBaseUrlProvider),
        ref.watch(clockProvider));
}

// Owns the cache, so the weak pointer held by the session listener can be locked for as long as
// this object lives.
class GroupSummaryCacheLifecycle
{
public:
    explicit GroupSummaryCacheLifecycle(std::shared_ptr<GroupSummaryCache> cache)
        : cache(std::move(cache))
    {}
    std::shared_ptr<GroupSummaryCache> cache;
};

std::shared_ptr<GroupSummaryCacheLifecycle> makeGroupSummaryCacheLifecycle(Ref &ref)
{
    auto lifecycle =
        std::make_shared<GroupSummaryCacheLifecycle>(ref.watch(groupSummaryCacheProvider));
    const Logger logger = ref.read(loggerProvider);
    std::weak_ptr<GroupSummaryCache> cache = lifecycle->cache;
    ref.listen(sessionStoreProvider,
               [cache, logger](const SessionState *previous, const SessionState &next) {
                   const QString before =
                       previous ? previous->userId.value_or(QString()).trimmed() : QString();
                   if (before.isEmpty())
                       return;
                   const QString after = next.userId.value_or(QString()).trimmed();
                   // Going from "7" to "7" while still authenticated clears nothing. Going from
                   // "7" to no account, to "8", or to "7" without authentication clears the
                   // entries of "7".
                   if (after == before && next.isAuthenticated())
                       return;
                   // The listener cannot await, so the clearing is spawned. It still goes through
                   // the cache's queue and therefore runs after writes queued earlier.
                   if (const auto alive = cache.lock())
                       spawn(ignoreFailure(alive->clearAccount(before)),
                             QStringLiteral("group_summary_cache.clear_account"), logger);
               });
    return lifecycle;
}

} // namespace orvat
