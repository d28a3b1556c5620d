/*
 * Turns screen capture signals into events for the group chat on screen and delivers them through
 * a queue that is mirrored in a journal. A signal passes handleSignal and enqueue, is saved by
 * runEnqueue and is then sent by runFlush, oldest first. Separate chains put enqueuing, journal
 * access and monitoring switches in order. m_epoch rises when the account changes, and coroutines
 * compare it after a wait so that work begun for one account leaves the next one's state alone.
 * Until setAccount has supplied a user, signals are ignored.
 */
#include "group_capture_coordinator.h"

#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/async/with_timeout.h"
#include "framework/crypto/uuid.h"
#include "framework/json/json.h"
#include "framework/logging/exception_log_text.h"
#include "framework/plugins/platform_exception.h"

#include <algorithm>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("chat.capture");

// Decides which losses the user hears about; the others are just counted and logged.
// "journal_write_failed" matches by prefix, but "invalid_journal" does not, and "expired" is
// compared whole, so "expired_or_duplicate" stays quiet.
bool raisesDropNotice(const QString &reason)
{
    return reason.startsWith(QLatin1String("journal_")) ||
           reason.startsWith(QLatin1String("api_rejected_")) ||
           reason == QLatin1String("expired") || reason == QLatin1String("queue_overflow");
}

// A 4xx answer other than 408 and 429 is final: the service will never take
// this event. Everything else may succeed later.
std::optional<int> finalRejection(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        const auto status = e.statusCode();
        // For example, 403 is returned and the event is given up, while 429, 503 or an error
        // without a status yields nullopt and the event is kept for a retry.
        if (status && *status >= 400 && *status <= 499 && *status != 408 && *status != 429)
            return status;
    } catch (...) {
        // Not an answer from the service: the event may still go through later.
    }
    return std::nullopt;
}

// Has to be given a captured exception: rethrowing is how its type is found, and a null pointer
// must not be rethrown.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return exceptionLogText(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace

QString GroupCaptureCoordinator::dropNoticeText()
{
    return QStringLiteral("部分截录屏提醒未能上报，可能无法在群内展示。");
}

