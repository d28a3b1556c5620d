#include "in_app_share_sender.h"

#include "app/api/im/im_repository_providers.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_media.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/session_store.h"
#include "app/stores/share/in_app_share_sent_messages.h"
#include "framework/async/async_errors.h"
#include "framework/async/clock.h"
#include "framework/async/with_timeout.h"

#include <exception>

namespace orvat {

namespace {

// Clears the in-flight flag on every way out of a send.
struct SendingFlag
{
    std::shared_ptr<InAppShareSender> sender;
    bool *flag;
    ~SendingFlag() { *flag = false; }
};

// A failure of a step before the message existed: nothing reached the chat.
ChatShareSendResult failedBeforeMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const ApiException &e) {
        return ChatShareSendResult::notSent(e.message());
    } catch (...) {
        return ChatShareSendResult::notSent();
    }
}

QCoro::Task<> ensureConnectedOn(Ref ref)
{
    if (!ref.mounted())
        throw ImClientException(QStringLiteral("聊天服务未连接"));
    co_await ref.read(imConnectionStateProvider.notifier()).ensureConnected();
}

// Sends, and hands a delivered message to the open chats while the session
// the sender was built for still holds.
QCoro::Task<ImMessagePtr> sendAndAnnounce(Ref ref, SessionIdentity identity,
                                          std::shared_ptr<bool> disposed,
                                          std::shared_ptr<ImChatClient> client,
                                          ImConversationKey conversation, QString text,
                                          ImSendOptions options, std::function<void()> onCreated)
{
    ImChatClient::UpdateCallback onUpdate = [onCreated](const ImMediaSendUpdate &) {
        if (onCreated)
            onCreated();
    };
    ImMessagePtr message = co_await client->sendTrackedText(
        std::move(conversation), std::move(text), std::move(onUpdate), std::move(options));
    if (message && message->delivery == ImMessageDeliveryState::sent && !*disposed &&
        ref.mounted() && ref.read(sessionIdentityProvider) == identity)
        ref.read(inAppShareSentMessagesProvider)->add(message);
    co_return message;
}

} // namespace

InAppShareSender::InAppShareSender(InAppShareSenderOperations operations,
                                   std::shared_ptr<Clock> clock,
                                   std::chrono::milliseconds sendLimit)
    : m_operations(std::move(operations))
    , m_clock(std::move(clock))
    , m_sendLimit(sendLimit)
{}

QCoro::Task<ChatShareSendResult> InAppShareSender::send(std::function<bool()> isCurrent,
                                                        ShareLink link,
                                                        ChatShareRecipient recipient)
{
    return run(shared_from_this(), std::move(isCurrent), link.shareUrl.trimmed(),
               std::move(recipient));
}

QCoro::Task<ChatShareSendResult> InAppShareSender::run(Self self, std::function<bool()> isCurrent,
                                                       QString text, ChatShareRecipient recipient)
{
    if (!isCurrent())
        co_return ChatShareSendResult::sessionChanged();
    if (self->m_sending)
        co_return ChatShareSendResult::alreadySending();
    if (!recipient.isValid() || text.isEmpty())
        co_return ChatShareSendResult::incomplete();
    self->m_sending = true;
    const SendingFlag sending{self, &self->m_sending};

    const ImConversationKey conversation = recipient.conversation;
    std::exception_ptr failure;
    try {
        co_await self->m_operations.ensureConnected();
        if (!isCurrent())
            co_return ChatShareSendResult::sessionChanged();
        if (conversation.kind == ImConversationKind::c2c) {
            const bool allowed = co_await self->m_operations.canSendTo(conversation.targetId);
            if (!isCurrent())
                co_return ChatShareSendResult::sessionChanged();
            if (!allowed)
                co_return ChatShareSendResult::peerNotAllowed();
        } else {
            const bool receipts = co_await self->m_operations.readReceiptsEnabled(
                recipient.chatGroupId.value_or(0), conversation.targetId);
            if (!isCurrent())
                co_return ChatShareSendResult::sessionChanged();
            // The message asks for read receipts exactly when the group does.
            self->m_operations.setGroupReadReceipts(conversation.targetId, receipts);
            if (!isCurrent())
                co_return ChatShareSendResult::sessionChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!isCurrent())
            co_return ChatShareSendResult::sessionChanged();
        co_return failedBeforeMessage(failure);
    }
    co_return co_await deliver(self, std::move(isCurrent), std::move(text), conversation);
}

