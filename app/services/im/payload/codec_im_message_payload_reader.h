#pragma once

#include "app/services/im/sdk/im_message_payload_reader.h"
#include "group_capture_trust_store.h"

#include <memory>

namespace orvat {

// The payload reader of the app: the metadata codec, with the capture trust
// the store holds for the message's group at the time it is read.
class CodecImMessagePayloadReader final : public ImMessagePayloadReader
{
public:
    explicit CodecImMessagePayloadReader(std::shared_ptr<const GroupCaptureTrustStore> trust);

    std::optional<ImReplyReference>
    decodeReply(const std::optional<QString> &cloudCustomData) const override;
    std::shared_ptr<const ImContentShare>
    decodeShare(const std::optional<QString> &cloudCustomData) const override;
    QList<ImMentionEntity> decodeMentions(const std::optional<QString> &cloudCustomData,
                                          const QString &text,
                                          const QStringList &atUserIds) const override;
    bool isCapturePayload(const std::optional<QString> &customData) const override;
    std::optional<ImGroupCaptureEventType>
    decodeCaptureEvent(const std::optional<QString> &customData) const override;
    std::optional<ImGroupCaptureNotice>
    decodeTrustedCaptureNotice(const std::optional<QString> &customData,
                               const QString &providerGroupId,
                               const QString &senderImUserId) const override;
    std::optional<QString> signedInUserId() const override;

private:
    std::shared_ptr<const GroupCaptureTrustStore> m_trust;
};

} // namespace orvat
