/*
 * Runs one chat page, group or C2C: it loads history, follows live events and access changes, and
 * tells the view what to show. connectAndLoad() is the main path; it may show cached rows first,
 * then verifies access, connects, fetches the latest messages and merges them into m_messages.
 * Store and stream listeners feed the same state and start reloads or empty the page when access
 * ends. Work that waits must afterwards recheck m_alive, the session scope and, where rows are
 * applied, m_sendEpoch, since each can change meanwhile. State changes reach the view through
 * touch(), which bundles them into one queued signal.
 */
#include "conversation_page_state.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/im/c2c_conversation_guard_store.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_message_list.h"
#include "app/services/chat_read/c2c_read_reporter.h"
#include "app/services/chat_read/c2c_read_state.h"
#include "app/services/chat_read/group_read_state.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/messages/group_access_store.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/share/in_app_share_sent_messages.h"
#include "conversation_group_context.h"
#include "conversation_voice_playback.h"
#include "engine/app_lifecycle.h"
#include "framework/async/async_errors.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/async/with_timeout.h"
#include "framework/json/json.h"
#include "framework/logging/logger.h"

#include <QMetaObject>
#include <QTimer>

namespace orvat {

namespace {

// A cache read that takes longer than this counts as an empty cache, so a slow disk delays the
// page by a bounded time and the service read still follows.
constexpr auto kCacheReadLimit = std::chrono::seconds(2);

// These texts reach the user as written. fail() wraps one in ImClientException and errorText()
// passes that message through, so changing a text here changes the page. Exceptions of other types
// are shown as kServiceFailed, and kRefreshFailed goes out as a toast.
const QString kSessionChanged = QStringLiteral("登录状态已变化，请重新进入聊天");
const QString kNoSession = QStringLiteral("登录状态已失效，请重新登录");
const QString kGroupIncomplete = QStringLiteral("群聊入口信息不完整，请从社群详情重新进入");
const QString kGroupDissolved = QStringLiteral("群聊已解散，无法继续查看或发送消息");
const QString kGroupLeft = QStringLiteral("你已不在该群聊，无法继续查看或发送消息");
const QString kGroupUnavailable = QStringLiteral("群聊暂不可进入，请稍后重试");
const QString kGuardNotSynced = QStringLiteral("私聊权限尚未同步，请稍后重试");
const QString kC2cEnded = QStringLiteral("该私聊已结束，无法继续查看或发送消息");
const QString kCursorStuck = QStringLiteral("历史消息分页未推进，请重试");
const QString kRefreshFailed = QStringLiteral("聊天内容刷新失败，请稍后重试");
const QString kServiceFailed = QStringLiteral("聊天服务连接失败，请稍后重试");

[[noreturn]] void fail(const QString &text)
{
    throw ImClientException(text);
}

// Gives trimmed text or nothing, never an empty string: "  Team " becomes "Team" and "   " becomes
// nullopt. title() relies on this, because it falls back to a default as soon as m_title is unset.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

ConversationPageState::ConversationPageState(ProviderContainer &container,
                                             ConversationPageArgs args, QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_args(std::move(args))
{
    // The parts are built before the listeners and the load, because a QCoro task starts running
    // at the call and goes on until its first suspension, so connectAndLoad() may use them before
    // the constructor returns.
    createVoicePlayback();
    createReadState();
    // Group context.
    m_group = std::make_unique<ConversationGroupContext>(m_container, *this);
    m_pageIdentity = m_container.read(sessionIdentityProvider);
    m_title = nonBlank(m_args.title);
    m_avatar = nonBlank(m_args.avatarUrl);
    // Listening begins before the load does, so a message or an access change that arrives while
    // history is being fetched is handled and not missed.
    listenToStreams();
    listenToStores();
    // The refresh is queued and thus runs from the event loop, after construction is done. The
    // page may be gone by then, hence the check of the copied flag.
    const Alive alive = m_alive;
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (!*alive)
                return;
            spawn(m_container.read(friendConversationRemarksProvider.notifier()).refresh(),
                  QStringLiteral("conversation.remarks"));
        },
        Qt::QueuedConnection);
    spawn(connectAndLoad(), QStringLiteral("conversation.load"));
}

// The flag goes false before anything is torn down. Suspended coroutines and queued lambdas hold
// copies of it and test it before they touch the page again.
ConversationPageState::~ConversationPageState()
{
    *m_alive = false;
    // Group context: its timers stop with the page.
    m_group->dispose();
    m_voice.reset();
    m_readReporter->dispose();
    m_groupReadReporter->dispose();
    m_peerReadState->dispose();
    m_groupReadState->dispose();
    m_sendWaitTimer.cancel();
    m_streams.clear();
    m_storeListeners.clear();
    // The loop walks a copy of the set, so releasing a draft cannot disturb the iteration. Drafts
    // still in flight are left alone here, because their send is still using the media.
    for (const auto &draft : std::set(m_activeDrafts)) {
        if (!m_draftsInFlight.contains(draft))
            releaseMedia(draft);
    }
}

bool ConversationPageState::isGroup() const
{
    return m_args.conversation.kind == ImConversationKind::group;
}

// ---- scope ---------------------------------------------------------------

std::optional<ConversationPageState::Scope> ConversationPageState::currentScope() const
{
    // Without a scope no work may start and no result may be applied. That is the case once the
    // page is gone, when the session identity differs from the one the page was opened with, or
    // when nobody is signed in.
    if (!*m_alive)
        return std::nullopt;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    if (!(identity == m_pageIdentity))
        return std::nullopt;
    const SessionState &session = m_container.read(sessionStoreProvider);
    if (!session.isAuthenticated())
        return std::nullopt;
    return Scope{session.userId.value_or(QString()).trimmed(), session.generation};
}

bool ConversationPageState::isCurrentScope(const Scope &scope) const
{
    const std::optional<Scope> current = currentScope();
    return current && *current == scope;
}

// Static, with the page passed as a pointer, so that it can be called after a wait the page may
// not have survived: alive is tested before self is used. It throws instead of returning a flag,
// which sends a stale run straight to its caller's catch block.
void ConversationPageState::requireScope(const ConversationPageState *self, const Alive &alive,
                                         const Scope &scope, bool requireActiveC2c)
{
    if (!*alive || !self->isCurrentScope(scope))
        fail(kSessionChanged);
    if (requireActiveC2c)
        self->requireActiveC2c();
}

// Compares just the generation with the captured one; the identity and sign-in checks come along
// through currentScope(). As in requireScope(), alive has to be tested before self is used.
void ConversationPageState::requireGeneration(const ConversationPageState *self, const Alive &alive,
                                              qint64 generation)
{
    if (!*alive)
        fail(kSessionChanged);
    const std::optional<Scope> current = self->currentScope();
    if (!current || current->generation != generation)
        fail(kSessionChanged);
}

// For a group, a recorded end is the sole obstacle. For a C2C chat the unsynchronised guard is
// reported ahead of the ended chat, so the user is told to retry while the relationship is not yet
// known.
void ConversationPageState::requireActiveC2c() const
{
    if (const std::optional<QString> end = groupEndText())
        fail(*end);
    if (isGroup())
        return;
    if (!m_guardConfirmed || !guardSyncReady())
        fail(kGuardNotSynced);
    if (isC2cTerminated())
        fail(kC2cEnded);
}

bool ConversationPageState::guardSyncReady() const
{
    return m_container.read(c2cGuardSyncReadyProvider);
}

// Tells whether an active primary page cache exists, not whether the network is down. When true,
// connectAndLoad() shows permitted local rows before it verifies a group or connects.
bool ConversationPageState::offlineFirst() const
{
    const std::shared_ptr<PrimaryPageCache> cache = m_container.read(primaryPageCacheProvider);
    return cache && cache->isActive();
}

std::shared_ptr<Clock> ConversationPageState::clock() const
{
    return m_container.read(clockProvider);
}

// Target "g7" gives "group.history.g7". loadGroupContext() writes and revokes the read permission
// under this key and connectAndLoad() reads it back, so all of them must build the key here.
QString ConversationPageState::groupHistoryKey() const
{
    return QStringLiteral("group.history.") + m_args.conversation.targetId;
}

bool ConversationPageState::usesReadCache() const
{
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    return cache && cache->isAvailable();
}

// Either source is enough to end the chat: a guard snapshot that refuses to open it, or the peer
// being in the terminated set. Groups answer false, as their end is kept in groupAccessProvider.
bool ConversationPageState::isC2cTerminated() const
{
    if (isGroup())
        return false;
    if (!m_container.read(c2cGuardSnapshotProvider).canOpen(m_args.conversation))
        return true;
    return m_container.read(c2cTerminatedPeersProvider).contains(m_args.conversation.targetId);
}

// Stricter than isC2cTerminated(): a chat whose guard is unconfirmed or not synchronised is
// blocked too, although nothing says it has ended.
bool ConversationPageState::isC2cBlocked() const
{
    if (isGroup())
        return false;
    return !m_guardConfirmed || !guardSyncReady() || isC2cTerminated();
}

std::optional<QString> ConversationPageState::groupEndText() const
{
    if (!isGroup())
        return std::nullopt;
    const auto &ends = m_container.read(groupAccessProvider);
    const auto it = ends.find(m_args.conversation.targetId);
    // An entry can exist without a value, and that means no end is recorded. Only an entry with a
    // value yields a text, chosen by whether the group was dissolved or the user is out of it.
    if (it == ends.end() || !it.value())
        return std::nullopt;
    return it.value()->dissolved ? kGroupDissolved : kGroupLeft;
}

// The group check builds on this as well, despite the name. Rows from a local snapshot must not
// count as read, nor may rows on a page that is covered, loading or showing an error. A lifecycle
// state that was never reported is treated as resumed.
bool ConversationPageState::canReportC2cRead() const
{
    if (!*m_alive || m_loading || m_snapshot || m_error || isC2cTerminated() || !currentScope() ||
        !m_routeCurrent)
        return false;
    return !m_lifecycle || *m_lifecycle == AppLifecycleState::Resumed;
}

bool ConversationPageState::canReportGroupRead() const
{
    return isGroup() && !groupEndText() && canReportC2cRead();
}

// Sorts a stored exception by rethrowing it. A timeout or server error is transient, a business or
// unauthorized answer is not, and unknown types count as lasting. The load and the recovery keep a
// local snapshot on screen only after a transient failure.
bool ConversationPageState::isTransient(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.type() == ApiExceptionType::connection || e.type() == ApiExceptionType::timeout ||
               e.type() == ApiExceptionType::server;
    } catch (const ImClientException &e) {
        return e.kind() == ImFailureKind::transient;
    } catch (...) {
        return false;
    }
}

