#include "chat_message_codec.h"

#include "chat_cache_errors.h"

#include <limits>

namespace orvat {

namespace {

qint64 millisOf(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

QDateTime utcFromMillis(qint64 millis)
{
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
}

Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json optionalInteger(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

[[noreturn]] void invalid()
{
    throw ChatCacheFormatError(QStringLiteral("Invalid chat cache payload"));
}

// Strict reads of one object: a required key must be there with its type, an
// optional key may be missing or null.
class Fields
{
public:
    explicit Fields(const Json &object)
        : m_object(object)
    {
        if (!object.is_object())
            invalid();
    }

    const Json &required(const char *key) const
    {
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            invalid();
        return *found;
    }

    const Json *optional(const char *key) const
    {
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            return nullptr;
        return &*found;
    }

    QString text(const char *key) const { return asText(required(key)); }
    qint64 integer(const char *key) const { return asInteger(required(key)); }
    bool flag(const char *key) const
    {
        const Json &value = required(key);
        if (!value.is_boolean())
            invalid();
        return value.get<bool>();
    }

    std::optional<QString> optionalText(const char *key) const
    {
        const Json *value = optional(key);
        return value ? std::optional<QString>(asText(*value)) : std::nullopt;
    }
    std::optional<qint64> optionalInteger(const char *key) const
    {
        const Json *value = optional(key);
        return value ? std::optional<qint64>(asInteger(*value)) : std::nullopt;
    }
    std::optional<bool> optionalFlag(const char *key) const
    {
        const Json *value = optional(key);
        if (!value)
            return std::nullopt;
        if (!value->is_boolean())
            invalid();
        return value->get<bool>();
    }

    static QString asText(const Json &value)
    {
        if (!value.is_string())
            invalid();
        return toQString(value.get_ref<const std::string &>());
    }

    static qint64 asInteger(const Json &value)
    {
        if (value.is_number_unsigned()) {
            if (value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
                invalid();
            return qint64(value.get<quint64>());
        }
        if (!value.is_number_integer())
            invalid();
        return value.get<qint64>();
    }

private:
    const Json &m_object;
};

template <typename Enum>
Enum enumOf(const QString &name, std::optional<Enum> (*fromName)(const QString &))
{
    const std::optional<Enum> value = fromName(name);
    if (!value)
        invalid();
    return *value;
}

Json encodeImage(const ImImageContent &image)
{
    return Json{{"url", image.url.value_or(QString())},
                {"thumbnail", optionalText(image.thumbnailUrl)},
                {"width", optionalInteger(image.width)},
                {"height", optionalInteger(image.height)}};
}

ImImageContent decodeImage(const Json &json)
{
    const Fields f(json);
    return ImImageContent{f.text("url"), f.optionalText("thumbnail"), f.optionalInteger("width"),
                          f.optionalInteger("height")};
}

Json encodeVoice(const ImVoiceContent &voice)
{
    return Json{{"duration", voice.durationSeconds},
                {"url", optionalText(voice.url)},
                {"path", optionalText(voice.localPath)},
                {"size", optionalInteger(voice.size)}};
}

ImVoiceContent decodeVoice(const Json &json)
{
    const Fields f(json);
    return ImVoiceContent{f.integer("duration"), f.optionalText("url"), f.optionalText("path"),
                          f.optionalInteger("size")};
}

Json encodeFile(const ImFileContent &file)
{
    return Json{{"name", file.name},
                {"size", file.size},
                {"url", optionalText(file.url)},
                {"path", optionalText(file.localPath)}};
}

ImFileContent decodeFile(const Json &json)
{
    const Fields f(json);
    return ImFileContent{f.text("name"), f.integer("size"), f.optionalText("url"),
                         f.optionalText("path")};
}

Json encodeReply(const ImReplyReference &reply)
{
    return Json{
        {"id", reply.providerMessageId},          {"sender", reply.senderImUserId},
        {"name", optionalText(reply.senderName)}, {"kind", imMessageKindName(reply.messageKind)},
        {"time", millisOf(reply.sentAt)},         {"preview", reply.preview},
        {"seq", optionalInteger(reply.sequence)}, {"random", optionalInteger(reply.random)}};
}

ImReplyReference decodeReply(const Json &json)
{
    const Fields f(json);
    ImReplyReference reply;
    reply.providerMessageId = f.text("id");
    reply.senderImUserId = f.text("sender");
    reply.senderName = f.optionalText("name");
    reply.messageKind = enumOf<ImMessageKind>(f.text("kind"), imMessageKindFromName);
    reply.sentAt = utcFromMillis(f.integer("time"));
    reply.preview = f.text("preview");
    reply.sequence = f.optionalInteger("seq");
    reply.random = f.optionalInteger("random");
    return reply;
}

Json encodeMentions(const QList<ImMentionEntity> &mentions)
{
    Json list = Json::array();
    for (const ImMentionEntity &m : mentions)
        list.push_back(Json{{"user", m.userId},
                            {"im", m.imUserId},
                            {"name", m.name},
                            {"offset", qint64(m.offset)},
                            {"length", qint64(m.length)}});
    return list;
}

QList<ImMentionEntity> decodeMentions(const Json &json)
{
    if (!json.is_array())
        invalid();
    QList<ImMentionEntity> mentions;
    mentions.reserve(qsizetype(json.size()));
    for (const Json &item : json) {
        const Fields f(item);
        mentions.append(ImMentionEntity{f.integer("user"), f.text("im"), f.text("name"),
                                        qsizetype(f.integer("offset")),
                                        qsizetype(f.integer("length"))});
    }
    return mentions;
}

QStringList decodeTexts(const Json &json)
{
    if (!json.is_array())
        invalid();
    QStringList texts;
    texts.reserve(qsizetype(json.size()));
    for (const Json &item : json)
        texts.append(Fields::asText(item));
    return texts;
}

} // namespace

ChatMessageCodec::ChatMessageCodec(ChatCacheShareCodec share)
    : m_share(std::move(share))
{}

Json ChatMessageCodec::encode(const ImMessage &message) const
{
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
    if (message.image)
        payload["image"] = encodeImage(*message.image);
    if (message.voice)
        payload["voice"] = encodeVoice(*message.voice);
    if (message.file)
        payload["file"] = encodeFile(*message.file);
    if (message.replyTo)
        payload["reply"] = encodeReply(*message.replyTo);
    if (message.share && m_share.encode)
        payload["share"] = m_share.encode(*message.share);
    return payload;
}

ImMessagePtr ChatMessageCodec::decode(const Json &payload) const
{
    if (!payload.is_object() || !payload.contains("v") || payload["v"] != Json(1))
        throw ChatCacheFormatError(QStringLiteral("Unsupported chat cache payload"));
    const Fields f(payload);

    ImMessage message;
    message.providerMessageId = f.text("id");
    message.conversationKey.kind = f.text("conversation") == QLatin1String("c2c")
                                       ? ImConversationKind::c2c
                                       : ImConversationKind::group;
    message.conversationKey.targetId = f.text("target");
    message.senderImUserId = f.text("sender");
    message.text = f.text("text");
    message.sentAt = utcFromMillis(f.integer("time"));
    message.mine = f.flag("mine");
    message.kind = enumOf<ImMessageKind>(f.text("kind"), imMessageKindFromName);
    message.senderName = f.optionalText("name");
    message.senderAvatarUrl = f.optionalText("avatar");
    message.sequence = f.optionalInteger("seq");
    message.random = f.optionalInteger("random");
    message.delivery =
        enumOf<ImMessageDeliveryState>(f.text("delivery"), imMessageDeliveryStateFromName);
    message.peerRead = f.optionalFlag("read");
    message.needsReadReceipt = f.flag("receipt");
    message.visibility =
        enumOf<ImMessageVisibility>(f.text("visibility"), imMessageVisibilityFromName);
    if (const Json *image = f.optional("image"))
        message.image = decodeImage(*image);
    if (const Json *voice = f.optional("voice"))
        message.voice = decodeVoice(*voice);
    if (const Json *file = f.optional("file"))
        message.file = decodeFile(*file);
    if (const Json *reply = f.optional("reply"))
        message.replyTo = decodeReply(*reply);
    if (const Json *share = f.optional("share"); share && m_share.decode)
        message.share = m_share.decode(*share);
    message.mentions = decodeMentions(f.required("mentions"));
    message.mentionedImUserIds = decodeTexts(f.required("imMentions"));
    return makeImMessage(std::move(message));
}

bool ChatMessageCodec::canPersist(const ImMessage &message)
{
    if (!message.conversationKey.isValid() || message.providerMessageId.isEmpty())
        return false;
    if (message.kind == ImMessageKind::system || message.kind == ImMessageKind::unsupported)
        return false;
    return !message.mine || message.delivery == ImMessageDeliveryState::sent ||
           message.visibility == ImMessageVisibility::recalled;
}

} // namespace orvat