GroupCaptureCoordinator::GroupCaptureCoordinator(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{}

GroupCaptureCoordinator::~GroupCaptureCoordinator()
{
    m_retryTimer.cancel();
}

std::shared_ptr<GroupCaptureCoordinator> GroupCaptureCoordinator::create(Dependencies dependencies,
                                                                         AppLifecycle *lifecycle)
{
    // The callbacks need a weak pointer to the coordinator, which exists only once a shared_ptr
    // owns it, so the wiring happens here and not in the constructor. Weak pointers keep the
    // signal source and the lifecycle from prolonging its life.
    std::shared_ptr<GroupCaptureCoordinator> self(
        new GroupCaptureCoordinator(std::move(dependencies)));
    std::weak_ptr<GroupCaptureCoordinator> weak = self;
    if (self->m_deps.signalSource) {
        self->m_signalSubscription = self->m_deps.signalSource->watchSignals().listen(
            [weak](const ScreenCaptureSignal &signal) {
                if (const auto s = weak.lock())
                    s->handleSignal(signal, false);
            },
            [weak](std::exception_ptr) {
                // After a stream error the last known state can no longer be relied on, so it goes
                // back to unknown.
                if (const auto s = weak.lock())
                    s->interruptObservation();
            });
    }
    // This object is the context of the connection below. Destroying it disconnects the slot,
    // which is how dispose() stops listening to the lifecycle.
    self->m_lifecycleListener = std::make_unique<QObject>();
    if (lifecycle) {
        QObject::connect(lifecycle, &AppLifecycle::stateChanged, self->m_lifecycleListener.get(),
                         [weak](AppLifecycleState state) {
                             if (const auto s = weak.lock())
                                 s->lifecycleChanged(state);
                         });
    }
    return self;
}

// ---- what the page calls ----

QCoro::Task<std::optional<GroupCaptureContext>>
GroupCaptureCoordinator::prepareContext(qint64 chatGroupId, QString providerGroupId)
{
    return runPrepare(shared_from_this(), chatGroupId, std::move(providerGroupId));
}

QCoro::Task<std::optional<GroupCaptureContext>>
GroupCaptureCoordinator::runPrepare(std::shared_ptr<GroupCaptureCoordinator> self,
                                    qint64 chatGroupId, QString providerGroupId)
{
    // The coroutine is static and holds self by value, so the coordinator outlives each
    // suspension. The other run... coroutines follow the same pattern.
    if (self->m_disposed || !self->m_deps.repository)
        co_return std::nullopt;
    const quint64 epoch = self->m_epoch;
    CancellationToken token;
    std::optional<GroupCaptureContext> fetched;
    try {
        auto fetching = withTimeout(self->m_deps.repository->fetchContext(chatGroupId, token),
                                    kContextTimeout, *self->m_deps.clock);
        fetched = co_await std::move(fetching);
    } catch (...) {
        // A time-out leaves the request running: stop it.
        token.cancel();
        self->m_deps.logger.log(kTag, QStringLiteral("context_unavailable error=%1")
                                          .arg(failureText(std::current_exception())));
    }
    // If the account changed during the request, the answer belongs to the former one and must not
    // touch the trust store or the limits.
    if (!fetched || self->m_disposed || epoch != self->m_epoch)
        co_return std::nullopt;
    const GroupCaptureContext &context = *fetched;
    // The answer has to name the very group that was asked for, by both ids, before it is trusted
    // or used.
    if (!context.isUsable() || context.chatGroupId != chatGroupId ||
        context.providerGroupId != providerGroupId)
        co_return std::nullopt;
    if (self->m_deps.trustStore)
        self->m_deps.trustStore->remember(context.trust());
    // Limits can only get tighter within an account: once a context has brought the queue down to
    // 50 events, a later one with 80 leaves it at 50. setAccount puts the defaults back.
    self->m_queueTtlSeconds = std::min(self->m_queueTtlSeconds, context.queueTtlSeconds);
    self->m_queueMaxEvents = std::min(self->m_queueMaxEvents, context.queueMaxEvents);
    co_return context;
}

void GroupCaptureCoordinator::registerSurface(const QString &surfaceId,
                                              const GroupCaptureContext &context,
                                              std::function<bool()> isVisible)
{
    // The visibility callback is required because activeSurface calls it without checking for an
    // empty function.
    if (m_disposed || !context.enabled || !context.isUsable() || !hasAccount() || !isVisible)
        return;
    // Registering an id again replaces its entry with a new start time and a higher order, so that
    // surface becomes the newest. Screenshots observed before the start time are not attributed to
    // it.
    m_surfaces.insert(surfaceId, Surface{context, QStringLiteral("group_chat"),
                                         std::move(isVisible), now(), ++m_surfaceOrder});
    surfaceVisibilityChanged();
}

void GroupCaptureCoordinator::unregisterSurface(const QString &surfaceId)
{
    // An unknown id changes nothing, so no refresh is started for it.
    if (m_surfaces.remove(surfaceId) > 0 && !m_disposed)
        surfaceVisibilityChanged();
}

void GroupCaptureCoordinator::surfaceVisibilityChanged()
{
    if (m_disposed)
        return;
    spawn(runVisibilityChange(shared_from_this()), QStringLiteral("capture_visibility"),
          m_deps.logger);
}

QCoro::Task<>
GroupCaptureCoordinator::runVisibilityChange(std::shared_ptr<GroupCaptureCoordinator> self)
{
    // Monitoring is brought in line first, so the state is asked for after the detector has been
    // switched on. The surface is checked again afterwards, since it may have gone during the
    // wait.
    co_await self->syncMonitoring();
    if (self->m_disposed || !self->activeSurface())
        co_return;
    // A recording already in progress now also shows the group just opened. It is reported from
    // the stored signal, without asking the platform again.
    if (self->m_recordingSignal && self->m_captureState == ScreenCaptureState::active) {
        self->recordExposure(self->now());
        co_return;
    }
    co_await runRefreshState(self);
}

void GroupCaptureCoordinator::refreshState()
{
    if (m_disposed)
        return;
    spawn(runRefreshState(shared_from_this()), QStringLiteral("capture_state"), m_deps.logger);
}

QCoro::Task<>
GroupCaptureCoordinator::runRefreshState(std::shared_ptr<GroupCaptureCoordinator> self)
{
    if (self->m_disposed || !self->m_deps.signalSource)
        co_return;
    const quint64 epoch = self->m_epoch;
    std::optional<ScreenCaptureSignal> snapshot;
    bool failed = false;
    try {
        auto asking = self->m_deps.signalSource->getState();
        snapshot = co_await std::move(asking);
    } catch (...) {
        failed = true;
    }
    // The answer may arrive after an account change or after disposal, and is then discarded,
    // failure included.
    if (self->m_disposed || epoch != self->m_epoch)
        co_return;
    if (failed) {
        self->interruptObservation();
        co_return;
    }
    // The two empty results differ: a failed question means the state is unknown, while a
    // successful answer without a snapshot means the platform cannot tell at all.
    if (!snapshot) {
        self->setCaptureState(ScreenCaptureState::unsupported);
        co_return;
    }
    self->handleSignal(*snapshot, true);
}

// ---- signals ----

void GroupCaptureCoordinator::handleSignal(const ScreenCaptureSignal &signal, bool isSnapshot)
{
    if (m_disposed || !m_foreground || !hasAccount())
        return;
    // Live signals are recognised by platform and sequence number, in the form "platform:17", and
    // a repeat is ignored. Snapshots skip this because asking for the state may well return a
    // signal that was already seen.
    if (!isSnapshot) {
        const QString key =
            signal.platform + QLatin1Char(':') + QString::number(signal.nativeSequence);
        if (m_seenSignalKeySet.contains(key))
            return;
        m_seenSignalKeys.append(key);
        m_seenSignalKeySet.insert(key);
        // List and set must hold the same keys: the list gives the age for eviction, the set the
        // fast lookup. Taking the oldest key from one removes it from the other in the same step.
        while (m_seenSignalKeys.size() > kMaxSeenSignalKeys)
            m_seenSignalKeySet.remove(m_seenSignalKeys.takeFirst());
    }

    if (signal.isScreenshot) {
        const Surface *surface = activeSurface();
        // A screenshot taken before the surface was registered showed something else, so it is
        // dropped rather than charged to the group now open.
        if (!surface || signal.observedAt < surface->visibleSince) {
            drop(QStringLiteral("no_current_group_at_observation"));
            return;
        }
        enqueue(*surface, GroupCaptureEventType::screenshot, signal.observedAt, signal,
                std::nullopt);
        return;
    }

    // State signals must move forward, or a delayed "active" could undo a newer "inactive".
    // Screenshots have returned above, so they neither need a higher number nor advance this one.
    if (signal.nativeSequence <= m_lastSequence)
        return;
    m_lastSequence = signal.nativeSequence;
    setCaptureState(signal.state);
    if (signal.state == ScreenCaptureState::active) {
        m_recordingSignal = signal;
        // Repeated active signals keep the same cycle id, so the events of one continuous capture
        // can be linked. A new id is made only after a non-active state or an interruption has
        // cleared it.
        if (!m_captureCycleId)
            m_captureCycleId = Uuid::v4();
        // A snapshot describes the present, so the exposure is dated now and not at the time the
        // signal was first observed.
        recordExposure(isSnapshot ? now() : signal.observedAt);
        return;
    }
    // A capture that really ended also clears the repeat gap, so the next one is reported at once.
    // States such as unknown leave the gap in place, as the same capture may still be running.
    if (signal.state == ScreenCaptureState::inactive) {
        m_exposureTimes.clear();
        m_exposureOrder.clear();
    }
    m_recordingSignal.reset();
    m_captureCycleId.reset();
    m_reportedInCycle.clear();
}

// Reports that the visible group is being captured, at most once per group and capture cycle. A
// second limit spans cycles: a group reported less than kExposureRepeatGap ago is skipped, which
// keeps interruptions from producing a run of notices.
void GroupCaptureCoordinator::recordExposure(const QDateTime &at)
{
    const Surface *surface = activeSurface();
    if (!surface || !m_recordingSignal)
        return;
    const QString key = surface->context.exposureKey();
    if (m_reportedInCycle.contains(key))
        return;
    // The gap is measured on the monotonic clock, so changing the system time neither shortens nor
    // stretches it. A group skipped here is not marked as reported, so a later call in the same
    // cycle can still report it.
    const std::chrono::nanoseconds monotonicNow = m_deps.clock->monotonic();
    if (const auto last = m_exposureTimes.constFind(key);
        last != m_exposureTimes.constEnd() && monotonicNow - *last < kExposureRepeatGap)
        return;
    m_reportedInCycle.insert(key);
    // Moving the key to the end makes the list run from the longest-unreported group to the
    // latest, and the eviction below then takes the former.
    m_exposureOrder.removeAll(key);
    m_exposureOrder.append(key);
    m_exposureTimes.insert(key, monotonicNow);
    while (m_exposureOrder.size() > kMaxExposureKeys)
        m_exposureTimes.remove(m_exposureOrder.takeFirst());
    const auto type = m_recordingSignal->captureKind == QLatin1String("recording")
                          ? GroupCaptureEventType::recordingVisible
                          : GroupCaptureEventType::captureVisible;
    // The event cannot predate the group's appearance: if the capture was observed at 10:00 and
    // the surface registered at 10:05, it is dated 10:05.
    enqueue(*surface, type, std::max(at, surface->visibleSince), *m_recordingSignal,
            m_captureCycleId);
}

// ---- queue ----

void GroupCaptureCoordinator::enqueue(const Surface &surface, GroupCaptureEventType type,
                                      const QDateTime &observedAt,
                                      const ScreenCaptureSignal &signal,
                                      std::optional<QString> cycleId)
{
    // Everything is copied out of the surface and the signal now, because the surface may be
    // unregistered before the queued step runs.
    GroupCaptureEvent event;
    event.clientEventId = Uuid::v4();
    event.chatGroupId = surface.context.chatGroupId;
    event.expectedMembershipId = surface.context.membershipId;
    event.expectedImGroupBindingId = surface.context.imGroupBindingId;
    event.eventType = type;
    event.observedAt = observedAt.toUTC();
    event.platform = signal.platform;
    event.detector = signal.detector;
    event.surface = surface.surface;
    event.captureCycleId = std::move(cycleId);
    // Taken now and not inside the chained step: an event that waits through an account change is
    // then recognised as stale and not filed under the new account.
    const quint64 epoch = m_epoch;
    auto self = shared_from_this();
    auto queued =
        m_enqueueChain.enqueue([self, event, epoch] { return runEnqueue(self, event, epoch); });
    spawn(std::move(queued), QStringLiteral("capture_enqueue"), m_deps.logger);
}

QCoro::Task<> GroupCaptureCoordinator::runEnqueue(std::shared_ptr<GroupCaptureCoordinator> self,
                                                  GroupCaptureEvent event, quint64 epoch)
{
    if (self->m_disposed || epoch != self->m_epoch)
        co_return;
    if (event.isExpiredAt(self->now(), self->m_queueTtlSeconds)) {
        self->drop(QStringLiteral("expired"));
        co_return;
    }
    // Expired events go before the size is checked, so they do not push out events that can still
    // be sent.
    self->dropExpired();
    // The oldest events make way for the new one. With a limit of 3 and three events queued, one
    // is dropped and the new one brings the count back to three. The check for an empty queue ends
    // the loop whatever the limit.
    while (!self->m_queue.empty() && int(self->m_queue.size()) >= self->m_queueMaxEvents) {
        self->m_queue.pop_front();
        self->drop(QStringLiteral("queue_overflow"));
    }
    self->m_queue.push_back(std::move(event));
    // The journal is written before delivery starts, so an event survives if the application ends
    // before it is sent.
    co_await self->save(epoch);
    if (self->m_disposed || epoch != self->m_epoch)
        co_return;
    self->startFlush();
}

void GroupCaptureCoordinator::dropExpired()
{
    const QDateTime at = now();
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->isExpiredAt(at, m_queueTtlSeconds)) {
            // erase returns the next element, so the iterator moves on only in the other branch.
            it = m_queue.erase(it);
            drop(QStringLiteral("expired"));
        } else {
            ++it;
        }
    }
}