// ---- what the page shows ----------------------------------------------------

void ConversationPageState::touch()
{
    // Several calls in one turn of the event loop produce one changed() signal: setting the title,
    // the messages and the error with a touch() after each still redraws once.
    if (m_changePending || !*m_alive)
        return;
    m_changePending = true;
    const Alive alive = m_alive;
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (!*alive)
                return;
            // Cleared before the signal goes out, so a touch() made by a connected slot queues a
            // further signal instead of being swallowed.
            m_changePending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

// Stores the error without announcing it; callers follow with touch() once the rest of their state
// is consistent.
void ConversationPageState::setError(std::exception_ptr error)
{
    m_error = std::move(error);
}

std::optional<QString> ConversationPageState::errorText() const
{
    if (!m_error)
        return std::nullopt;
    try {
        std::rethrow_exception(m_error);
    } catch (const ImClientException &e) {
        return e.message();
    } catch (...) {
        return kServiceFailed;
    }
}

// The end and snapshot cases are tested first, because loadOlderMessages() can do nothing useful
// there. Loading outranks a failure, so the retry header shows up only when no request is running.
ConversationHistoryHeader ConversationPageState::historyHeader() const
{
    if (!usesReadCache() || m_snapshot || m_noMoreHistory || isC2cTerminated() || groupEndText())
        return ConversationHistoryHeader::hidden;
    if (m_loading || m_olderLoading)
        return ConversationHistoryHeader::loading;
    return m_olderFailed ? ConversationHistoryHeader::retry : ConversationHistoryHeader::more;
}

QString ConversationPageState::title() const
{
    if (m_title)
        return *m_title;
    return isGroup() ? QStringLiteral("群聊") : QStringLiteral("私信");
}

// The snapshot comes first: while local rows are shown, being unconnected is the reason given,
// even if the chat would be refused for another one.
std::optional<QString> ConversationPageState::disabledReason() const
{
    if (m_snapshot)
        return QStringLiteral("聊天暂未连接，仅展示本地记录，联网后可发送");
    if (isC2cTerminated())
        return QStringLiteral("该私聊已结束，无法继续发送消息");
    // Group context.
    return m_group->inputDisabledReason();
}

bool ConversationPageState::composerEnabled() const
{
    return !m_error && !m_loading && !disabledReason();
}

// Passing null clears the target. The signal is sent only when a message was chosen, so clearing
// the reply does not trigger whatever the view does on a new one.
void ConversationPageState::setReplyTarget(ImMessagePtr message)
{
    m_replyTarget = std::move(message);
    touch();
    if (m_replyTarget)
        emit replyTargetChosen();
}

std::shared_ptr<const ImMediaDraft> ConversationPageState::mediaDraft(const QString &localId) const
{
    return m_mediaDrafts.value(localId);
}

void ConversationPageState::setRecallInProgress(const QString &providerMessageId, bool inProgress)
{
    if (inProgress)
        m_recallsInProgress.insert(providerMessageId);
    else
        m_recallsInProgress.remove(providerMessageId);
    touch();
}

std::optional<int> ConversationPageState::failureCode(const QString &localId) const
{
    return m_failureCodes.value(localId);
}

// ---- widget facts -----------------------------------------------------------

void ConversationPageState::composerTextChanged(const QString &text)
{
    // The page cares about blank against not blank, not about the text itself. Typing "a" and then
    // "ab" announces one change; deleting back to a space announces the second.
    const bool hasText = !text.trimmed().isEmpty();
    if (hasText == m_hasText)
        return;
    m_hasText = hasText;
    touch();
}

// Records that a scroll position is known at all, separately from where it is. Arriving near the
// end also clears the count of new messages, as the user now has them in view.
void ConversationPageState::setNearEnd(bool nearEnd)
{
    m_hasScrollPosition = true;
    m_nearEnd = nearEnd;
    if (nearEnd && m_newMessageCount > 0) {
        m_newMessageCount = 0;
        touch();
    }
}

void ConversationPageState::onScrolledNearTop()
{
    // After a failure, scrolling no longer asks for older rows, otherwise each scroll event near
    // the top would repeat the failing request. loadOlderMessages() has no such check, so a direct
    // call can try again and clears the failure.
    if (m_loading || m_olderLoading || m_olderFailed)
        return;
    spawn(loadOlderMessages(), QStringLiteral("conversation.older"));
}

void ConversationPageState::onReachedEnd()
{
    setNearEnd(true);
}

// Read queries are invalidated only on the step from covered to current; a repeated call with true
// merely wakes the reporters and prepares the capture context again.
void ConversationPageState::setRouteCurrent(bool current)
{
    const bool was = m_routeCurrent;
    m_routeCurrent = current;
    if (current) {
        wakeReadReporters();
        if (!was) {
            invalidateGroupReadQueries();
            requestGroupReport();
        }
        prepareCaptureContext(false);
    }
    captureSurfaceVisibilityChanged();
}

// Leaving the resumed state stops voice playback at once. Coming back refreshes the chat once, as
// a repeated Resumed is no change. The first Resumed ever reported does count as one, because the
// stored state starts without a value to equal it, unless a load is already running.
void ConversationPageState::setLifecycleState(AppLifecycleState state)
{
    const bool changedState = m_lifecycle != state;
    m_lifecycle = state;
    if (state != AppLifecycleState::Resumed) {
        stopVoicePlayback();
        return;
    }
    if (changedState && !m_loading) {
        wakeReadReporters();
        spawn(refreshAfterRecovery(), QStringLiteral("conversation.resume"));
    }
}

// Taken from the monotonic clock, so setting the system time cannot stretch or shrink the window
// that metricsChangedRecently() measures.
void ConversationPageState::windowMetricsChanged()
{
    m_metricsAtMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock()->monotonic()).count();
}

