/*
 * Adapts the static functions of the metadata codec to the payload reader interface. Replies,
 * shares, mentions and capture events are decoded from the arguments alone, while a capture notice
 * also needs the trust context of its group. The trust store may be null: notices then reach the
 * codec without a context, and there is no signed-in user.
 */
#include "codec_im_message_payload_reader.h"

#include "im_message_metadata_codec.h"

namespace orvat {

using Codec = ImMessageMetadataCodec;

CodecImMessagePayloadReader::CodecImMessagePayloadReader(
    std::shared_ptr<const GroupCaptureTrustStore> trust)
    : m_trust(std::move(trust))
{}

std::optional<ImReplyReference>
CodecImMessagePayloadReader::decodeReply(const std::optional<QString> &cloudCustomData) const
{
    return Codec::decodeReply(cloudCustomData);
}

std::shared_ptr<const ImContentShare>
CodecImMessagePayloadReader::decodeShare(const std::optional<QString> &cloudCustomData) const
{
    auto share = Codec::decodeShare(cloudCustomData);
    // An absent share becomes a null pointer, so callers must test the result before using it.
    if (!share)
        return nullptr;
    return std::make_shared<const ImContentShare>(std::move(*share));
}

QList<ImMentionEntity>
CodecImMessagePayloadReader::decodeMentions(const std::optional<QString> &cloudCustomData,
                                            const QString &text, const QStringList &atUserIds) const
{
    return Codec::decodeMentions(cloudCustomData, text, atUserIds);
}

bool CodecImMessagePayloadReader::isCapturePayload(const std::optional<QString> &customData) const
{
    return Codec::isCapturePayload(customData);
}

std::optional<ImGroupCaptureEventType>
CodecImMessagePayloadReader::decodeCaptureEvent(const std::optional<QString> &customData) const
{
    return Codec::decodeCaptureEvent(customData);
}

std::optional<ImGroupCaptureNotice>
CodecImMessagePayloadReader::decodeTrustedCaptureNotice(const std::optional<QString> &customData,
                                                        const QString &providerGroupId,
                                                        const QString &senderImUserId) const
{
    // Looked up on each call and not kept, so a change in the store applies to the next notice
    // read. The codec gets the same empty context whether the store is missing or has none for
    // this group.
    const auto trust = m_trust ? m_trust->contextFor(providerGroupId) : std::nullopt;
    return Codec::decodeTrustedCaptureNotice(customData, trust, providerGroupId, senderImUserId);
}

std::optional<QString> CodecImMessagePayloadReader::signedInUserId() const
{
    return m_trust ? m_trust->signedInUserId() : std::nullopt;
}

std::shared_ptr<const ImMessagePayloadReader> makeImMessagePayloadReader(Ref &ref)
{
    // The reader holds on to the store it was built with, so watching the provider is what brings
    // a new reader when the store is replaced.
    return std::make_shared<CodecImMessagePayloadReader>(ref.watch(groupCaptureTrustStoreProvider));
}

} // namespace orvat
