/*
 * Derives the read label under a message from the message itself and the read state held for its
 * chat. Both builders first drop what is not the viewer's own sent, normal message of their
 * conversation kind, and they change nothing in the state.
 */
#include "read_receipt_label.h"

#include "c2c_read_state.h"
#include "group_read_state.h"

namespace orvat {

namespace {

bool isShownOwnMessage(const ImMessage &message, ImConversationKind kind)
{
    return message.mine && message.conversationKey.kind == kind &&
           message.delivery == ImMessageDeliveryState::sent &&
           message.visibility == ImMessageVisibility::normal && message.isOrdinaryRecallableKind();
}

} // namespace

std::optional<ReadReceiptLabel> c2cReadReceiptLabel(const ImMessage &message,
                                                    const C2cReadState &state)
{
    if (!isShownOwnMessage(message, ImConversationKind::c2c))
        return std::nullopt;
    // A state kept for another peer says nothing about this chat.
    std::optional<QDateTime> readAt;
    if (state.peerImUserId() == message.conversationKey.targetId)
        readAt = state.value();
    // A true flag on the message settles it. Otherwise the peer's read time decides, even over a
    // false flag: sent at 12:00:05 and read up to 12:00:05 or later counts as read.
    bool read = message.peerRead.value_or(false);
    if (!read && readAt && message.sentAt.isValid()) {
        const qint64 sentMs = message.sentAt.toMSecsSinceEpoch();
        read = sentMs > 0 && sentMs <= readAt->toMSecsSinceEpoch();
    }
    // With neither a flag nor a read time there is no label; an explicit false flag does give
    // "未读".
    if (!read && !message.peerRead && !readAt)
        return std::nullopt;
    return ReadReceiptLabel{read ? QStringLiteral("已读") : QStringLiteral("未读"), read, false,
                            QStringLiteral("message_read_") + message.providerMessageId};
}

std::optional<ReadReceiptLabel> groupReadReceiptLabel(const ImMessage &message,
                                                      const GroupReadState &state)
{
    if (!isShownOwnMessage(message, ImConversationKind::group) || !message.needsReadReceipt)
        return std::nullopt;
    const std::optional<ImGroupReadReceipt> receipt = state.receiptFor(message.providerMessageId);
    // The receipt must fit both the state's group and the message's, so a state of another group
    // never labels this message.
    if (!receipt || receipt->groupId != state.groupImId() ||
        receipt->groupId != message.conversationKey.targetId || receipt->readCount < 0 ||
        receipt->unreadCount < 0) {
        return std::nullopt;
    }
    // Zero readers still give a label, "0人已读", tappable but in the unread colour.
    return ReadReceiptLabel{QString::number(receipt->readCount) + QStringLiteral("人已读"),
                            receipt->readCount > 0, true,
                            QStringLiteral("group_message_read_") + message.providerMessageId};
}

} // namespace orvat