bool ConversationPageState::metricsChangedRecently() const
{
    const qint64 now =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock()->monotonic()).count();
    // The limit is exclusive: 249 ms after a change is still recent, 250 ms is not.
    return now - m_metricsAtMs < 250;
}

void ConversationPageState::scrollToBottom(bool onOpen)
{
    if (m_newMessageCount > 0) {
        m_newMessageCount = 0;
        touch();
    }
    emit scrollToEnd(onOpen);
}

void ConversationPageState::dismissConversationInput()
{
    emit inputDismissed();
}

// An empty result means a plain pop of the route. A group opened with the messages return target
// goes to the message list even when a pop is possible; otherwise that list is just the fallback
// when there is nothing to pop.
std::optional<QString> ConversationPageState::returnTarget(bool canPop) const
{
    if (isGroup() && m_args.returnTo == GroupConversationReturnTarget::messages)
        return QStringLiteral("/messages");
    if (canPop)
        return std::nullopt;
    return QStringLiteral("/messages");
}

void ConversationPageState::retry()
{
    spawn(connectAndLoad(), QStringLiteral("conversation.load"));
}

// ---- listeners --------------------------------------------------------------

void ConversationPageState::listenToStreams()
{
    // These callbacks capture a bare pointer to the page and test no alive flag. They depend on
    // the subscriptions in m_streams ending with the page, so the destructor's clearing of that
    // list must stay.
    const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
    if (client) {
        m_streams.push_back(
            client->events().listen([this](const ImEvent &event) { onEvent(event); }));
    }
    const std::shared_ptr<InAppShareSentMessages> shares =
        m_container.read(inAppShareSentMessagesProvider);
    if (shares) {
        // A message sent through in-app sharing is wrapped as a received event and so takes the
        // same path through onEvent() as one from the IM client.
        m_streams.push_back(shares->messages().listen([this](const ImMessagePtr &message) {
            if (message)
                onEvent(ImMessageReceived{message});
        }));
    }
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    if (cache) {
        // The cache reports changes for all its conversations; the comparison keeps this page from
        // rereading on those of others.
        m_streams.push_back(cache->changes().listen([this](const ImConversationKey &key) {
            if (key.value() == m_args.conversation.value())
                spawn(refreshReadCache(), QStringLiteral("conversation.cache"));
        }));
    }
}