void GroupCaptureCoordinator::removeQueued(const QString &clientEventId)
{
    // Removal goes by id, not by position: while an event was being sent, an overflow or expiry
    // may have taken it from the front already, and popping the front would then lose a different
    // event.
    std::erase_if(m_queue,
                  [&](const GroupCaptureEvent &e) { return e.clientEventId == clientEventId; });
}

bool GroupCaptureCoordinator::isQueued(const QString &clientEventId) const
{
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const GroupCaptureEvent &e) {
        return e.clientEventId == clientEventId;
    });
}

QList<GroupCaptureEvent> GroupCaptureCoordinator::queuedEvents() const
{
    return QList<GroupCaptureEvent>(m_queue.begin(), m_queue.end());
}

// ---- delivery ----

QCoro::Task<> GroupCaptureCoordinator::flush()
{
    if (m_disposed)
        return runIdle(nullptr);
    startFlush();
    return m_flushRun.result();
}

void GroupCaptureCoordinator::startFlush()
{
    // A run in progress is left alone; its loop looks at the queue again after each event and so
    // also picks up what was added meanwhile.
    if (m_flushRun.isValid() && !m_flushRun.isDone())
        return;
    m_flushRun = SharedTask<void>(runFlush(shared_from_this()));
}

QCoro::Task<> GroupCaptureCoordinator::runFlush(std::shared_ptr<GroupCaptureCoordinator> self)
{
    // Lets pending additions reach the queue first. runEnqueue starts this run from inside that
    // chain, so it must not await it: each would wait for the other.
    co_await self->m_enqueueChain.whenIdle();
    if (self->m_flushing || self->m_disposed || !self->m_foreground || !self->hasAccount())
        co_return;
    self->m_flushing = true;
    // Read after the wait above, so the run belongs to the account that is current when sending
    // begins.
    const quint64 epoch = self->m_epoch;
    // This run takes the place of any retry still pending.
    self->m_retryTimer.cancel();

    const auto current = [&] {
        return !self->m_disposed && epoch == self->m_epoch && self->m_foreground;
    };
    while (!self->m_queue.empty() && current()) {
        // A copy, because the queue can change while the request is under way and a reference to
        // its front could dangle.
        const GroupCaptureEvent event = self->m_queue.front();
        if (event.isExpiredAt(self->now(), self->m_queueTtlSeconds)) {
            self->m_queue.pop_front();
            self->drop(QStringLiteral("expired"));
            co_await self->save(epoch);
            continue;
        }
        CancellationToken token;
        // Kept where setAccount and dispose can reach it to cancel the request.
        self->m_inFlight = token;
        std::exception_ptr failure;
        try {
            auto sending = self->m_deps.repository->submitEvent(event, token);
            co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }
        // Clears the slot only if it still holds this request's token; an account change may have
        // emptied it.
        if (self->m_inFlight && *self->m_inFlight == token)
            self->m_inFlight.reset();
        // After an account change the queue holds other events, so this request's outcome, good or
        // bad, must not alter it.
        if (self->m_disposed || epoch != self->m_epoch)
            break;
        if (!failure) {
            self->removeQueued(event.clientEventId);
            self->m_retryAttempt = 0;
            co_await self->save(epoch);
            continue;
        }
        // An event the service refuses for good is dropped and the loop goes on; if it stayed at
        // the front, it would block everything behind it.
        if (const auto status = finalRejection(failure)) {
            self->removeQueued(event.clientEventId);
            self->drop(QStringLiteral("api_rejected_") + QString::number(*status));
            co_await self->save(epoch);
            continue;
        }
        self->m_deps.logger.log(
            kTag, QStringLiteral("delivery_failed error=%1").arg(failureText(failure)));
        // Any other failure ends the run with the event still at the front, which keeps the order
        // for the next try.
        self->scheduleRetry();
        break;
    }

    // Must be cleared before the follow-up run below is created, as that run leaves at once when
    // it finds the flag set.
    self->m_flushing = false;
    if (!self->m_disposed && epoch != self->m_epoch && !self->m_queue.empty()) {
        // The new account's restore found this run busy and left its queue to us.
        self->m_flushRun = SharedTask<void>(runFlush(self));
    }
}

