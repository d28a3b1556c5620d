/*
 * Carries out the separate steps of sending a chat message through a set of function objects,
 * which makeChatMessageSender binds to the session's repositories and IM client. The two checks
 * catch exceptions and return them inside their result, while connecting and sending let theirs
 * reach the caller. Nothing here chains the steps or enforces their order; the caller invokes each
 * one in turn. The checks run as static coroutines on a copy of the operations, so one that is
 * still waiting does not depend on the sender staying alive.
 */
#include "chat_message_sender.h"

#include "app/api/im/im_repository_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "app/stores/share/in_app_share_sent_messages.h"

namespace orvat {

namespace {

// Takes the Ref by value so the coroutine frame keeps its own copy across the await. An unmounted
// Ref is refused before anything is read through it.
QCoro::Task<> ensureConnectedOn(Ref ref)
{
    if (!ref.mounted())
        throw ImClientException(QStringLiteral("聊天服务未连接"));
    co_await ref.read(imConnectionStateProvider.notifier()).ensureConnected();
}

} // namespace

ChatMessageSender::ChatMessageSender(ChatSendOperations operations)
    : m_operations(std::move(operations))
{}

QCoro::Task<> ChatMessageSender::ensureConnected() const
{
    return m_operations.ensureConnected();
}

QCoro::Task<C2cSendCheck> ChatMessageSender::checkC2c(QString peerImUserId) const
{
    return runC2c(m_operations, std::move(peerImUserId));
}

QCoro::Task<C2cSendCheck> ChatMessageSender::runC2c(ChatSendOperations operations, QString peer)
{
    C2cSendCheck check;
    // The try spans both the call and the await, so a throw from either ends as `failed`.
    try {
        const bool allowed = co_await operations.canSendTo(std::move(peer));
        check.outcome =
            allowed ? C2cSendCheck::Outcome::allowed : C2cSendCheck::Outcome::notAllowed;
    } catch (...) {
        check.outcome = C2cSendCheck::Outcome::failed;
        // current_exception() yields the exception only inside the handler; the pointer then keeps
        // it alive for the caller to classify after the check has returned.
        check.failure = std::current_exception();
    }
    co_return check;
}

QCoro::Task<GroupSendCheck> ChatMessageSender::checkGroup(std::optional<qint64> chatGroupId,
                                                          QString imGroupId) const
{
    return runGroup(m_operations, chatGroupId, std::move(imGroupId));
}

bool ChatMessageSender::isGroupEntryComplete(std::optional<qint64> chatGroupId)
{
    // No id, 0 and -1 are all incomplete; 1 is complete.
    return chatGroupId && *chatGroupId > 0;
}

QCoro::Task<GroupSendCheck> ChatMessageSender::runGroup(ChatSendOperations operations,
                                                        std::optional<qint64> chatGroupId,
                                                        QString imGroupId)
{
    // `readReceipts` starts as true and keeps that value when the check is incomplete or fails, so
    // it is an answer from the group only when ready() holds.
    GroupSendCheck check;
    if (!isGroupEntryComplete(chatGroupId)) {
        check.outcome = GroupSendCheck::Outcome::incomplete;
        co_return check;
    }
    try {
        check.readReceipts =
            co_await operations.readReceiptsEnabled(*chatGroupId, std::move(imGroupId));
        // Set only once the await has delivered the switch, so `ready` never goes with a default
        // value.
        check.outcome = GroupSendCheck::Outcome::ready;
    } catch (...) {
        check.outcome = GroupSendCheck::Outcome::failed;
        check.failure = std::current_exception();
    }
    co_return check;
}

void ChatMessageSender::applyGroupReadReceipts(const QString &imGroupId, bool enabled) const
{
    m_operations.setGroupReadReceipts(imGroupId, enabled);
}

QCoro::Task<ImMessagePtr> ChatMessageSender::sendText(ImConversationKey conversation, QString text,
                                                      ImChatClient::UpdateCallback onUpdate,
                                                      ImSendOptions options) const
{
    // Not a coroutine itself: the arguments move straight into the operation, and whoever awaits
    // the returned task receives its result or its exception.
    return m_operations.sendText(std::move(conversation), std::move(text), std::move(onUpdate),
                                 std::move(options));
}

QCoro::Task<ImMessagePtr> ChatMessageSender::sendMedia(ImConversationKey conversation,
                                                       ImMediaDraft draft,
                                                       ImChatClient::UpdateCallback onUpdate) const
{
    return m_operations.sendMedia(std::move(conversation), std::move(draft), std::move(onUpdate));
}

void ChatMessageSender::announceDelivered(const ImMessagePtr &message) const
{
    // A null message or one in another delivery state is dropped. `announce` may be left unset; it
    // is the only operation tested before it is called.
    if (message && message->delivery == ImMessageDeliveryState::sent && m_operations.announce)
        m_operations.announce(message);
}

std::shared_ptr<ChatMessageSender> makeChatMessageSender(Ref &ref)
{
    // Kept as it was at build time, so `announce` can compare it with the identity current when a
    // message is confirmed.
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const Ref build = ref;
    // Shared through a pointer because the dispose callback and the `announce` lambda each hold
    // their own capture; a plain bool copied into the lambda would stay false.
    auto disposed = std::make_shared<bool>(false);
    ref.onDispose([disposed] { *disposed = true; });

    const std::shared_ptr<C2cSendAuthorizationRepository> c2c =
        ref.watch(c2cSendAuthorizationRepositoryProvider);
    const std::shared_ptr<GroupSendAuthorizationRepository> groups =
        ref.watch(groupSendAuthorizationRepositoryProvider);
    const std::shared_ptr<ImChatClient> client = ref.watch(imChatClientProvider);

    ChatSendOperations operations;
    operations.ensureConnected = [build] { return ensureConnectedOn(build); };
    // Each lambda co-owns the repository or client it calls, so a check working on its copy of the
    // operations keeps them alive until it ends.
    operations.canSendTo = [c2c](QString peer) { return c2c->canSendTo(std::move(peer)); };
    operations.readReceiptsEnabled = [groups](qint64 chatGroupId, QString imGroupId) {
        return groups->readReceiptsEnabled(chatGroupId, std::move(imGroupId));
    };
    operations.setGroupReadReceipts = [client](QString imGroupId, bool enabled) {
        client->setGroupReadReceiptsEnabled(std::move(imGroupId), enabled);
    };
    operations.sendText = [client](ImConversationKey conversation, QString text,
                                   ImChatClient::UpdateCallback onUpdate, ImSendOptions options) {
        return client->sendTrackedText(std::move(conversation), std::move(text),
                                       std::move(onUpdate), std::move(options));
    };
    operations.sendMedia = [client](ImConversationKey conversation, ImMediaDraft draft,
                                    ImChatClient::UpdateCallback onUpdate) {
        return client->sendMedia(std::move(conversation), std::move(draft), std::move(onUpdate));
    };
    operations.announce = [build, identity, disposed](ImMessagePtr message) {
        Ref current = build;
        // A send can finish after the account changed. The flag and mounted() come first, so the
        // identity is read only through a live Ref, and a message of the earlier session stays out
        // of the new session's chats.
        if (*disposed || !current.mounted() || current.read(sessionIdentityProvider) != identity)
            return;
        current.read(inAppShareSentMessagesProvider)->add(message);
    };
    return std::make_shared<ChatMessageSender>(std::move(operations));
}

} // namespace orvat
