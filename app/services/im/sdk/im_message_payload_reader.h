#pragma once

#include "app/models/im/im_group_notices.h"
#include "app/models/im/im_mention_entity.h"
#include "app/models/im/im_message.h"
#include "app/models/im/im_message_enums.h"
#include "app/models/im/im_reply_reference.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvat {

// What other clients write into a message, as the model mapper reads it: the
// cloud custom data (reply, share card, mentions) and the group capture
// custom elements, judged with the capture trust of the signed-in account.
// The message metadata codec and the group-capture trust store stand behind
// it. Every reading is lenient: bad input gives nothing, never an error.
class ImMessagePayloadReader
{
public:
    virtual ~ImMessagePayloadReader() = default;

    virtual std::optional<ImReplyReference>
    decodeReply(const std::optional<QString> &cloudCustomData) const = 0;
    virtual std::shared_ptr<const ImContentShare>
    decodeShare(const std::optional<QString> &cloudCustomData) const = 0;
    // Empty unless every mention is sound.
    virtual QList<ImMentionEntity> decodeMentions(const std::optional<QString> &cloudCustomData,
                                                  const QString &text,
                                                  const QStringList &atUserIds) const = 0;

    // A capture payload of any kind, trusted or not.
    virtual bool isCapturePayload(const std::optional<QString> &customData) const = 0;
    // A capture report of an older client.
    virtual std::optional<ImGroupCaptureEventType>
    decodeCaptureEvent(const std::optional<QString> &customData) const = 0;
    // A verified notice, only from the trusted senders of the group's capture context.
    virtual std::optional<ImGroupCaptureNotice>
    decodeTrustedCaptureNotice(const std::optional<QString> &customData,
                               const QString &providerGroupId,
                               const QString &senderImUserId) const = 0;
    // The signed-in user's account id the trust store holds.
    virtual std::optional<QString> signedInUserId() const = 0;
};

// Finds nothing: messages map without reply, share, mentions or capture notices.
class EmptyImMessagePayloadReader final : public ImMessagePayloadReader
{
public:
    std::optional<ImReplyReference> decodeReply(const std::optional<QString> &) const override
    {
        return std::nullopt;
    }
    std::shared_ptr<const ImContentShare> decodeShare(const std::optional<QString> &) const override
    {
        return nullptr;
    }
    QList<ImMentionEntity> decodeMentions(const std::optional<QString> &, const QString &,
                                          const QStringList &) const override
    {
        return {};
    }
    bool isCapturePayload(const std::optional<QString> &) const override { return false; }
    std::optional<ImGroupCaptureEventType>
    decodeCaptureEvent(const std::optional<QString> &) const override
    {
        return std::nullopt;
    }
    std::optional<ImGroupCaptureNotice> decodeTrustedCaptureNotice(const std::optional<QString> &,
                                                                   const QString &,
                                                                   const QString &) const override
    {
        return std::nullopt;
    }
    std::optional<QString> signedInUserId() const override { return std::nullopt; }
};

// The reader the SDK client hands its mapper; the empty one until the
// metadata codec and the capture trust store are wired in.
inline const Provider<std::shared_ptr<const ImMessagePayloadReader>>
    imMessagePayloadReaderProvider([](Ref &) -> std::shared_ptr<const ImMessagePayloadReader> {
        return std::make_shared<EmptyImMessagePayloadReader>();
    });

} // namespace orvat