void GroupCaptureCoordinator::scheduleRetry()
{
    // No timer is needed in the background: returning to the foreground starts a flush anyway.
    if (!m_foreground || m_disposed)
        return;
    // The wait doubles from one second: attempts 0, 1, 2 and 3 give 1, 2, 4 and 8 seconds. The
    // exponent stops at 6, that is 64 seconds, which keeps the shift in range however long the
    // failures last, and kMaxRetryDelay caps the result.
    const int exponent = std::min(m_retryAttempt, 6);
    const auto delay =
        std::min<std::chrono::seconds>(std::chrono::seconds(1 << exponent), kMaxRetryDelay);
    ++m_retryAttempt;
    m_retryTimer.cancel();
    std::weak_ptr<GroupCaptureCoordinator> weak = weak_from_this();
    m_retryTimer = m_deps.clock->singleShot(delay, [weak] {
        if (const auto s = weak.lock())
            s->startFlush();
    });
}

// ---- journal ----

QCoro::Task<> GroupCaptureCoordinator::save(quint64 epoch)
{
    // Saves share one chain with the restore, so journal accesses do not overlap. The caller
    // passes the epoch it works under, and a save that gets its turn after an account change does
    // nothing.
    auto self = shared_from_this();
    return m_journalChain.enqueue([self, epoch] { return runSave(self, epoch); });
}

