#pragma once

#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_group_notices.h"
#include "app/models/im/im_mention_entity.h"
#include "app/models/im/im_message_enums.h"
#include "app/models/im/im_reply_reference.h"
#include "app/models/im/im_send_options.h"
#include "app/models/im/payload/im_content_share.h"
#include "app/models/im/payload/im_group_capture_trust.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The JSON this service's clients put into IM messages: the cloud custom data
// of a message (reply, mentions, share card) and the group screen-capture
// custom elements. The only writer and reader of both; the formats are shared
// with the service's other clients. Every decoder is lenient: bad input gives
// nothing, never an error.
class ImMessageMetadataCodec
{
public:
    // Readers ignore cloud custom data longer than this (UTF-16 units, trimmed).
    static constexpr qsizetype maxCloudCustomDataLength = 2048;
    static constexpr int maxMentions = 15;

    // The cloud custom data of an outgoing text, or nothing when there is
    // nothing to carry. A payload that would be too long to read loses the
    // share's preview, then the mentions; one still too long throws
    // ImSendOptionsTooLargeException rather than being dropped by every reader.
    static std::optional<QString> encode(const ImSendOptions &options);

    static std::optional<ImReplyReference>
    decodeReply(const std::optional<QString> &cloudCustomData);
    // All or nothing: empty unless every entry is sound, lies in `messageText`
    // in order and names one of the message's IM-level mentions.
    static QList<ImMentionEntity> decodeMentions(const std::optional<QString> &cloudCustomData,
                                                 const QString &messageText,
                                                 const QStringList &mentionedImUserIds);
    static std::optional<ImContentShare> decodeShare(const std::optional<QString> &cloudCustomData);

    // A capture payload of any kind, trusted or not.
    static bool isCapturePayload(const std::optional<QString> &customData);
    // A capture report of an older client.
    static std::optional<ImGroupCaptureEventType>
    decodeCaptureEvent(const std::optional<QString> &customData);
    // The service's verified notice, only when `trust` is the group's and
    // `senderImUserId` one of its trusted senders; checked before the data is read.
    static std::optional<ImGroupCaptureNotice>
    decodeTrustedCaptureNotice(const std::optional<QString> &customData,
                               const std::optional<ImGroupCaptureTrust> &trust,
                               const QString &providerGroupId, const QString &senderImUserId);
};

// An outgoing text whose reply and share cannot fit in the cloud custom data,
// even without the share's preview and the mentions.
class ImSendOptionsTooLargeException : public ImClientException
{
public:
    ImSendOptionsTooLargeException();
};

} // namespace orvat
