/*
 * Turns send options into JSON text, and reads that JSON and the group capture JSON back into
 * checked models. The decoders hand their text to readObject, which bounds its size and insists on
 * a JSON object, then look at a version member before they pick out fields. encode drops unusable
 * parts, serialises the rest and shrinks the result until it fits the limit that readObject
 * enforces. Limits and shapes are therefore tied in pairs: a change to a writing helper needs the
 * same change in its decoder. Nothing is kept between calls, so they need no order.
 */
#include "im_message_metadata_codec.h"

#include "app/models/im/payload/im_display_text.h"
#include "framework/time/iso_date_time.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace orvat {

namespace {
constexpr qsizetype kPreviewLimit = 96;
constexpr qsizetype kMentionImUserIdLimit = 128;
constexpr qsizetype kEventIdLimit = 128;
constexpr qsizetype kActorTextLimit = 80;
constexpr qint64 kMetaVersion = 1;
constexpr qint64 kCustomVersion = 1;

const char kNoticeEventType[] = "group.capture.notice";
const char kCapturePrefix[] = "group.capture";

// ---- reading ----

std::optional<Json> readObject(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // The length is tested after trimming and before parsing, so an oversized text is never
    // parsed.
    if (trimmed.isEmpty() || trimmed.size() > ImMessageMetadataCodec::maxCloudCustomDataLength)
        return std::nullopt;
    auto json = tryParseJson(trimmed.toUtf8());
    // Arrays and plain values are refused here because the member lookups that follow need an
    // object.
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// The pointer leads into `object` and is valid only while that object lives. Null means the key is
// missing; a JSON null still gives a pointer, so callers that treat both alike also test
// is_null().
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// JSON integers, numbers with an integral value and decimal texts.
std::optional<qint64> readInteger(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto v = value->get<quint64>();
        // A value above the signed maximum, such as 9223372036854775808, would turn negative in
        // the cast below.
        if (v > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        // 42.0 reads as 42, while 42.5 gives nothing because truncation changes it.
        const double v = value->get<double>();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(v) || std::trunc(v) != v || v < -9223372036854775808.0 ||
            v >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(v);
    }
    if (value->is_string()) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = toQString(value->get<std::string>()).trimmed();
        // "-7" passes, while "4.2" and "0x2a" stop here. Digits that pass but exceed the qint64
        // range are caught by the `ok` flag.
        if (!decimal.match(text).hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    return std::nullopt;
}

bool hasVersion(const Json &object, const char *key, qint64 version)
{
    // A missing or unreadable version is an empty optional, which never equals a number. As
    // readInteger is lenient, 1, 1.0 and "1" all match version 1.
    return readInteger(member(object, key)) == version;
}

// A text member, untouched; anything else is missing.
std::optional<QString> rawText(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return toQString(value->get<std::string>());
}

// Trimmed; blank is missing.
std::optional<QString> text(const Json &object, const char *key)
{
    auto value = rawText(object, key);
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QDateTime> dateTime(const Json &object, const char *key)
{
    const auto value = text(object, key);
    if (!value)
        return std::nullopt;
    return IsoDateTime::parse(*value);
}

// ---- writing ----

bool isUsableMention(const ImMentionEntity &mention)
{
    // The id is measured trimmed because mentionsJson writes it trimmed. A length of two leaves
    // room for '@' and one character of name, the least that decodeMentions accepts.
    const QString imUserId = mention.imUserId.trimmed();
    // Readers refuse longer ids, and with them every mention of the message.
    return mention.userId > 0 && !imUserId.isEmpty() && imUserId.size() <= kMentionImUserIdLimit &&
           mention.offset >= 0 && mention.length >= 2;
}

std::optional<OrderedJson> replyJson(const ImReplyReference &reply)
{
    // decodeReply refuses a reply without a readable time, so one that cannot be given here is
    // left out whole; the rest of the message data can still be sent.
    if (!reply.isUsable() || !reply.sentAt.isValid())
        return std::nullopt;
    QString sentAt;
    try {
        sentAt = IsoDateTime::formatUtc(reply.sentAt);
    } catch (const std::invalid_argument &) {
        return std::nullopt; // a time no reader could parse
    }
    OrderedJson json = OrderedJson::object();
    json["provider_message_id"] = toStdString(reply.providerMessageId);
    // Sequence and random are left out when unknown, not written as zero, so that decodeReply also
    // reports them as absent.
    if (reply.sequence)
        json["provider_message_sequence"] = *reply.sequence;
    if (reply.random)
        json["provider_message_random"] = *reply.random;
    json["sender_im_user_id"] = toStdString(reply.senderImUserId);
    const QString senderName = reply.senderName.value_or(QString()).trimmed();
    if (!senderName.isEmpty())
        json["sender_name"] = toStdString(senderName);
    json["message_kind"] = toStdString(imMessageKindName(reply.messageKind));
    json["sent_at"] = toStdString(sentAt);
    json["preview"] = toStdString(cutToCodePoints(reply.preview.trimmed(), kPreviewLimit));
    return json;
}

// Each mention is an array read by position: offset, length, user id, IM user id. "@Ann" at the
// start of a text, for user 7 with IM id "ann01", becomes [0,4,7,"ann01"]. The name is not sent,
// since decodeMentions takes it from the message text. A new order or a fifth element would make
// decodeMentions reject the whole list.
OrderedJson mentionsJson(const QList<ImMentionEntity> &mentions)
{
    OrderedJson list = OrderedJson::array();
    for (const ImMentionEntity &m : mentions) {
        list.push_back(
            OrderedJson::array({m.offset, m.length, m.userId, toStdString(m.imUserId.trimmed())}));
    }
    return list;
}

QString serialise(const std::optional<ImContentShare> &share,
                  const std::optional<OrderedJson> &reply, const QList<ImMentionEntity> &mentions)
{
    // The version is written even when every part is absent, so encode must return early when
    // there is nothing to carry.
    OrderedJson json = OrderedJson::object();
    json["im_meta_version"] = kMetaVersion;
    if (share)
        json["share"] = share->toJson();
    if (reply)
        json["reply_to"] = *reply;
    if (!mentions.isEmpty())
        json["mentions"] = mentionsJson(mentions);
    return QString::fromUtf8(toJsonBytes(json));
}

bool fitsReaders(const QString &text)
{
    // Counts UTF-16 units, as readObject does, not UTF-8 bytes.
    return text.size() <= ImMessageMetadataCodec::maxCloudCustomDataLength;
}

// ---- capture notices ----

// The text form of `chat_group_id`: an integer's digits or the text as sent.
std::optional<QString> chatGroupIdText(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    if (value->is_number_unsigned())
        return QString::number(value->get<quint64>());
    if (value->is_string())
        return toQString(value->get<std::string>());
    return std::nullopt;
}

// Hidden format characters removed, trimmed, cut; blank or not text is missing.
std::optional<QString> actorText(const Json &actor, const char *key)
{
    const auto value = rawText(actor, key);
    if (!value)
        return std::nullopt;
    // Hidden characters go before the trim: blanks standing behind one would survive if the trim
    // came first.
    const QString cleaned = withoutHiddenFormatCharacters(*value).trimmed();
    if (cleaned.isEmpty())
        return std::nullopt;
    return cutToCodePoints(cleaned, kActorTextLimit);
}

bool isCaptureType(const QString &type)
{
    return type == QLatin1String("screenshot") || type == QLatin1String("screenshot_possible") ||
           type == QLatin1String("recording_visible") || type == QLatin1String("capture_visible");
}

// Accepts a notice only if every check passes; the first failure gives nothing. It relies on
// decodeTrustedCaptureNotice having already matched `trust` to the group and the sender to
// `trust`, and checks only what the JSON itself claims.
std::optional<ImGroupCaptureNotice> readNotice(const Json &object, const ImGroupCaptureTrust &trust,
                                               const QString &providerGroupId)
{
    static const QRegularExpression eventIdPattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    static const QRegularExpression userIdPattern(QStringLiteral("^[1-9][0-9]*$"));

    if (!hasVersion(object, "orvat_custom_version", kCustomVersion) ||
        text(object, "event_type") != QLatin1String(kNoticeEventType))
        return std::nullopt;
    // Both sides are compared as text, so for group 42 the number 42 and the text "42" match, but
    // "042" and " 42" do not. A missing id gives an empty optional and fails too.
    if (chatGroupIdText(member(object, "chat_group_id")) != QString::number(trust.chatGroupId))
        return std::nullopt;
    // The IM group id may be missing or null. Once given, it must be text and equal the group's id
    // exactly, outer blanks included.
    if (const Json *group = member(object, "provider_group_id"); group && !group->is_null()) {
        if (rawText(object, "provider_group_id") != providerGroupId)
            return std::nullopt;
    }
    const auto eventId = text(object, "event_id");
    if (!eventId || eventId->size() > kEventIdLimit || !eventIdPattern.match(*eventId).hasMatch())
        return std::nullopt;

    const Json *actor = member(object, "actor");
    if (!actor || !actor->is_object())
        return std::nullopt;
    // The id must be sent as text: text() gives nothing for the number 12. The pattern then
    // refuses "0" and "012".
    const auto userId = text(*actor, "user_id");
    if (!userId || !userIdPattern.match(*userId).hasMatch())
        return std::nullopt;
    const auto displayName = actorText(*actor, "display_name");
    const auto publicUserCode = actorText(*actor, "public_user_code");
    // Both names are required, and one made only of blanks or hidden characters counts as missing.
    if (!displayName || !publicUserCode)
        return std::nullopt;

    const auto captureType = rawText(object, "capture_type");
    if (!captureType || !isCaptureType(*captureType))
        return std::nullopt;
    // A missing or null confidence means "official"; any other value that is not text rejects the
    // notice.
    const Json *confidenceValue = member(object, "capture_confidence");
    QString confidence = QStringLiteral("official");
    if (confidenceValue && !confidenceValue->is_null()) {
        const auto given = rawText(object, "capture_confidence");
        if (!given)
            return std::nullopt;
        confidence = *given;
    }
    const bool heuristic = confidence == QLatin1String("heuristic");
    if (!heuristic && confidence != QLatin1String("official"))
        return std::nullopt;
    // "heuristic" and "screenshot_possible" must come together or not at all. "heuristic" with
    // "screenshot" compares true with false and is refused; so is "screenshot_possible" with no
    // confidence, which defaults to "official".
    if (heuristic != (*captureType == QLatin1String("screenshot_possible")))
        return std::nullopt;
    // Both times must be readable, though neither is carried into the returned notice.
    if (!dateTime(object, "observed_at") || !dateTime(object, "received_at"))
        return std::nullopt;

    return ImGroupCaptureNotice{*eventId, *userId, *displayName, *captureType};
}
} // namespace

ImSendOptionsTooLargeException::ImSendOptionsTooLargeException()
    : ImClientException(QStringLiteral("回复或分享内容过长，无法发送，请精简后重试"))
{}

std::optional<QString> ImMessageMetadataCodec::encode(const ImSendOptions &options)
{
    // Takes the first usable mentions in their given order; unusable ones do not use up a place.
    // With 16 usable mentions the last is dropped, because decodeMentions refuses a list of more
    // than 15 as a whole.
    QList<ImMentionEntity> mentions;
    for (const ImMentionEntity &mention : options.mentions) {
        if (mentions.size() == maxMentions)
            break;
        if (isUsableMention(mention))
            mentions.append(mention);
    }
    const std::optional<OrderedJson> reply =
        options.replyTo ? replyJson(*options.replyTo) : std::nullopt;
    // An invalid share is dropped without an error, like a reply that replyJson cannot write.
    std::optional<ImContentShare> share;
    if (options.share && options.share->isValid())
        share = *options.share;
    // Leaves before serialising, which would otherwise produce an object holding nothing but the
    // version.
    if (!reply && mentions.isEmpty() && !share)
        return std::nullopt;

    QString result = serialise(share, reply, mentions);
    // The preview must pass a stricter test than the rest: it also goes when the UTF-8 form
    // exceeds the limit. A result with 1,000 three-byte characters can be under 2048 UTF-16 units
    // yet takes over 3,000 bytes, so it loses its preview although fitsReaders accepts it.
    if (share && share->preview &&
        (!fitsReaders(result) || result.toUtf8().size() > maxCloudCustomDataLength)) {
        share = share->withoutPreview();
        result = serialise(share, reply, mentions);
    }
    // Readers drop a longer payload whole: give up mentions from the end
    // first, and refuse the send when the reply and share alone do not fit.
    while (!fitsReaders(result) && !mentions.isEmpty()) {
        // Each round removes one mention and measures the text afresh, so the loop ends after at
        // most maxMentions rounds.
        mentions.removeLast();
        result = serialise(share, reply, mentions);
    }
    // The loop may have removed the last mention, so the test for an empty payload is needed
    // again.
    if (!reply && mentions.isEmpty() && !share)
        return std::nullopt;
    if (!fitsReaders(result))
        throw ImSendOptionsTooLargeException();
    return result;
}

std::optional<ImReplyReference>
ImMessageMetadataCodec::decodeReply(const std::optional<QString> &cloudCustomData)
{
    const auto object = readObject(cloudCustomData);
    if (!object || !hasVersion(*object, "im_meta_version", kMetaVersion))
        return std::nullopt;
    const Json *replyValue = member(*object, "reply_to");
    if (!replyValue || !replyValue->is_object())
        return std::nullopt;
    const Json &reply = *replyValue;
    const auto providerMessageId = text(reply, "provider_message_id");
    const auto senderImUserId = text(reply, "sender_im_user_id");
    const auto sentAt = dateTime(reply, "sent_at");
    // These three members are required. The ones below are optional, and a bad value in them
    // leaves a gap or a default without losing the reply.
    if (!providerMessageId || !senderImUserId || !sentAt)
        return std::nullopt;

    ImReplyReference out;
    out.providerMessageId = *providerMessageId;
    out.sequence = readInteger(member(reply, "provider_message_sequence"));
    out.random = readInteger(member(reply, "provider_message_random"));
    out.senderImUserId = *senderImUserId;
    out.senderName = text(reply, "sender_name");
    // A missing or unknown kind name becomes `unsupported`, so a kind this build does not know
    // still shows as a reply.
    out.messageKind = imMessageKindFromName(text(reply, "message_kind").value_or(QString()))
                          .value_or(ImMessageKind::unsupported);
    out.sentAt = *sentAt;
    // The limit is applied again on reading, as the text may come from a client that did not cut
    // it. A missing or blank preview gets the placeholder.
    out.preview =
        cutToCodePoints(text(reply, "preview").value_or(QStringLiteral("[消息]")), kPreviewLimit);
    return out;
}

QList<ImMentionEntity>
ImMessageMetadataCodec::decodeMentions(const std::optional<QString> &cloudCustomData,
                                       const QString &messageText,
                                       const QStringList &mentionedImUserIds)
{
    const auto object = readObject(cloudCustomData);
    if (!object || !hasVersion(*object, "im_meta_version", kMetaVersion))
        return {};
    const Json *entries = member(*object, "mentions");
    if (!entries || !entries->is_array() || entries->size() > std::size_t(maxMentions))
        return {};
    // The ids that the IM message itself lists as mentioned. An entry naming anyone else empties
    // the whole result, so the JSON alone cannot add a mention.
    QSet<QString> allowed;
    for (const QString &id : mentionedImUserIds) {
        if (const QString trimmed = id.trimmed(); !trimmed.isEmpty())
            allowed.insert(trimmed);
    }
    if (allowed.isEmpty())
        return {};

    QList<ImMentionEntity> out;
    // End of the last accepted mention. Entries must ascend without overlap: after offset 0 and
    // length 4 the next may start at 4, but not at 3.
    qint64 previousEnd = 0;
    for (const Json &entry : *entries) {
        if (!entry.is_array() || entry.size() != 4)
            return {};
        const auto offset = readInteger(&entry[0]);
        const auto length = readInteger(&entry[1]);
        const auto userId = readInteger(&entry[2]);
        if (!offset || !length || !userId || !entry[3].is_string())
            return {};
        const QString imUserId = toQString(entry[3].get<std::string>()).trimmed();
        if (imUserId.isEmpty() || imUserId.size() > kMentionImUserIdLimit ||
            !allowed.contains(imUserId))
            return {};
        // The length is compared with the text size first, so the subtraction cannot go negative,
        // and offset plus length, which could overflow for huge values, is never computed
        // unchecked. In a text of 10 units a mention of length 4 may start at 6 at the latest.
        if (*offset < 0 || *length < 2 || *userId <= 0 || *offset < previousEnd ||
            *length > messageText.size() || *offset > messageText.size() - *length)
            return {};
        // The marked range must really read as '@' and a name that is not blank. The name returned
        // below comes from this range, without the '@'.
        const QString range = messageText.mid(*offset, *length);
        if (!range.startsWith(u'@') || range.mid(1).trimmed().isEmpty())
            return {};
        out.append(ImMentionEntity{*userId, imUserId, range.mid(1), *offset, *length});
        previousEnd = *offset + *length;
    }
    return out;
}

std::optional<ImContentShare>
ImMessageMetadataCodec::decodeShare(const std::optional<QString> &cloudCustomData)
{
    const auto object = readObject(cloudCustomData);
    if (!object || !hasVersion(*object, "im_meta_version", kMetaVersion))
        return std::nullopt;
    const Json *share = member(*object, "share");
    // Only the outer object and its version are checked here; the content of the share is judged
    // by ImContentShare::tryDecode.
    return share ? ImContentShare::tryDecode(*share) : std::nullopt;
}

bool ImMessageMetadataCodec::isCapturePayload(const std::optional<QString> &customData)
{
    const auto object = readObject(customData);
    if (!object)
        return false;
    // Any version that is not null will do, so a payload of a later version is still recognised
    // here even though the decoders, which insist on version 1, give nothing for it.
    const Json *version = member(*object, "orvat_custom_version");
    const auto eventType = rawText(*object, "event_type");
    return version && !version->is_null() && eventType &&
           eventType->startsWith(QLatin1String(kCapturePrefix));
}

std::optional<ImGroupCaptureEventType>
ImMessageMetadataCodec::decodeCaptureEvent(const std::optional<QString> &customData)
{
    const auto object = readObject(customData);
    if (!object || !hasVersion(*object, "orvat_custom_version", kCustomVersion))
        return std::nullopt;
    // Unlike isCapturePayload, this trims the event type and then needs one of three exact names.
    const QString eventType = text(*object, "event_type").value_or(QString());
    if (eventType == QLatin1String("group.screenshot"))
        return ImGroupCaptureEventType::screenshot;
    if (eventType == QLatin1String("group.recording.started"))
        return ImGroupCaptureEventType::recordingStarted;
    if (eventType == QLatin1String("group.recording.stopped"))
        return ImGroupCaptureEventType::recordingStopped;
    return std::nullopt;
}

std::optional<ImGroupCaptureNotice> ImMessageMetadataCodec::decodeTrustedCaptureNotice(
    const std::optional<QString> &customData, const std::optional<ImGroupCaptureTrust> &trust,
    const QString &providerGroupId, const QString &senderImUserId)
{
    // The trust must name this very group, so that trust held for one group cannot vouch for a
    // notice in another. Ids are compared exactly, without trimming.
    if (!trust || trust->providerGroupId != providerGroupId ||
        !trust->trustedSenderAccounts.contains(senderImUserId))
        return std::nullopt;
    const auto object = readObject(customData);
    if (!object)
        return std::nullopt;
    return readNotice(*object, *trust, providerGroupId);
}

} // namespace orvat