QString GroupCaptureCoordinator::journalDocument() const
{
    OrderedJson events = OrderedJson::array();
    for (const GroupCaptureEvent &event : m_queue)
        events.push_back(event.toJournal());
    OrderedJson document = OrderedJson::object();
    document["version"] = kJournalVersion;
    // Names the owner of the events; restoreJournal queues nothing from a journal whose scope
    // differs from the signed-in user. The limits are stored too, so tightened ones apply after a
    // restart before any context is fetched.
    document["account_scope"] = toStdString(accountScope());
    document["queue_ttl_seconds"] = m_queueTtlSeconds;
    document["queue_max_events"] = m_queueMaxEvents;
    document["events"] = std::move(events);
    return QString::fromUtf8(toJsonBytes(document));
}

QCoro::Task<> GroupCaptureCoordinator::runSave(std::shared_ptr<GroupCaptureCoordinator> self,
                                               quint64 epoch)
{
    if (self->m_disposed || epoch != self->m_epoch)
        co_return;
    const bool empty = self->m_queue.empty();
    // Built when the save gets its turn and before its first wait, so it shows the queue as it is
    // then. With several saves pending, the last one leaves the latest content.
    const QString document = empty ? QString() : self->journalDocument();
    bool failed = false;
    try {
        if (empty) {
            auto clearing = self->m_deps.persistence->clearQueue();
            co_await std::move(clearing);
        } else {
            auto writing = self->m_deps.persistence->writeQueue(document);
            co_await std::move(writing);
        }
    } catch (...) {
        failed = true;
        self->m_deps.logger.log(kTag, QStringLiteral("journal_save_failed error=%1")
                                          .arg(failureText(std::current_exception())));
    }
    // A journal that could not be cleared only repeats events the service
    // already knows by their keys; one that could not be written loses them.
    if (failed && !empty && !self->m_disposed && epoch == self->m_epoch)
        self->drop(QStringLiteral("journal_write_failed"));
}

// ---- accounts ----

QCoro::Task<> GroupCaptureCoordinator::setAccount(SessionIdentity identity)
{
    // The same identity again joins the restore already begun; resetting would throw away queued
    // events for nothing.
    if (m_account && *m_account == identity && m_restore.isValid())
        return m_restore.result();
    // Read before m_account is replaced. It is false on the first sign-in after a start, when the
    // journal may hold this user's events, and true after any earlier account, when the journal is
    // cleared unread.
    const bool switched = hasAccount();
    // Raised before anything is reset, so coroutines that are suspended now find themselves stale
    // when they resume.
    ++m_epoch;
    if (m_inFlight) {
        m_inFlight->cancel();
        m_inFlight.reset();
    }
    m_retryTimer.cancel();
    m_queue.clear();
    m_surfaces.clear();
    m_seenSignalKeys.clear();
    m_seenSignalKeySet.clear();
    m_exposureTimes.clear();
    m_exposureOrder.clear();
    // Sequence numbers start over for the new account, and with -1 a first signal numbered 0 is
    // still accepted.
    m_lastSequence = -1;
    m_queueTtlSeconds = GroupCaptureContext::kDefaultQueueTtlSeconds;
    m_queueMaxEvents = GroupCaptureContext::kDefaultQueueMaxEvents;
    // The notice concerned the former account's events. Publishing nullopt takes it off the screen
    // for those who listen.
    if (m_dropNotice) {
        m_dropNotice.reset();
        if (!m_disposed)
            m_dropNotices.add(std::nullopt);
    }
    m_droppedCount = 0;
    m_account = identity;
    interruptObservation();
    if (!m_disposed)
        spawn(syncMonitoring(), QStringLiteral("capture_monitoring"), m_deps.logger);
    m_retryAttempt = 0;
    m_restore = SharedTask<void>(runRestore(shared_from_this(), m_epoch, switched, identity));
    return m_restore.result();
}

