/*
 * Holds the legal updates known for each scope key and answers what the user still has to see or
 * agree to. restoreFrom rebuilds three parts from the cache text: m_cache with the raw JSON,
 * m_heads with the newest release per key, and m_updates with the release whose texts and answer
 * are stored. The queries join an update from m_updates with the event id, dismissal or texts in
 * the m_cache entry of the same key, so both must change together. Restore before querying or
 * checking, since stored answers and heads are unknown until then.
 */
#include "remote_legal_state.h"

#include "app/models/legal/legal_errors.h"
#include "remote_legal_cache.h"

namespace orvat {

namespace {

const QString logTag = QStringLiteral("orvat.legal");

int compareVersions(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

QString reasonOf(const std::exception &e)
{
    // These errors carry their text in message(), so they are told apart by type before falling
    // back to what().
    if (const auto *format = dynamic_cast<const LegalFormatError *>(&e))
        return format->message();
    if (const auto *state = dynamic_cast<const LegalStateError *>(&e))
        return state->message();
    return QString::fromUtf8(e.what());
}

} // namespace

std::shared_ptr<RemoteLegalState> RemoteLegalState::create(LegalReleaseBinding package,
                                                           RemoteLegalSources sources,
                                                           std::shared_ptr<Clock> clock,
                                                           Logger logger)
{
    // The constructor is private, so make_shared cannot be used; check needs a shared_ptr owner
    // for shared_from_this.
    return std::shared_ptr<RemoteLegalState>(new RemoteLegalState(
        std::move(package), std::move(sources), std::move(clock), std::move(logger)));
}

RemoteLegalState::RemoteLegalState(LegalReleaseBinding package, RemoteLegalSources sources,
                                   std::shared_ptr<Clock> clock, Logger logger)
    : m_package(std::move(package))
    , m_sources(std::move(sources))
    , m_clock(std::move(clock))
    , m_logger(std::move(logger))
{}

RemoteLegalState::~RemoteLegalState() = default;

// The pointer goes into `list` and must not be used after a put, which may move or overwrite the
// entry.
const RemoteLegalUpdate *RemoteLegalState::find(const UpdateList &list, const QString &key)
{
    for (const auto &entry : list) {
        if (entry.key == key)
            return &entry.update;
    }
    return nullptr;
}

void RemoteLegalState::put(UpdateList &list, const RemoteLegalUpdate &update)
{
    const QString key = update.scopeKey();
    for (auto &entry : list) {
        if (entry.key == key) {
            // Replacing in place keeps the key's position, which decides the order in pending and
            // updates.
            entry.update = update;
            return;
        }
    }
    list.append({key, update});
}

const OrderedJson *RemoteLegalState::entryOf(const QString &key) const
{
    const auto it = m_cache.find(toStdString(key));
    // A member that is no object counts as absent. The pointer is valid until m_cache is next
    // changed.
    return it != m_cache.end() && it->is_object() ? &*it : nullptr;
}

void RemoteLegalState::notify()
{
    if (!m_disposed)
        emit changed();
}

QCoro::Task<> RemoteLegalState::restore()
{
    if (const auto text = m_sources.readCache())
        restoreFrom(*text);
    co_return;
}

void RemoteLegalState::restoreFrom(const QString &text)
{
    OrderedJson decoded;
    try {
        decoded = parseOrderedJson(text.toUtf8());
    } catch (const std::exception &) {
        resetCache(nullptr, QStringLiteral("Unreadable legal cache"));
        return;
    }
    if (!decoded.is_object()) {
        resetCache(nullptr, QStringLiteral("Unreadable legal cache"));
        return;
    }

    // Filled aside and moved into the members only after the whole cache has been read, so a
    // failure halfway leaves no mixture.
    UpdateList updates;
    UpdateList heads;
    try {
        const QDateTime now = m_clock->nowUtc();
        const qint64 packageVersion = m_package.legalVersion().value_or(0);
        for (auto it = decoded.begin(); it != decoded.end(); ++it) {
            const QString key = toQString(it.key());
            if (key == QLatin1String("_events"))
                continue;
            const OrderedJson &entry = it.value();
            if (!entry.is_object())
                throw LegalFormatError(QStringLiteral("Invalid cached legal entry"));
            const auto manifest = entry.find("manifest");
            const auto accepted = RemoteLegalUpdate::parse(
                manifest != entry.end() ? *manifest : OrderedJson(), m_package, now);
            // An entry that does not parse or sits under a wrong key gives no update, yet it does
            // not reset the cache.
            if (!accepted || accepted->scopeKey() != key)
                continue;

            // Without a stored head the manifest is its own head. A stored head may be newer but
            // must ask for the same consent, or the stored answer would stand for other terms.
            std::optional<RemoteLegalUpdate> head = accepted;
            if (const auto headIt = entry.find("head"); headIt != entry.end()) {
                head = RemoteLegalUpdate::parse(*headIt, m_package, now);
                if (!head || head->scopeKey() != key ||
                    head->legalVersion() < accepted->legalVersion() ||
                    !head->binding().sameConsentAs(accepted->binding(), accepted->scope())) {
                    throw LegalFormatError(QStringLiteral("Invalid cached legal head"));
                }
            }

            const int comparison = compareVersions(head->legalVersion(), packageVersion);
            if (comparison == 0 && !head->binding().sameConsentAs(m_package, head->scope()))
                throw LegalFormatError(QStringLiteral("Conflicting package legal version"));
            const bool covered = accepted->binding().sameConsentAs(m_package, accepted->scope());
            const bool answered = RemoteLegalCache::text(entry, "event_id").has_value();
            // With package version 5, an entry whose head is 4 is kept only when it was answered
            // and the package asks for the same consent, so that its proof stays available.
            if (comparison < 0 && !(covered && answered))
                continue;
            put(heads, *head);
            if (RemoteLegalCache::isTrue(entry, "head_only")) {
                // Only an entry covered by the shipped release may come without texts; otherwise
                // the user would have nothing to read.
                if (!covered)
                    throw LegalFormatError(QStringLiteral("Missing cached consent requirement"));
                continue;
            }
            const auto texts = entry.find("texts");
            RemoteLegalCache::verifyTexts(*accepted, texts != entry.end() ? &*texts : nullptr);
            // With package version 5, an unanswered head 6 with new terms becomes an update to
            // show; with the package's own terms only its head is kept.
            if ((comparison > 0 && !covered) || answered)
                put(updates, *accepted);
        }
    } catch (const std::exception &e) {
        // `decoded` is passed on so that its consent events can be salvaged.
        resetCache(&decoded, reasonOf(e));
        return;
    }
    m_cache = std::move(decoded);
    m_heads = std::move(heads);
    m_updates = std::move(updates);
}

// A damaged or conflicting cache must not lock the user out for good: it is
// read as absent, except for the consent events that can still be uploaded.
void RemoteLegalState::resetCache(const OrderedJson *decoded, const QString &reason)
{
    m_cache = OrderedJson::object();
    m_heads.clear();
    m_updates.clear();
    int kept = 0;
    if (decoded) {
        OrderedJson events = RemoteLegalCache::validEvents(*decoded, m_package.environment());
        kept = int(events.size());
        if (kept > 0)
            m_cache["_events"] = std::move(events);
    }
    m_logger.log(
        logTag,
        QStringLiteral("remote_cache_reset reason=%1 kept_events=%2").arg(reason).arg(kept));
}

std::optional<RemoteLegalUpdate> RemoteLegalState::forScope(const QString &scopeKey) const
{
    if (const RemoteLegalUpdate *update = find(m_updates, scopeKey))
        return *update;
    return std::nullopt;
}

bool RemoteLegalState::accepted(const RemoteLegalUpdate &update) const
{
    // An update that needs no consent never counts as accepted; pending drops it only once it is
    // dismissed.
    if (!update.requiresConsent())
        return false;
    const OrderedJson *entry = entryOf(update.scopeKey());
    return entry && RemoteLegalCache::text(*entry, "event_id").has_value();
}

std::optional<OrderedJson> RemoteLegalState::proof(const QString &scope) const
{
    const RemoteLegalUpdate *update = find(m_updates, scope);
    if (!update)
        return std::nullopt;
    if (!accepted(*update))
        throw LegalStateError(QStringLiteral("请先查看并同意相关协议更新"));
    // accepted has just found the entry and its event id, so both dereferences hold.
    return update->proof(*RemoteLegalCache::text(*entryOf(scope), "event_id"));
}

std::optional<RemoteLegalUpdate> RemoteLegalState::blocking() const
{
    const RemoteLegalUpdate *update = find(m_updates, QStringLiteral("bootstrap"));
    if (update && !accepted(*update))
        return *update;
    return std::nullopt;
}

std::optional<RemoteLegalUpdate> RemoteLegalState::pending() const
{
    // The bootstrap update comes first and ignores dismissal; the others follow in list order,
    // each skipped once accepted or dismissed.
    if (auto update = blocking())
        return update;
    for (const auto &entry : m_updates) {
        const OrderedJson *cached = entryOf(entry.key);
        if (!accepted(entry.update) && !(cached && RemoteLegalCache::isTrue(*cached, "dismissed")))
            return entry.update;
    }
    return std::nullopt;
}

QList<RemoteLegalUpdate> RemoteLegalState::updates() const
{
    QList<RemoteLegalUpdate> list;
    for (const auto &entry : m_updates)
        list.append(entry.update);
    return list;
}

std::optional<QString> RemoteLegalState::document(const RemoteLegalUpdate &update,
                                                  const QString &asset) const
{
    const OrderedJson *entry = entryOf(update.scopeKey());
    if (!entry)
        return std::nullopt;
    const auto texts = entry->find("texts");
    if (texts == entry->end() || !texts->is_object())
        return std::nullopt;
    return RemoteLegalCache::text(*texts, toStdString(asset).c_str());
}

void RemoteLegalState::dispose()
{
    // A running check reads the flag when it resumes; a cache write already begun still finishes,
    // but without a signal.
    m_disposed = true;
    disconnect(this, &RemoteLegalState::changed, nullptr, nullptr);
}

} // namespace orvat