void ConversationPageState::listenToStores()
{
    m_storeListeners.push_back(
        m_container.listen(sessionIdentityProvider, [this](const SessionIdentity &identity) {
            onSessionIdentity(identity);
        }));
    // A call without a previous state carries no transition and is ignored. The load started by
    // the constructor handles the initial connection itself.
    m_storeListeners.push_back(
        m_container.listen(imConnectionStateProvider, [this](const ImConnectionState *previous,
                                                             const ImConnectionState &next) {
            if (previous)
                onConnectionState(*previous, next);
        }));
    // A group depends on group access alone, so it leaves here and the guard listeners below exist
    // on C2C pages only.
    if (isGroup()) {
        m_storeListeners.push_back(m_container.listen(
            groupAccessProvider, [this](const auto &) { onGroupAccessChanged(); }));
        return;
    }
    m_storeListeners.push_back(m_container.listen(
        c2cGuardSyncReadyProvider, [this](const bool &ready) { onGuardReadyChanged(ready); }));
    // A missing previous snapshot counts as one that could open the chat. That way the first
    // notification is not mistaken for a reopening and starts no extra reload.
    m_storeListeners.push_back(
        m_container.listen(c2cGuardSnapshotProvider, [this](const C2cGuardSnapshot *previous,
                                                            const C2cGuardSnapshot &) {
            onGuardSnapshotChanged(!previous || previous->canOpen(m_args.conversation));
        }));
    m_storeListeners.push_back(m_container.listen(
        c2cTerminatedPeersProvider, [this](const QSet<QString> *previous, const QSet<QString> &) {
            onTerminatedPeersChanged(previous && previous->contains(m_args.conversation.targetId));
        }));
}

// Rows, drafts and echoes of the account that opened the page are dropped as soon as another
// identity appears. The new identity is not adopted, so currentScope() stays empty while the two
// differ and waiting work gives up.
void ConversationPageState::onSessionIdentity(const SessionIdentity &identity)
{
    if (identity == m_pageIdentity)
        return;
    dismissConversationInput();
    clearLocalSendHistory();
    m_messages.clear();
    m_mediaDrafts.clear();
    m_queuedTextEchoes.clear();
    m_queuedMediaEchoes.clear();
    touch();
}

// Shared ending for a group and a C2C chat. The input closes, pending sends and playback stop
// through clearLocalSendHistory(), and the rows go, leaving the given text as the error shown in
// their place.
void ConversationPageState::emptyForEnd(const QString &text)
{
    dismissConversationInput();
    clearLocalSendHistory();
    m_messages.clear();
    m_replyTarget.reset();
    setError(std::make_exception_ptr(ImClientException(text)));
    touch();
}

void ConversationPageState::onGroupAccessChanged()
{
    const bool ended = groupEndText().has_value();
    // Keeps the earlier state to detect the step from ended to open again. Only that step reloads;
    // an access change while the group was open all along needs nothing, and a running load or
    // recovery already fetches fresh rows.
    const bool wasEnded = std::exchange(m_groupEnded, ended);
    if (ended) {
        emptyForEnd(*groupEndText());
        return;
    }
    if (wasEnded && !m_loading && !m_recovering)
        spawn(connectAndLoad(), QStringLiteral("conversation.load"));
}

void ConversationPageState::onGuardReadyChanged(bool ready)
{
    if (ready) {
        if (m_error)
            reloadAfterGuardReopened();
        return;
    }
    dismissConversationInput();
    stopVoicePlayback();
    m_messages.clear();
    m_replyTarget.reset();
    touch();
}

void ConversationPageState::onGuardSnapshotChanged(bool couldOpenBefore)
{
    const C2cGuardSnapshot &snapshot = m_container.read(c2cGuardSnapshotProvider);
    const bool canOpen = snapshot.canOpen(m_args.conversation);
    // This only queues a reload, so the rest of the handler runs first and the reload judges the
    // state it leaves behind.
    if (!couldOpenBefore && canOpen)
        reloadAfterGuardReopened();
    dismissConversationInput();
    stopVoicePlayback();
    // Permission is decided per message from its time of sending, so a new snapshot can remove
    // part of the history and keep the rest. The reply target follows the same rule, or the user
    // could still quote a row that has gone.
    QList<ImMessagePtr> kept;
    for (const ImMessagePtr &message : std::as_const(m_messages)) {
        if (snapshot.permits(m_args.conversation, message->sentAt))
            kept.append(message);
    }
    m_messages = kept;
    if (m_replyTarget && !snapshot.permits(m_args.conversation, m_replyTarget->sentAt))
        m_replyTarget.reset();
    if (!canOpen)
        setError(std::make_exception_ptr(ImClientException(kC2cEnded)));
    touch();
}

// The set covers all peers, so it may change without concerning this chat. A peer leaving the set
// queues a reload; a peer in it empties the page.
void ConversationPageState::onTerminatedPeersChanged(bool wasTerminated)
{
    const bool terminated =
        m_container.read(c2cTerminatedPeersProvider).contains(m_args.conversation.targetId);
    if (wasTerminated && !terminated)
        reloadAfterGuardReopened();
    if (terminated)
        emptyForEnd(kC2cEnded);
}

void ConversationPageState::onConnectionState(ImConnectionState previous, ImConnectionState next)
{
    // Reacts to the step into the connected state only. During a load it stays out, since
    // connectAndLoad() waits for the connection and fetches the rows itself.
    if (previous != ImConnectionState::connected && next == ImConnectionState::connected &&
        !m_loading)
        spawn(refreshAfterRecovery(), QStringLiteral("conversation.recovery"));
}

// ---- loading ----------------------------------------------------------------

QCoro::Task<QList<ImMessagePtr>> ConversationPageState::readCache(ImMessagePtr before, int limit)
{
    // A missing cache and a timeout both give an empty list, so callers treat them like a cache
    // with nothing older. Other exceptions pass through: loadOlderMessages() turns them into the
    // retry header.
    const std::shared_ptr<ChatReadCache> cache = m_container.read(chatReadCacheProvider);
    if (!cache)
        co_return QList<ImMessagePtr>();
    const std::shared_ptr<Clock> timer = clock();
    try {
        QList<ImMessagePtr> read = co_await withTimeout(
            cache->read(m_args.conversation, std::move(before), limit),
            std::chrono::duration_cast<std::chrono::milliseconds>(kCacheReadLimit), *timer);
        co_return read;
    } catch (const TimeoutException &) {
        co_return QList<ImMessagePtr>();
    }
}