QCoro::Task<> GroupCaptureCoordinator::runRestore(std::shared_ptr<GroupCaptureCoordinator> self,
                                                  quint64 epoch, bool switched,
                                                  SessionIdentity identity)
{
    // Sharing the chain with save matters here: an event captured during the restore waits its
    // turn to be saved, so it cannot overwrite the journal before it has been read.
    auto restoring = self->m_journalChain.enqueue([self, epoch, switched, identity] {
        return restoreJournal(self, epoch, switched, identity);
    });
    try {
        co_await std::move(restoring);
    } catch (...) {
        self->m_deps.logger.log(kTag, QStringLiteral("journal_restore_failed error=%1")
                                          .arg(failureText(std::current_exception())));
    }
    if (self->m_disposed || epoch != self->m_epoch)
        co_return;
    self->startFlush();
    // The task handed out by setAccount therefore finishes only after the delivery run that
    // follows the restore, not as soon as the journal has been read.
    co_await self->m_flushRun;
}

QCoro::Task<> GroupCaptureCoordinator::restoreJournal(std::shared_ptr<GroupCaptureCoordinator> self,
                                                      quint64 epoch, bool switched,
                                                      SessionIdentity identity)
{
    const auto stale = [&] { return self->m_disposed || epoch != self->m_epoch; };
    if (stale())
        co_return;
    const QString userId = identity.userId.value_or(QString());
    auto &persistence = *self->m_deps.persistence;

    // After a switch, or without a user, the content is of no use to this session, so the journal
    // is cleared without being read.
    bool clearJournal = switched || userId.isEmpty();
    bool unavailable = false;
    std::optional<QString> text;
    if (!clearJournal) {
        try {
            auto reading = persistence.readQueue();
            text = co_await std::move(reading);
        } catch (...) {
            // A journal that cannot be read is left as it is, since its events may be readable on
            // the next start.
            unavailable = true;
        }
    }
    if (stale())
        co_return;
    if (unavailable) {
        self->drop(QStringLiteral("journal_unavailable"));
        co_return;
    }

    enum class Outcome { keep, clearSilently, clearInvalid, clearFailed, rewrite };
    // The checks below only choose an outcome, which is carried out at the end. A missing or empty
    // journal stays at keep, and nothing is written.
    Outcome outcome = clearJournal ? Outcome::clearSilently : Outcome::keep;
    if (!clearJournal && text && !text->isEmpty()) {
        try {
            const auto document = tryParseJson(text->toUtf8());
            const Json *version = nullptr;
            const Json *scope = nullptr;
            if (document && document->is_object()) {
                if (const auto v = document->find("version"); v != document->end())
                    version = &*v;
                if (const auto a = document->find("account_scope"); a != document->end())
                    scope = &*a;
            }
            if (!document || !document->is_object() || !version || !version->is_number_integer() ||
                version->get<qint64>() != kJournalVersion || !scope || !scope->is_string() ||
                toQString(scope->get<std::string>()) != userId) {
                // Text that is not a JSON object, another version or another user's scope is
                // cleared without counting a loss.
                outcome = Outcome::clearSilently;
            } else {
                // An absent or null limit is passed as a null pointer together with the default to
                // fall back on.
                const auto limit = [&](const char *key, int fallback) {
                    const auto found = document->find(key);
                    return GroupCaptureContext::queueLimit(
                        found == document->end() || found->is_null() ? nullptr : &*found, fallback);
                };
                // Stored limits can tighten the current ones but not loosen them. They are applied
                // before the events are read, so expiry below already uses the tightened lifetime.
                self->m_queueTtlSeconds = std::min(
                    self->m_queueTtlSeconds,
                    limit("queue_ttl_seconds", GroupCaptureContext::kDefaultQueueTtlSeconds));
                self->m_queueMaxEvents = std::min(
                    self->m_queueMaxEvents,
                    limit("queue_max_events", GroupCaptureContext::kDefaultQueueMaxEvents));
                const auto events = document->find("events");
                if (events == document->end() || !events->is_array() ||
                    events->size() > std::size_t(kMaxJournalEvents)) {
                    outcome = Outcome::clearInvalid;
                } else {
                    const QDateTime at = self->now();
                    bool droppedAny = false;
                    for (const Json &entry : *events) {
                        const auto event = GroupCaptureEvent::fromJournal(entry);
                        if (!event) {
                            self->drop(QStringLiteral("invalid_journal_event"));
                            droppedAny = true;
                        } else if (event->isExpiredAt(at, self->m_queueTtlSeconds) ||
                                   self->isQueued(event->clientEventId)) {
                            // The queue may already hold events captured while the journal was
                            // being read, so each entry is checked by id and not added twice.
                            self->drop(QStringLiteral("expired_or_duplicate"));
                            droppedAny = true;
                        } else {
                            self->m_queue.push_back(*event);
                        }
                    }
                    // Entries that can never be sent would otherwise come back
                    // on every start.
                    if (droppedAny)
                        outcome = Outcome::rewrite;
                }
            }
        } catch (...) {
            outcome = Outcome::clearFailed;
        }
    }
    if (outcome == Outcome::clearInvalid)
        self->drop(QStringLiteral("invalid_journal"));
    if (outcome == Outcome::clearFailed) {
        // The error may have come after some entries were already queued, so the partly restored
        // queue is emptied along with the journal.
        self->m_queue.clear();
        self->drop(QStringLiteral("journal_restore_failed"));
    }
    if (outcome == Outcome::keep)
        co_return;
    if (outcome == Outcome::rewrite) {
        // Calls runSave directly because this code already runs inside the journal chain. Awaiting
        // save() would wait for a step queued behind this one, and neither could finish.
        co_await runSave(self, epoch);
        co_return;
    }
    try {
        auto clearing = persistence.clearQueue();
        co_await std::move(clearing);
    } catch (...) {
        self->m_deps.logger.log(kTag, QStringLiteral("journal_clear_failed error=%1")
                                          .arg(failureText(std::current_exception())));
    }
}

