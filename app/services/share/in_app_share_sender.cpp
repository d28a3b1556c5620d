/*
 * Puts a share link into one chat as plain text and turns the ways a send can end into a result
 * value. A send first passes the session, in-flight and input checks, then connects and asks the
 * chat's own permission or read-receipt question, and only then hands the text over under a time
 * limit. Failures before the hand-over mean nothing was sent; after it, the outcome depends on
 * whether the message was seen to exist locally. The caller's session check is repeated after the
 * waits and outranks other outcomes. The factory at the end binds these steps to the session's
 * chat message sender.
 */
#include "in_app_share_sender.h"

#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_media.h"
#include "app/services/chat_send/chat_message_sender.h"
#include "app/services/chat_send/chat_send_failure.h"
#include "app/session/session_store.h"
#include "framework/async/clock.h"
#include "framework/async/with_timeout.h"

#include <exception>

namespace orvat {

namespace {

// Clears the in-flight flag on every way out of a send.
struct SendingFlag
{
    // Owns the object that flag points into. The destructor body runs before the members are
    // released, so the write still hits live memory even when this is the last reference.
    std::shared_ptr<InAppShareSender> sender;
    bool *flag;
    ~SendingFlag() { *flag = false; }
};

// A failure of a step before the message existed: nothing reached the chat.
ChatShareSendResult failedBeforeMessage(const ChatSendFailure &failure)
{
    // Only an api failure carries text to pass on; the other kinds give a result without a
    // message.
    if (failure.kind == ChatSendFailure::Kind::api)
        return ChatShareSendResult::notSent(failure.message);
    return ChatShareSendResult::notSent();
}

// The sender's checks answer values; the share's steps throw what they hold.
QCoro::Task<bool> canSendThrough(std::shared_ptr<ChatMessageSender> sender, QString peer)
{
    const C2cSendCheck check = co_await sender->checkC2c(std::move(peer));
    // Rethrown so that a check that could not be made reaches run's catch block, while a plain
    // false keeps meaning that the peer may not be written to.
    if (check.failure)
        std::rethrow_exception(check.failure);
    co_return check.allowed();
}

QCoro::Task<bool> readReceiptsThrough(std::shared_ptr<ChatMessageSender> sender, qint64 chatGroupId,
                                      QString imGroupId)
{
    const GroupSendCheck check = co_await sender->checkGroup(chatGroupId, std::move(imGroupId));
    if (check.failure)
        std::rethrow_exception(check.failure);
    co_return check.readReceipts;
}

// Sends, and hands a delivered message to the open chats.
QCoro::Task<ImMessagePtr> sendAndAnnounce(std::shared_ptr<ChatMessageSender> sender,
                                          ImConversationKey conversation, QString text,
                                          ImSendOptions options, std::function<void()> onCreated)
{
    // The content of the update is ignored: that one arrives at all is taken as the sign that the
    // message exists.
    ImChatClient::UpdateCallback onUpdate = [onCreated](const ImMediaSendUpdate &) {
        if (onCreated)
            onCreated();
    };
    ImMessagePtr message = co_await sender->sendText(std::move(conversation), std::move(text),
                                                     std::move(onUpdate), std::move(options));
    // Reached only when sendText returned; if it throws, the open chats are told nothing.
    sender->announceDelivered(message);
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
    // Trimming here lets run's empty check also catch a link of blanks only. The object must be
    // owned by a shared_ptr, or shared_from_this throws; run is static and holds that pointer, so
    // the sender outlives its waits.
    return run(shared_from_this(), std::move(isCurrent), link.shareUrl.trimmed(),
               std::move(recipient));
}

QCoro::Task<ChatShareSendResult> InAppShareSender::run(Self self, std::function<bool()> isCurrent,
                                                       QString text, ChatShareRecipient recipient)
{
    if (!isCurrent())
        co_return ChatShareSendResult::sessionChanged();
    // Nothing suspends between this test and setting the flag below, so a second send cannot slip
    // in between on the same thread.
    if (self->m_sending)
        co_return ChatShareSendResult::alreadySending();
    if (!recipient.isValid() || text.isEmpty())
        co_return ChatShareSendResult::incomplete();
    self->m_sending = true;
    // Created only after the refusals above: a refused second send must not clear the flag of the
    // one still running.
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
            // A recipient without a chat group id is looked up with 0.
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
        // A failure that comes with a session change is reported as the change, not as an error of
        // the chat.
        if (!isCurrent())
            co_return ChatShareSendResult::sessionChanged();
        co_return failedBeforeMessage(classifyChatSendFailure(failure));
    }
    // Awaited rather than returned as a task, so the sending flag stays set until the delivery has
    // ended too.
    co_return co_await deliver(self, std::move(isCurrent), std::move(text), conversation);
}

QCoro::Task<ChatShareSendResult> InAppShareSender::deliver(Self self,
                                                           std::function<bool()> isCurrent,
                                                           QString text,
                                                           ImConversationKey conversation)
{
    const std::shared_ptr<Clock> clock = self->m_clock;
    const std::chrono::milliseconds limit = self->m_sendLimit;
    // Shared with the callback, which may still fire after deliver has given up waiting and its
    // frame is gone.
    auto created = std::make_shared<bool>(false);
    std::function<void()> onCreated = [created] { *created = true; };
    // Taken before the send starts, so that a time-out below can be measured against the full
    // limit.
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
    // From here on the text may already be in the chat; a changed session still hides that outcome
    // from the caller.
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
        // A message that is neither sent nor failed may still arrive, so it is not called a
        // failure.
        default:
            co_return ChatShareSendResult::outcomeUnknown();
        }
    }
    const ChatSendFailure classified = classifyChatSendFailure(failure);
    switch (classified.kind) {
    case ChatSendFailure::Kind::rejected:
        // The service refused the content: nothing was delivered.
        co_return ChatShareSendResult::notSent();
    case ChatSendFailure::Kind::timeout:
        // Our own limit, or a time-out of a message that already exists.
        if (*created || clock->monotonic() - started >= limit)
            co_return ChatShareSendResult::outcomeUnknown();
        // Example with the 20 second limit: a time-out thrown after 5 seconds without any update
        // means not sent; the same one after an update, or one at 20 seconds, means unknown.
        co_return ChatShareSendResult::notSent();
    default:
        // Once the message exists, an error no longer proves that it stayed here.
        if (*created)
            co_return ChatShareSendResult::outcomeUnknown();
        co_return failedBeforeMessage(classified);
    }
}