// Asks the repository whether the user may enter the group and returns its detail. Nullopt means a
// C2C chat or a receipt that stands in for the request, so callers must keep the detail they have.
// A refusal, a failed request or a changed session throws.
QCoro::Task<std::optional<ChatGroupDetail>>
ConversationPageState::loadGroupContext(bool forceVerify)
{
    if (!isGroup())
        co_return std::nullopt;
    const Alive alive = m_alive;
    if (!m_args.chatGroupId || *m_args.chatGroupId <= 0)
        fail(kGroupIncomplete);
    const qint64 chatGroupId = *m_args.chatGroupId;
    const QString imGroupId = m_args.conversation.targetId;
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    // A matching receipt for a freshly created group saves the request. It must fit the session
    // identity, both ids and the current time, and forceVerify skips it so that a recheck after a
    // failure really asks the server.
    if (!forceVerify && m_args.createdGroupReceipt &&
        m_container.read(sessionStoreProvider).isAuthenticated() &&
        m_args.createdGroupReceipt->matches(identity, chatGroupId, imGroupId, clock()->nowUtc()))
        co_return std::nullopt;

    // Read before the request, so confirm() is given the access entry as it stood when the
    // question was asked, not one that changed while the answer was on its way.
    GroupAccessEndRef entry = m_container.read(groupAccessProvider).value(imGroupId);
    const std::shared_ptr<ChatGroupRepository> repository =
        m_container.read(chatGroupRepositoryProvider);
    const std::shared_ptr<PrimaryPageCache> display = m_container.read(primaryPageCacheProvider);
    const QString historyKey = groupHistoryKey();

    std::optional<ChatGroupDetail> fetched;
    std::exception_ptr failure;
    bool revokeGate = false;
    try {
        fetched = co_await repository->fetchDetail(chatGroupId, imGroupId);
    } catch (const ApiException &e) {
        failure = std::current_exception();
        // Only an answer that refuses the user withdraws the stored read permission. A timeout or
        // lost connection says nothing about membership and leaves it, so the group's local rows
        // can still be shown.
        revokeGate =
            e.type() == ApiExceptionType::unauthorized || e.type() == ApiExceptionType::business;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (revokeGate && *alive && m_container.read(sessionIdentityProvider) == identity &&
            display)
            spawn(display->revokeReadGate(historyKey), QStringLiteral("conversation.gate"));
        std::rethrow_exception(failure);
    }
    if (!*alive || !(m_container.read(sessionIdentityProvider) == identity))
        fail(kSessionChanged);

    const ChatGroupDetail &detail = *fetched;
    // Both ids have to agree: the app's own group id and the IM group id. An answer for a
    // different group therefore never reaches confirm().
    const bool idsMatch = detail.id == chatGroupId &&
                          detail.providerGroupId.value_or(QString()).trimmed() == imGroupId;
    // The order matters because && stops at the first false. confirm() runs before the status
    // tests, so the access store also sees a detail that refuses entry, and groupEndText() below
    // can then name the reason.
    const bool accepted = idsMatch &&
                          m_container.read(groupAccessProvider.notifier()).confirm(detail, entry) &&
                          detail.canEnterChat && detail.status == QStringLiteral("active") &&
                          detail.membershipStatus == QStringLiteral("active");
    if (!accepted) {
        if (display)
            spawn(display->revokeReadGate(historyKey), QStringLiteral("conversation.gate"));
        if (const std::optional<QString> end = groupEndText())
            fail(*end);
        fail(kGroupUnavailable);
    }
    m_container.read(chatGroupTitleOverridesProvider.notifier()).cache(detail);
    if (display) {
        // For chat group 42 the stored value is {"allowed": true, "id": 42}. A later offline-first
        // opening checks both fields before it shows cached rows.
        Json gate = Json::object();
        gate["allowed"] = true;
        gate["id"] = chatGroupId;
        co_await display->remember(historyKey, gate);
        if (!*alive || !(m_container.read(sessionIdentityProvider) == identity))
            fail(kSessionChanged);
    }
    // Access may have ended while the permission was being written, so it is checked once more
    // before the detail is handed out.
    if (const std::optional<QString> end = groupEndText())
        fail(*end);
    co_return detail;
}

// Looks the chat up in the conversation list. The avatar is written through the pointer even when
// no name is returned. A name equal to the raw target id is ignored, since it would show the id as
// a title.
QCoro::Task<std::optional<QString>>
ConversationPageState::metadataTitle(std::optional<QString> *avatar)
{
    const Alive alive = m_alive;
    ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
    const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
    const QString key = m_args.conversation.value();
    // The read is passed as a function for the connection controller to call. It captures the
    // client and not the page, so it stays valid if the page goes away during the wait.
    std::function<QCoro::Task<QList<ImConversation>>()> read = [client] {
        return client->loadConversations();
    };
    try {
        const QList<ImConversation> all =
            co_await connection.readWhenConnected<QList<ImConversation>>(std::move(read));
        if (!*alive)
            co_return std::nullopt;
        for (const ImConversation &c : all) {
            if (c.key.value() == key) {
                const QString face = c.avatarUrl.value_or(QString()).trimmed();
                if (!face.isEmpty())
                    *avatar = face;
                const QString name = c.title.trimmed();
                if (!name.isEmpty() && name != m_args.conversation.targetId)
                    co_return name;
                co_return std::nullopt;
            }
        }
    } catch (...) {
        // No title from the list: the page keeps the one it has.
    }
    co_return std::nullopt;
}