void GroupCaptureCoordinator::lifecycleChanged(AppLifecycleState state)
{
    if (m_disposed)
        return;
    // Only Resumed counts as foreground. Every other state stops retries and observation, and
    // coming back both refreshes the visible surface and restarts delivery.
    if (state == AppLifecycleState::Resumed) {
        m_foreground = true;
        surfaceVisibilityChanged();
        startFlush();
        return;
    }
    m_foreground = false;
    m_retryTimer.cancel();
    interruptObservation();
    spawn(syncMonitoring(), QStringLiteral("capture_monitoring"), m_deps.logger);
}

void GroupCaptureCoordinator::dispose()
{
    if (m_disposed)
        return;
    // Set before the monitoring call, which then finds that monitoring is no longer wanted and
    // switches the detector off. The flag also keeps coroutines that resume later from adding to
    // the closed streams.
    m_disposed = true;
    spawn(syncMonitoring(), QStringLiteral("capture_monitoring"), m_deps.logger);
    if (m_inFlight) {
        m_inFlight->cancel();
        m_inFlight.reset();
    }
    m_retryTimer.cancel();
    m_signalSubscription.cancel();
    m_lifecycleListener.reset();
    m_captureStates.close();
    m_dropNotices.close();
}

// ---- monitoring and observation ----

QCoro::Task<> GroupCaptureCoordinator::syncMonitoring()
{
    auto self = shared_from_this();
    // Requests run one after another, so a switch on and a switch off cannot overtake each other
    // on their way to the platform.
    return m_monitoringChain.enqueue([self] { return runSyncMonitoring(self); });
}

QCoro::Task<>
GroupCaptureCoordinator::runSyncMonitoring(std::shared_ptr<GroupCaptureCoordinator> self)
{
    // Worked out when the request gets its turn, not when it was made. Several pending requests
    // therefore settle on the latest situation, and those that find nothing to change return at
    // once.
    const bool wanted =
        !self->m_disposed && self->m_foreground && self->hasAccount() && self->activeSurface();
    if (wanted == self->m_monitoring || !self->m_deps.signalSource)
        co_return;
    try {
        auto switching = self->m_deps.signalSource->setMonitoringEnabled(wanted);
        co_await std::move(switching);
    } catch (const PluginUnavailableException &) {
        // No detector to switch on this platform.
    } catch (...) {
        self->m_deps.logger.log(kTag, QStringLiteral("monitoring_switch_failed error=%1")
                                          .arg(failureText(std::current_exception())));
    }
    // Recorded even where there is no detector, so such a platform is not asked again until the
    // wanted state changes.
    self->m_monitoring = wanted;
    if (!wanted)
        self->interruptObservation();
}

// Forgets the running capture without claiming that it ended. m_exposureTimes stays, so the same
// recording seen again within the gap does not give a second event.
void GroupCaptureCoordinator::interruptObservation()
{
    setCaptureState(ScreenCaptureState::unknown);
    m_recordingSignal.reset();
    m_captureCycleId.reset();
    m_reportedInCycle.clear();
}

void GroupCaptureCoordinator::setCaptureState(ScreenCaptureState state)
{
    if (m_captureState == state)
        return;
    m_captureState = state;
    // The value is kept up to date even after disposal, but the stream is closed by then and gets
    // nothing more.
    if (!m_disposed)
        m_captureStates.add(state);
}