QCoro::Task<ChatShareSendResult> InAppShareSender::deliver(Self self,
                                                           std::function<bool()> isCurrent,
                                                           QString text,
                                                           ImConversationKey conversation)
{
    const std::shared_ptr<Clock> clock = self->m_clock;
    const std::chrono::milliseconds limit = self->m_sendLimit;
    auto created = std::make_shared<bool>(false);
    std::function<void()> onCreated = [created] { *created = true; };
    const auto started = clock->monotonic();

    ImMessagePtr message;
    std::exception_ptr failure;
    try {
        // A share goes out as the bare URL: no mentions, no reply, no share
        // data; the chat recognises the link in the text.
        QCoro::Task<ImMessagePtr> sending = self->m_operations.sendText(
            conversation, std::move(text), ImSendOptions{}, std::move(onCreated));
        message = co_await withTimeout(std::move(sending), limit, *clock);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent())
        co_return ChatShareSendResult::sessionChanged();
    if (!failure) {
        if (!message)
            co_return ChatShareSendResult::outcomeUnknown();
        switch (message->delivery) {
        case ImMessageDeliveryState::sent:
            co_return ChatShareSendResult::delivered();
        case ImMessageDeliveryState::failed:
            co_return ChatShareSendResult::deliveryFailed();
        default:
            co_return ChatShareSendResult::outcomeUnknown();
        }
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ImSendRejectedException &) {
        // The service refused the content: nothing was delivered.
        co_return ChatShareSendResult::notSent();
    } catch (const TimeoutException &) {
        // Our own limit, or a time-out of a message that already exists.
        if (*created || clock->monotonic() - started >= limit)
            co_return ChatShareSendResult::outcomeUnknown();
        co_return ChatShareSendResult::notSent();
    } catch (...) {
        if (*created)
            co_return ChatShareSendResult::outcomeUnknown();
        co_return failedBeforeMessage(std::current_exception());
    }
}

std::shared_ptr<InAppShareSender> makeInAppShareSender(Ref &ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const Ref build = ref;
    auto disposed = std::make_shared<bool>(false);
    ref.onDispose([disposed] { *disposed = true; });

    const std::shared_ptr<C2cSendAuthorizationRepository> c2c =
        ref.read(c2cSendAuthorizationRepositoryProvider);
    const std::shared_ptr<GroupSendAuthorizationRepository> groups =
        ref.read(groupSendAuthorizationRepositoryProvider);
    const std::shared_ptr<ImChatClient> client = ref.read(imChatClientProvider);

    InAppShareSenderOperations operations;
    operations.ensureConnected = [build] { return ensureConnectedOn(build); };
    operations.canSendTo = [c2c](QString peer) { return c2c->canSendTo(std::move(peer)); };
    operations.readReceiptsEnabled = [groups](qint64 chatGroupId, QString imGroupId) {
        return groups->readReceiptsEnabled(chatGroupId, std::move(imGroupId));
    };
    operations.setGroupReadReceipts = [client](QString imGroupId, bool enabled) {
        client->setGroupReadReceiptsEnabled(std::move(imGroupId), enabled);
    };
    operations.sendText = [build, identity, disposed, client](ImConversationKey conversation,
                                                              QString text, ImSendOptions options,
                                                              std::function<void()> onCreated) {
        return sendAndAnnounce(build, identity, disposed, client, std::move(conversation),
                               std::move(text), std::move(options), std::move(onCreated));
    };
    return std::make_shared<InAppShareSender>(std::move(operations), ref.read(clockProvider));
}

} // namespace orvat
