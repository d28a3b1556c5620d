/*
 * Brings one account's stored guard snapshot up to date from a paged feed, then works through the
 * local deletions it calls for. synchronize() starts run() inside guarded(): load and publish the
 * stored snapshot, read the pages, save, publish again, then let cleanUp() take each record from
 * history through conversation to complete. m_snapshot is shared by clean-up, local terminations
 * and later runs, so after a suspension the scope is checked again before it is changed. The
 * static coroutines hold the object by shared pointer, which keeps it alive until they end.
 */
#include "c2c_guard_sync.h"

#include "app/core/errors/format_exception.h"

#include <algorithm>

namespace orvat {

namespace {
// Tested before each fetch: 1000 pages are read at most, and a feed that still has more then fails
// the run.
constexpr int kMaxPages = 1000;
// Limits the history rounds for one record in one pass; a record not finished by then stays in the
// history stage with its cursor saved.
constexpr int kMaxHistoryRounds = 10;

// Rethrows the stored exception to sort it by type. Only unreadable content returns true and leads
// to a rebuild; other load errors must end the run, or an intact snapshot would be replaced.
bool isStoredFormatFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FormatException &) {
        return true;
    } catch (const JsonTypeError &) {
        return true;
    } catch (const nlohmann::json::exception &) {
        return true;
    } catch (...) {
        return false;
    }
}

ImConversationKey c2cKey(const QString &peer)
{
    return ImConversationKey{ImConversationKind::c2c, peer};
}

// Which step of a record's clean-up failed, for its diagnostic.
enum class CleanupStep { history, conversation, persist };

// The persist step records its own diagnostic before it fails.
class PersistFailed : public std::runtime_error
{
public:
    PersistFailed()
        : std::runtime_error("persist")
    {}
};
} // namespace

C2cGuardSync::C2cGuardSync(Dependencies dependencies, Outputs outputs)
    : m_deps(std::move(dependencies))
    , m_outputs(std::move(outputs))
{}

QCoro::Task<> C2cGuardSync::synchronize(ConversationSessionScope scope, bool reconcile)
{
    // A caller that joins gets the run as it was started, with that run's reconcile value. A
    // different scope starts its own run, and the older one stops at its next current() check once
    // its scope has ended.
    if (m_running.isValid() && !m_running.isDone() && m_runningScope == scope)
        return m_running.result();
    SharedTask<void> run(guarded(shared_from_this(), scope, reconcile));
    m_running = run;
    m_runningScope = scope;
    std::weak_ptr<C2cGuardSync> weak = weak_from_this();
    run.whenDone([weak, run] {
        const auto self = weak.lock();
        if (self && self->m_running == run)
            self->m_running = SharedTask<void>();
    });
    return run.result();
}

QCoro::Task<> C2cGuardSync::settle()
{
    // Works on a copy, because m_running may be cleared or replaced during the wait.
    const SharedTask<void> running = m_running;
    if (!running.isValid())
        co_return;
    try {
        co_await running;
    } catch (...) {
        // The run's failure went to its own caller; settling only waits for its end.
    }
}

void C2cGuardSync::markTerminatedLocally(const ConversationSessionScope &scope,
                                         const ImConversationKey &key)
{
    const QString peer = key.targetId.trimmed();
    if (key.kind != ImConversationKind::c2c || peer.isEmpty() || !current(scope))
        return;
    // Remembers how far the feed had been read: with afterId 40, guard 40 does not release the
    // peer but guard 41 can. Each call makes a new pointer, and releaseLocalTerminations() relies
    // on that identity to tell when the entry was made.
    m_localTerminations.insert(peer, std::make_shared<qint64>(m_snapshot.afterId));
    publish(m_snapshot, true);
}

void C2cGuardSync::reset()
{
    m_snapshot = C2cGuardSnapshot();
    m_published.reset();
    m_cachedTerminated.clear();
    m_publishedTerminated.clear();
    m_localTerminations.clear();
    m_ready = false;
}

