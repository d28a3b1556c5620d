/*
 * Passes the chat client's calls on to free functions in tencentim, which work on one shared core.
 * The core holds the state: SDK, login, streams, caches and message handles. Most methods here are
 * not coroutines themselves but move their arguments into the operation and return its task.
 * sendMedia first picks the operation by attachment kind, and a few setters write to the core
 * directly. What the SDK reports comes back through the two streams, which the core feeds.
 */
#include "tencent_im_chat_client.h"

#include "im_sdk_presence_transport.h"
#include "tencent_im_client_operations.h"

namespace orvat {

namespace ops = tencentim;

// Builds the core and nothing more: no listener is made and no login is started. A null SDK is
// accepted here and refused later by Core::requireReady, so operations that ask it fail with an
// exception instead of dereferencing null.
TencentImChatClient::TencentImChatClient(
    std::shared_ptr<V2TIMManager> sdk, std::shared_ptr<const ImMessagePayloadReader> payloadReader,
    std::shared_ptr<const ImMessagePayloadWriter> payloadWriter, std::shared_ptr<Clock> clock,
    Logger logger)
    : d(std::make_shared<tencentim::Core>(std::move(sdk), std::move(payloadReader),
                                          std::move(payloadWriter), std::move(clock), logger))
{}

// Releases this client's share of the core. An operation still waiting for the SDK holds its own
// share, so the core outlives the client until that operation ends. This destructor itself starts
// no logout or dispose.
TencentImChatClient::~TencentImChatClient() = default;

// The generation is noted together with the cache, because Core::currentCache compares the two
// before each use: noted at 3, a cache that has moved on to 4 gets no more writes from the core. A
// null cache clears the noted generation too.
void TencentImChatClient::attachReadCache(std::shared_ptr<ChatReadCache> cache)
{
    d->readCache = std::move(cache);
    // Reads the member, not the parameter, which the line above has moved from.
    d->cacheGeneration =
        d->readCache ? std::optional<qint64>(d->readCache->generation()) : std::nullopt;
}

// Affects messages mapped from now on, since the core asks the media cache for the account's
// folder each time it maps one. Messages already mapped are not mapped again.
void TencentImChatClient::useMediaCache(ImMediaCache cache)
{
    d->mediaCache = std::move(cache);
}

// Fed by Core::emitState, which drops a state once the core is disposed.
Stream<ImConnectionState> TencentImChatClient::connectionStates() const
{
    return d->states.stream();
}

// Fed by Core::emitEvent, which hands an event to the current read cache before it goes to this
// stream.
Stream<ImEvent> TencentImChatClient::events() const
{
    return d->events.stream();
}

QCoro::Task<> TencentImChatClient::initialize(ImSession session)
{
    return ops::initialize(d, std::move(session));
}

QCoro::Task<> TencentImChatClient::reauthenticate(ImSession session)
{
    return ops::reauthenticate(d, std::move(session));
}

QCoro::Task<> TencentImChatClient::resetAndLogin(ImSession session)
{
    return ops::resetAndLogin(d, std::move(session));
}

QCoro::Task<ImSdkLoginStatus> TencentImChatClient::getLoginStatus()
{
    return ops::loginStatus(d);
}

QCoro::Task<> TencentImChatClient::logout()
{
    return ops::logout(d);
}

QCoro::Task<> TencentImChatClient::dispose()
{
    return ops::dispose(d);
}

QCoro::Task<QList<ImMessagePtr>> TencentImChatClient::loadMessages(ImConversationKey key, int limit)
{
    return ops::loadMessages(d, std::move(key), limit);
}

QCoro::Task<ImHistoryPage>
TencentImChatClient::loadHistoryPage(ImConversationKey key, std::optional<QString> beforeMessageId,
                                     int limit)
{
    return ops::loadHistoryPage(d, std::move(key), std::move(beforeMessageId), limit);
}

QCoro::Task<QList<ImMessagePtr>>
TencentImChatClient::loadGroupMessagesBySequence(ImConversationKey key, QList<qint64> sequences)
{
    return ops::loadGroupMessagesBySequence(d, std::move(key), std::move(sequences));
}

QCoro::Task<> TencentImChatClient::markConversationRead(ImConversationKey key)
{
    return ops::markConversationRead(d, std::move(key));
}

QCoro::Task<ImMessagePtr> TencentImChatClient::sendTrackedText(ImConversationKey key, QString text,
                                                               UpdateCallback onUpdate,
                                                               ImSendOptions options)
{
    return ops::sendTrackedText(d, std::move(key), std::move(text), std::move(onUpdate),
                                std::move(options));
}

// Moves only the draft's source into the chosen operation. The voice branch takes no update
// callback, so onUpdate is not called for a voice draft.
QCoro::Task<ImMessagePtr> TencentImChatClient::sendMedia(ImConversationKey key, ImMediaDraft draft,
                                                         UpdateCallback onUpdate)
{
    switch (draft.kind) {
    case ImMessageKind::image:
        return sendImage(std::move(key), std::move(draft.source), std::move(onUpdate));
    case ImMessageKind::file:
        return sendFile(std::move(key), std::move(draft.source), std::move(onUpdate));
    case ImMessageKind::voice:
        // A voice draft without a recording goes on with a default one instead of dereferencing an
        // empty optional.
        return sendVoice(std::move(key), draft.voice.value_or(ImVoiceRecording{}));
    default:
        return unsupportedAttachment();
    }
}

// Reports the refusal through the task, so that callers meet it where they await, as with a
// failure of a real send.
QCoro::Task<ImMessagePtr> TencentImChatClient::unsupportedAttachment()
{
    throw ImClientException(QStringLiteral("不支持的附件类型"));
    // Not reached, but its co_return makes this function a coroutine. Without it the exception
    // would leave at the call itself instead of being kept in the task.
    co_return ImMessagePtr();
}

QCoro::Task<ImMessagePtr> TencentImChatClient::sendImage(ImConversationKey key,
                                                         ImBinarySource source,
                                                         UpdateCallback onUpdate)
{
    return ops::sendAttachment(d, std::move(key), std::move(source), std::move(onUpdate),
                               ImMessageKind::image);
}

QCoro::Task<ImMessagePtr>
TencentImChatClient::sendFile(ImConversationKey key, ImBinarySource source, UpdateCallback onUpdate)
{
    return ops::sendAttachment(d, std::move(key), std::move(source), std::move(onUpdate),
                               ImMessageKind::file);
}

// Neither argument is passed on, so the outcome depends on the core alone.
QCoro::Task<ImMessagePtr> TencentImChatClient::sendVoice(ImConversationKey, ImVoiceRecording)
{
    return ops::sendVoice(d);
}

// Only stores the setting, without asking for a login, so it may be called before one. A later
// call for the same group replaces the earlier value.
void TencentImChatClient::setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled)
{
    // The trimmed id is the key, so " g1 " and "g1" share one setting.
    d->groupReadReceipts.insert(providerGroupId.trimmed(), enabled);
}

