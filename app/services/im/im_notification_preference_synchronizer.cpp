/*
 * Brings the IM SDK's conversation pins in line with those saved on the service. syncLatest and
 * submitConversationPin capture the current account, set a pending marker and queue a batch, which
 * runBatch executes, logs and, on failure, hands to scheduleRetry. A full batch fetches the
 * account preference and the SDK's pin states, then walks the saved groups and friends, writing
 * pins that differ. Because the session or connection can change while a coroutine is suspended,
 * steps call ensureCurrent again after waiting, and markers are changed only on behalf of the
 * account that still owns the session.
 */
#include "im_notification_preference_synchronizer.h"

#include "app/api/im/im_chat_client.h"
#include "app/api/im/im_repository_providers.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/conversation_pins.h"
#include "framework/async/spawn.h"
#include "framework/json/json.h"
#include "im_connection_controller.h"
#include "im_push_binding.h"

namespace orvat {

namespace {
const QString kAccountMarker = QStringLiteral("account");
const QString kFriendMarker = QStringLiteral("c2c:");
// Friends' mute settings waiting for the SDK: none, since none is carried yet.
constexpr int kPendingFriendMutes = 0;
// Bounds the walk of one listing, so a service that keeps reporting more pages cannot hold the
// queue for good.
constexpr int kMaxPages = 100;
constexpr int kMaxRetries = 2;

QString contextChanged()
{
    return QStringLiteral("通知偏好同步的账号上下文已变化");
}

QString pinMarker(const ImConversationKey &key)
{
    return QStringLiteral("pin:") + key.value();
}

// The co_return is not reached, but it makes this function a coroutine: the exception is kept in
// the returned task and meets the caller at co_await, not at the call itself.
QCoro::Task<> refusePin()
{
    throw ImPreferenceSyncStateError(QStringLiteral("置顶设置的账号或会话上下文已变化"));
    co_return;
}

QCoro::Task<> swallow(SharedTask<void> task)
{
    // An invalid task means no write was ever started, so there is nothing to wait for.
    if (!task.isValid())
        co_return;
    try {
        co_await task;
    } catch (...) {
        // Each write reports its own failure; the tail only orders the next one.
    }
}
} // namespace

ImConnectionState watchImConnectionStateForPreferences(Ref &ref)
{
    return ref.watch(imConnectionStateProvider);
}

QString imPreferenceSyncTriggerName(ImPreferenceSyncTrigger trigger)
{
    switch (trigger) {
    case ImPreferenceSyncTrigger::automatic:
        return QStringLiteral("automatic");
    case ImPreferenceSyncTrigger::login:
        return QStringLiteral("login");
    case ImPreferenceSyncTrigger::reauthentication:
        return QStringLiteral("reauthentication");
    case ImPreferenceSyncTrigger::sdkReset:
        return QStringLiteral("sdkReset");
    case ImPreferenceSyncTrigger::connected:
        return QStringLiteral("connected");
    case ImPreferenceSyncTrigger::foreground:
        return QStringLiteral("foreground");
    case ImPreferenceSyncTrigger::manual:
        return QStringLiteral("manual");
    case ImPreferenceSyncTrigger::retry:
        return QStringLiteral("retry");
    }
    return QStringLiteral("automatic");
}

void ImNotificationPreferenceDiagnostics::record(
    const QString &phase, ImPreferenceSyncTrigger trigger, qint64 batch, int attempted, int skipped,
    int failed, int pending, std::optional<int> code,
    std::optional<std::chrono::milliseconds> retryAfter) const
{
    if (!m_sink)
        return;
    OrderedJson json = OrderedJson::object();
    json["phase"] = toStdString(phase);
    json["trigger"] = toStdString(imPreferenceSyncTriggerName(trigger));
    json["batch"] = batch;
    json["attempted"] = attempted;
    json["skipped"] = skipped;
    json["failed"] = failed;
    json["pending"] = pending;
    // The code and retry_after_ms keys are left out altogether when no value was given, so a
    // reader must not expect them on every line.
    if (code)
        json["code"] = *code;
    if (retryAfter)
        json["retry_after_ms"] = static_cast<qint64>(retryAfter->count());
    try {
        m_sink(QString::fromUtf8(toJsonBytes(json)));
    } catch (...) {
        // A diagnostics line never fails the work it describes.
    }
}

std::shared_ptr<ImNotificationPreferenceDiagnostics>
makeImNotificationPreferenceDiagnostics(Ref &ref)
{
    const Logger logger = ref.watch(loggerProvider);
    return std::make_shared<ImNotificationPreferenceDiagnostics>(
        [logger](const QString &line) { logger.log(QStringLiteral("im.preference_sync"), line); });
}

std::shared_ptr<ImNotificationPreferenceSync> makeImNotificationPreferenceSynchronizer(Ref &ref)
{
    auto synchronizer = std::make_shared<ImNotificationPreferenceSynchronizer>(ref);
    // The hook holds a weak pointer so that it does not extend the object's life. Running batches
    // hold strong ones and may outlive the provider; dispose is what tells them to stop.
    ref.onDispose([weak = std::weak_ptr(synchronizer)] {
        if (const auto s = weak.lock())
            s->dispose();
    });
    return synchronizer;
}

ImNotificationPreferenceSynchronizer::ImNotificationPreferenceSynchronizer(Ref ref)
    : m_ref(std::move(ref))
    , m_clock(m_ref.read(clockProvider))
{}

// Setting the flag makes owns() false, so a batch still running fails at its next ensureCurrent
// and can neither change markers nor schedule a retry.
void ImNotificationPreferenceSynchronizer::dispose()
{
    m_disposed = true;
    cancelRetry();
}

// --- account context ---------------------------------------------------------

ImNotificationPreferenceSynchronizer::Account ImNotificationPreferenceSynchronizer::capture()
{
    const SessionIdentity identity = m_ref.read(sessionIdentityProvider);
    // Preference versions and the SDK app id of one identity mean nothing for the next. Resetting
    // m_lastSdkAppId also makes the next id count as a first one below, not as a change.
    if (m_identity != identity) {
        m_identity = identity;
        m_accountPreference.reset();
        cancelRetry();
        m_retryCount = 0;
        m_lastSdkAppId.reset();
    }
    const ImPushBinding binding = m_ref.read(imPushBindingProvider);
    // A change from one known app id to another empties the pending markers, since they described
    // work for the former SDK app. With 10 remembered, a binding of 20 clears them; with nothing
    // remembered, 20 is just stored, and a binding without an id keeps the 10.
    if (binding.sdkAppId && binding.sdkAppId != m_lastSdkAppId) {
        if (m_lastSdkAppId)
            m_ref.read(imNotificationPreferencePendingProvider.notifier()).setState({});
        m_lastSdkAppId = binding.sdkAppId;
    }
    // Falling back to the remembered id keeps the account equal while the binding briefly has
    // none. The counter still tells two bindings with the same app id apart.
    const Account account{binding.sdkAppId ? binding.sdkAppId : m_lastSdkAppId, binding.counter,
                          identity};
    // The retry timer and count belong to one account, so a new binding starts with both retries
    // available.
    if (m_account != account) {
        m_account = account;
        cancelRetry();
        m_retryCount = 0;
    }
    return account;
}

bool ImNotificationPreferenceSynchronizer::owns(const Account &account) const
{
    // Must come first, as all the checks below read through m_ref.
    if (m_disposed || !m_ref.mounted())
        return false;
    const ImPushBinding binding = m_ref.read(imPushBindingProvider);
    // Compares live state with the captured account without updating anything. The app id uses the
    // same fallback as capture(); otherwise an account captured without a binding id would not
    // match itself.
    return m_ref.read(sessionIdentityProvider) == account.identity &&
           binding.counter == account.bindingCounter &&
           (binding.sdkAppId ? binding.sdkAppId : m_lastSdkAppId) == account.sdkAppId &&
           !m_ref.read(sessionTerminationBarrierProvider) &&
           m_ref.read(sessionStoreProvider).isAuthenticated();
}

// Kept apart from owns() because losing the foreground or the connection does not change the
// account: markers can still be updated then, while SDK work has to wait.
bool ImNotificationPreferenceSynchronizer::eligible() const
{
    return m_ref.read(imNotificationPreferenceForegroundProvider) &&
           m_ref.read(imPreferenceSyncConnectionStateProvider) == ImConnectionState::connected;
}

void ImNotificationPreferenceSynchronizer::ensureCurrent(const Account &account,
                                                         const Continue &shouldContinue) const
{
    // An empty shouldContinue counts as consent. Ownership is tested before the connection, so a
    // signed-out session is reported as a changed context and not as a missing connection.
    if (!owns(account) || (shouldContinue && !shouldContinue()))
        throw ImPreferenceSyncStateError(contextChanged());
    if (!eligible())
        throw ImPreferenceSyncStateError(QStringLiteral("IM 尚未连接，通知偏好等待同步"));
}

void ImNotificationPreferenceSynchronizer::setMarker(const Account &account, const QString &marker,
                                                     bool on)
{
    // A batch of an earlier account can end after a switch; its markers must not appear in the new
    // account's set.
    if (!owns(account))
        return;
    auto &pending = m_ref.read(imNotificationPreferencePendingProvider.notifier());
    const QSet<QString> &current = pending.state();
    // Returning early when nothing changes avoids publishing an identical set to the pages that
    // watch it.
    if (current.contains(marker) == on)
        return;
    QSet<QString> next = current;
    if (on)
        next.insert(marker);
    else
        next.remove(marker);
    pending.setState(std::move(next));
}

void ImNotificationPreferenceSynchronizer::record(
    const QString &phase, std::optional<ImPreferenceSyncTrigger> trigger) const
{
    if (m_disposed || !m_ref.mounted())
        return;
    // A given trigger replaces the running batch's one for this line only. A coalesced call thus
    // logs its own trigger next to the number and counters of the batch that started last.
    m_ref.read(imNotificationPreferenceDiagnosticsProvider)
        ->record(phase, trigger.value_or(m_trigger), m_batch, m_attempted, m_skipped, m_failed,
                 kPendingFriendMutes);
}

// --- retries -----------------------------------------------------------------

void ImNotificationPreferenceSynchronizer::cancelRetry()
{
    m_retryTimer.cancel();
    m_retryTimer = TimerHandle();
}

void ImNotificationPreferenceSynchronizer::scheduleRetry(const Account &account,
                                                         std::shared_ptr<ImChatClient> client)
{
    // A waiting timer is left alone, so two failures in a row use up one retry, not two. Nothing
    // is scheduled while offline or in the background.
    if (!owns(account) || m_retryTimer.isActive() || m_retryCount >= kMaxRetries || !eligible())
        return;
    ++m_retryCount;
    // The first retry waits 2000 ms and the second 10000 ms. With the count at 2, a further
    // failure schedules nothing until a full synchronisation succeeds or the account changes.
    const auto delay =
        m_retryCount == 1 ? std::chrono::milliseconds(2000) : std::chrono::milliseconds(10000);
    std::weak_ptr<ImNotificationPreferenceSynchronizer> weak = weak_from_this();
    m_retryTimer = m_clock->singleShot(delay, [weak, account, client] {
        const auto self = weak.lock();
        if (!self)
            return;
        // Dropped before the retry starts, so that scheduleRetry finds no timer in its way if that
        // run fails too.
        self->m_retryTimer = TimerHandle();
        // The connection is not tested here. If it is down, the batch fails at its first
        // ensureCurrent and scheduleRetry then declines to plan another.
        if (!self->owns(account) || !self->m_ref.read(imNotificationPreferenceForegroundProvider))
            return;
        spawn(retryNow(self, client), QStringLiteral("im.preference_sync.retry"));
    });
}

// A retry is a full synchronisation even when the batch that failed was a single pin change.
QCoro::Task<> ImNotificationPreferenceSynchronizer::retryNow(Self self,
                                                             std::shared_ptr<ImChatClient> client)
{
    try {
        // Despite its name this function is empty; the batch test in syncLatest takes an empty one
        // as a yes.
        const std::function<bool()> always;
        co_await self->syncLatest(client, ImPreferenceSyncTrigger::retry, always);
    } catch (...) {
        // The retry's own failure schedules the next one, if any is left.
    }
}

// --- batches -----------------------------------------------------------------

QCoro::Task<> ImNotificationPreferenceSynchronizer::queueBatch(Account account,
                                                               std::shared_ptr<ImChatClient> client,
                                                               std::optional<QString> marker,
                                                               Work work,
                                                               ImPreferenceSyncTrigger trigger)
{
    // Set at the time of the call, not when the batch gets its turn, so the work shows as pending
    // while it waits in the queue.
    if (marker)
        setMarker(account, *marker, true);
    Self self = shared_from_this();
    // The strong self keeps the synchroniser alive until the queued batch has had its turn.
    return m_queue.enqueue([self, account, client, marker, work, trigger] {
        return runBatch(self, account, client, marker, work, trigger);
    });
}

// Static, with everything passed by value: the coroutine frame then owns self, the account and the
// client across suspensions. The other batch steps follow the same pattern.
QCoro::Task<> ImNotificationPreferenceSynchronizer::runBatch(Self self, Account account,
                                                             std::shared_ptr<ImChatClient> client,
                                                             std::optional<QString> marker,
                                                             Work work,
                                                             ImPreferenceSyncTrigger trigger)
{
    // The trigger, number and counters are plain members shared by all batches, which works
    // because the queue runs one batch at a time.
    self->m_trigger = trigger;
    ++self->m_batch;
    self->m_attempted = self->m_skipped = self->m_failed = 0;
    self->record(QStringLiteral("start"));

    // The failure is held back so that the marker, the retry and the closing log line are dealt
    // with before the caller sees it.
    std::exception_ptr error;
    try {
        co_await work();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // The work may have cleared the marker or another batch may have done so while this one
        // waited; a failure puts it back.
        if (marker)
            self->setMarker(account, *marker, true);
        self->scheduleRetry(account, client);
    }
    // Logged after failures as well as successes, so this phase alone does not tell that a batch
    // went well.
    if (self->owns(account))
        self->record(QStringLiteral("complete"));
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> ImNotificationPreferenceSynchronizer::syncLatest(std::shared_ptr<ImChatClient> client,
                                                               ImPreferenceSyncTrigger trigger,
                                                               std::function<bool()> shouldContinue)
{
    const Account account = capture();
    // The running or queued batch is shared only if it was requested for an equal account. After a
    // switch, a new batch is queued behind the old one.
    if (m_requested == account && m_pending.isValid() && !m_pending.isDone()) {
        // The list is shared with the batch's test, so a caller joining midway can keep the batch
        // going after the first caller has lost interest.
        m_continuations->append(shouldContinue);
        record(QStringLiteral("coalesced"), trigger);
        return m_pending.result();
    }
    auto continuations = std::make_shared<QList<Continue>>();
    continuations->append(shouldContinue);
    // One yes is enough: with tests answering false and true the batch goes on, with false and
    // false the next ensureCurrent throws.
    const Continue batchTest = [continuations] {
        for (const Continue &test : *continuations) {
            if (!test || test())
                return true;
        }
        return false;
    };
    Self self = shared_from_this();
    const Work work = [self, account, client, batchTest] {
        return fullSync(self, account, client, batchTest);
    };
    // A SharedTask lets several callers await the one batch.
    SharedTask<void> batch(queueBatch(account, client, kAccountMarker, work, trigger));
    // These three belong together and must be set before whenDone is registered, as its handler
    // compares m_pending with this batch.
    m_requested = account;
    m_pending = batch;
    m_continuations = continuations;
    std::weak_ptr<ImNotificationPreferenceSynchronizer> weak = self;
    batch.whenDone([weak, batch] {
        const auto s = weak.lock();
        // A request for another account may have replaced m_pending in the meantime; the older
        // batch must not wipe the newer one's state.
        if (!s || !(s->m_pending == batch))
            return;
        s->m_requested.reset();
        s->m_pending = SharedTask<void>();
        s->m_continuations.reset();
    });
    return batch.result();
}

QCoro::Task<> ImNotificationPreferenceSynchronizer::submitConversationPin(
    std::shared_ptr<ImChatClient> client, ImConversationKey key, bool pinned, qint64 version)
{
    const Account account = capture();
    if (!owns(account) || key.targetId.trimmed().isEmpty()) {
        return refusePin();
    }
    // The wanted value goes into the store before the batch is queued, and applyPin reads it from
    // there when it runs. After two quick changes to one conversation, the first batch may
    // therefore already write the later value.
    m_ref.read(conversationPinsProvider.notifier()).offer(key, pinned, version);
    Self self = shared_from_this();
    const Work work = [self, account, client, key] {
        // The empty Continue means that no caller can call this off; the account and connection
        // checks still apply.
        return applyPin(self, account, client, key, Continue());
    };
    return queueBatch(account, client, pinMarker(key), work, ImPreferenceSyncTrigger::automatic);
}

QCoro::Task<> ImNotificationPreferenceSynchronizer::whenSdkWritesSettled()
{
    // Batches run in turn and await each write, so at most the last write can be in flight, and
    // waiting for the tail covers them all. The tail swallows errors, so a failed write counts as
    // settled.
    return swallow(m_writeTail);
}

// --- the full synchronisation -------------------------------------------------

QCoro::Task<> ImNotificationPreferenceSynchronizer::fullSync(Self self, Account account,
                                                             std::shared_ptr<ImChatClient> client,
                                                             Continue shouldContinue)
{
    // The batch may have waited long in the queue, so the account captured at the request is
    // checked before any work.
    self->ensureCurrent(account, shouldContinue);
    const auto pushPreferences = self->m_ref.read(pushPreferenceRepositoryProvider);
    const PushPreference fetched = co_await pushPreferences->fetch();
    self->ensureCurrent(account, shouldContinue);
    // Only a higher version replaces the one held; an older or equal answer is ignored.
    if (!self->m_accountPreference || fetched.version > self->m_accountPreference->version)
        self->m_accountPreference = fetched;

    self->ensureCurrent(account, shouldContinue);
    const qint64 runVersion = self->m_accountPreference->version;
    auto run = std::make_shared<FullRun>();

    std::exception_ptr pinStatesError;
    // Failing to read the SDK's pins does not end the run. The pages are still walked, so the
    // saved values reach the pin store and the conversations that could not be replayed get their
    // markers.
    try {
        run->pinStates = co_await client->loadConversationPinStates();
    } catch (...) {
        pinStatesError = std::current_exception();
    }
    self->ensureCurrent(account, shouldContinue);
    // Remembered now and thrown at the end, so the batch still counts as failed and a retry can
    // follow.
    if (pinStatesError)
        run->firstError = pinStatesError;

    co_await walkPages(self, account, client, shouldContinue, ConversationPreferenceType::chatGroup,
                       run);
    co_await walkPages(self, account, client, shouldContinue, ConversationPreferenceType::c2c, run);

    // A friend gone from the listing has nothing left to wait for.
    const QSet<QString> markers = self->m_ref.read(imNotificationPreferencePendingProvider);
    // Reached only when both walks read their listings to the end, since an incomplete one throws;
    // a friend on an unread page is thus not mistaken for a gone one. For "c2c:42" the prefix of 4
    // characters is cut off and "42" is looked up. The loop runs over a copy, so setMarker can
    // replace the provider's set meanwhile.
    for (const QString &marker : markers) {
        if (marker.startsWith(kFriendMarker) &&
            !run->friendsSeen.contains(marker.mid(kFriendMarker.size())))
            self->setMarker(account, marker, false);
    }

    self->ensureCurrent(account, shouldContinue);
    // Thrown after all conversations had their turn, and before the account marker is cleared,
    // which therefore stays set.
    if (run->firstError)
        std::rethrow_exception(*run->firstError);
    if (self->m_accountPreference && self->m_accountPreference->version == runVersion)
        self->setMarker(account, kAccountMarker, false);
    // A complete run covers whatever an earlier failure left behind, so a waiting retry is dropped
    // and both retries become available again.
    self->cancelRetry();
    self->m_retryCount = 0;
}

// Reads one listing page by page and handles its items in order. It returns only at a page without
// a successor; a bad cursor or too many pages throw, so a partial listing is not taken for a full
// one.
QCoro::Task<> ImNotificationPreferenceSynchronizer::walkPages(Self self, Account account,
                                                              std::shared_ptr<ImChatClient> client,
                                                              Continue shouldContinue,
                                                              ConversationPreferenceType type,
                                                              std::shared_ptr<FullRun> run)
{
    const auto repository = self->m_ref.read(conversationPreferenceRepositoryProvider);
    std::optional<QString> cursor;
    QSet<qint64> seen;
    for (int page = 1; page <= kMaxPages; ++page) {
        self->ensureCurrent(account, shouldContinue);
        const auto result = co_await repository->fetch(cursor, type);
        self->ensureCurrent(account, shouldContinue);
        for (const ConversationPreferenceSnapshot &item : result.items)
            co_await handleItem(self, account, client, shouldContinue, item, run);
        if (!result.hasMore)
            co_return;

        bool parsed = false;
        // The cursor must be a number that grows from page to page, or the walk could circle.
        // After "40", a next cursor of "40", "35", or none at all throws; on the first page,
        // current is 0 and the next must be at least 1.
        const qint64 next = result.nextCursor ? result.nextCursor->toLongLong(&parsed) : 0;
        const qint64 current = cursor ? cursor->toLongLong() : 0;
        if (!parsed || next <= current || seen.contains(next))
            throw ImPreferenceSyncStateError(QStringLiteral("通知偏好列表未完整读取，等待重试"));
        seen.insert(next);
        cursor = result.nextCursor;
    }
    throw ImPreferenceSyncStateError(QStringLiteral("通知偏好列表超过单次同步上限，尚未全部同步"));
}

// Keeps one conversation's failure from stopping the walk: the error is noted in the run, the
// conversation is marked, and the next item follows.
QCoro::Task<> ImNotificationPreferenceSynchronizer::handleItem(Self self, Account account,
                                                               std::shared_ptr<ImChatClient> client,
                                                               Continue shouldContinue,
                                                               ConversationPreferenceSnapshot item,
                                                               std::shared_ptr<FullRun> run)
{
    const QString id = item.providerId.value_or(QString()).trimmed();
    if (id.isEmpty())
        co_return;
    const bool group = item.type == ConversationPreferenceType::chatGroup;
    // Noted before the replay, so a friend whose replay fails still counts as listed and keeps the
    // marker.
    if (!group)
        run->friendsSeen.insert(id);

    const ImConversationKey key{group ? ImConversationKind::group : ImConversationKind::c2c, id};
    const QString marker = (group ? QStringLiteral("group:") : kFriendMarker) + id;
    std::exception_ptr error;
    try {
        co_await replayPin(self, account, client, key, item.pinned, run->pinStates, shouldContinue,
                           item.version);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        // A good replay settles an earlier failure of the same conversation.
        self->setMarker(account, marker, false);
        co_return;
    }
    // If the replay failed because the account or connection changed, this throws again and ends
    // the walk, as the remaining items would fail in the same way.
    self->ensureCurrent(account, shouldContinue);
    // Later errors set markers but do not replace the first, which is the one the batch reports.
    if (!run->firstError)
        run->firstError = error;
    self->setMarker(account, marker, true);
}

// Offers the saved value to the pin store, then writes to the SDK only if its pin differs.
// pinStates is a snapshot taken at the start of the run, which spares a query per conversation.
QCoro::Task<> ImNotificationPreferenceSynchronizer::replayPin(
    Self self, Account account, std::shared_ptr<ImChatClient> client, ImConversationKey key,
    bool pinned, std::optional<QHash<QString, bool>> pinStates, Continue shouldContinue,
    qint64 version)
{
    self->ensureCurrent(account, shouldContinue);
    auto &pins = self->m_ref.read(conversationPinsProvider.notifier());
    pins.offer(key, pinned, version);
    const QString text = key.value();
    // Without the snapshot there is nothing to compare with, so the pin is marked as pending and
    // the item fails.
    if (!pinStates) {
        self->setMarker(account, pinMarker(key), true);
        throw ImClientException(QStringLiteral("会话列表尚未读取，置顶设置等待同步"));
    }
    const auto sdk = pinStates->constFind(text);
    const auto wanted = pins.state().constFind(text);
    // A conversation the SDK does not list needs no write, nor does one that already agrees. The
    // comparison uses the store's entry after the offer, not `pinned`, so it matches what applyPin
    // would write: SDK true and store false leads to a write, false and false does not.
    if (sdk == pinStates->cend() || (wanted != pins.state().cend() && *sdk == wanted->pinned)) {
        self->setMarker(account, pinMarker(key), false);
        co_return;
    }
    co_await applyPin(self, account, client, key, shouldContinue);
}

QCoro::Task<> ImNotificationPreferenceSynchronizer::applyPin(Self self, Account account,
                                                             std::shared_ptr<ImChatClient> client,
                                                             ImConversationKey key,
                                                             Continue shouldContinue)
{
    self->ensureCurrent(account, shouldContinue);
    const auto entry = self->m_ref.read(conversationPinsProvider).value(key.value());
    // value() yields a default entry for an unknown key, so its presence has to be tested
    // separately before a pin is written from it.
    if (!self->m_ref.read(conversationPinsProvider).contains(key.value()))
        co_return;
    self->setMarker(account, pinMarker(key), true);
    // Copied because the store may change while the write is in progress; the check below needs
    // the value that was sent.
    const bool written = entry.pinned;
    co_await sdkWrite(self, client->setConversationPinned(key, written));
    self->ensureCurrent(account, shouldContinue);
    const auto now = self->m_ref.read(conversationPinsProvider).constFind(key.value());
    // If the pin was changed during the write, say true was sent and the store now holds false,
    // the marker stays set because the SDK does not have the newest value.
    if (now != self->m_ref.read(conversationPinsProvider).cend() && now->pinned == written)
        self->setMarker(account, pinMarker(key), false);
}

QCoro::Task<> ImNotificationPreferenceSynchronizer::sdkWrite(Self self, QCoro::Task<> action)
{
    ++self->m_attempted;
    SharedTask<void> write(std::move(action));
    // Set before the write is awaited, so whenSdkWritesSettled called in the middle of it waits
    // for this write. Sharing the task lets the tail and this coroutine both await it.
    self->m_writeTail = SharedTask<void>(swallow(write));
    try {
        co_await write;
    } catch (...) {
        ++self->m_failed;
        // Passed on so that applyPin stops here and does not go on to clear the pin's marker.
        throw;
    }
}

} // namespace orvat
