/*
 * Serves page answers from memory or storage and refetches old ones behind the page. A load passes
 * through runLoad to read(), then either returns the copy and spawns a refresh or waits in
 * sharedFetch, whose runFetch checks, stores and remembers the answer. Storage work is queued on
 * m_serial, while the in-memory tables are changed directly between suspensions. Coroutines carry
 * the scope and epoch they started with and compare them again after waiting, because configure()
 * may have switched accounts meanwhile. Until configure() has named an account, loads go straight
 * to the fetch.
 */
#include "primary_page_cache.h"

#include "app/core/errors/api_exception.h"
#include "display_cache_limits.h"
#include "display_cache_names.h"
#include "framework/async/spawn.h"

#include <QMetaObject>
#include <algorithm>

namespace orvat {

namespace {

const QString logTag = QStringLiteral("orvat.display_cache");

// Uses the cancelled type so that isTransient flags it and recordFailure leaves the tables alone.
ApiException accountSwitched()
{
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("账号已切换"));
}

// Rethrowing is how the exception behind the pointer is reached; one not derived from
// std::exception gives "unknown".
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// Connection trouble passes; anything else means the stored copy is wrong.
bool isTransient(std::exception_ptr error, bool *cancelled)
{
    *cancelled = false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        switch (e.type()) {
        // Cancellation says nothing about the stored copy, so it is flagged apart and
        // recordFailure neither drops the copy nor marks it stale.
        case ApiExceptionType::cancelled:
            *cancelled = true;
            return false;
        case ApiExceptionType::connection:
        case ApiExceptionType::timeout:
        case ApiExceptionType::server:
            return true;
        default:
            return false;
        }
    } catch (...) {
        // An exception of another type counts as passing too, which keeps the stored copy.
        return true;
    }
}

// The path of an inactive cache. The check still runs, so a bad answer fails here just as it does
// in runFetch.
QCoro::Task<Json> fetchChecked(DisplayCacheLoader::Fetch fetch, DisplayCacheLoader::Check check)
{
    Json data = co_await fetch();
    check(data);
    co_return data;
}

// Lets clearAccount, which is no coroutine itself, return a finished task when there is nothing to
// clear.
QCoro::Task<> completed()
{
    co_return;
}

// Drops the outcome value but lets exceptions through, which runRemember and runRevokeReadGate
// rely on to notice a failed write.
QCoro::Task<> discardOutcome(QCoro::Task<DisplayCacheStorage::WriteOutcome> pending)
{
    co_await std::move(pending);
}

// The check follows the read because the account can change while storage works, and a copy from
// the earlier session must not reach the caller.
QCoro::Task<std::optional<Json>> readIfCurrent(DisplayCacheStorage storage,
                                               std::weak_ptr<PrimaryPageCache> weak, QString key,
                                               QString scope, qint64 epoch)
{
    std::optional<Json> data = co_await storage.read(scope, key);
    const auto cache = weak.lock();
    if (!cache || !cache->isCurrent(scope, epoch))
        co_return std::nullopt;
    co_return data;
}

// Checks when the job's turn comes, not when it was queued, so a removal left over from an earlier
// epoch does not delete what a newer session stored under the same key.
QCoro::Task<> removeIfCurrent(DisplayCacheStorage storage, std::weak_ptr<PrimaryPageCache> weak,
                              QString key, QString scope, qint64 epoch)
{
    const auto cache = weak.lock();
    if (!cache || !cache->isCurrent(scope, epoch))
        co_return;
    co_await storage.remove(scope, key);
}

// Storage is cleared without a currency check, since configure() clears a scope it has just left.
// Memory is dropped only if that scope is still the configured one; otherwise it holds the next
// account's answers.
QCoro::Task<> clearStoredScope(DisplayCacheStorage storage, std::weak_ptr<PrimaryPageCache> weak,
                               QString scope, std::function<void()> dropMemory)
{
    if (const auto cache = weak.lock(); cache && cache->scope() == scope)
        dropMemory();
    co_await storage.clearScope(scope);
}

} // namespace