QCoro::Task<> TencentImChatClient::revokeMessage(ImMessagePtr message)
{
    return ops::revokeMessage(d, std::move(message));
}

QCoro::Task<> TencentImChatClient::deleteMessageLocally(ImMessagePtr message)
{
    return ops::deleteMessageLocally(d, std::move(message));
}

QCoro::Task<ImFileContent> TencentImChatClient::resolveFileOpenSource(ImMessagePtr message)
{
    return ops::resolveFileOpenSource(d, std::move(message));
}

QCoro::Task<ImVoiceContent> TencentImChatClient::resolveVoicePlaybackSource(ImMessagePtr message)
{
    return ops::resolveVoicePlaybackSource(d, std::move(message));
}

QCoro::Task<QList<ImGroupReadReceipt>>
TencentImChatClient::loadGroupReadReceipts(QStringList messageIds)
{
    return ops::loadGroupReadReceipts(d, std::move(messageIds));
}

QCoro::Task<> TencentImChatClient::reportGroupReadReceipts(QStringList messageIds)
{
    return ops::reportGroupReadReceipts(d, std::move(messageIds));
}

QCoro::Task<ImGroupReadMemberPage>
TencentImChatClient::loadGroupReadMembers(ImMessagePtr message, QString cursor, bool read)
{
    return ops::loadGroupReadMembers(d, std::move(message), std::move(cursor), read);
}

QCoro::Task<QList<ImConversation>> TencentImChatClient::loadConversations()
{
    return ops::loadConversations(d);
}

QCoro::Task<> TencentImChatClient::removeConversationFromList(ImConversationKey key)
{
    return ops::removeConversationFromList(d, std::move(key));
}

QCoro::Task<QHash<QString, bool>> TencentImChatClient::loadConversationPinStates()
{
    return ops::loadConversationPinStates(d);
}

QCoro::Task<> TencentImChatClient::setConversationPinned(ImConversationKey key, bool pinned)
{
    return ops::setConversationPinned(d, std::move(key), pinned);
}

QCoro::Task<> TencentImChatClient::setC2cNotificationsEnabled(bool enabled, QString peerImUserId)
{
    return ops::setC2cNotificationsEnabled(d, enabled, std::move(peerImUserId));
}

QCoro::Task<ImLocalC2cCleanupResult>
TencentImChatClient::cleanLocalC2cBefore(ImConversationKey key, QDateTime instant,
                                         std::optional<QString> cursor)
{
    return ops::cleanLocalC2cBefore(d, std::move(key), std::move(instant), std::move(cursor));
}

QCoro::Task<ImCreatedGroup> TencentImChatClient::createGroup(ImGroupCreationRequest request)
{
    return ops::createGroup(d, std::move(request));
}

QCoro::Task<> TencentImChatClient::updateSelfProfile(std::optional<QString> avatarUrl,
                                                     QString nickname)
{
    return ops::updateSelfProfile(d, std::move(avatarUrl), std::move(nickname));
}

// Synchronous, unlike the operations that return tasks: when the client is disposed, not
// initialised or not logged in, the exception reaches the caller at the call.
std::shared_ptr<ImPresenceTransport> TencentImChatClient::openPresenceTransport()
{
    d->requireReady();
    // The check above has ruled out a null SDK. The transport is given the SDK and not the core,
    // so it can't use the core's account and epoch checks.
    return createImPresenceTransport(d->sdk);
}

} // namespace orvat
