/*
 * Writes a reported message as JSON and computes a hash over its id, type and content. The two are
 * separate: toJson writes the stored contentHash and does not call contentHashOf.
 */
#include "im_message_report_snapshot.h"

#include "framework/crypto/sha256.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

OrderedJson ImMessageReportSnapshot::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["provider_message_id"] = toStdString(providerMessageId);
    out["conversation_key"] = toStdString(conversationKey);
    // Empty optionals are left out altogether, not written as null.
    if (providerGroupId)
        out["provider_group_id"] = toStdString(*providerGroupId);
    if (providerMessageSequence)
        out["provider_message_sequence"] = *providerMessageSequence;
    out["sender_im_user_id"] = toStdString(senderImUserId);
    out["content_type"] = toStdString(contentType);
    out["content_hash"] = toStdString(contentHash);
    out["sent_at"] = toStdString(IsoDateTime::formatUtc(sentAt));
    // Null and blank are treated alike, and the text is written trimmed.
    if (const QString text = displayText.value_or(QString()).trimmed(); !text.isEmpty())
        out["display_text"] = toStdString(text);
    if (const QString url = imageUrl.value_or(QString()).trimmed(); !url.isEmpty())
        out["image_url"] = toStdString(url);
    return out;
}

QString ImMessageReportSnapshot::contentHashOf(const QString &providerMessageId,
                                               const QString &contentType, const QString &content)
{
    // The line breaks keep the fields apart: without them "ab" with "c" and "a" with "bc" would
    // hash the same.
    return Sha256::hexOfUtf8(providerMessageId + QLatin1Char('\n') + contentType +
                             QLatin1Char('\n') + content);
}

} // namespace orvat