// -- construction and configuration ------------------------------------------

std::shared_ptr<PrimaryPageCache> PrimaryPageCache::create(DisplayCacheMode mode, Services services)
{
    // Ownership by a shared_ptr is required: the methods call shared_from_this() to keep the cache
    // alive while their coroutines wait.
    return std::make_shared<PrimaryPageCache>(Token{}, mode, std::move(services));
}

PrimaryPageCache::PrimaryPageCache(Token, DisplayCacheMode mode, Services services)
    : m_mode(mode)
    , m_storage(std::move(services.preferences), std::move(services.secureStore),
                std::move(services.clock), std::move(services.logger))
    , m_environmentScope(std::move(services.environmentScope))
    , m_memory(displaycache::maxMemoryValues, displaycache::maxMemoryBytes)
{}

PrimaryPageCache::~PrimaryPageCache() = default;

void PrimaryPageCache::configure(const std::optional<QString> &accountId, qint64 epoch)
{
    // A missing, empty or blank id all end up as no scope, which makes the cache inactive.
    const QString id = accountId.value_or(QString()).trimmed();
    std::optional<QString> scope;
    if (isEnabled() && !id.isEmpty())
        scope = DisplayCacheNames::accountScope(m_environmentScope, id);
    // Repeating the current configuration must change nothing, or it would throw away the tables
    // and delete the stored copies.
    if (scope == m_scope && epoch == m_epoch)
        return;
    // Kept before m_scope is overwritten, for the clearing below. On the first call of a run it is
    // empty, so copies stored by an earlier run stay readable.
    const std::optional<QString> previous = m_scope;
    m_scope = scope;
    m_epoch = epoch;
    resetTables();
    // A sign-out or a new sign-in leaves nothing of the previous session behind.
    if (previous)
        spawn(clearScope(*previous), QStringLiteral("display_cache.clear_previous"), logger());
    notifyListeners();
}

// Comparing the epoch too catches a return to the same account: work begun for scope A at epoch 1
// is no longer current once A is configured with epoch 2.
bool PrimaryPageCache::isCurrent(const QString &scope, qint64 epoch) const
{
    return isActive() && *m_scope == scope && m_epoch == epoch;
}

bool PrimaryPageCache::isActive() const
{
    return isEnabled() && m_scope.has_value() && !m_disposed;
}

// Forgetting m_fetches and m_refreshes does not stop the running tasks. They go on, find their
// scope or epoch outdated, and leave the new tables alone.
void PrimaryPageCache::resetTables()
{
    m_memory.clear();
    m_keys.clear();
    m_keyOrder.clear();
    m_visibleViews.clear();
    m_staleKeys.clear();
    m_failures.clear();
    m_noticeShown = false;
    m_fetches.clear();
    m_refreshes.clear();
}

void PrimaryPageCache::dispose()
{
    if (m_disposed)
        return;
    // Set first, because isActive() and with it isCurrent() turn false from here on, so coroutines
    // still waiting stop changing state when they resume.
    m_disposed = true;
    m_changes.close();
    disconnect(this, &PrimaryPageCache::changed, nullptr, nullptr);
}

// Merges calls into one signal: three changes before the event loop runs give a single `changed`.
// Queuing also means listeners do not run in the middle of an update.
void PrimaryPageCache::notifyListeners()
{
    if (m_disposed || m_notifyPending)
        return;
    m_notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before emitting, so a listener that changes the cache again can queue the next
            // signal.
            m_notifyPending = false;
            if (!m_disposed)
                emit changed();
        },
        Qt::QueuedConnection);
}

// -- loading --------------------------------------------------------------------

