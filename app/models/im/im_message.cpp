/*
 * Holds the recall rules of messages and makes changed copies of them. Messages are shared as
 * pointers to const, so a change copies the message and wraps the copy anew, and a change with no
 * effect returns the same pointer.
 */
#include "im_message.h"

namespace orvat {

namespace {
constexpr qint64 kRecallWindowMs = 2 * 60 * 1000;

bool isFullyRecalled(const ImMessage &m)
{
    // The text is compared with the same function asRecalled writes it from, so the two stay in
    // step if the wording changes.
    return m.visibility == ImMessageVisibility::recalled && m.text == imRecalledMessageText() &&
           !m.image && !m.voice && !m.file && !m.replyTo && !m.share && m.mentions.isEmpty() &&
           m.mentionedImUserIds.isEmpty();
}
} // namespace

QString imRecalledMessageText()
{
    return QStringLiteral("消息已撤回");
}

bool ImMessage::isOrdinaryRecallableKind() const
{
    return kind == ImMessageKind::text || kind == ImMessageKind::image ||
           kind == ImMessageKind::voice || kind == ImMessageKind::file;
}

bool ImMessage::canOfferRecall(const QDateTime &now) const
{
    if (!mine || delivery != ImMessageDeliveryState::sent ||
        visibility != ImMessageVisibility::normal || !isOrdinaryRecallableKind() ||
        providerMessageId.trimmed().isEmpty())
        return false;
    // A send time ahead of the local clock counts as age 0. The limit is inclusive: 120000 ms
    // still passes, 120001 does not.
    const qint64 age = std::max<qint64>(0, sentAt.msecsTo(now));
    return age <= kRecallWindowMs;
}

QString ImMessage::recalledLabel() const
{
    if (mine)
        return QStringLiteral("你撤回了一条消息");
    const QString name = senderName.value_or(QString()).trimmed();
    if (name.isEmpty())
        return QStringLiteral("对方撤回了一条消息");
    return name + QStringLiteral(" 撤回了一条消息");
}

ImMessagePtr makeImMessage(ImMessage message)
{
    return std::make_shared<const ImMessage>(std::move(message));
}

ImMessagePtr asRecalled(const ImMessagePtr &message)
{
    // The pointer is dereferenced unchecked, so callers must pass a message.
    if (isFullyRecalled(*message))
        return message;
    ImMessage copy = *message;
    copy.text = imRecalledMessageText();
    copy.visibility = ImMessageVisibility::recalled;
    // The content goes along with the text, so nothing of the recalled message can still be shown
    // or quoted from this copy. Ids, sender and send time are kept.
    copy.image.reset();
    copy.voice.reset();
    copy.file.reset();
    copy.replyTo.reset();
    copy.share.reset();
    copy.managementNotice.reset();
    copy.peerRead.reset();
    copy.mentions.clear();
    copy.mentionedImUserIds.clear();
    copy.needsReadReceipt = false;
    copy.localOnly = false;
    return makeImMessage(std::move(copy));
}

ImMessagePtr withPeerRead(const ImMessagePtr &message, std::optional<bool> peerRead)
{
    // Absent and false are different values here, so moving from unknown to unread makes a new
    // copy.
    if (message->peerRead == peerRead)
        return message;
    ImMessage copy = *message;
    copy.peerRead = peerRead;
    return makeImMessage(std::move(copy));
}

} // namespace orvat