QCoro::Task<> C2cGuardSync::guarded(std::shared_ptr<C2cGuardSync> self,
                                    ConversationSessionScope scope, bool reconcile)
{
    std::exception_ptr failure;
    try {
        co_await run(self, scope, reconcile);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // An ended scope changes nothing here. Otherwise readiness is withdrawn and the last snapshot
    // goes out again with the ended peers kept, before the failure travels on to the caller.
    if (self->current(scope)) {
        self->m_deps.diagnostics->record(C2cGuardDiagnostic::syncFailed);
        self->setReady(false);
        self->publish(self->m_snapshot, true);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> C2cGuardSync::run(std::shared_ptr<C2cGuardSync> self, ConversationSessionScope scope,
                                bool reconcile)
{
    if (scope.identity.isEmpty())
        co_return;
    // The copy shares the pointers, not just the numbers, so an entry made or renewed during the
    // run can be recognised later.
    const LocalTerminations atStart = self->m_localTerminations;

    C2cGuardSnapshot snapshot;
    bool rebuilt = false;
    std::exception_ptr loadFailure;
    try {
        snapshot = co_await self->m_deps.store->loadSnapshot(scope.identity);
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (loadFailure) {
        if (!isStoredFormatFailure(loadFailure))
            std::rethrow_exception(loadFailure);
        // A stored snapshot nobody can read is rebuilt from the whole feed.
        snapshot = C2cGuardSnapshot();
        rebuilt = true;
        reconcile = true;
    }
    if (!self->current(scope))
        co_return;
    if (rebuilt) {
        self->m_deps.diagnostics->record(C2cGuardDiagnostic::cacheRebuilt);
        self->setReady(false);
    }
    // Gives listeners the stored state before the feed is read. Peers already shown as ended stay
    // so until the feed has been read in full.
    self->publish(snapshot, true);

    // Zero reads the feed from its beginning, which a reconcile, unmapped records or legacy peers
    // require. Otherwise a stored afterId of 120 continues from 120.
    qint64 afterId = reconcile || snapshot.hasUnmapped() || !snapshot.legacyPeers.isEmpty()
                         ? 0
                         : snapshot.afterId;
    for (int page = 0;; ++page) {
        if (page >= kMaxPages)
            throw FormatException(QStringLiteral("C2C guard page budget exceeded"));
        const C2cConversationGuardPage result =
            co_await self->m_deps.repository->fetch(std::max<qint64>(afterId, 0));
        if (!self->current(scope))
            co_return;
        // Starts at afterId, so an empty page leaves the position where it was.
        qint64 pageMax = afterId;
        for (const C2cConversationGuard &guard : result.guards)
            pageMax = std::max(pageMax, guard.id);
        // While more pages follow, the cursor must move forward and equal the highest id seen.
        // After 40, a page with ids 41 and 45 must name 45; an empty page that promises more
        // fails. Without this the loop could repeat or skip guards.
        if (result.hasMore && (!result.nextAfterId || *result.nextAfterId <= afterId ||
                               *result.nextAfterId != pageMax))
            throw FormatException(QStringLiteral("C2C guard cursor did not advance"));
        // Pages gather in the local copy; m_snapshot takes them only after they were saved.
        snapshot = snapshot.apply(result.guards, pageMax);
        if (!result.hasMore)
            break;
        afterId = pageMax;
    }
    if (!self->current(scope))
        co_return;
    if (reconcile) {
        // The local clean-up runs again for every peer.
        for (C2cGuardRecord &record : snapshot.records) {
            // Only completed records return to the start. One in the middle of its clean-up keeps
            // its stage and cursor, and an unsupported one is left alone.
            if (record.stage == C2cCleanupStage::complete) {
                record.stage = C2cCleanupStage::history;
                record.cleanupCursor.reset();
            }
        }
    }

    std::exception_ptr saveFailure;
    try {
        co_await self->m_deps.store->saveSnapshot(scope.identity, snapshot);
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (saveFailure) {
        if (self->current(scope))
            self->m_deps.diagnostics->record(C2cGuardDiagnostic::persistenceFailed);
        std::rethrow_exception(saveFailure);
    }
    if (!self->current(scope))
        co_return;
    self->setReady(true);
    // The order matters: the release below reads m_snapshot, and it must come before publish(),
    // which would otherwise add the released peers once more. Passing false then drops ended peers
    // that neither the snapshot nor a local termination supports.
    self->m_snapshot = snapshot;
    self->releaseLocalTerminations(atStart);
    self->publish(snapshot, false);
    self->m_deps.diagnostics->record(C2cGuardDiagnostic::syncSucceeded);
    co_await cleanUp(self, scope);
}

void C2cGuardSync::releaseLocalTerminations(const LocalTerminations &atStart)
{
    for (auto it = m_localTerminations.begin(); it != m_localTerminations.end();) {
        bool removed = false;
        for (const C2cGuardRecord &record : std::as_const(m_snapshot.records)) {
            // Only a guard newer than the remembered id counts as the service's answer to the
            // local termination.
            if (record.event.peerImUserId != it.key() || record.event.id <= *it.value())
                continue;
            // Recorded during this run: only moved past the guard seen now.
            if (atStart.value(it.key()) == it.value()) {
                removed = true;
                break;
            }
            *it.value() = record.event.id;
        }
        it = removed ? m_localTerminations.erase(it) : std::next(it);
    }
}

QCoro::Task<> C2cGuardSync::cleanUp(std::shared_ptr<C2cGuardSync> self,
                                    ConversationSessionScope scope)
{
    if (self->paused()) {
        self->m_deps.diagnostics->record(C2cGuardDiagnostic::cleanupPaused);
        co_return;
    }
    // The keys are copied because m_snapshot is replaced while records are worked on; sorting
    // gives every pass the same ascending order.
    QList<qint64> peers = self->m_snapshot.records.keys();
    std::sort(peers.begin(), peers.end());
    for (const qint64 peer : peers) {
        if (!self->current(scope))
            co_return;
        const bool goOn = co_await cleanUpRecord(self, scope, peer);
        if (!goOn)
            co_return;
    }
}

// Takes one record as far as it can in this pass. False ends the whole pass, because of a pause or
// an ended scope; true moves on to the next peer, also when this record was skipped or failed.
QCoro::Task<bool> C2cGuardSync::cleanUpRecord(std::shared_ptr<C2cGuardSync> self,
                                              ConversationSessionScope scope, qint64 peerUserId)
{
    const C2cGuardRecord *found = self->m_snapshot.recordFor(peerUserId);
    if (!found || found->event.peerImUserId.isEmpty() ||
        found->stage == C2cCleanupStage::complete || found->stage == C2cCleanupStage::unsupported)
        co_return true;
    // A copy, since the pointer into m_snapshot does not survive its replacement below.
    const C2cGuardRecord start = *found;
    const ImConversationKey key = c2cKey(start.event.peerImUserId);
    // Another run may replace the record meanwhile; its own clean-up takes over.
    const auto sameRecord = [&self, peerUserId, &start] {
        const C2cGuardRecord *now = self->m_snapshot.recordFor(peerUserId);
        return now && now->event == start.event && now->cutoff == start.cutoff;
    };

    CleanupStep step = CleanupStep::history;
    try {
        for (int round = 0; round < kMaxHistoryRounds; ++round) {
            if (!sameRecord() ||
                self->m_snapshot.recordFor(peerUserId)->stage != C2cCleanupStage::history)
                break;
            if (self->paused()) {
                self->m_deps.diagnostics->record(C2cGuardDiagnostic::cleanupPaused);
                co_return false;
            }
            // Set again in each round, as the previous one left it at persist and a failure would
            // go unrecorded.
            step = CleanupStep::history;
            const std::optional<QString> cursor =
                self->m_snapshot.recordFor(peerUserId)->cleanupCursor;
            const ImLocalC2cCleanupResult result =
                co_await self->m_deps.client->cleanLocalC2cBefore(key, start.cutoff, cursor);
            if (!self->current(scope))
                co_return false;
            // An unfinished result must bring a new cursor; getting "a" back after sending "a"
            // would repeat the same round.
            if (!result.complete && (!result.nextCursor || result.nextCursor == cursor))
                throw C2cGuardStateError(QStringLiteral("Local C2C cursor did not advance"));
            if (!sameRecord())
                co_return true;
            self->m_snapshot = self->m_snapshot.mark(peerUserId,
                                                     result.complete ? C2cCleanupStage::conversation
                                                                     : C2cCleanupStage::history,
                                                     result.nextCursor);
            step = CleanupStep::persist;
            // Progress is saved after each round, so an interrupted clean-up can resume from the
            // last stored cursor.
            co_await persist(self, scope);
            if (!self->current(scope))
                co_return false;
            self->publish(self->m_snapshot, false);
        }
        // Also leaves here when the rounds ran out in the history stage: the conversation must not
        // be removed before its history is done.
        if (!sameRecord() ||
            self->m_snapshot.recordFor(peerUserId)->stage != C2cCleanupStage::conversation)
            co_return true;
        if (self->paused()) {
            self->m_deps.diagnostics->record(C2cGuardDiagnostic::cleanupPaused);
            co_return false;
        }
        step = CleanupStep::conversation;
        // A reopened chat keeps its row; only its older history goes.
        if (start.isTerminated()) {
            co_await self->m_deps.client->removeConversationFromList(key);
            if (!self->current(scope))
                co_return false;
            if (!sameRecord())
                co_return true;
        }
        // Marked only after the removal succeeded; if that fails, the record stays in the
        // conversation stage for a later run.
        self->m_snapshot = self->m_snapshot.mark(peerUserId, C2cCleanupStage::complete);
        step = CleanupStep::persist;
        co_await persist(self, scope);
        if (!self->current(scope))
            co_return false;
        self->publish(self->m_snapshot, false);
        self->m_deps.diagnostics->record(C2cGuardDiagnostic::cleanupCompleted);
    } catch (...) {
        // A failed persist step has no branch, because persist() has already recorded it.
        if (step == CleanupStep::history)
            self->m_deps.diagnostics->record(C2cGuardDiagnostic::cleanupHistoryFailed);
        else if (step == CleanupStep::conversation)
            self->m_deps.diagnostics->record(C2cGuardDiagnostic::cleanupConversationFailed);
    }
    co_return self->current(scope);
}

QCoro::Task<> C2cGuardSync::persist(std::shared_ptr<C2cGuardSync> self,
                                    ConversationSessionScope scope)
{
    std::exception_ptr failure;
    try {
        co_await self->m_deps.store->saveSnapshot(scope.identity, self->m_snapshot);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self->current(scope))
            self->m_deps.diagnostics->record(C2cGuardDiagnostic::persistenceFailed);
        std::rethrow_exception(failure);
    }
}

void C2cGuardSync::setReady(bool ready)
{
    m_ready = ready;
    if (m_outputs.ready)
        m_outputs.ready(ready);
}

void C2cGuardSync::publish(const C2cGuardSnapshot &snapshot, bool keepTerminated)
{
    bool eventsChanged = false;
    for (auto it = snapshot.records.cbegin(); it != snapshot.records.cend(); ++it) {
        // After reset() nothing is published yet, so any record counts as a change. Later only a
        // different event id does, not a new clean-up stage.
        const C2cGuardRecord *before = m_published ? m_published->recordFor(it.key()) : nullptr;
        if (!before || before->event.id != it->event.id) {
            eventsChanged = true;
            break;
        }
    }
    // Called before the new state is stored: cachedTerminatedPeers() still returns the previous
    // set at this point.
    if (eventsChanged && m_outputs.friendsChanged)
        m_outputs.friendsChanged();

    m_snapshot = snapshot;
    m_published = snapshot;
    m_deps.diagnostics->updatePending(snapshot.pendingCleanupCount());
    m_cachedTerminated = snapshot.terminatedPeers();

    // Example: with a and b published, b ended in the snapshot and c ended locally, keeping gives
    // a, b and c, while not keeping gives b and c.
    QSet<QString> terminated = keepTerminated ? m_publishedTerminated : QSet<QString>();
    for (auto it = m_localTerminations.cbegin(); it != m_localTerminations.cend(); ++it)
        terminated.insert(it.key());
    terminated.unite(m_cachedTerminated);
    m_publishedTerminated = terminated;
    if (m_outputs.snapshot)
        m_outputs.snapshot(snapshot);
    if (m_outputs.terminatedPeers)
        m_outputs.terminatedPeers(terminated);
    // Comes last, so a listener that filters again finds the snapshot and both peer sets already
    // updated.
    if (m_outputs.guardsChanged)
        m_outputs.guardsChanged();
}

} // namespace orvat