std::shared_ptr<InAppShareSender> makeInAppShareSender(Ref &ref)
{
    // Watched so that a new identity gets a new sender with its own in-flight flag; the message
    // sender below is only read.
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<ChatMessageSender> sender = ref.read(chatMessageSenderProvider);

    InAppShareSenderOperations operations;
    // Each operation holds its own reference to the message sender, so it stays alive as long as
    // the share sender does.
    operations.ensureConnected = [sender] { return sender->ensureConnected(); };
    operations.canSendTo = [sender](QString peer) {
        return canSendThrough(sender, std::move(peer));
    };
    operations.readReceiptsEnabled = [sender](qint64 chatGroupId, QString imGroupId) {
        return readReceiptsThrough(sender, chatGroupId, std::move(imGroupId));
    };
    operations.setGroupReadReceipts = [sender](QString imGroupId, bool enabled) {
        sender->applyGroupReadReceipts(imGroupId, enabled);
    };
    operations.sendText = [sender](ImConversationKey conversation, QString text,
                                   ImSendOptions options, std::function<void()> onCreated) {
        return sendAndAnnounce(sender, std::move(conversation), std::move(text), std::move(options),
                               std::move(onCreated));
    };
    // No limit is passed, so kSendLimit applies.
    return std::make_shared<InAppShareSender>(std::move(operations), ref.read(clockProvider));
}

} // namespace orvat