QCoro::Task<Json> PrimaryPageCache::load(QString viewKey, QString section, Fetch fetch, Check check,
                                         QString view, FailureNotice notice)
{
    // Has to be tested before runLoad, which dereferences m_scope at its start. A QCoro task runs
    // at once up to its first suspension, so nothing can intervene.
    if (!isActive())
        return fetchChecked(std::move(fetch), std::move(check));
    return runLoad(shared_from_this(), std::move(viewKey), std::move(section), std::move(fetch),
                   std::move(check), std::move(view), notice);
}

QCoro::Task<Json> PrimaryPageCache::runLoad(Self self, QString key, QString section, Fetch fetch,
                                            Check check, QString view, FailureNotice notice)
{
    const QString scope = *self->m_scope;
    const qint64 epoch = self->m_epoch;
    // Sampled before the first suspension, so what counts is whether a FreshReads object existed
    // when the load was made, not when its read finished.
    const bool fresh = self->m_freshReadDepth > 0;
    {
        // The reference stays inside this block because another load may insert into m_keys during
        // the wait below, and a QHash insert can invalidate references.
        KeyRecord &rec = self->record(key);
        if (fresh)
            ++rec.freshReads;
        rec.view = view.isEmpty() ? section : view;
        rec.section = section;
        rec.notice = notice;
    }

    std::optional<Json> stored = co_await self->read(key);
    if (!self->isCurrent(scope, epoch))
        throw accountSwitched();
    // Keeps the request itself, so runRevalidator can repeat it later without the caller. The
    // newest load of the key replaces the earlier pair.
    self->record(key).revalidator = Revalidator{fetch, check};

    // A fresh read does not fall back to the stored copy: its failure goes to the caller. Both
    // exits must lower freshReads, or later background failures of this key would stay without a
    // notice.
    if (fresh) {
        try {
            Json data = co_await sharedFetch(self, key, fetch, check, scope, epoch);
            self->endFreshRead(key, scope, epoch);
            co_return data;
        } catch (...) {
            self->endFreshRead(key, scope, epoch);
            throw;
        }
    }

    bool usable = false;
    if (stored) {
        try {
            check(*stored);
            usable = true;
        } catch (...) {
            // Written by an older version, perhaps: fetched anew below.
            self->logger().log(logTag, QStringLiteral("stored_copy_rejected"));
        }
    }
    if (usable) {
        const KeyRecord &rec = self->record(key);
        // fetchedAt is set by fetches of this run, so a copy from an earlier run has none and is
        // refreshed at once. With a limit of 30 seconds, a copy aged 29 is returned as it is,
        // while one aged 30 is returned and also refreshed.
        if (!rec.fetchedAt || self->ageOf(*rec.fetchedAt) >= displaycache::refreshAfter) {
            self->markStale(key, section);
            self->notifyListeners();
            spawn(runRevalidator(self, key), QStringLiteral("display_cache.revalidate"),
                  self->logger());
        }
        Json copy = std::move(*stored);
        co_return copy;
    }

    try {
        Json data = co_await sharedFetch(self, key, fetch, check, scope, epoch);
        co_return data;
    } catch (...) {
        // Reached with a stored copy that the check rejected. Without a copy there is nothing to
        // mark stale or drop, and the caller just gets the error.
        if (stored)
            self->recordFailure(std::current_exception(), key, Automatic::No, scope, epoch);
        throw;
    }
}

