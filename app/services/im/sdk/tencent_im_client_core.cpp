/*
 * Keeps the state that the operations share and turns SDK callbacks into connection states and app
 * events. A callback reaches the core through a weak pointer, is mapped to app types, and goes
 * through emitEvent to the read cache and then the stream. Operations use requireReady before they
 * start and requireAccount after an await; the latter compares the user and epoch they copied.
 * Messages mapped here also leave a handle behind, which a later recall uses to find the
 * conversation and time.
 */
#include "tencent_im_client_core.h"

#include "app/models/im/im_message_list.h"
#include "imsdk/sdk/v2tim_constants.h"

#include <algorithm>

namespace orvat::tencentim {

namespace {

using Weak = std::weak_ptr<Core>;

// Shared end of the dismissed, recycled, kicked, left and quit callbacks. Without a login or a
// group id there is nobody or nothing to report on, so the event is dropped.
void groupAccessEnded(Core &core, const QString &groupId, bool dissolved)
{
    const QString id = groupId.trimmed();
    if (!core.loggedInUser || core.disposed || id.isEmpty())
        return;
    core.emitEvent(ImGroupAccessEnded{id, dissolved});
}

// Decides whether a member change concerns this account. With nobody logged in it matches no one,
// and a member without an id reads as empty.
bool listsUser(const QList<V2TimGroupMemberInfo> &members, const std::optional<QString> &user)
{
    if (!user)
        return false;
    for (const auto &member : members) {
        if (member.userID().value_or(QString()).trimmed() == *user)
            return true;
    }
    return false;
}

// Sends the usable conversations as one event and asks for at most one sync per batch, however
// many were rejected. The update goes out before the sync request.
void conversationUpdate(Core &core, const QList<V2TimConversation> &conversations)
{
    QList<ImConversation> kept;
    bool syncRequested = false;
    for (const auto &conversation : conversations) {
        if (auto mapped = core.mapper.conversation(conversation))
            kept.append(*mapped);
        else if (!syncRequested)
            syncRequested = core.mapper.shouldRequestSyncAfterRejectedConversation(conversation);
    }
    if (!kept.isEmpty())
        core.emitEvent(ImConversationUpdated{kept});
    if (syncRequested)
        core.emitEvent(ImConversationSyncRequested{});
}

// The callback brings only an id; handleRecall looks up the rest.
void recalled(Core &core, const QString &messageId)
{
    core.handleRecall(messageId, std::nullopt, std::nullopt);
}

void received(Core &core, const V2TimMessage &message)
{
    // The login test also protects the dereference of loggedInUser below.
    if (!core.mapper.shouldIncludeMessage(message) || !core.loggedInUser || core.disposed)
        return;
    // The cache stores it from the event, once.
    const ImMessagePtr mapped =
        core.mapAndRemember(message, *core.loggedInUser, Core::CacheWrite::skip);
    core.emitEvent(ImMessageReceived{mapped});
}

// Runs `f` on the core when it still exists.
template <typename F> auto on(Weak weak, F f)
{
    // The core owns the listeners, so capturing a shared pointer would form a cycle and the core
    // would never be freed. The locked pointer keeps the core alive while `f` runs.
    return [weak, f](const auto &...args) {
        if (auto core = weak.lock())
            f(*core, args...);
    };
}

} // namespace

// Joins the kind's name and the target with an underscore, so target 42 ends in "_42". The target
// is used as given, without trimming.
QString providerConversationId(const ImConversationKey &key)
{
    return imConversationKindName(key.kind) + QLatin1Char('_') + key.targetId;
}

Core::Core(std::shared_ptr<V2TIMManager> sdkManager,
           std::shared_ptr<const ImMessagePayloadReader> reader,
           std::shared_ptr<const ImMessagePayloadWriter> writer, std::shared_ptr<Clock> wallClock,
           Logger log)
    : sdk(std::move(sdkManager))
    , clock(wallClock)
    , logger(log)
    , mapper(std::move(reader), wallClock, log)
    , payloads(std::move(writer))
    , pushDiagnostics(ImPushSendDiagnostics::forClient(log, wallClock))
{}

// Gives null when no cache is attached, no generation was noted or the cache has moved on. The
// pointer is borrowed, so ask again after an await instead of keeping it.
ChatReadCache *Core::currentCache() const
{
    if (!readCache || !cacheGeneration || readCache->generation() != *cacheGeneration)
        return nullptr;
    return readCache.get();
}

void Core::emitState(ImConnectionState state)
{
    if (!disposed && !states.isClosed())
        states.add(state);
}

void Core::emitEvent(const ImEvent &event)
{
    if (disposed)
        return;
    // Comes before the stream's closed test, so the cache still gets the event when the stream has
    // ended but the core is not disposed.
    if (ChatReadCache *cache = currentCache())
        cache->event(event);
    if (!events.isClosed())
        events.add(event);
}

// After it returns, the SDK pointer and loggedInUser may be dereferenced until the next await.
void Core::requireReady() const
{
    if (disposed)
        throw ImClientException(QStringLiteral("聊天服务已经释放"));
    if (!sdk || !sdkInitialised || !loggedInUser)
        throw ImClientException(QStringLiteral("聊天服务尚未连接"));
}

// After a logout loggedInUser is empty, which differs from any user, so it counts as a switch. The
// epoch also tells apart two logins of the same user.
void Core::requireAccount(const QString &user, qint64 capturedEpoch) const
{
    if (disposed || loggedInUser != user || epoch != capturedEpoch)
        throw ImClientException(QStringLiteral("聊天账号已切换，请重试"));
}

// Returns the exception for the caller to throw, but has a side effect: for an expired credential,
// a configuration fault or a rejected account it first emits a connection failure, as these
// concern the whole login and not one operation.
ImClientException Core::operationError(const QString &text, int code)
{
    const ImFailureKind kind = imFailureKindOfCode(code);
    if (kind == ImFailureKind::credentialExpired || kind == ImFailureKind::configuration ||
        kind == ImFailureKind::accountRejected)
        emitEvent(ImConnectionFailed{code, kind});
    return ImClientException(imSdkErrorMessage(text, code), code, kind);
}

// Values passed in win over those of the remembered handle, which only fills gaps. A recall of an
// unknown message is still emitted, without a conversation or time.
void Core::handleRecall(const QString &messageId, std::optional<ImConversationKey> key,
                        std::optional<QDateTime> sentAt)
{
    const QString id = messageId.trimmed();
    if (id.isEmpty())
        return;
    std::optional<ImProviderMessageHandleEntry> entry;
    if (loggedInUser)
        entry = handles.findByMessageId(*loggedInUser, id);
    ImMessageRecalled event{id, key, sentAt};
    if (entry) {
        if (!event.conversationKey)
            event.conversationKey = entry->key.conversationKey();
        if (!event.sentAt)
            event.sentAt = entry->sentAt;
    }
    emitEvent(event);
    // The handle goes after the event has been filled from it; `entry` is a copy, so its key stays
    // valid during the removal.
    if (loggedInUser && entry)
        handles.remove(*loggedInUser, entry->key.conversationKey(), id);
    emitEvent(ImConversationSyncRequested{});
}

ImMessagePtr Core::mapAndRemember(const V2TimMessage &message, const QString &user,
                                  CacheWrite write)
{
    // Compares the epoch with itself, so what this tests is the user and the disposal. Callers
    // check their own epoch after an await.
    requireAccount(user, epoch);
    ImMessagePtr mapped = mapper.message(message, mediaCache.accountFolder(user));
    // Messages of another visibility get no handle, so a later lookup by id doesn't find them.
    if (mapped->visibility == ImMessageVisibility::normal)
        handles.put(user, mapped->conversationKey, message, mapped->providerMessageId,
                    mapped->sentAt);
    // Callers pass skip when the message reaches the cache another way: through the received
    // event, or with its whole page.
    if (write == CacheWrite::store) {
        if (ChatReadCache *cache = currentCache())
            cache->put({mapped});
    }
    return mapped;
}

// Leaves out messages the mapper excludes, remembers the rest and returns them oldest first.
QList<ImMessagePtr> Core::mapPage(const QList<V2TimMessage> &raw, const QString &user)
{
    QList<ImMessagePtr> mapped;
    for (const auto &message : raw) {
        if (mapper.shouldIncludeMessage(message))
            mapped.append(mapAndRemember(message, user, CacheWrite::skip));
    }
    // One write for the whole page, which is why the messages above were mapped with skip.
    if (ChatReadCache *cache = currentCache())
        cache->put(mapped);
    // The SDK answers newest first; reversed, a second's messages without a
    // sequence keep their send order through the stable sort.
    std::reverse(mapped.begin(), mapped.end());
    std::stable_sort(
        mapped.begin(), mapped.end(),
        [](const ImMessagePtr &a, const ImMessagePtr &b) { return imMessageSentBefore(*a, *b); });
    return mapped;
}

// Fills either userID or groupID, never both; any kind other than c2c is treated as a group.
V2TimHistoryMessageParams Core::historyOf(const ImConversationKey &key, int count)
{
    V2TimHistoryMessageParams params;
    params.count = count;
    if (key.kind == ImConversationKind::c2c)
        params.userID = key.targetId;
    else
        params.groupID = key.targetId;
    return params;
}

// Creates the listeners once and stores them in the core; it does not register them with the SDK.
// It takes the shared pointer because the callbacks need a weak one made from it.
void Core::makeListeners(const std::shared_ptr<Core> &core)
{
    // The first listener marks the whole set as made, so a repeated call changes nothing.
    if (core->sdkListener)
        return;
    const Weak weak = core;

    auto sdkListener = std::make_shared<V2TimSDKListener>();
    sdkListener->onConnecting =
        on(weak, [](Core &c) { c.emitState(ImConnectionState::connecting); });
    sdkListener->onConnectSuccess =
        on(weak, [](Core &c) { c.emitState(ImConnectionState::connected); });
    sdkListener->onConnectFailed = on(weak, [](Core &c, int code, const QString &) {
        c.emitState(ImConnectionState::failed);
        c.emitEvent(ImConnectionFailed{code, imFailureKindOfCode(code)});
    });
    sdkListener->onKickedOffline = on(weak, [](Core &c) {
        c.emitState(ImConnectionState::kickedOut);
        c.emitEvent(ImSessionKickedOut{});
    });
    // An expired signature shows as a failed state; the event that follows tells it apart from a
    // lost connection.
    sdkListener->onUserSigExpired = on(weak, [](Core &c) {
        c.emitState(ImConnectionState::failed);
        c.emitEvent(ImSessionExpired{});
    });
    core->sdkListener = sdkListener;

    auto messageListener = std::make_shared<V2TimAdvancedMsgListener>();
    messageListener->onRecvNewMessage = on(weak, received);
    messageListener->onRecvMessageRevoked = on(weak, recalled);
    messageListener->onRecvC2CReadReceipt =
        on(weak, [](Core &c, const QList<V2TimMessageReceipt> &receipts) {
            if (!c.loggedInUser || c.disposed)
                return;
            for (const auto &receipt : c.mapper.c2cReadReceipts(receipts))
                c.emitEvent(receipt);
        });
    messageListener->onRecvMessageReadReceipts =
        on(weak, [](Core &c, const QList<V2TimMessageReceipt> &receipts) {
            if (!c.loggedInUser || c.disposed)
                return;
            for (const auto &receipt : c.mapper.groupReadReceipts(receipts))
                c.emitEvent(receipt);
        });
    messageListener->onSendMessageProgress =
        on(weak, [](Core &c, const V2TimMessage &message, int progress) {
            // Both ids are passed because msgID may be absent.
            c.uploads.report(message.id(), message.msgID(), progress);
        });
    core->messageListener = messageListener;

    auto conversationListener = std::make_shared<V2TimConversationListener>();
    conversationListener->onNewConversation = on(weak, conversationUpdate);
    conversationListener->onConversationChanged = on(weak, conversationUpdate);
    conversationListener->onConversationDeleted = on(weak, [](Core &c, const QStringList &ids) {
        QList<ImConversationKey> keys;
        for (const QString &id : ids) {
            // Ids that name no known kind of conversation are skipped, and if none is left no
            // event goes out.
            if (auto key = c.mapper.conversationKeyFromProviderId(id))
                keys.append(*key);
        }
        if (!keys.isEmpty())
            c.emitEvent(ImConversationsDeleted{keys});
    });
    core->conversationListener = conversationListener;

    using Members = V2TimGroupListener::Members;
    auto groupListener = std::make_shared<V2TimGroupListener>();
    // Granting and revoking share this handler, since the event names the group and not the
    // members.
    auto governance =
        on(weak, [](Core &c, const QString &groupId, const V2TimGroupMemberInfo &,
                    const Members &) { c.emitEvent(ImGroupGovernanceChanged{groupId.trimmed()}); });
    groupListener->onGrantAdministrator = governance;
    groupListener->onRevokeAdministrator = governance;
    groupListener->onGroupInfoChanged =
        on(weak, [](Core &c, const QString &groupId, const QList<V2TimGroupChangeInfo> &changes) {
            for (const auto &change : changes) {
                if (change.type() == V2TIM_GROUP_INFO_CHANGE_TYPE_OWNER) {
                    c.emitEvent(ImGroupGovernanceChanged{groupId.trimmed()});
                    // One event is enough for a batch, even if it lists the owner change twice.
                    return;
                }
            }
        });
    auto dissolved = on(weak, [](Core &c, const QString &groupId, const V2TimGroupMemberInfo &) {
        groupAccessEnded(c, groupId, true);
    });
    groupListener->onGroupDismissed = dissolved;
    groupListener->onGroupRecycled = dissolved;
    groupListener->onMemberKicked =
        on(weak, [](Core &c, const QString &groupId, const V2TimGroupMemberInfo &,
                    const Members &members) {
            // The removal of other members does not end this account's access, so it is ignored
            // here.
            if (listsUser(members, c.loggedInUser))
                groupAccessEnded(c, groupId, false);
        });
    groupListener->onMemberLeave =
        on(weak, [](Core &c, const QString &groupId, const V2TimGroupMemberInfo &member) {
            // Wraps the single member in a list to use the same test.
            if (listsUser({member}, c.loggedInUser))
                groupAccessEnded(c, groupId, false);
        });
    // This callback names no member, so it is taken as this account's own exit.
    groupListener->onQuitFromGroup =
        on(weak, [](Core &c, const QString &groupId) { groupAccessEnded(c, groupId, false); });
    core->groupListener = groupListener;
}

} // namespace orvat::tencentim