// Loads or reloads the whole page. Each wait is followed by requireGeneration(), which throws when
// the page or session is no longer the same; the shared handling after the try block then decides
// what stays visible. While the page lives, finishLoad() runs at the end of success and failure
// alike.
QCoro::Task<> ConversationPageState::connectAndLoad()
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope) {
        m_loading = false;
        setError(std::make_exception_ptr(ImClientException(kNoSession)));
        touch();
        co_return;
    }
    const qint64 generation = scope->generation;
    m_loading = true;
    clearError();
    touch();
    if (!isGroup()) {
        // An already synchronised guard is taken as confirmed. Otherwise the synchronisation runs
        // beside the load, which does not wait for it.
        if (guardSyncReady() && !isC2cTerminated())
            m_guardConfirmed = true;
        else
            synchronizeC2cGuardInBackground();
    }

    const bool offline = offlineFirst();
    std::exception_ptr failure;
    try {
        std::optional<ChatGroupDetail> context;
        bool contextLoaded = false;
        // Without offline-first, group access is verified before any cached row appears. With it,
        // cached rows come first under the stored permission and the check follows further down.
        if (!offline) {
            context = co_await loadGroupContext();
            contextLoaded = true;
        }
        requireGeneration(this, alive, generation);

        if (usesReadCache() && !isC2cTerminated() && !groupEndText()) {
            // clearLocalSendHistory() raises the epoch when the page is emptied. Comparing it
            // after the waits keeps a cache read begun earlier from putting removed rows back.
            const qint64 epoch = m_sendEpoch;
            bool cacheAllowed = true;
            std::optional<C2cGuardSnapshot> stored;
            if (offline && !isGroup()) {
                const std::shared_ptr<C2cConversationGuardStore> guards =
                    m_container.read(c2cConversationGuardStoreProvider);
                try {
                    stored = co_await guards->loadSnapshot(scope->userId);
                } catch (...) {
                    // If the stored guard cannot be read, nobody can tell which cached rows are
                    // permitted, so none are shown and the load goes on with the service.
                    cacheAllowed = false;
                }
                requireGeneration(this, alive, generation);
            } else if (offline && isGroup()) {
                // A group starts out refused here. Only a stored permission with allowed set to
                // true and an integer id equal to this page's chat group id opens the cache: with
                // 42 stored, a page for 43 shows nothing, nor does one whose entry was revoked or
                // is malformed.
                cacheAllowed = false;
                const std::shared_ptr<PrimaryPageCache> display =
                    m_container.read(primaryPageCacheProvider);
                const std::optional<Json> gate = co_await display->read(groupHistoryKey());
                requireGeneration(this, alive, generation);
                if (gate && gate->is_object()) {
                    const auto allowedIt = gate->find("allowed");
                    const auto idIt = gate->find("id");
                    cacheAllowed = allowedIt != gate->end() && allowedIt->is_boolean() &&
                                   allowedIt->get<bool>() && idIt != gate->end() &&
                                   idIt->is_number_integer() && m_args.chatGroupId &&
                                   idIt->get<qint64>() == *m_args.chatGroupId;
                }
            }
            if (cacheAllowed) {
                QList<ImMessagePtr> cached =
                    co_await readCache(nullptr, ChatReadCache::kDefaultReadLimit);
                requireGeneration(this, alive, generation);
                // Offline-first C2C rows are filtered by the guard snapshot saved for this user,
                // message by message, because the live guard may not be synchronised yet.
                if (stored) {
                    QList<ImMessagePtr> permitted;
                    for (const ImMessagePtr &m : std::as_const(cached)) {
                        if (stored->permits(m_args.conversation, m->sentAt))
                            permitted.append(m);
                    }
                    cached = permitted;
                }
                QList<ImGroupReadReceipt> receipts;
                if (const auto cache = m_container.read(chatReadCacheProvider))
                    receipts = co_await cache->receipts(m_args.conversation);
                requireGeneration(this, alive, generation);
                if (m_sendEpoch == epoch && !isC2cTerminated() && !groupEndText() &&
                    !cached.isEmpty()) {
                    applyGroupReceipts(receipts);
                    // Only offline-first rows are marked as a snapshot. The mark disables the
                    // composer and read reports until the service has answered; rows shown after a
                    // verified access keep them available once the load ends.
                    m_snapshot = offline;
                    if (context)
                        m_groupDetail = context;
                    m_messages = mergeMessages(cached);
                    touch();
                    scrollToBottom(true);
                }
            }
        }

        // The check postponed for offline-first happens now. If it throws, the handling below
        // decides between keeping the snapshot and replacing it with the error.
        if (!contextLoaded) {
            context = co_await loadGroupContext();
            requireGeneration(this, alive, generation);
        }

        ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
        co_await connection.ensureConnected();
        requireGeneration(this, alive, generation);
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        clearCaptureRehydrationMark();
        const qint64 epoch = m_sendEpoch;
        const ImConversationKey key = m_args.conversation;

        QList<ImMessagePtr> history;
        std::optional<QString> cursor;
        // Paging by cursor is used only with a read cache. Without one a single list is fetched,
        // no cursor is kept, and loadOlderMessages() refuses to run.
        const bool paged = usesReadCache();
        if (paged) {
            std::function<QCoro::Task<ImHistoryPage>()> read = [client, key] {
                return client->loadHistoryPage(key, std::nullopt, kPageSize);
            };
            const ImHistoryPage page =
                co_await connection.readWhenConnected<ImHistoryPage>(std::move(read));
            history = page.messages;
            cursor = page.nextBeforeMessageId;
        } else {
            std::function<QCoro::Task<QList<ImMessagePtr>>()> read = [client, key] {
                return client->loadMessages(key, kPageSize);
            };
            history = co_await connection.readWhenConnected<QList<ImMessagePtr>>(std::move(read));
        }
        requireGeneration(this, alive, generation);
        std::optional<QString> metadataAvatar;
        const std::optional<QString> metadataName = co_await metadataTitle(&metadataAvatar);
        requireGeneration(this, alive, generation);

        // If the rows were cleared since the epoch was read, the fetched history is dropped as a
        // whole, including its cursor, title and avatar, and the load just finishes.
        if (m_sendEpoch == epoch) {
            if (paged) {
                m_sdkCursor = cursor;
                m_sdkExhausted = !cursor;
            }
            m_snapshot = false;
            m_messages = mergeMessages(history);
            if (context)
                m_groupDetail = context;
            // For a group, the verified name replaces whatever title the page was opened with. For
            // a C2C chat, the name from the list only fills a gap, so a title passed in by the
            // caller wins.
            if (isGroup() && m_groupDetail) {
                const QString name = m_groupDetail->name.trimmed();
                if (!name.isEmpty())
                    m_title = name;
            } else if (!m_title && metadataName) {
                m_title = metadataName;
            }
            if (!m_avatar && metadataAvatar)
                m_avatar = metadataAvatar;
            touch();
            if (isGroup())
                loadGroupMessageContext(history);
            // At the end from the first frame that shows them: the cache probe
            // below only settles the history header.
            scrollToBottom(true);

            bool stale = false;
            if (usesReadCache() && !m_sdkExhausted) {
                try {
                    QList<ImMessagePtr> probe;
                    if (!m_messages.isEmpty())
                        probe = co_await readCache(m_messages.first(), 1);
                    if (!*alive || !isCurrentScope(*scope) || m_sendEpoch != epoch) {
                        stale = true;
                    } else {
                        // The IM service still has older pages here, so an empty
                        // cache below the oldest row does not end the history.
                        m_noMoreHistory = probe.isEmpty() && m_sdkExhausted;
                        m_olderFailed = false;
                    }
                } catch (...) {
                    if (!*alive || !isCurrentScope(*scope) || m_sendEpoch != epoch) {
                        stale = true;
                    } else {
                        m_noMoreHistory = false;
                        m_olderFailed = true;
                    }
                }
            }
            // Marking as read waits until it is certain that the rows still belong to this session
            // and were not cleared during the probe.
            if (!stale) {
                scheduleMuteExpiryRefresh();
                markConversationRead();
            }
        }
    } catch (...) {
        // The exception is kept and handled after the block, because C++ does not allow co_await
        // inside a catch handler and the recheck below has to wait.
        failure = std::current_exception();
    }

    if (failure && *alive) {
        const std::optional<Scope> now = currentScope();
        if (now && now->generation == generation) {
            // The failure may be a symptom of an ended relationship, so that is checked before the
            // error is shown. Page and session are tested again afterwards, as this wait can
            // outlast them too.
            const std::optional<QString> relationship = co_await recheckRelationshipAfterFailure();
            const std::optional<Scope> after = *alive ? currentScope() : std::nullopt;
            if (after && after->generation == generation) {
                const bool transient = isTransient(failure);
                // Three outcomes. A timeout over a local snapshot leaves the rows and shows no
                // error. A lasting failure over a snapshot, an ended relationship or an empty page
                // shows the error, and snapshot rows are removed. Otherwise the rows stay and a
                // toast reports the failed refresh.
                if (m_snapshot && transient && !relationship && !isC2cTerminated() &&
                    !groupEndText()) {
                    clearError();
                } else if (relationship || m_messages.isEmpty() || (m_snapshot && !transient)) {
                    if (m_snapshot)
                        m_messages.clear();
                    m_snapshot = false;
                    setError(relationship
                                 ? std::make_exception_ptr(ImClientException(*relationship))
                                 : failure);
                } else {
                    emit toast(kRefreshFailed);
                }
            }
        }
    }
    if (*alive)
        finishLoad();
}

