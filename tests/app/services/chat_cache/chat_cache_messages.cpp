/*
 * Builds the chat messages that the cache tests store, encode and compare. The builders fill a
 * mutable ImMessage and hand it to makeImMessage, so a test that wants a variation copies the
 * pointed-to message, changes the copy and uses that. Timestamps are fixed UTC values, which keeps
 * results independent of the clock and time zone of the machine.
 */
#include "chat_cache_messages.h"

#include "app/models/im/im_reply_reference.h"

namespace orvat::test {

ImMessagePtr cachedText(const ImConversationKey &key, const QString &id, qint64 atMs,
                        const QString &text)
{
    ImMessage message;
    message.providerMessageId = id;
    message.conversationKey = key;
    // In a private chat the sender is the peer itself, so c2cKey("im_1") gives the sender "im_1".
    // A group key names no person, so a fixed member id is used.
    message.senderImUserId =
        key.kind == ImConversationKind::c2c ? key.targetId : QStringLiteral("im_member_7");
    message.text = text;
    message.sentAt = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC);
    return makeImMessage(std::move(message));
}

ImMessagePtr ownText(const ImConversationKey &key, const QString &id, qint64 atMs,
                     ImMessageDeliveryState delivery)
{
    // The dereference copies the message, so the edits below leave the one cachedText returned
    // untouched.
    ImMessage message = *cachedText(key, id, atMs);
    message.senderImUserId = QStringLiteral("im_me");
    message.mine = true;
    message.delivery = delivery;
    return makeImMessage(std::move(message));
}

ImMessagePtr fullMessage()
{
    ImMessage m;
    m.providerMessageId = QStringLiteral("msg-全-1");
    m.conversationKey = groupKey(QStringLiteral("@TGS#grp\"1"));
    m.senderImUserId = QStringLiteral("im_42");
    m.text = QStringLiteral("@小明 看这张图 \"quoted\" \\ 🎉");
    m.sentAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'123, Qt::UTC);
    m.kind = ImMessageKind::image;
    m.senderName = QStringLiteral("小红");
    m.senderAvatarUrl = QStringLiteral("https://cdn.example.test/a.png");
    m.image = ImImageContent{QStringLiteral("https://cdn.example.test/big.jpg"),
                             QStringLiteral("https://cdn.example.test/small.jpg"), 1024, 768};
    m.voice = ImVoiceContent{12, QStringLiteral("https://cdn.example.test/v.m4a"),
                             QStringLiteral("/tmp/v.m4a"), 4096};
    // The size needs more than 32 bits, and the local path stays unset so that an absent value
    // inside a present file is covered too.
    m.file = ImFileContent{QStringLiteral("报告.pdf"), 9'000'000'000,
                           QStringLiteral("https://cdn.example.test/f.pdf"), std::nullopt};
    m.sequence = 9'007'199'254'740'993; // beyond a double's exact range
    m.random = -5;
    ImReplyReference reply;
    reply.providerMessageId = QStringLiteral("msg-0");
    reply.sequence = 7;
    reply.senderImUserId = QStringLiteral("im_9");
    reply.senderName = QStringLiteral("老王");
    reply.messageKind = ImMessageKind::voice;
    reply.sentAt = QDateTime::fromMSecsSinceEpoch(1'767'225'500'000, Qt::UTC);
    reply.preview = QStringLiteral("[语音]");
    m.replyTo = reply;
    m.mentions = {ImMentionEntity{7, QStringLiteral("im_7"), QStringLiteral("小明"), 0, 3}};
    m.mentionedImUserIds = {QStringLiteral("im_7"), QStringLiteral("im_8")};
    m.delivery = ImMessageDeliveryState::sent;
    // Set to false and not left unset, because the payload tells the two apart: false here, null
    // when there is no value.
    m.peerRead = false;
    m.needsReadReceipt = true;
    return makeImMessage(std::move(m));
}

QStringList idsOf(const QList<ImMessagePtr> &messages)
{
    QStringList ids;
    for (const ImMessagePtr &message : messages)
        ids.append(message->providerMessageId);
    return ids;
}

} // namespace orvat::test