// Accounts for a loss but does not touch the queue; taking the event out is up to the caller. The
// notice is published once and not again while it is set, so ten lost events still show a single
// message.
void GroupCaptureCoordinator::drop(const QString &reason)
{
    if (m_disposed)
        return;
    ++m_droppedCount;
    m_deps.logger.log(kTag, QStringLiteral("capture_dropped reason=%1").arg(reason));
    if (!raisesDropNotice(reason) || m_dropNotice == dropNoticeText())
        return;
    m_dropNotice = dropNoticeText();
    m_dropNotices.add(m_dropNotice);
}

// ---- helpers ----

bool GroupCaptureCoordinator::hasAccount() const
{
    // A session without a user id, or with an empty one, counts as no account.
    return m_account && m_account->userId && !m_account->userId->isEmpty();
}

QString GroupCaptureCoordinator::accountScope() const
{
    return hasAccount() ? *m_account->userId : QString();
}

// Picks the visible surface registered last: with orders 1, 2 and 3 and the third hidden, the
// second wins. The pointer leads into m_surfaces and is valid only until that container changes,
// so it must not be kept across a co_await.
const GroupCaptureCoordinator::Surface *GroupCaptureCoordinator::activeSurface() const
{
    if (!m_foreground)
        return nullptr;
    const Surface *best = nullptr;
    for (const Surface &surface : m_surfaces) {
        if ((!best || surface.order > best->order) && surface.isVisible())
            best = &surface;
    }
    return best;
}

QDateTime GroupCaptureCoordinator::now() const
{
    return m_deps.clock->nowUtc();
}

QCoro::Task<> GroupCaptureCoordinator::whenIdle()
{
    return runIdle(shared_from_this());
}

QCoro::Task<> GroupCaptureCoordinator::runIdle(std::shared_ptr<GroupCaptureCoordinator> self)
{
    if (!self)
        co_return;
    // One kind of work can start another, as a flush queues saves and a restore starts a flush, so
    // the checks repeat until a pass finds everything idle. A pending retry timer is not waited
    // for.
    for (;;) {
        co_await self->m_enqueueChain.whenIdle();
        co_await self->m_journalChain.whenIdle();
        co_await self->m_monitoringChain.whenIdle();
        if (self->m_restore.isValid() && !self->m_restore.isDone()) {
            co_await self->m_restore;
            continue;
        }
        if (self->m_flushRun.isValid() && !self->m_flushRun.isDone()) {
            co_await self->m_flushRun;
            continue;
        }
        if (self->m_enqueueChain.isIdle() && self->m_journalChain.isIdle() &&
            self->m_monitoringChain.isIdle())
            co_return;
    }
}

// ---- providers ----

std::shared_ptr<GroupCaptureCoordinator> makeGroupCaptureCoordinator(Ref &ref)
{
    GroupCaptureCoordinator::Dependencies deps;
    deps.repository = ref.watch(groupCaptureRepositoryProvider);
    deps.persistence = ref.watch(groupCapturePersistenceProvider);
    deps.trustStore = ref.watch(groupCaptureTrustStoreProvider);
    deps.signalSource = ref.watch(screenCaptureSignalsProvider);
    deps.clock = ref.read(clockProvider);
    deps.logger = ref.read(loggerProvider);
    auto coordinator =
        GroupCaptureCoordinator::create(std::move(deps), ref.read(appLifecycleProvider));
    std::weak_ptr<GroupCaptureCoordinator> weak = coordinator;
    const Logger logger = ref.read(loggerProvider);
    // Firing immediately hands over the current identity at once; otherwise a user who is already
    // signed in would have no account here until the next change.
    ref.listen(
        sessionIdentityProvider,
        [weak, logger](const SessionIdentity *, const SessionIdentity &identity) {
            if (const auto c = weak.lock())
                spawn(c->setAccount(identity), QStringLiteral("capture_account"), logger);
        },
        Fire::Immediately);
    // Disposal has to be explicit: running coroutines hold shared pointers, so dropping the
    // provider's own does not necessarily destroy the coordinator.
    ref.onDispose([weak] {
        if (const auto c = weak.lock())
            c->dispose();
    });
    return coordinator;
}

ScreenCaptureState GroupCaptureStateNotifier::build()
{
    const auto coordinator = ref().watch(groupCaptureCoordinatorProvider);
    // The stream carries later changes while the return value supplies the current state. The
    // subscription is shared with the dispose callback, which cancels it so that no change reaches
    // a discarded notifier.
    auto subscription =
        std::make_shared<StreamSubscription>(coordinator->captureStateChanges().listen(
            [this](const ScreenCaptureState &state) { setState(state); }));
    ref().onDispose([subscription] { subscription->cancel(); });
    return coordinator->captureState();
}

std::optional<QString> GroupCaptureDropNoticeNotifier::build()
{
    const auto coordinator = ref().watch(groupCaptureCoordinatorProvider);
    // Follows the same pattern as the state notifier; nullopt in the stream means the notice has
    // been withdrawn.
    auto subscription =
        std::make_shared<StreamSubscription>(coordinator->dropNoticeChanges().listen(
            [this](const std::optional<QString> &notice) { setState(notice); }));
    ref().onDispose([subscription] { subscription->cancel(); });
    return coordinator->dropNotice();
}

} // namespace orvat
