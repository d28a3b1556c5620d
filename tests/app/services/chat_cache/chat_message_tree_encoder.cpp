/*
 * Builds the stored payload of a chat message as a Json tree, which gives the codec tests bytes to
 * compare with. treeEncodedChatMessage fills in the keys that are always there, then adds the
 * nested parts the message has, using one helper for each kind of content. As this is the
 * reference, a changed key, default or null here changes what the tests demand of
 * ChatMessageCodec.
 */
#include "chat_message_tree_encoder.h"

#include "app/models/im/im_reply_reference.h"

namespace orvat::test {

namespace {

// An invalid time becomes 0, because toMSecsSinceEpoch has no defined result for one. In the
// payload it then looks the same as the first instant of 1970.
qint64 millisOf(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// Keeps an unset text, written as null, apart from a set but empty one, written as "".
Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json optionalInteger(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json encodeImage(const ImImageContent &image)
{
    // Unlike the thumbnail, a missing url is written as empty text and not as null.
    return Json{{"url", image.url.value_or(QString())},
                {"thumbnail", optionalText(image.thumbnailUrl)},
                {"width", optionalInteger(image.width)},
                {"height", optionalInteger(image.height)}};
}

Json encodeVoice(const ImVoiceContent &voice)
{
    return Json{{"duration", voice.durationSeconds},
                {"url", optionalText(voice.url)},
                {"path", optionalText(voice.localPath)},
                {"size", optionalInteger(voice.size)}};
}

Json encodeFile(const ImFileContent &file)
{
    return Json{{"name", file.name},
                {"size", file.size},
                {"url", optionalText(file.url)},
                {"path", optionalText(file.localPath)}};
}

Json encodeReply(const ImReplyReference &reply)
{
    return Json{
        {"id", reply.providerMessageId},          {"sender", reply.senderImUserId},
        {"name", optionalText(reply.senderName)}, {"kind", imMessageKindName(reply.messageKind)},
        {"time", millisOf(reply.sentAt)},         {"preview", reply.preview},
        {"seq", optionalInteger(reply.sequence)}, {"random", optionalInteger(reply.random)}};
}

Json encodeMentions(const QList<ImMentionEntity> &mentions)
{
    // Starting from an explicit array makes an empty list come out as []. A default Json would
    // come out as null.
    Json list = Json::array();
    for (const ImMentionEntity &m : mentions)
        list.push_back(Json{{"user", m.userId},
                            {"im", m.imUserId},
                            {"name", m.name},
                            {"offset", qint64(m.offset)},
                            {"length", qint64(m.length)}});
    return list;
}

} // namespace

Json treeEncodedChatMessage(const ImMessage &message, const ChatCacheShareCodec &share)
{
    // Json reads a braced list as an object because each entry is a pair that starts with text.
    Json payload{{"v", 1},
                 {"id", message.providerMessageId},
                 {"conversation", imConversationKindName(message.conversationKey.kind)},
                 {"target", message.conversationKey.targetId},
                 {"sender", message.senderImUserId},
                 {"text", message.text},
                 {"time", millisOf(message.sentAt)},
                 {"mine", message.mine},
                 {"kind", imMessageKindName(message.kind)},
                 {"name", optionalText(message.senderName)},
                 {"avatar", optionalText(message.senderAvatarUrl)},
                 {"seq", optionalInteger(message.sequence)},
                 {"random", optionalInteger(message.random)},
                 {"delivery", imMessageDeliveryStateName(message.delivery)},
                 {"read", message.peerRead ? Json(*message.peerRead) : Json(nullptr)},
                 {"receipt", message.needsReadReceipt},
                 {"visibility", imMessageVisibilityName(message.visibility)},
                 {"mentions", encodeMentions(message.mentions)},
                 {"imMentions", message.mentionedImUserIds}};
    // From here on a missing part adds no key, so a plain text message has neither "image" nor
    // "reply".
    if (message.image)
        payload["image"] = encodeImage(*message.image);
    if (message.voice)
        payload["voice"] = encodeVoice(*message.voice);
    if (message.file)
        payload["file"] = encodeFile(*message.file);
    if (message.replyTo)
        payload["reply"] = encodeReply(*message.replyTo);
    // The default share codec has no encode function, so a card is left out instead of calling an
    // empty function.
    if (message.share && share.encode)
        payload["share"] = share.encode(*message.share);
    return payload;
}

} // namespace orvat::test
