/*
 * Turns a chat message into the JSON payload of a cache row and back. Writing goes straight into a
 * ChatJsonText, while reading takes a parsed tree and picks it apart through Fields, which throws
 * on the first value that does not fit. The nested parts have an encode and decode pair each, tied
 * together only by their key names, so a key must change on both sides at once. Shares go through
 * the codec handed to the constructor. Whether a message belongs in the cache at all is a separate
 * question that encode does not ask; canPersist answers it.
 */
#include "chat_message_codec.h"

#include "chat_cache_errors.h"
#include "chat_json_text.h"

#include <limits>

namespace orvat {

namespace {

// An invalid time is stored as 0 and so reads back as 1970-01-01 00:00 UTC, not as an invalid one.
qint64 millisOf(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

bool isWithinTimeLimit(const QDateTime &time)
{
    // An invalid time counts as 0 here and passes. Both ends of the range are allowed, as in
    // Fields::time, so what passes here is also accepted on reading.
    const qint64 millis = millisOf(time);
    return millis >= -ChatMessageCodec::kTimeLimitMillis &&
           millis <= ChatMessageCodec::kTimeLimitMillis;
}

[[noreturn]] void invalid()
{
    // One text for every kind of misfit, so neither the key nor the stored value shows up in a
    // log.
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
        // A null under a required key is refused just like a missing one.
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
    // Milliseconds since the epoch, within what the IM model can take.
    QDateTime time(const char *key) const
    {
        // Checked as a plain number before a QDateTime is made from it, so an out-of-range count
        // never becomes a date.
        const qint64 millis = integer(key);
        if (millis < -ChatMessageCodec::kTimeLimitMillis ||
            millis > ChatMessageCodec::kTimeLimitMillis)
            invalid();
        // The payload holds no time zone: a time written in local time comes back as the same
        // instant in UTC.
        return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
    }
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
        // Three outcomes: missing or null gives no value, a boolean gives its value, and any other
        // type makes the payload invalid.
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
        // The library parses non-negative integers as unsigned, and is_number_integer() is true
        // for those too, so this case has to come first. Otherwise 9223372036854775808, one above
        // the largest qint64, would turn into a negative number.
        if (value.is_number_unsigned()) {
            if (value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
                invalid();
            return qint64(value.get<quint64>());
        }
        // Numbers with a fraction or exponent are stored as floating point and refused, even 1.0.
        if (!value.is_number_integer())
            invalid();
        return value.get<qint64>();
    }

private:
    // Borrowed, not copied: the tree must outlive this reader, and the references and pointers it
    // hands out point into that tree.
    const Json &m_object;
};

// A name that fromName does not know makes the payload invalid; no default value is put in its
// place.
template <typename Enum>
Enum enumOf(const QString &name, std::optional<Enum> (*fromName)(const QString &))
{
    const std::optional<Enum> value = fromName(name);
    if (!value)
        invalid();
    return *value;
}

void encodeImage(const ImImageContent &image, ChatJsonText &out)
{
    out.beginObject();
    out.key("height");
    out.optionalInteger(image.height);
    out.key("thumbnail");
    out.optionalText(image.thumbnailUrl);
    out.key("url");
    // decodeImage requires a string here, so a missing url is written as "" instead of null. It
    // therefore reads back as an empty text, not as an absent one.
    out.text(image.url ? QStringView(*image.url) : QStringView());
    out.key("width");
    out.optionalInteger(image.width);
    out.endObject();
}

ImImageContent decodeImage(const Json &json)
{
    const Fields f(json);
    // The braces fill the members in the order the struct declares them, which differs from the
    // alphabetical order of the keys in encodeImage. The voice, file and mention decoders work the
    // same way.
    return ImImageContent{f.text("url"), f.optionalText("thumbnail"), f.optionalInteger("width"),
                          f.optionalInteger("height")};
}

void encodeVoice(const ImVoiceContent &voice, ChatJsonText &out)
{
    out.beginObject();
    out.key("duration");
    out.integer(voice.durationSeconds);
    out.key("path");
    out.optionalText(voice.localPath);
    out.key("size");
    out.optionalInteger(voice.size);
    out.key("url");
    out.optionalText(voice.url);
    out.endObject();
}

ImVoiceContent decodeVoice(const Json &json)
{
    const Fields f(json);
    // Only the duration is required; a voice message with neither url nor path still decodes.
    return ImVoiceContent{f.integer("duration"), f.optionalText("url"), f.optionalText("path"),
                          f.optionalInteger("size")};
}

void encodeFile(const ImFileContent &file, ChatJsonText &out)
{
    out.beginObject();
    out.key("name");
    out.text(file.name);
    out.key("path");
    out.optionalText(file.localPath);
    out.key("size");
    out.integer(file.size);
    out.key("url");
    out.optionalText(file.url);
    out.endObject();
}

ImFileContent decodeFile(const Json &json)
{
    const Fields f(json);
    return ImFileContent{f.text("name"), f.integer("size"), f.optionalText("url"),
                         f.optionalText("path")};
}

void encodeReply(const ImReplyReference &reply, ChatJsonText &out)
{
    out.beginObject();
    out.key("id");
    out.text(reply.providerMessageId);
    out.key("kind");
    out.text(imMessageKindName(reply.messageKind));
    out.key("name");
    out.optionalText(reply.senderName);
    out.key("preview");
    out.text(reply.preview);
    out.key("random");
    out.optionalInteger(reply.random);
    out.key("sender");
    out.text(reply.senderImUserId);
    out.key("seq");
    out.optionalInteger(reply.sequence);
    out.key("time");
    out.integer(millisOf(reply.sentAt));
    out.endObject();
}

// The id, sender, kind, time and preview are required. If one is missing, the exception passes
// through decode and the whole message is refused, not just its reply.
ImReplyReference decodeReply(const Json &json)
{
    const Fields f(json);
    ImReplyReference reply;
    reply.providerMessageId = f.text("id");
    reply.senderImUserId = f.text("sender");
    reply.senderName = f.optionalText("name");
    reply.messageKind = enumOf<ImMessageKind>(f.text("kind"), imMessageKindFromName);
    reply.sentAt = f.time("time");
    reply.preview = f.text("preview");
    reply.sequence = f.optionalInteger("seq");
    reply.random = f.optionalInteger("random");
    return reply;
}

// The array is written even when the list is empty, because decode requires the key.
void encodeMentions(const QList<ImMentionEntity> &mentions, ChatJsonText &out)
{
    out.beginArray();
    for (const ImMentionEntity &m : mentions) {
        out.beginObject();
        out.key("im");
        out.text(m.imUserId);
        out.key("length");
        out.integer(qint64(m.length));
        out.key("name");
        out.text(m.name);
        out.key("offset");
        out.integer(qint64(m.offset));
        out.key("user");
        out.integer(m.userId);
        out.endObject();
    }
    out.endArray();
}

QList<ImMentionEntity> decodeMentions(const Json &json)
{
    if (!json.is_array())
        invalid();
    QList<ImMentionEntity> mentions;
    mentions.reserve(qsizetype(json.size()));
    // One bad item throws and so refuses the whole list; items are not skipped, and their order is
    // kept.
    for (const Json &item : json) {
        const Fields f(item);
        mentions.append(ImMentionEntity{f.integer("user"), f.text("im"), f.text("name"),
                                        qsizetype(f.integer("offset")),
                                        qsizetype(f.integer("length"))});
    }
    return mentions;
}

// Strict like decodeMentions: an item that is not a string, null included, refuses the whole list.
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

QByteArray ChatMessageCodec::encode(const ImMessage &message) const
{
    // Uses a fresh buffer for each call. For many messages the overload below, with one
    // ChatJsonText passed in again and again, saves the allocations.
    ChatJsonText text;
    encode(message, text);
    return text.bytes();
}

void ChatMessageCodec::encode(const ImMessage &message, ChatJsonText &out) const
{
    // Keys in byte order, as the rows first written from a JSON tree hold them.
    out.clear();
    out.beginObject();
    out.key("avatar");
    out.optionalText(message.senderAvatarUrl);
    out.key("conversation");
    out.text(imConversationKindName(message.conversationKey.kind));
    out.key("delivery");
    out.text(imMessageDeliveryStateName(message.delivery));
    // Parts such as file, image, reply and voice are left out when absent, while single optional
    // values are written as null. Fields::optional reads both forms alike.
    if (message.file) {
        out.key("file");
        encodeFile(*message.file, out);
    }
    out.key("id");
    out.text(message.providerMessageId);
    // Byte order puts upper case before lower case, so "imMentions" comes before "image". Sorting
    // these keys without regard to case would change the bytes of the payload.
    out.key("imMentions");
    out.beginArray();
    for (const QString &id : message.mentionedImUserIds)
        out.text(id);
    out.endArray();
    if (message.image) {
        out.key("image");
        encodeImage(*message.image, out);
    }
    out.key("kind");
    out.text(imMessageKindName(message.kind));
    out.key("mentions");
    encodeMentions(message.mentions, out);
    out.key("mine");
    out.flag(message.mine);
    out.key("name");
    out.optionalText(message.senderName);
    out.key("random");
    out.optionalInteger(message.random);
    out.key("read");
    // Three states are kept apart: read, not read, and null when nothing is known.
    if (message.peerRead)
        out.flag(*message.peerRead);
    else
        out.null();
    out.key("receipt");
    out.flag(message.needsReadReceipt);
    if (message.replyTo) {
        out.key("reply");
        encodeReply(*message.replyTo, out);
    }
    out.key("sender");
    out.text(message.senderImUserId);
    out.key("seq");
    out.optionalInteger(message.sequence);
    // Without an encoder the key is left out and the rest of the message is still written; it then
    // reads back with no share.
    if (message.share && m_share.encode) {
        out.key("share");
        out.json(m_share.encode(*message.share));
    }
    out.key("target");
    out.text(message.conversationKey.targetId);
    out.key("text");
    out.text(message.text);
    out.key("time");
    out.integer(millisOf(message.sentAt));
    // decode accepts only this number, so raising it makes the rows already stored unreadable
    // unless decode learns to take both.
    out.key("v");
    out.integer(1);
    out.key("visibility");
    out.text(imMessageVisibilityName(message.visibility));
    if (message.voice) {
        out.key("voice");
        encodeVoice(*message.voice, out);
    }
    out.endObject();
}

ImMessagePtr ChatMessageCodec::decode(const Json &payload) const
{
    // The order matters: operator[] on a constant object needs the key to exist, so contains()
    // runs first. The comparison is by numeric value, so a parsed unsigned 1 equals the signed
    // Json(1). Another version gets its own error text, which tells it apart from a damaged
    // payload.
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
    message.sentAt = f.time("time");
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
    // A part that is missing or null leaves the member unset, but one that is present and
    // malformed throws.
    if (const Json *image = f.optional("image"))
        message.image = decodeImage(*image);
    if (const Json *voice = f.optional("voice"))
        message.voice = decodeVoice(*voice);
    if (const Json *file = f.optional("file"))
        message.file = decodeFile(*file);
    if (const Json *reply = f.optional("reply"))
        message.replyTo = decodeReply(*reply);
    // A stored share is ignored when there is no decoder, and the rest of the message still loads.
    if (const Json *share = f.optional("share"); share && m_share.decode)
        message.share = m_share.decode(*share);
    // Both mention lists are required, since encode writes them even when empty.
    message.mentions = decodeMentions(f.required("mentions"));
    message.mentionedImUserIds = decodeTexts(f.required("imMentions"));
    // The message is filled as a local value and handed on only here, so a failure halfway leaves
    // no partly read message behind.
    return makeImMessage(std::move(message));
}

bool ChatMessageCodec::canPersist(const ImMessage &message)
{
    // Without a valid conversation and an id the row could not be told apart from others, as both
    // are part of what it is sealed with.
    if (!message.conversationKey.isValid() || message.providerMessageId.isEmpty())
        return false;
    if (message.kind == ImMessageKind::system || message.kind == ImMessageKind::unsupported)
        return false;
    // Such a row would be refused when read back.
    if (!isWithinTimeLimit(message.sentAt) ||
        (message.replyTo && !isWithinTimeLimit(message.replyTo->sentAt)))
        return false;
    // Messages from others pass whatever their delivery state. Our own pass only once they are
    // sent or recalled, so one still on its way or failed is not kept, while a recalled one is
    // kept whatever its delivery state says.
    return !message.mine || message.delivery == ImMessageDeliveryState::sent ||
           message.visibility == ImMessageVisibility::recalled;
}

} // namespace orvat
