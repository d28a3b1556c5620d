/*
 * Checks a report's reference to an IM message against the message the service holds, and returns
 * the reference as JSON text. The form of the fields is checked first, then whether the reporter
 * can see the message, and only then whether the claimed conversation, group, sequence and sender
 * agree with the stored ones. A mismatch is therefore told only to someone who received the
 * message or has a role in its group.
 */
#include "reported_message.h"

#include "framework/time/iso_date_time.h"
#include "http/json_body.h"
#include "imsdk/model/model_keys.h"
#include "imsdk/sim/im_sim_service.h"

namespace orvat::standin {

namespace {

namespace mk = imkeys::message;

const QRegularExpression &digestPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[0-9a-f]{64}"));
    return pattern;
}

// A missing member and one that is not a string both read as empty, which is how a message without
// a group is recognised as private below.
QString memberText(const Json &message, const char *key)
{
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? toQString(it->get<std::string>()) : QString();
}

// One answer for an unknown message and for one the reporter may not see, so the reply does not
// reveal that the message exists.
ApiError notSeen()
{
    return ApiError::notFound(QStringLiteral("消息不存在或不可见"));
}

} // namespace

QString checkedReportedMessage(const ImSimService &im, const Json &ref, const QString &reporterImId)
{
    if (!ref.is_object())
        throw ApiError::invalidParameter(QStringLiteral("参数 im_message_ref 缺失或无效"));
    const Fields fields(ref, QStringLiteral("im_message_ref"));
    const QString messageId = fields.text("provider_message_id", 128);
    const QString conversationKey = fields.text("conversation_key", 160);
    const QString senderId = fields.text("sender_im_user_id", 128);
    const QString contentType = fields.text("content_type", 16);
    if (contentType != QLatin1String("text") && contentType != QLatin1String("image") &&
        contentType != QLatin1String("audio"))
        throw fields.invalid("content_type");
    // Only the form is checked; the hash is not compared with the stored message. The same goes
    // for the content type, sending time, display text and image URL.
    fields.text("content_hash", digestPattern());
    if (!IsoDateTime::parse(fields.text("sent_at", 64), ZonelessTime::Reject))
        throw fields.invalid("sent_at");
    const std::optional<QString> groupId = fields.optionalText("provider_group_id", 128);
    std::optional<qint64> sequence;
    if (fields.has("provider_message_sequence")) {
        const Json &value = ref.at("provider_message_sequence");
        if (!value.is_number_integer())
            throw fields.invalid("provider_message_sequence");
        sequence = value.get<qint64>();
    }
    fields.optionalText("display_text", 10000);
    if (const auto url = fields.optionalText("image_url", 2048);
        url && !url->startsWith(QLatin1String("https://")))
        throw fields.invalid("image_url");

    const std::optional<Json> stored = im.storedMessage(messageId);
    if (!stored)
        throw notSeen();
    const QString storedSender = memberText(*stored, mk::sender);
    const QString storedGroup = memberText(*stored, mk::groupId);
    if (storedGroup.isEmpty()) {
        // Rendered for its sender, a private message names its receiver.
        if (memberText(*stored, mk::userId) != reporterImId)
            throw notSeen();
        // The key is written from the reporter's side and so names the other party: a message from
        // "u1" has the key "c2c:u1".
        if (conversationKey != QStringLiteral("c2c:") + storedSender)
            throw fields.invalid("conversation_key");
        // Both fields describe group messages only, and the error names the group id first when
        // both are present.
        if (groupId || sequence)
            throw fields.invalid(groupId ? "provider_group_id" : "provider_message_sequence");
    } else {
        if (!im.groupMemberRole(storedGroup, reporterImId))
            throw notSeen();
        if (conversationKey != QStringLiteral("group:") + storedGroup)
            throw fields.invalid("conversation_key");
        // An absent group id also differs from the stored one, so it is required for a group
        // message.
        if (groupId != storedGroup)
            throw fields.invalid("provider_group_id");
        const auto storedSequence = stored->find(mk::seq);
        if (!sequence || storedSequence == stored->end() || !storedSequence->is_number_integer() ||
            storedSequence->get<qint64>() != *sequence)
            throw fields.invalid("provider_message_sequence");
    }
    if (senderId != storedSender)
        throw fields.invalid("sender_im_user_id");
    // This mainly concerns group messages: one's own private message to somebody else names that
    // receiver and has already ended as not seen.
    if (storedSender == reporterImId)
        throw ApiError::invalidParameter(QStringLiteral("不能举报自己的消息"));
    // The whole reference is returned, including members that were not checked above.
    return QString::fromUtf8(toJsonBytes(ref));
}

} // namespace orvat::standin
