/*
 * Keeps the shown conversation list in step with the chat service, the session, and the rules on
 * who may still be talked to. build() gives the first list, from the display cache or a connected
 * read; later events, reconnections and refresh() either edit the list in place or run load(), and
 * publish() sets the value and queues the offline copy. Work is tied to the session scope it began
 * in, and isCurrent() is asked again after suspensions, since the account may have changed
 * meanwhile. Left groups, ended group access and the guards withhold rows; m_recalls overrides
 * summaries.
 */
#include "im_conversations_controller.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/friend/friend_providers.h"
#include "app/api/im/im_repository_providers.h"
#include "app/core/json/api_decoders.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_conversation_list.h"
#include "app/services/im/guards/c2c_guard_diagnostics.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/offline/conversation_snapshot_codec.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/async/spawn.h"
#include "governance_follow_up.h"

#include <QTimer>
#include <QUrl>

namespace orvat {

namespace {
const QString kLogTag = QStringLiteral("im.conversations");
const QString kViewKey = QStringLiteral("im.conversations");
const QString kSection = QStringLiteral("messages");
const QString kView = QStringLiteral("messages:chats");
constexpr std::chrono::milliseconds kTransientRetry{300};
constexpr std::chrono::seconds kGovernancePollInterval{1};
// Twelve polls with a one-second pause between them give eleven pauses, so a change that never
// turns idle is followed for about eleven seconds plus the time of the requests.
constexpr int kGovernancePolls = 12;

// m_leftGroups, m_recalls and m_suppressedDeletions are keyed by this text, while
// groupAccessProvider is keyed by the bare provider group id; mixing the two makes a lookup miss
// silently.
QString groupKeyText(const QString &providerGroupId)
{
    return ImConversationKey{ImConversationKind::group, providerGroupId}.value();
}

// Identity decoder for NetworkClient::get, for a caller that inspects the raw JSON itself.
Json jsonData(const Json &data)
{
    return data;
}

QCoro::Task<> nothing()
{
    co_return;
}

// The co_await makes this a coroutine, so the exception is stored in the returned task and reaches
// the caller at its co_await instead of being thrown from the call.
QCoro::Task<> failWith(std::exception_ptr error)
{
    co_await nothing();
    std::rethrow_exception(error);
}
} // namespace

ImConversationsController::~ImConversationsController() = default;

// Needs the controller to be owned by a shared_ptr already. The coroutines take the result as a
// parameter, which keeps the controller alive in their frame across suspensions; listeners and
// timers hold a weak_ptr instead.
ImConversationsController::Self ImConversationsController::self()
{
    return std::static_pointer_cast<ImConversationsController>(shared_from_this());
}

// A disposed or unmounted controller has no session to read and answers a default scope.
ConversationSessionScope ImConversationsController::scopeNow() const
{
    if (isDisposed() || !ref().mounted())
        return {};
    return ConversationSessionScope::of(ref().read(sessionIdentityProvider));
}

// Compares twice: with m_scope, the session of the last build, and with the live identity. The
// identity can change before build() has run again, and in that gap m_scope alone would still
// accept results of the previous account.
bool ImConversationsController::isCurrent(const ConversationSessionScope &scope) const
{
    if (m_disposed || isDisposed() || !m_hasScope || !(scope == m_scope) || !ref().mounted())
        return false;
    return scope == ConversationSessionScope::of(ref().read(sessionIdentityProvider));
}

std::shared_ptr<ImChatClient> ImConversationsController::client() const
{
    return ref().read(imChatClientProvider);
}

std::shared_ptr<PrimaryPageCache> ImConversationsController::displayCache() const
{
    if (!ref().mounted())
        return nullptr;
    return ref().read(primaryPageCacheProvider);
}

// The pointer leads into the current state, and is null when the state holds no list. Finish
// reading through it before publish() or setState() replaces that state.
const QList<ImConversation> *ImConversationsController::currentList() const
{
    return state().valueOrNull();
}

std::shared_ptr<C2cGuardSync> ImConversationsController::makeGuardSync()
{
    // The controller owns the guards, so a strong reference in these callbacks would form a cycle
    // and keep both alive for good.
    std::weak_ptr<ImConversationsController> weak = self();
    const Ref r = ref();
    C2cGuardSync::Dependencies deps;
    deps.repository = r.read(c2cConversationGuardRepositoryProvider);
    deps.store = r.read(c2cConversationGuardStoreProvider);
    deps.client = r.read(imChatClientProvider);
    deps.diagnostics = r.read(c2cGuardDiagnosticsProvider);
    deps.isCurrent = [weak](const ConversationSessionScope &scope) {
        const auto s = weak.lock();
        return s && s->isCurrent(scope);
    };
    deps.cleanupPaused = [weak] {
        const auto s = weak.lock();
        return s && s->ref().mounted() && s->ref().read(c2cGuardLocalCleanupPausedProvider);
    };
    C2cGuardSync::Outputs outputs;
    outputs.snapshot = [weak](const C2cGuardSnapshot &snapshot) {
        if (const auto s = weak.lock(); s && s->ref().mounted())
            s->ref().read(c2cGuardSnapshotProvider.notifier()).setState(snapshot);
    };
    outputs.terminatedPeers = [weak](const QSet<QString> &peers) {
        if (const auto s = weak.lock(); s && s->ref().mounted())
            s->ref().read(c2cTerminatedPeersProvider.notifier()).setState(peers);
    };
    outputs.ready = [weak](bool ready) {
        if (const auto s = weak.lock(); s && s->ref().mounted())
            s->ref().read(c2cGuardSyncReadyProvider.notifier()).setState(ready);
    };
    outputs.friendsChanged = [weak] {
        if (const auto s = weak.lock(); s && s->ref().mounted())
            s->ref().invalidate(friendsProvider);
    };
    outputs.guardsChanged = [weak] {
        const auto s = weak.lock();
        // During the first load the list is left alone, because load() filters its own result with
        // the guards; with no list there is nothing to filter.
        if (s && !s->m_initialLoadRunning && s->currentList())
            s->publish(s->guardFilter(*s->currentList()));
    };
    return std::make_shared<C2cGuardSync>(std::move(deps), std::move(outputs));
}

// Drops what was learned about one session's conversations so that none of it filters the next
// session's list. The guards are replaced as a whole, so their state starts over too.
void ImConversationsController::resetForScope()
{
    m_recalls.clear();
    m_leftGroups.clear();
    m_suppressedDeletions.clear();
    m_relationshipChecks.clear();
    m_endedGroupsRemoved.clear();
    m_lastAccess.clear();
    m_offlineCopyShown = false;
    m_guards = makeGuardSync();
}

// Watches the session identity and the chat client, so a change of either runs it again. With an
// active display cache the list comes through the cache's loader, which is given
// initialLoadEncoded() for a fresh read; otherwise initialLoad() answers directly.
QCoro::Task<QList<ImConversation>> ImConversationsController::build()
{
    m_initialLoadRunning = true;
    m_initialLoadStarted = false;
    m_disposed = false;
    const Ref r = ref();
    const ConversationSessionScope scope =
        ConversationSessionScope::of(r.watch(sessionIdentityProvider));
    r.watch(imChatClientProvider);
    std::weak_ptr<ImConversationsController> weak = self();

    r.listen(groupAccessProvider, [weak, scope](const QHash<QString, GroupAccessEndRef> *,
                                                const QHash<QString, GroupAccessEndRef> &) {
        if (const auto s = weak.lock())
            s->onGroupAccessChanged(scope);
    });

    // A rebuild within the same session, such as after a new chat client, keeps recalls, left
    // groups and guards; only a different scope discards them.
    if (!m_hasScope || !(scope == m_scope)) {
        m_scope = scope;
        m_hasScope = true;
        resetForScope();
    }
    // Set after the reset, which clears it: the next access change is compared with this, so
    // endings that were already known are not handled as new.
    m_lastAccess = r.read(groupAccessProvider);

    // The previous build's subscription goes first, or one event could be handled twice after a
    // rebuild.
    m_events.cancel();
    if (const std::shared_ptr<ImChatClient> im = client()) {
        m_events = im->events().listen([weak, scope](const ImEvent &event) {
            if (const auto s = weak.lock())
                s->onEvent(scope, event);
        });
    }
    // Each build gets its own source, captured by value below, so a listener judges the end of its
    // own build's load and not that of a later one.
    SharedTaskSource<void> initialLoadEnd;
    m_initialLoad = initialLoadEnd;
    r.listen(
        imConnectionStateProvider,
        [weak, scope, initialLoadEnd](const ImConnectionState *, const ImConnectionState &next) {
            const auto s = weak.lock();
            // The first load connects by itself and reads the list, so a connected report before
            // its end needs no second synchronization.
            if (!s || !initialLoadEnd.isDone() || next != ImConnectionState::connected ||
                !s->isCurrent(scope))
                return;
            spawn(resynchronize(s, scope), QStringLiteral("im.conversations.resync"));
        });
    r.onDispose([weak] {
        if (const auto s = weak.lock()) {
            s->m_disposed = true;
            s->m_events.cancel();
        }
    });

    const Self keep = self();
    const std::shared_ptr<PrimaryPageCache> cache = displayCache();
    if (!cache || !cache->isActive())
        co_return co_await initialLoad(keep, scope);

    DisplayCacheLoader::Fetch fetch = [keep, scope] { return initialLoadEncoded(keep, scope); };
    QList<ImConversation> cached = co_await cache->loadDecoded(kViewKey, kSection, std::move(fetch),
                                                               decodeConversationSnapshot, kView);
    // The loader may have been suspended across an account change; the rows then belong to the
    // previous session.
    if (!keep->isCurrent(scope))
        co_return QList<ImConversation>();
    // A stale section means the rows came from storage; guardFilter() later uses this to keep
    // one-to-one rows visible although the guards are not ready.
    if (cache->staleSections().contains(kSection))
        keep->m_offlineCopyShown = true;
    // A stored copy can predate the end of a relationship or a membership, so peers and groups
    // known to have ended by now are taken out before it is shown.
    const QSet<QString> terminated = keep->ref().read(c2cTerminatedPeersProvider);
    const QHash<QString, GroupAccessEndRef> ended = keep->ref().read(groupAccessProvider);
    QList<ImConversation> shown;
    for (const ImConversation &conversation : cached) {
        const bool c2c = conversation.key.kind == ImConversationKind::c2c;
        if (c2c && terminated.contains(conversation.key.targetId))
            continue;
        if (!c2c && ended.contains(conversation.key.targetId))
            continue;
        shown.append(conversation);
    }
    // A copy served from storage without a fresh read leaves no load running.
    if (!initialLoadEnd.isDone() && !keep->m_initialLoadStarted) {
        // Without this m_initialLoadRunning would stay true, guardsChanged would not publish, and
        // initialLoadFinished() would not complete.
        keep->m_initialLoadRunning = false;
        initialLoadEnd.setDone();
    }
    co_return shown;
}

// Gives the cache loader the fresh list in snapshot form, the form that decodeConversationSnapshot
// reads back in build().
QCoro::Task<Json> ImConversationsController::initialLoadEncoded(Self self,
                                                                ConversationSessionScope scope)
{
    const QList<ImConversation> list = co_await initialLoad(self, scope);
    co_return Json::parse(encodeConversationSnapshot(list).dump());
}

// Connects, synchronizes the guards, then reads the list. The guards go first because
// guardFilter() withholds one-to-one rows while they are not ready, unless an offline copy is
// being served. A failed guard synchronization does not stop the read; group rows still come
// through.
QCoro::Task<QList<ImConversation>>
ImConversationsController::initialLoad(Self self, ConversationSessionScope scope)
{
    self->m_initialLoadStarted = true;
    // Copied before the first suspension, since a newer build() puts another source in
    // m_initialLoad.
    SharedTaskSource<void> end = self->m_initialLoad;
    QList<ImConversation> result;
    std::exception_ptr failure;
    try {
        co_await ensureConnected(self);
        if (self->isCurrent(scope)) {
            co_await ignoring(self->m_guards->synchronize(scope));
            if (self->isCurrent(scope))
                result = co_await load(self, scope);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Marked done on failure too and before the rethrow, or those waiting in initialLoadFinished()
    // would wait forever and reconnections would stay ignored.
    end.setDone();
    // After a scope change the flag belongs to the newer build's load.
    if (self->isCurrent(scope))
        self->m_initialLoadRunning = false;
    if (failure) {
        if (self->ref().mounted())
            self->ref()
                .read(loggerProvider)
                .log(kLogTag, QStringLiteral("IM conversations initial load failed: ") +
                                  conversationFailureSummary(failure));
        std::rethrow_exception(failure);
    }
    co_return result;
}

QCoro::Task<> ImConversationsController::ensureConnected(Self self)
{
    co_await self->ref().read(imConnectionStateProvider.notifier()).ensureConnected();
}

QCoro::Task<> ImConversationsController::ignoring(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // A side sync that fails must not fail the list load that runs it.
    }
}

// Hands over a function rather than a started task: a QCoro task runs as soon as it is created,
// which here would be before the connection is known to be up.
QCoro::Task<QList<ImConversation>> ImConversationsController::readConversations(Self self)
{
    const std::shared_ptr<ImChatClient> im = self->client();
    std::function<QCoro::Task<QList<ImConversation>>()> read = [im] {
        return im->loadConversations();
    };
    co_return co_await self->ref()
        .read(imConnectionStateProvider.notifier())
        .readWhenConnected<QList<ImConversation>>(std::move(read));
}

// Reads the service's list and applies the local rules to it. When the scope has ended the answer
// is an empty list, which says nothing about the account's conversations; runRefresh() checks
// isCurrent() again before it publishes.
QCoro::Task<QList<ImConversation>> ImConversationsController::load(Self self,
                                                                   ConversationSessionScope scope)
{
    QList<ImConversation> read;
    // co_await is not allowed in a catch handler, so the flag carries the decision out of it. A
    // transient failure gets one more read after 300 ms; a second failure, or one of another kind,
    // goes to the caller.
    bool transient = false;
    try {
        read = co_await readConversations(self);
    } catch (const ImClientException &e) {
        if (e.kind() != ImFailureKind::transient)
            throw;
        transient = true;
    }
    if (transient) {
        co_await self->ref().read(clockProvider)->sleep(kTransientRetry);
        if (!self->isCurrent(scope))
            co_return QList<ImConversation>();
        read = co_await readConversations(self);
    }
    if (!self->isCurrent(scope))
        co_return QList<ImConversation>();

    QSet<QString> groupIds;
    for (const ImConversation &conversation : read) {
        if (conversation.key.kind == ImConversationKind::group)
            groupIds.insert(conversation.key.targetId);
    }
    // Reconciling comes before groupAccessProvider is read, so that the endings used below already
    // take these ids into account.
    co_await self->ref().read(groupAccessProvider.notifier()).reconcile(groupIds);
    if (!self->isCurrent(scope))
        co_return QList<ImConversation>();
    const QHash<QString, GroupAccessEndRef> ended = self->ref().read(groupAccessProvider);
    for (auto it = ended.cbegin(); it != ended.cend(); ++it) {
        // A group in m_leftGroups is left to cleanUpLeftGroup(); the other ended groups are
        // removed from the service's list in the background, without delaying this read.
        if (!self->m_leftGroups.contains(groupKeyText(it.key())))
            spawn(removeEndedGroup(self, scope, it.key(), it.value()),
                  QStringLiteral("im.conversations.ended_group"));
    }
    // Must precede the filter: a confirmed rejoin takes the group out of m_leftGroups, and only
    // then can leftGroupFilter() let its row pass in this same read.
    co_await restoreRejoinedGroups(self, scope, read);
    if (!self->isCurrent(scope))
        co_return QList<ImConversation>();
    // Recall protection goes last, as it also sorts the rows that remain.
    co_return applyRecallProtection(self->guardFilter(self->leftGroupFilter(read)),
                                    self->m_recalls);
}

// Tests group rows twice, by m_leftGroups under the full key and by the ended access under the
// bare group id; either one hides the row.
QList<ImConversation>
ImConversationsController::leftGroupFilter(const QList<ImConversation> &list) const
{
    const QHash<QString, GroupAccessEndRef> ended =
        ref().mounted() ? ref().read(groupAccessProvider) : QHash<QString, GroupAccessEndRef>();
    QList<ImConversation> out;
    out.reserve(list.size());
    for (const ImConversation &conversation : list) {
        if (m_leftGroups.contains(conversation.key.value()))
            continue;
        if (conversation.key.kind == ImConversationKind::group &&
            ended.contains(conversation.key.targetId))
            continue;
        out.append(conversation);
    }
    return out;
}

// Remembering that a copy was shown is not enough: once the cache no longer lists the section as
// stale, one-to-one rows must be backed by ready guards again.
bool ImConversationsController::offlineCopyStillServed() const
{
    if (!m_offlineCopyShown)
        return false;
    const std::shared_ptr<PrimaryPageCache> cache = displayCache();
    return cache && cache->staleSections().contains(kSection);
}

// Withholds one-to-one rows that the guards do not permit; groups pass untouched. A local
// termination hides the row in every case. Guards that are not ready hide it as well, except while
// an offline copy is served, when their present snapshot decides. Before any guards exist, no
// one-to-one row passes.
QList<ImConversation>
ImConversationsController::guardFilter(const QList<ImConversation> &list) const
{
    const bool ready = m_guards && m_guards->isReady();
    const bool servedOffline = !ready && offlineCopyStillServed();
    QList<ImConversation> out;
    out.reserve(list.size());
    for (const ImConversation &conversation : list) {
        if (conversation.key.kind != ImConversationKind::c2c) {
            out.append(conversation);
            continue;
        }
        if (!m_guards || m_guards->hasLocalTermination(conversation.key.targetId))
            continue;
        if (!ready && !servedOffline)
            continue;
        if (m_guards->snapshot().permits(conversation.key, conversation.lastMessageAt))
            out.append(conversation);
    }
    return out;
}

// Sets the list as given, so callers filter and sort first. The copy is queued before the list is
// moved away.
void ImConversationsController::publish(QList<ImConversation> list)
{
    if (isDisposed())
        return;
    scheduleOfflineCopy(list);
    setValue(std::move(list));
}

// Encoding a thousand conversations takes milliseconds: a burst of updates
// writes one copy, of the last list, once the burst is over.
void ImConversationsController::scheduleOfflineCopy(const QList<ImConversation> &list)
{
    m_offlineCopy = list;
    // Kept with the list, so that writeOfflineCopy() can refuse it if the session changes before
    // the timer fires.
    m_offlineCopyScope = scopeNow();
    // Three publishes in one turn of the event loop replace m_offlineCopy twice but start a single
    // timer, which writes the third list.
    if (m_offlineCopyScheduled)
        return;
    m_offlineCopyScheduled = true;
    const std::weak_ptr<ImConversationsController> weak = self();
    QTimer::singleShot(0, [weak] {
        if (const Self alive = weak.lock())
            alive->writeOfflineCopy();
    });
}

void ImConversationsController::writeOfflineCopy()
{
    // Cleared before the early returns; otherwise one refused write would block the later ones.
    m_offlineCopyScheduled = false;
    const std::optional<QList<ImConversation>> list = std::exchange(m_offlineCopy, std::nullopt);
    if (!list || !isCurrent(m_offlineCopyScope))
        return;
    const std::shared_ptr<PrimaryPageCache> cache = displayCache();
    // A section still marked stale, or a connection that is down, leaves the stored copy as it is:
    // the list may then rest on old data.
    if (!cache || !cache->isActive() || cache->staleSections().contains(kSection))
        return;
    if (ref().read(imConnectionStateProvider) != ImConnectionState::connected)
        return;
    spawn(cache->remember(kViewKey, Json::parse(encodeConversationSnapshot(*list).dump())),
          QStringLiteral("im.conversations.offline_copy"));
}

// Calls made during a running read of the same scope share one follow-up read. Example: a first
// call starts read A; three calls during A share one m_refreshAgain, which starts read B when A
// ends, so four calls cost two reads. A call from another scope does not join and starts its own
// read.
QCoro::Task<> ImConversationsController::refresh()
{
    const ConversationSessionScope scope = scopeNow();
    if (m_refresh.isValid() && !m_refresh.isDone() && m_refreshScope == scope) {
        // The running read may have been answered before what prompted this
        // request (a message just received): one more read follows it.
        if (!m_refreshAgain.isValid() || m_refreshAgain.isDone())
            m_refreshAgain = SharedTask<void>(refreshAfter(self(), m_refresh, scope));
        return m_refreshAgain.result();
    }
    SharedTask<void> run(runRefresh(self(), scope));
    m_refresh = run;
    m_refreshScope = scope;
    std::weak_ptr<ImConversationsController> weak = self();
    run.whenDone([weak, run] {
        const auto s = weak.lock();
        // A later run may have taken the slot, and the end of an older one must not clear it.
        if (s && s->m_refresh == run)
            s->m_refresh = SharedTask<void>();
    });
    return run.result();
}

QCoro::Task<> ImConversationsController::refreshAfter(Self self, SharedTask<void> running,
                                                      ConversationSessionScope scope)
{
    // The running read's outcome does not matter here; the follow-up is due either way.
    co_await ignoring(running.result());
    // Requests from now on wait for the read this starts, not for this one.
    self->m_refreshAgain = SharedTask<void>();
    if (self->isCurrent(scope))
        co_await self->refresh();
}

// A failure of the load is logged and put into the state together with the previous value. It is
// not rethrown, so awaiting refresh() tells when the read ended, not whether it succeeded.
QCoro::Task<> ImConversationsController::runRefresh(Self self, ConversationSessionScope scope)
{
    if (!self->isCurrent(scope))
        co_return;
    self->setState(self->state().reloading());
    std::exception_ptr failure;
    try {
        co_await ensureConnected(self);
        if (!self->isCurrent(scope))
            co_return;
        // Guards that are ready are not synchronized again here; resynchronize() and
        // checkRelationship() do that on their own account.
        if (!self->guardsReady()) {
            co_await ignoring(self->m_guards->synchronize(scope));
            if (!self->isCurrent(scope))
                co_return;
        }
        const QList<ImConversation> list = co_await load(self, scope);
        if (self->isCurrent(scope))
            self->publish(self->guardFilter(self->leftGroupFilter(list)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (self->ref().mounted())
        self->ref()
            .read(loggerProvider)
            .log(kLogTag, QStringLiteral("IM conversations refresh failed: ") +
                              conversationFailureSummary(failure));
    if (self->isCurrent(scope))
        self->setState(
            AsyncValue<QList<ImConversation>>::error(failure).withPreviousValue(self->state()));
}

// Filters the present rows again without a read, so it can only take rows away; bringing one back
// needs refresh().
void ImConversationsController::refreshLocalState()
{
    if (const QList<ImConversation> *list = currentList())
        publish(guardFilter(leftGroupFilter(*list)));
}

// Updates and deletions are applied to the present list at once, while received messages and sync
// requests ask for a read. Without a list to change, updates and deletions ask for a read too.
void ImConversationsController::onEvent(const ConversationSessionScope &scope, const ImEvent &event)
{
    if (!isCurrent(scope))
        return;
    const Self s = self();
    if (const auto *governance = std::get_if<ImGroupGovernanceChanged>(&event)) {
        spawn(refreshGovernance(s, scope, governance->groupId),
              QStringLiteral("im.conversations.governance"));
    } else if (const auto *updated = std::get_if<ImConversationUpdated>(&event)) {
        const QList<ImConversation> *list = currentList();
        if (!list) {
            spawn(refresh(), QStringLiteral("im.conversations.refresh"));
            return;
        }
        // Filtered before the merge, as the service can still report groups that were left or
        // peers that the guards do not permit.
        const QList<ImConversation> incoming =
            applyRecallProtection(guardFilter(leftGroupFilter(updated->conversations)), m_recalls);
        publish(mergeImConversations(*list, incoming));
        // An update for a left group may mean that the user joined again. Only load() checks that,
        // through restoreRejoinedGroups(), so a read is started; one is enough for all the rows.
        for (const ImConversation &conversation : updated->conversations) {
            if (m_leftGroups.contains(conversation.key.value())) {
                spawn(refresh(), QStringLiteral("im.conversations.refresh"));
                break;
            }
        }
    } else if (const auto *deleted = std::get_if<ImConversationsDeleted>(&event)) {
        QList<ImConversationKey> remaining;
        bool absorbed = false;
        for (const ImConversationKey &key : deleted->keys) {
            // remove() answers true once for an inserted key, so a single deletion is absorbed.
            // This shields a rejoined group from a late report of the removal made when it was
            // left.
            if (m_suppressedDeletions.remove(key.value())) {
                absorbed = true;
                continue;
            }
            // The protection goes with the row; a conversation that appears again later starts
            // without one.
            m_recalls.remove(key.value());
            remaining.append(key);
        }
        const QList<ImConversation> *list = currentList();
        if (!list) {
            spawn(refresh(), QStringLiteral("im.conversations.refresh"));
            return;
        }
        publish(removeImConversations(*list, remaining));
        // The service may really have dropped the row, so the list is read again to find out.
        if (absorbed)
            spawn(refresh(), QStringLiteral("im.conversations.refresh"));
    } else if (const auto *recalled = std::get_if<ImMessageRecalled>(&event)) {
        if (recalled->conversationKey && !recalled->conversationKey->targetId.isEmpty())
            protectRecalled(*recalled->conversationKey, recalled->sentAt);
    } else if (const auto *received = std::get_if<ImMessageReceived>(&event)) {
        if (received->message) {
            const ImMessage &message = *received->message;
            releaseRecallProtection(message);
            const QString peer = message.conversationKey.targetId.trimmed();
            // The user's own messages are no reason to question the relationship. One from the
            // peer is, if the peer is not a known friend or is held as terminated.
            if (message.conversationKey.kind == ImConversationKind::c2c && !message.mine &&
                !peer.isEmpty())
                spawn(checkRelationship(s, scope, peer),
                      QStringLiteral("im.conversations.relationship"));
        }
        spawn(refresh(), QStringLiteral("im.conversations.refresh"));
    } else if (std::holds_alternative<ImConversationSyncRequested>(event)) {
        spawn(refresh(), QStringLiteral("im.conversations.refresh"));
    }
}

// Records the protection even when no list is loaded, so the next load() shows the recalled form.
// The time kept is the sentAt of the recall event; a second recall in the same conversation
// replaces it.
void ImConversationsController::protectRecalled(const ImConversationKey &key,
                                                const std::optional<QDateTime> &at)
{
    m_recalls.insert(key.value(), RecalledSummaryProtection{at});
    const QList<ImConversation> *list = currentList();
    if (!list)
        return;
    QList<ImConversation> next = *list;
    for (ImConversation &conversation : next) {
        if (conversation.key == key)
            conversation = recalledForm(conversation);
    }
    publish(sortImConversations(next));
}

// Unlike applyRecallProtection(), this also releases a protection that has no time, taking the
// received message as newer content. With a time, the message must be strictly later, so one whose
// sentAt equals the recorded time changes nothing.
void ImConversationsController::releaseRecallProtection(const ImMessage &message)
{
    const auto found = m_recalls.constFind(message.conversationKey.value());
    if (found == m_recalls.cend())
        return;
    if (!found->recalledAt || message.sentAt > *found->recalledAt)
        m_recalls.remove(message.conversationKey.value());
}

// Friends that are not loaded count as unknown, which leads to a check. For a known friend who is
// not held as terminated nothing is done, so ordinary messages cost no guard synchronization.
QCoro::Task<> ImConversationsController::checkRelationship(Self self,
                                                           ConversationSessionScope scope,
                                                           QString peer)
{
    const auto friends = self->ref().read(friendsProvider);
    bool knownFriend = false;
    if (const auto *page = friends.valueOrNull()) {
        for (const auto &summary : page->items) {
            if (summary.imUserId.trimmed() == peer) {
                knownFriend = true;
                break;
            }
        }
    }
    const bool ended = self->m_guards->cachedTerminatedPeers().contains(peer) ||
                       self->m_guards->snapshot().terminatedPeers().contains(peer);
    if (knownFriend && !ended)
        co_return;
    // The scope is part of the key, so a check that outlives its session cannot release the entry
    // of the same peer in the next one.
    const QString key = scope.text() + QLatin1Char('|') + peer;
    if (self->m_relationshipChecks.contains(key))
        co_return;
    self->m_relationshipChecks.insert(key);
    co_await ignoring(self->m_guards->synchronize(scope));
    if (self->isCurrent(scope))
        co_await ignoring(refreshFriends(self));
    self->m_relationshipChecks.remove(key);
}

QCoro::Task<> ImConversationsController::refreshFriends(Self self)
{
    co_await self->ref().refresh(friendsProvider);
}

// After a reconnection the sources of the filters are brought up to date before the list that they
// filter. The guards are synchronized explicitly because runRefresh() skips guards that are ready.
// Each of the first three steps may fail without stopping the next; a changed scope stops the
// rest.
QCoro::Task<> ImConversationsController::resynchronize(Self self, ConversationSessionScope scope)
{
    co_await ignoring(self->m_guards->synchronize(scope));
    if (!self->isCurrent(scope))
        co_return;
    co_await ignoring(self->synchronizeGroupMemberships());
    if (!self->isCurrent(scope))
        co_return;
    co_await ignoring(refreshFriends(self));
    if (!self->isCurrent(scope))
        co_return;
    co_await self->refresh();
}

// The ids come from the shown list, so groups already hidden are not among them; without a list
// the set is empty.
QCoro::Task<> ImConversationsController::synchronizeGroupMemberships()
{
    QSet<QString> ids;
    if (const QList<ImConversation> *list = currentList()) {
        for (const ImConversation &conversation : *list) {
            if (conversation.key.kind == ImConversationKind::group)
                ids.insert(conversation.key.targetId);
        }
    }
    return ref().read(groupAccessProvider.notifier()).synchronizeMemberships(ids);
}

void ImConversationsController::onGroupAccessChanged(const ConversationSessionScope &scope)
{
    if (!isCurrent(scope))
        return;
    const QHash<QString, GroupAccessEndRef> next = ref().read(groupAccessProvider);
    // Swapped before publishing, then compared entry by entry below: with A known before, and A
    // and B now, only B's conversation is removed from the service's list. A changed entry for A
    // would count as well.
    const QHash<QString, GroupAccessEndRef> previous = std::exchange(m_lastAccess, next);
    if (const QList<ImConversation> *list = currentList())
        publish(leftGroupFilter(*list));
    const Self s = self();
    for (auto it = next.cbegin(); it != next.cend(); ++it) {
        if (previous.value(it.key()) == it.value() || m_leftGroups.contains(groupKeyText(it.key())))
            continue;
        spawn(removeEndedGroup(s, scope, it.key(), it.value()),
              QStringLiteral("im.conversations.ended_group"));
    }
}

// m_endedGroupRemovals marks a removal under way and m_endedGroupsRemoved a finished one, so
// repeated sightings of an ended group do not repeat the request.
QCoro::Task<> ImConversationsController::removeEndedGroup(Self self, ConversationSessionScope scope,
                                                          QString providerGroupId,
                                                          GroupAccessEndRef accessEnd)
{
    if (self->m_endedGroupsRemoved.contains(providerGroupId) ||
        self->m_endedGroupRemovals.contains(providerGroupId))
        co_return;
    self->m_endedGroupRemovals.insert(providerGroupId);
    try {
        co_await ensureConnected(self);
        // Holds as long as the group's ending is the one this call was started for. It is asked
        // before the request and after it, as the membership may have changed during either wait.
        const auto sameEnd = [&] {
            return self->isCurrent(scope) &&
                   self->ref().read(groupAccessProvider).value(providerGroupId) == accessEnd;
        };
        if (sameEnd()) {
            const ImConversationKey key{ImConversationKind::group, providerGroupId};
            co_await self->client()->removeConversationFromList(key);
            if (sameEnd())
                self->m_endedGroupsRemoved.insert(providerGroupId);
        }
    } catch (...) {
        // Not marked removed: the next sighting of the ended group tries again.
    }
    self->m_endedGroupRemovals.remove(providerGroupId);
}

// Used after a leave, with canRejoin true, and after a dissolution, with false. The row disappears
// locally at once, and the removal from the service's list follows in cleanUpLeftGroup(). A group
// without a provider id cannot be matched to a conversation and is skipped.
void ImConversationsController::hideEndedGroup(const ConversationSessionScope &scope,
                                               const ChatGroupDetail &group, bool canRejoin)
{
    const QString id = group.providerGroupId.value_or(QString()).trimmed();
    if (id.isEmpty() || !isCurrent(scope))
        return;
    const QString key = groupKeyText(id);
    auto left = std::make_shared<LeftGroup>(LeftGroup{group.id, id, canRejoin, true, false});
    // Inserted before end() below: an access change reaches onGroupAccessChanged(), which skips
    // groups found here. In the other order it could start a second removal of the same
    // conversation.
    m_leftGroups.insert(key, left);
    ref().read(groupAccessProvider.notifier()).end(id, !canRejoin);
    // A deletion of this conversation is now expected and must not be absorbed on behalf of an
    // earlier rejoin.
    m_suppressedDeletions.remove(key);
    m_recalls.remove(key);
    if (const QList<ImConversation> *list = currentList())
        publish(removeImConversations(*list, {ImConversationKey{ImConversationKind::group, id}}));
    spawn(cleanUpLeftGroup(self(), scope, key, left),
          QStringLiteral("im.conversations.left_group"));
}

// cleanupPending has to be cleared on each way out. While it is set, restoreRejoinedGroup() only
// notes the sighting, so a flag left behind would keep a rejoined group hidden.
QCoro::Task<> ImConversationsController::cleanUpLeftGroup(Self self, ConversationSessionScope scope,
                                                          QString key, LeftGroupRef left)
{
    try {
        co_await ensureConnected(self);
    } catch (...) {
        left->cleanupPending = false;
        throw;
    }
    // The pointer identifies one particular leave. If another leave has replaced it under the key,
    // this removal is out of date.
    if (!self->isCurrent(scope) || self->m_leftGroups.value(key) != left) {
        left->cleanupPending = false;
        co_return;
    }
    const ImConversationKey groupKey{ImConversationKind::group, left->providerGroupId};
    try {
        co_await self->client()->removeConversationFromList(groupKey);
    } catch (...) {
        left->cleanupPending = false;
        throw;
    }
    left->cleanupPending = false;
    // A read saw the group during the cleanup and could not decide about it. The read under way is
    // awaited first, since it may already have passed its rejoin check, and then a new one repeats
    // the check.
    if (!left->seenAgain)
        co_return;
    const SharedTask<void> running = self->m_refresh;
    if (running.isValid())
        co_await ignoring(running.result());
    if (self->isCurrent(scope) && self->m_leftGroups.value(key) == left)
        co_await self->refresh();
}

// Starts the checks for the matching groups before awaiting the first, so their requests can
// overlap. One that fails leaves its group hidden and does not fail the list. Dissolved groups,
// with canRejoin false, are not asked about.
QCoro::Task<> ImConversationsController::restoreRejoinedGroups(Self self,
                                                               ConversationSessionScope scope,
                                                               QList<ImConversation> read)
{
    if (self->m_leftGroups.isEmpty())
        co_return;
    QList<SharedTask<void>> checks;
    for (const ImConversation &conversation : read) {
        const QString key = conversation.key.value();
        const LeftGroupRef left = self->m_leftGroups.value(key);
        if (left && left->canRejoin)
            checks.append(SharedTask<void>(restoreRejoinedGroup(self, scope, key, left)));
    }
    for (const SharedTask<void> &check : checks)
        co_await ignoring(check.result());
}

QCoro::Task<> ImConversationsController::restoreRejoinedGroup(Self self,
                                                              ConversationSessionScope scope,
                                                              QString key, LeftGroupRef left)
{
    // The row may be the one that the cleanup is about to remove, so it proves nothing yet.
    if (left->cleanupPending) {
        left->seenAgain = true;
        co_return;
    }
    // Read before the request and given to confirm() afterwards, which ties the answer to the
    // ending known when the question was asked.
    const GroupAccessEndRef accessEnd =
        self->ref().read(groupAccessProvider).value(left->providerGroupId);
    const ChatGroupDetail detail = co_await self->ref()
                                       .read(chatGroupRepositoryProvider)
                                       ->fetchDetail(left->chatGroupId, left->providerGroupId);
    // The row alone does not restore the group: the detail must be for the same group, active,
    // joined and open for chat, and the leave must still be the current one.
    if (!self->isCurrent(scope) || self->m_leftGroups.value(key) != left ||
        detail.id != left->chatGroupId ||
        detail.providerGroupId.value_or(QString()).trimmed() != left->providerGroupId ||
        !detail.isActive() || !detail.isJoined() || !detail.canEnterChat)
        co_return;
    if (self->ref().read(groupAccessProvider.notifier()).confirm(detail, accessEnd)) {
        self->m_leftGroups.remove(key);
        // The removal sent on leaving may be reported only now, so the next deletion of this key
        // is absorbed in onEvent().
        self->m_suppressedDeletions.insert(key);
    }
}

// Waits for a group's pending management change to settle, then refreshes what depends on it.
// Events for a group that is already being followed are dropped here, so the polling is not
// multiplied.
QCoro::Task<> ImConversationsController::refreshGovernance(Self self,
                                                           ConversationSessionScope scope,
                                                           QString providerGroupId)
{
    if (self->m_governanceRefreshes.contains(providerGroupId))
        co_return;
    self->m_governanceRefreshes.insert(providerGroupId);
    try {
        const std::shared_ptr<ChatGroupRepository> groups =
            self->ref().read(chatGroupRepositoryProvider);
        // The path below needs the numeric chat group id, and the event gives only the provider's;
        // the user's own groups, queried for that one provider id, translate it. Without exactly
        // one match the work ends.
        ChatGroupMineQuery query;
        query.limit = 1;
        query.providerGroupId = providerGroupId;
        const CursorPage<ChatGroupSummary> mine = co_await groups->fetchMine(query);
        if (mine.items.size() == 1 && self->isCurrent(scope)) {
            const qint64 chatGroupId = mine.items.first().id;
            const QString path =
                QStringLiteral("/chat-groups/") +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::number(chatGroupId))) +
                QStringLiteral("/management-changes/pending");
            const std::shared_ptr<NetworkClient> network = self->ref().read(networkClientProvider);
            const std::shared_ptr<Clock> clock = self->ref().read(clockProvider);
            // Needed since break leaves only the loop: a scope change must also skip the refresh
            // below, while an idle status or the last poll must go on to it.
            bool stopped = false;
            for (int poll = 0; poll < kGovernancePolls; ++poll) {
                const Json pending = co_await network->get(path, jsonData);
                if (!self->isCurrent(scope)) {
                    stopped = true;
                    break;
                }
                const Json &object = ApiDecoders::object(pending);
                const auto status = object.find("status");
                if (status != object.end() && status->is_string() &&
                    status->get<std::string>() == "idle")
                    break;
                // No pause after the last poll, as nothing is asked after it.
                if (poll + 1 < kGovernancePolls) {
                    co_await clock->sleep(kGovernancePollInterval);
                    if (!self->isCurrent(scope)) {
                        stopped = true;
                        break;
                    }
                }
            }
            if (!stopped) {
                const ChatGroupDetail detail =
                    co_await groups->fetchDetail(chatGroupId, providerGroupId);
                if (self->isCurrent(scope)) {
                    self->ref()
                        .read(chatGroupMembershipProfileRefreshesProvider.notifier())
                        .clear();
                    self->ref().invalidate(chatGroupConversationProfilesProvider);
                    self->ref().invalidate(messageCenterSummaryProvider);
                    co_await followUpGovernanceChange(self->ref(), detail);
                }
            }
        }
    } catch (...) {
        if (self->ref().mounted())
            self->ref()
                .read(loggerProvider)
                .log(kLogTag, QStringLiteral("IM group governance refresh failed: ") +
                                  conversationFailureSummary(std::current_exception()));
    }
    self->m_governanceRefreshes.remove(providerGroupId);
}

// Repeated calls for one conversation in one scope share the running removal, so a second tap gets
// the first one's result. An invalid key fails through the task, like a failed request.
QCoro::Task<> ImConversationsController::removeFromList(ImConversationKey key)
{
    const ConversationSessionScope scope = scopeNow();
    if (key.targetId.trimmed().isEmpty())
        return failWith(std::make_exception_ptr(ImClientException(
            QStringLiteral("会话信息无效，请刷新后重试"), std::nullopt, ImFailureKind::unknown)));
    const QString requestKey = scope.text() + QLatin1Char('|') + key.value();
    const SharedTask<void> running = m_removals.value(requestKey);
    if (running.isValid() && !running.isDone())
        return running.result();
    SharedTask<void> run(runRemoval(self(), scope, key));
    m_removals.insert(requestKey, run);
    std::weak_ptr<ImConversationsController> weak = self();
    run.whenDone([weak, requestKey, run] {
        const auto s = weak.lock();
        if (s && s->m_removals.value(requestKey) == run)
            s->m_removals.remove(requestKey);
    });
    return run.result();
}

// The service's list is changed first: if that fails, the error reaches the caller and the row
// stays.
QCoro::Task<> ImConversationsController::runRemoval(Self self, ConversationSessionScope scope,
                                                    ImConversationKey key)
{
    co_await ensureConnected(self);
    if (!self->isCurrent(scope))
        co_return;
    co_await self->client()->removeConversationFromList(key);
    if (!self->isCurrent(scope))
        co_return;
    // This deletion is wanted, so its report must not be absorbed as a late one.
    self->m_suppressedDeletions.remove(key.value());
    if (const QList<ImConversation> *list = self->currentList())
        self->publish(removeImConversations(*list, {key}));
}

// The scope is taken at the call, before the request, so the group is hidden only in the session
// that asked to leave it.
QCoro::Task<Json> ImConversationsController::leaveGroup(ChatGroupDetail group)
{
    return runLeave(self(), scopeNow(), std::move(group));
}

QCoro::Task<Json> ImConversationsController::runLeave(Self self, ConversationSessionScope scope,
                                                      ChatGroupDetail group)
{
    const Json result =
        co_await self->ref()
            .read(chatGroupRepositoryProvider)
            ->setMembership(group.id, ChatGroupMembershipChange::leave, std::nullopt);
    // The answer is returned even after a session change; only the local hiding is skipped.
    if (self->isCurrent(scope))
        self->hideEndedGroup(scope, group, true);
    co_return result;
}

QCoro::Task<bool> ImConversationsController::dissolveGroup(ChatGroupDetail group,
                                                           QString confirmationToken,
                                                           QString idempotencyKey)
{
    return runDissolve(self(), scopeNow(), std::move(group), std::move(confirmationToken),
                       std::move(idempotencyKey));
}

// False means that the session changed during the request, not that the request failed; a failure
// is thrown.
QCoro::Task<bool> ImConversationsController::runDissolve(Self self, ConversationSessionScope scope,
                                                         ChatGroupDetail group, QString token,
                                                         QString key)
{
    co_await self->ref().read(chatGroupRepositoryProvider)->dissolveGroup(group.id, token, key);
    if (!self->isCurrent(scope))
        co_return false;
    self->hideEndedGroup(scope, group, false);
    co_return true;
}

// While there are no guards, as before the first build(), the call completes without doing
// anything.
QCoro::Task<> ImConversationsController::synchronizeGuards(bool reconcile)
{
    if (!m_guards)
        return nothing();
    return m_guards->synchronize(scopeNow(), reconcile);
}

void ImConversationsController::markC2cTerminatedLocally(const ImConversationKey &key)
{
    if (m_guards)
        m_guards->markTerminatedLocally(scopeNow(), key);
}

QCoro::Task<> ImConversationsController::settlePendingGuardSync()
{
    if (!m_guards)
        return nothing();
    return m_guards->settle();
}

QCoro::Task<>
ImConversationsController::reconcileLocalTermination(std::function<QCoro::Task<>()> action)
{
    return runReconcile(self(), scopeNow(), std::move(action));
}

// Pending guard work is settled before the action starts. An error from settling reaches the
// caller; one from the action is dropped. The action parameter stays in this frame until its task
// ends, which keeps the captures of a coroutine lambda valid.
QCoro::Task<> ImConversationsController::runReconcile(Self self, ConversationSessionScope scope,
                                                      std::function<QCoro::Task<>()> action)
{
    co_await self->settlePendingGuardSync();
    if (!self->isCurrent(scope) || !action)
        co_return;
    co_await ignoring(action());
}

// Refers to the load of the latest build() at the time of the call, and completes when that load
// ends, also by failure or by a copy served from storage.
QCoro::Task<> ImConversationsController::initialLoadFinished()
{
    return m_initialLoad.task().result();
}

} // namespace orvat