// Joins a running fetch of the key, in which case the first caller's fetch and check are used and
// the ones passed here are ignored. resetTables() empties the table, so a joined fetch belongs to
// the same session.
QCoro::Task<Json> PrimaryPageCache::sharedFetch(Self self, QString key, Fetch fetch, Check check,
                                                QString scope, qint64 epoch)
{
    SharedTask<Json> running = self->m_fetches.value(key);
    if (!running.isValid()) {
        running = SharedTask<Json>(runFetch(self, key, fetch, check, scope, epoch));
        // A fetch that finished without suspending is not entered, since a finished task in the
        // table would go on answering later loads with old data.
        if (!running.isDone()) {
            self->m_fetches.insert(key, running);
            std::weak_ptr<PrimaryPageCache> weak = self;
            running.whenDone([weak, key, running] {
                // The comparison matters after an account switch: the old fetch may end when a new
                // one is already entered under the same key, and must not remove it.
                if (const auto cache = weak.lock(); cache && cache->m_fetches.value(key) == running)
                    cache->m_fetches.remove(key);
            });
        }
    }
    Json data = co_await running;
    co_return data;
}

QCoro::Task<Json> PrimaryPageCache::runFetch(Self self, QString key, Fetch fetch, Check check,
                                             QString scope, qint64 epoch)
{
    Json data = co_await fetch();
    // Checked before anything is stored, so a rejected answer replaces neither the memory value
    // nor the stored one.
    check(data);
    // The answer belongs to the session that asked for it; after a switch it is neither stored nor
    // handed out.
    if (!self->isCurrent(scope, epoch))
        throw accountSwitched();
    const QByteArray bytes = toJsonBytes(data);
    // Failing to store does not fail the load: the answer is still kept in memory and returned.
    try {
        QCoro::Task<DisplayCacheStorage::WriteOutcome> stored =
            self->queuedWrite(key, bytes, scope, epoch);
        co_await std::move(stored);
    } catch (const std::exception &e) {
        self->logger().log(
            logTag, QStringLiteral("write_failed error=%1").arg(QString::fromUtf8(e.what())));
    }
    // Tested again because the account may have changed during the write. The fetch itself
    // succeeded, so the data is returned either way.
    if (self->isCurrent(scope, epoch)) {
        self->m_memory.put(key, data, bytes.size());
        self->record(key).fetchedAt = self->m_storage.clock().monotonic();
        self->unmarkStale(key);
        self->clearFailure(key);
        self->notifyListeners();
    }
    co_return data;
}

// -- background refresh ---------------------------------------------------------

QCoro::Task<> PrimaryPageCache::runRevalidator(Self self, QString key)
{
    if (!self->isActive())
        co_return;
    // Without a kept request there is nothing to repeat, as for a key not loaded in this run or
    // one whose copy was dropped after a lasting failure.
    const auto rec = self->m_keys.constFind(key);
    if (rec == self->m_keys.cend() || !rec->revalidator)
        co_return;
    // Shares one refresh per key as sharedFetch does for fetches, so a failure is recorded once
    // and the section announced once however many callers wait.
    SharedTask<> running = self->m_refreshes.value(key);
    if (!running.isValid()) {
        running =
            SharedTask<>(runRefresh(self, key, *rec->revalidator, *self->m_scope, self->m_epoch));
        if (!running.isDone()) {
            self->m_refreshes.insert(key, running);
            std::weak_ptr<PrimaryPageCache> weak = self;
            running.whenDone([weak, key, running] {
                if (const auto cache = weak.lock();
                    cache && cache->m_refreshes.value(key) == running)
                    cache->m_refreshes.remove(key);
            });
        }
    }
    co_await running;
}