// m_loading has to drop first, because the read reporters test it through canReportC2cRead() and
// would find reporting forbidden if they were woken earlier.
void ConversationPageState::finishLoad()
{
    m_loading = false;
    wakeReadReporters();
    captureSurfaceVisibilityChanged();
    if (m_error)
        cancelCaptureRetry();
    else if (m_snapshot)
        startCaptureRehydration();
    touch();
}

// Returns the text of an ended relationship or nothing. A group is asked again with the receipt
// ignored. For a C2C chat the guard run is only started, so the answer rests on what is known at
// this moment; a later result arrives through the listeners.
QCoro::Task<std::optional<QString>> ConversationPageState::recheckRelationshipAfterFailure()
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (!scope)
        co_return std::nullopt;
    if (!isGroup()) {
        synchronizeC2cGuardInBackground();
    } else {
        try {
            const std::optional<ChatGroupDetail> detail = co_await loadGroupContext(true);
            if (*alive && isCurrentScope(*scope) && detail) {
                m_groupDetail = detail;
                touch();
            }
        } catch (...) {
            // The check goes on with the group detail the page already holds.
        }
    }
    if (!*alive || !isCurrentScope(*scope))
        co_return std::nullopt;
    if (const std::optional<QString> end = groupEndText())
        co_return end;
    // An end counts here only when the guard is confirmed and synchronised. Until then the
    // original failure is shown instead of a claim that the chat is over.
    if (!isGroup() && m_guardConfirmed && guardSyncReady() && isC2cTerminated())
        co_return kC2cEnded;
    co_return std::nullopt;
}

// With withdraw set, the chat counts as blocked from now until the run succeeds; if the run
// throws, the confirmation stays withdrawn. Recovery uses that, while the background run leaves a
// confirmed chat usable.
QCoro::Task<> ConversationPageState::synchronizeC2cGuard(bool withdraw)
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    if (withdraw)
        m_guardConfirmed = false;
    const C2cGuardSynchronize synchronize = m_container.read(c2cGuardSynchronizeProvider);
    co_await synchronize();
    if (*alive && scope && isCurrentScope(*scope)) {
        m_guardConfirmed = true;
        touch();
    }
}

void ConversationPageState::synchronizeC2cGuardInBackground()
{
    // A confirmed chat stays usable meanwhile: what the run ends reaches the
    // page through the guard snapshot and the ended peers.
    spawn(synchronizeC2cGuard(false), QStringLiteral("conversation.guards"));
}

// ---- older history --------------------------------------------------------------