// Turns a failed fetch into a failure record instead of throwing, so one key's failure does not
// break off the batch in runRevalidate.
QCoro::Task<> PrimaryPageCache::runRefresh(Self self, QString key, Revalidator revalidator,
                                           QString scope, qint64 epoch)
{
    std::exception_ptr failure;
    try {
        co_await sharedFetch(self, key, revalidator.fetch, revalidator.check, scope, epoch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self->recordFailure(failure, key, Automatic::Yes, scope, epoch);
        co_return;
    }
    if (!self->isCurrent(scope, epoch))
        co_return;
    const KeyRecord &rec = self->record(key);
    // Content that is off screen is not announced; the new answer waits in memory or storage for
    // its next load.
    if (rec.notice == FailureNotice::Notify && self->isQueryVisible(key))
        self->m_changes.add(rec.section);
}

QCoro::Task<> PrimaryPageCache::revalidate(QString section, ExpiredViews expired)
{
    return runRevalidate(shared_from_this(), std::move(section), expired);
}

QCoro::Task<> PrimaryPageCache::runRevalidate(Self self, QString section, ExpiredViews expired)
{
    if (!self->isActive())
        co_return;
    // First pass: marks visible views whose last fetch is too old or unknown. With Skip, just the
    // keys already marked stale are refreshed.
    if (expired == ExpiredViews::Include) {
        bool marked = false;
        for (const QString &key : self->m_keyOrder) {
            const KeyRecord &rec = self->m_keys[key];
            if (!rec.revalidator || rec.notice != FailureNotice::Notify || rec.section != section ||
                !self->isQueryVisible(key))
                continue;
            if (rec.fetchedAt && self->ageOf(*rec.fetchedAt) < displaycache::refreshAfter)
                continue;
            // markStale stands first so that it runs for each expired key; the other way round,
            // `||` would skip it once one key was marked.
            marked = self->markStale(key, section) || marked;
        }
        if (marked)
            self->notifyListeners();
    }
    // The keys are copied out because finished refreshes erase entries from m_staleKeys while this
    // coroutine waits.
    QStringList keys;
    for (const auto &[key, keySection] : self->m_staleKeys) {
        if (keySection == section && self->record(key).notice == FailureNotice::Notify &&
            self->isQueryVisible(key))
            keys.append(key);
    }
    // The refreshes of a batch start as they are pushed and run side by side; the next batch waits
    // for all of them. With a batch size of 3, seven keys go as 3, 3 and 1.
    for (qsizetype start = 0; start < keys.size(); start += displaycache::refreshBatchSize) {
        std::vector<QCoro::Task<>> batch;
        const qsizetype end = std::min(keys.size(), start + displaycache::refreshBatchSize);
        for (qsizetype i = start; i < end; ++i)
            batch.push_back(runRevalidator(self, keys[i]));
        for (auto &refresh : batch)
            co_await std::move(refresh);
    }
}

// -- failures -------------------------------------------------------------------

void PrimaryPageCache::recordFailure(std::exception_ptr error, const QString &key,
                                     Automatic automatic, const QString &scope, qint64 epoch)
{
    bool cancelled = false;
    const bool transient = isTransient(error, &cancelled);
    // A failure from an earlier session must not mark or drop anything of the current one.
    if (cancelled || !isCurrent(scope, epoch))
        return;
    // A lasting error means the copy can no longer be trusted to match the server, so it is
    // removed instead of being marked stale.
    if (!transient) {
        logger().log(logTag, QStringLiteral("stored_copy_dropped error=%1").arg(errorText(error)));
        spawn(dropAfterLastingFailure(shared_from_this(), key, scope, epoch),
              QStringLiteral("display_cache.drop"), logger());
        return;
    }
    KeyRecord &rec = record(key);
    markStale(key, rec.section);
    // The first failure stands until clearFailure removes it. Repeated failures therefore do not
    // renew the notice, and a load's failure without a notice is not turned into one by a later
    // background failure.
    if (!m_failures.contains(key)) {
        const bool notify = rec.notice == FailureNotice::Notify;
        m_failures.insert(
            key,
            FailureRecord{rec.notice, notify && automatic == Automatic::Yes && rec.freshReads == 0,
                          rec.section, rec.view});
    }
    notifyListeners();
}

QCoro::Task<> PrimaryPageCache::dropAfterLastingFailure(Self self, QString key, QString scope,
                                                        qint64 epoch)
{
    // Storage goes first, but a failed removal is just logged and the memory copy is dropped all
    // the same.
    try {
        QCoro::Task<> removal = self->queuedRemove(key, scope, epoch);
        co_await std::move(removal);
    } catch (const std::exception &e) {
        self->logger().log(
            logTag, QStringLiteral("remove_failed error=%1").arg(QString::fromUtf8(e.what())));
    }
    if (!self->isCurrent(scope, epoch))
        co_return;
    self->m_memory.remove(key);
    KeyRecord &rec = self->record(key);
    // Stops background refreshes from repeating a request that failed for good; the next load of
    // the key sets a new one.
    rec.revalidator.reset();
    rec.fetchedAt.reset();
    self->unmarkStale(key);
    self->clearFailure(key);
    // Announced although nothing was fetched, so that a page showing the dropped copy learns its
    // content is gone.
    if (self->isQueryVisible(key))
        self->m_changes.add(rec.section);
    self->notifyListeners();
}

void PrimaryPageCache::clearFailure(const QString &key)
{
    if (!m_failures.remove(key))
        return;
    // The notice may appear again only after the last failure that asked for one is gone. With two
    // such failures, clearing one leaves m_noticeShown set.
    const bool noticeLeft = std::any_of(m_failures.cbegin(), m_failures.cend(),
                                        [](const FailureRecord &f) { return f.showNotice; });
    if (!noticeLeft)
        m_noticeShown = false;
}

bool PrimaryPageCache::hasVisibleFailure(const QString &section) const
{
    if (!isActive())
        return false;
    const QString visible = visibleView(section);
    return std::any_of(m_failures.cbegin(), m_failures.cend(), [&](const FailureRecord &f) {
        return f.notice == FailureNotice::Notify && f.section == section && f.view == visible;
    });
}

// m_noticeShown is one flag for all sections, so a notice taken for one section also silences the
// others until clearFailure resets it.
bool PrimaryPageCache::takeFailureNotice(const QString &section)
{
    if (!isActive() || m_noticeShown)
        return false;
    const QString visible = visibleView(section);
    const bool due =
        std::any_of(m_failures.cbegin(), m_failures.cend(), [&](const FailureRecord &f) {
            return f.showNotice && f.section == section && f.view == visible;
        });
    if (due)
        m_noticeShown = true;
    return due;
}

// -- views and stale marks --------------------------------------------------------

void PrimaryPageCache::showView(const QString &section, const QString &view)
{
    if (!isActive())
        return;
    const QString shown = view.isEmpty() ? section : view;
    const auto current = m_visibleViews.constFind(section);
    if (current != m_visibleViews.cend() && *current == shown)
        return;
    // Entered before revalidate() is called, which starts at once and picks its keys by the view
    // on screen.
    m_visibleViews.insert(section, shown);
    spawn(revalidate(section, ExpiredViews::Include), QStringLiteral("display_cache.show_view"),
          logger());
    notifyListeners();
}

QString PrimaryPageCache::visibleView(const QString &section) const
{
    return m_visibleViews.value(section, section);
}

bool PrimaryPageCache::isQueryVisible(const QString &key) const
{
    const auto rec = m_keys.constFind(key);
    if (rec == m_keys.cend())
        return false;
    // While no view has been set for the section, all its known keys count as visible. After
    // showView, only keys loaded for that view do.
    const auto visible = m_visibleViews.constFind(rec->section);
    return visible == m_visibleViews.cend() || *visible == rec->view;
}

QSet<QString> PrimaryPageCache::staleSections() const
{
    QSet<QString> sections;
    if (!isActive())
        return sections;
    for (const auto &entry : m_staleKeys)
        sections.insert(entry.second);
    return sections;
}

// Returns true for a newly marked key only, which tells runRevalidate whether listeners need to
// hear of it. A key already marked keeps its place in the order.
bool PrimaryPageCache::markStale(const QString &key, const QString &section)
{
    for (auto &entry : m_staleKeys) {
        if (entry.first == key) {
            entry.second = section;
            return false;
        }
    }
    m_staleKeys.emplace_back(key, section);
    return true;
}

void PrimaryPageCache::unmarkStale(const QString &key)
{
    std::erase_if(m_staleKeys, [&](const auto &entry) { return entry.first == key; });
}

// Creates the record on first use and keeps m_keyOrder in step with m_keys. The reference must not
// be held across a co_await or another insert.
PrimaryPageCache::KeyRecord &PrimaryPageCache::record(const QString &key)
{
    auto it = m_keys.find(key);
    if (it == m_keys.end()) {
        it = m_keys.insert(key, KeyRecord{});
        m_keyOrder.push_back(key);
    }
    return *it;
}

void PrimaryPageCache::endFreshRead(const QString &key, const QString &scope, qint64 epoch)
{
    // After a switch the record counted on is gone; going on would create an empty one in the new
    // session's table.
    if (!isCurrent(scope, epoch))
        return;
    KeyRecord &rec = record(key);
    rec.freshReads = std::max(0, rec.freshReads - 1);
}

// Uses the monotonic clock, so changing the system time neither ages nor renews a copy.
std::chrono::nanoseconds PrimaryPageCache::ageOf(std::chrono::nanoseconds fetchedAt) const
{
    return m_storage.clock().monotonic() - fetchedAt;
}

// While such an object lives, loads that start skip stored copies. A depth instead of a flag lets
// several overlap; the cache passed in must not be null.
PrimaryPageCache::FreshReads::FreshReads(std::shared_ptr<PrimaryPageCache> cache)
    : m_cache(std::move(cache))
{
    ++m_cache->m_freshReadDepth;
}

// Moving leaves the other object's pointer null, so its destructor does nothing and the depth is
// lowered once per increase.
PrimaryPageCache::FreshReads::FreshReads(FreshReads &&other) noexcept
    : m_cache(std::move(other.m_cache))
{}

PrimaryPageCache::FreshReads::~FreshReads()
{
    if (m_cache)
        --m_cache->m_freshReadDepth;
}

// -- reading and writing ------------------------------------------------------------

QCoro::Task<std::optional<Json>> PrimaryPageCache::read(QString viewKey)
{
    return runRead(shared_from_this(), std::move(viewKey));
}

QCoro::Task<std::optional<Json>> PrimaryPageCache::runRead(Self self, QString key)
{
    if (!self->isActive())
        co_return std::nullopt;
    const QString scope = *self->m_scope;
    const qint64 epoch = self->m_epoch;
    if (const Json *value = self->m_memory.find(key)) {
        const auto rec = self->m_keys.constFind(key);
        // A memory value past its lifetime is removed and storage is asked instead. At exactly
        // entryLifetime it is still served.
        if (rec != self->m_keys.cend() && rec->fetchedAt &&
            self->ageOf(*rec->fetchedAt) <= displaycache::entryLifetime) {
            Json copy = *value;
            co_return copy;
        }
        self->m_memory.remove(key);
    }
    QCoro::Task<std::optional<Json>> stored = self->queuedRead(key, scope, epoch);
    std::optional<Json> data = co_await std::move(stored);
    co_return data;
}

QCoro::Task<> PrimaryPageCache::write(QString viewKey, Json data, QString scope, qint64 epoch)
{
    return discardOutcome(
        queuedWrite(std::move(viewKey), toJsonBytes(data), std::move(scope), epoch));
}

QCoro::Task<> PrimaryPageCache::remember(QString viewKey, Json value)
{
    return runRemember(shared_from_this(), std::move(viewKey), std::move(value));
}

QCoro::Task<> PrimaryPageCache::runRemember(Self self, QString key, Json value)
{
    if (!self->isActive())
        co_return;
    try {
        QCoro::Task<> stored = self->write(key, std::move(value), *self->m_scope, self->m_epoch);
        co_await std::move(stored);
    } catch (const std::exception &e) {
        self->logger().log(
            logTag, QStringLiteral("remember_failed error=%1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> PrimaryPageCache::revokeReadGate(QString viewKey)
{
    return runRevokeReadGate(shared_from_this(), std::move(viewKey));
}

QCoro::Task<> PrimaryPageCache::runRevokeReadGate(Self self, QString key)
{
    if (!self->isActive())
        co_return;
    // Copied because the account may change during the write; the clearing below must hit the
    // scope whose gate was revoked.
    const QString scope = *self->m_scope;
    // A fetched copy in memory must not keep answering for the revoked gate.
    self->m_memory.remove(key);
    // A co_await is not allowed inside a catch block, so the failure is noted here and the scope
    // cleared afterwards.
    bool failed = false;
    try {
        QCoro::Task<> stored = self->write(key, Json{{"allowed", false}}, scope, self->m_epoch);
        co_await std::move(stored);
    } catch (const std::exception &e) {
        failed = true;
        self->logger().log(
            logTag, QStringLiteral("revoke_failed error=%1").arg(QString::fromUtf8(e.what())));
    }
    if (failed) {
        // Without the gate entry nothing of the scope may stay readable.
        QCoro::Task<> cleared = self->clearScope(scope);
        co_await std::move(cleared);
    }
}

// Queued behind earlier writes, so those are cleared as well, while writes queued later survive.
// The job holds its own copy of the storage and a weak pointer, so it can finish after the cache
// is gone.
QCoro::Task<> PrimaryPageCache::clearScope(QString scope)
{
    std::weak_ptr<PrimaryPageCache> weak = weak_from_this();
    DisplayCacheStorage storage = m_storage;
    std::function<void()> dropMemory = [weak] {
        if (const auto cache = weak.lock())
            cache->m_memory.clear();
    };
    return m_serial.enqueue([storage, weak, scope, dropMemory] {
        return clearStoredScope(storage, weak, scope, dropMemory);
    });
}

// Works for an account that is not the configured one too, as the scope is derived from the id
// given.
QCoro::Task<> PrimaryPageCache::clearAccount(QString accountId)
{
    const QString id = accountId.trimmed();
    if (!isEnabled() || id.isEmpty())
        return completed();
    return clearScope(DisplayCacheNames::accountScope(m_environmentScope, id));
}

QCoro::Task<std::optional<Json>> PrimaryPageCache::queuedRead(QString key, QString scope,
                                                              qint64 epoch)
{
    std::weak_ptr<PrimaryPageCache> weak = weak_from_this();
    DisplayCacheStorage storage = m_storage;
    return m_serial.enqueue([storage, weak, key, scope, epoch] {
        return readIfCurrent(storage, weak, key, scope, epoch);
    });
}

QCoro::Task<DisplayCacheStorage::WriteOutcome>
PrimaryPageCache::queuedWrite(QString key, QByteArray dataJson, QString scope, qint64 epoch)
{
    std::weak_ptr<PrimaryPageCache> weak = weak_from_this();
    // Passed along with the data so that currency can be judged when the write runs, not when it
    // was queued. A destroyed cache counts as not current.
    std::function<bool()> stillCurrent = [weak, scope, epoch] {
        const auto cache = weak.lock();
        return cache && cache->isCurrent(scope, epoch);
    };
    DisplayCacheStorage storage = m_storage;
    return m_serial.enqueue([storage, key, dataJson, scope, stillCurrent] {
        return storage.write(scope, key, dataJson, stillCurrent);
    });
}

QCoro::Task<> PrimaryPageCache::queuedRemove(QString key, QString scope, qint64 epoch)
{
    std::weak_ptr<PrimaryPageCache> weak = weak_from_this();
    DisplayCacheStorage storage = m_storage;
    return m_serial.enqueue([storage, weak, key, scope, epoch] {
        return removeIfCurrent(storage, weak, key, scope, epoch);
    });
}

} // namespace orvat