QCoro::Task<> ConversationPageState::loadOlderMessages()
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    // The oldest row listed is the starting point, so an empty page has nothing to page from.
    // m_olderLoading keeps requests from overlapping, which would fetch the same page twice.
    if (m_loading || m_olderLoading || m_noMoreHistory || !scope || m_messages.isEmpty() ||
        !usesReadCache() || isC2cTerminated() || groupEndText())
        co_return;
    m_olderLoading = true;
    m_olderFailed = false;
    const qint64 request = ++m_olderRequests;
    const qint64 epoch = m_sendEpoch;
    touch();
    // A result is dropped when the page is gone, the session changed, the rows were cleared, or a
    // newer request took over. The alive test must come first, since the others read members of
    // the page.
    auto stale = [this, alive, scope, request, epoch] {
        return !*alive || !isCurrentScope(*scope) || m_sendEpoch != epoch ||
               m_olderRequests != request;
    };
    try {
        // The cache is asked first and the service only when the cache has nothing older. A cache
        // timeout looks the same as an empty cache and so leads to the service as well.
        const QList<ImMessagePtr> cached = co_await readCache(m_messages.first(), kPageSize);
        if (stale()) {
            if (*alive)
                m_olderLoading = false;
            co_return;
        }
        if (!cached.isEmpty()) {
            m_messages = mergeMessages(cached);
            // The cache is a copy of what the service gave: once it lists past
            // the service's cursor, the service's next page starts below it,
            // not with pages already listed.
            if (m_sdkCursor && !m_messages.isEmpty() &&
                !m_messages.first()->providerMessageId.isEmpty())
                m_sdkCursor = m_messages.first()->providerMessageId;
            if (isGroup())
                loadGroupMessageContext(cached);
        } else if (m_sdkExhausted) {
            // Both sources are used up: the cache holds nothing older and the service gave no
            // further cursor. The flag hides the history header and stops further requests.
            m_noMoreHistory = true;
        } else {
            ImConnectionController &connection =
                m_container.read(imConnectionStateProvider.notifier());
            const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
            const ImConversationKey key = m_args.conversation;
            const std::optional<QString> sent = m_sdkCursor;
            std::function<QCoro::Task<ImHistoryPage>()> read = [client, key, sent] {
                return client->loadHistoryPage(key, sent, kPageSize);
            };
            const ImHistoryPage page =
                co_await connection.readWhenConnected<ImHistoryPage>(std::move(read));
            if (stale()) {
                if (*alive)
                    m_olderLoading = false;
                co_return;
            }
            // Getting back the cursor that was sent, say "m40" for "m40", would fetch the same
            // page forever. It is treated as a failure and leads to the retry header.
            if (page.nextBeforeMessageId && page.nextBeforeMessageId == sent)
                fail(kCursorStuck);
            m_sdkCursor = page.nextBeforeMessageId;
            m_sdkExhausted = !page.nextBeforeMessageId;
            m_messages = mergeMessages(page.messages);
            m_noMoreHistory = m_sdkExhausted;
            if (isGroup())
                loadGroupMessageContext(page.messages);
        }
    } catch (...) {
        // A failure that belongs to another session or to rows since cleared is not shown as a
        // failed page.
        if (*alive && isCurrentScope(*scope) && m_sendEpoch == epoch)
            m_olderFailed = true;
    }
    if (*alive) {
        m_olderLoading = false;
        touch();
    }
}

// ---- recovery -------------------------------------------------------------------

QCoro::Task<> ConversationPageState::refreshAfterRecovery()
{
    const Alive alive = m_alive;
    const std::optional<Scope> scope = currentScope();
    // Returning to the foreground and reconnecting often happen together; the flag lets the first
    // of them do the refresh and turns the second away.
    if (!scope || m_recovering)
        co_return;
    m_recovering = true;
    invalidateGroupReadQueries();
    spawn(m_container.read(friendConversationRemarksProvider.notifier()).refresh(),
          QStringLiteral("conversation.remarks"));
    resetCaptureContextRetries();
    std::exception_ptr failure;
    try {
        if (!isGroup()) {
            // The confirmation is withdrawn first, since the relationship may have changed while
            // the page was away. The chat stays blocked until the run has finished.
            co_await synchronizeC2cGuard(true);
        } else {
            const std::optional<ChatGroupDetail> detail = co_await loadGroupContext();
            if (*alive && detail)
                m_groupDetail = detail;
        }
        requireScope(this, alive, *scope);
        ImConnectionController &connection = m_container.read(imConnectionStateProvider.notifier());
        const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
        const ImConversationKey key = m_args.conversation;
        std::function<QCoro::Task<QList<ImMessagePtr>>()> read = [client, key] {
            return client->loadMessages(key, kPageSize);
        };
        // Merges the latest rows into those already listed. The cursor for older history is left
        // as it is, because this read concerns the newest end only.
        const QList<ImMessagePtr> latest =
            co_await connection.readWhenConnected<QList<ImMessagePtr>>(std::move(read));
        if (*alive && isCurrentScope(*scope) && !isC2cTerminated() && !groupEndText()) {
            m_snapshot = false;
            clearError();
            m_messages = mergeMessages(latest);
            touch();
            markConversationRead();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Snapshot rows go only when the failure is a lasting one, such as a refused access. After a
    // transient failure they remain, and rows that came from the service are kept in both cases.
    if (failure && isCurrentScope(*scope) && m_snapshot && !isTransient(failure)) {
        m_messages.clear();
        m_snapshot = false;
        setError(failure);
    }
    m_recovering = false;
    if (isCurrentScope(*scope) && !m_error && !m_snapshot && !groupEndText())
        prepareCaptureContext(true);
    touch();
}

// The reload is queued and checks its conditions when it runs, after the store handler that asked
// for it. If two listeners ask in the same turn, the first run sets m_loading and the second finds
// it set and does nothing.
void ConversationPageState::reloadAfterGuardReopened()
{
    const std::optional<Scope> scope = currentScope();
    if (!scope)
        return;
    const Alive alive = m_alive;
    const Scope captured = *scope;
    QMetaObject::invokeMethod(
        this,
        [this, alive, captured] {
            if (!*alive || !isCurrentScope(captured) || m_loading || m_recovering ||
                isC2cTerminated() || !guardSyncReady())
                return;
            spawn(connectAndLoad(), QStringLiteral("conversation.load"));
        },
        Qt::QueuedConnection);
}

// Raising the epoch makes history reads that are still waiting discard their rows, so they cannot
// refill a page that was just emptied. Callers clear m_messages themselves, as the local echoes
// and drafts dropped here are kept apart from it.
void ConversationPageState::clearLocalSendHistory()
{
    ++m_sendEpoch;
    finishSendWait();
    m_localTextEchoes.clear();
    m_mediaDrafts.clear();
    m_queuedTextEchoes.clear();
    m_queuedMediaEchoes.clear();
    stopVoicePlayback();
    releaseIdleMediaSources();
}

} // namespace orvat
