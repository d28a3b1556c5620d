// What other clients put into IM messages and how a received message becomes
// the app's: the metadata codec (the cloud custom data's reply, mentions and
// share card; the group capture custom elements), the SDK model mapper that
// reads a message's elements with it, and the chat cache's stored form of the
// mapped message.
//
// Input, in parts (fuzz/support/fuzz_parts.h):
//   0  cloud custom data (also read as a custom element's data)
//   1  the message text the mentions point into
//   2  the message's IM-level mentions, one IM user id a line
//   3  an SDK message as JSON, mapped in group "@TGS#fuzz" (chat group 42),
//      whose capture notices "admin" may post, for the signed-in user "7"
// Invariants:
// - no reading throws, crashes or trips a sanitizer: bad data gives nothing;
// - decoded mentions lie in the text, in order, each an "@" and a name, and
//   name one of the IM-level mentions; a trusted capture notice has its ids;
// - what was decoded, encoded again, decodes to the same reply, share (less
//   its preview when it no longer fits) and mentions (maybe fewer from the
//   end), unless the codec refuses it as too large with its own error;
// - a mapped message the chat cache keeps is stored and read back as the
//   same message.

#include "app/services/chat_cache/chat_cache_errors.h"
#include "app/services/chat_cache/chat_message_codec.h"
#include "app/services/im/payload/codec_im_message_payload_reader.h"
#include "app/services/im/payload/group_capture_trust_store.h"
#include "app/services/im/payload/im_message_metadata_codec.h"
#include "app/services/im/sdk/tencent_im_model_mapper.h"
#include "framework/async/virtual_clock.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_parts.h"
#include "fuzz/support/share_card_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace orvat;

namespace {

const QString kGroup = QStringLiteral("@TGS#fuzz");

ImGroupCaptureTrust trust()
{
    return {42, kGroup, {QStringLiteral("admin")}};
}

void checkMentions(const QList<ImMentionEntity> &mentions, const QString &text,
                   const QStringList &atUserIds)
{
    qsizetype end = 0;
    for (const ImMentionEntity &m : mentions) {
        fuzz::check(m.offset >= end && m.length >= 2 && m.offset + m.length <= text.size(),
                    "mentions lie in the text, in order, without overlap");
        fuzz::check(text.mid(m.offset, m.length) == QStringLiteral("@") + m.name,
                    "a mention is an at sign and the name it carries");
        fuzz::check(std::any_of(atUserIds.begin(), atUserIds.end(),
                                [&m](const QString &id) { return id.trimmed() == m.imUserId; }),
                    "a mention names one of the message's IM-level mentions");
        end = m.offset + m.length;
    }
}

void checkMetadataRoundTrip(const std::optional<QString> &data, const QString &text,
                            const QStringList &atUserIds)
{
    ImSendOptions options;
    options.replyTo = ImMessageMetadataCodec::decodeReply(data);
    if (auto share = ImMessageMetadataCodec::decodeShare(data))
        options.share = std::make_shared<const ImContentShare>(std::move(*share));
    options.mentions = ImMessageMetadataCodec::decodeMentions(data, text, atUserIds);
    checkMentions(options.mentions, text, atUserIds);

    std::optional<QString> encoded;
    try {
        encoded = ImMessageMetadataCodec::encode(options);
    } catch (const ImSendOptionsTooLargeException &) {
        return;
    }
    const bool carries = options.replyTo || options.share || !options.mentions.isEmpty();
    fuzz::check(encoded.has_value() == carries, "metadata is written exactly when it carries some");
    if (!encoded)
        return;
    fuzz::check(encoded->size() <= ImMessageMetadataCodec::maxCloudCustomDataLength,
                "written metadata fits what readers take");

    fuzz::check(ImMessageMetadataCodec::decodeReply(encoded) == options.replyTo,
                "a reply written again reads the same");
    const auto share = ImMessageMetadataCodec::decodeShare(encoded);
    fuzz::check(share.has_value() == (options.share != nullptr), "a share written again is read");
    if (share)
        fuzz::check(*share == *options.share || *share == options.share->withoutPreview(),
                    "a share written again reads the same, or without its preview");
    const QList<ImMentionEntity> mentions =
        ImMessageMetadataCodec::decodeMentions(encoded, text, atUserIds);
    fuzz::check(mentions.size() <= options.mentions.size() &&
                    mentions == options.mentions.first(mentions.size()),
                "mentions written again read the same, or the first of them");
}

void checkCaptureData(const std::optional<QString> &data)
{
    ImMessageMetadataCodec::isCapturePayload(data);
    ImMessageMetadataCodec::decodeCaptureEvent(data);
    const auto notice = ImMessageMetadataCodec::decodeTrustedCaptureNotice(
        data, trust(), kGroup, QStringLiteral("admin"));
    if (notice)
        fuzz::check(!notice->eventId.isEmpty() && !notice->actorUserId.isEmpty() &&
                        !notice->actorDisplayName.isEmpty(),
                    "a trusted capture notice names its event and its actor");
    fuzz::check(!ImMessageMetadataCodec::decodeTrustedCaptureNotice(data, trust(), kGroup,
                                                                     QStringLiteral("mallory")),
                "a capture notice from an untrusted sender is never read");
}

void checkMapping(const QByteArray &messageJson)
{
    const std::optional<Json> json = tryParseJson(messageJson);
    if (!json || !json->is_object())
        return;
    auto store = std::make_shared<GroupCaptureTrustStore>();
    store->resetForAccount(QStringLiteral("7"));
    store->remember(trust());
    const TencentImModelMapper mapper(std::make_shared<const CodecImMessagePayloadReader>(store),
                                      std::make_shared<VirtualClock>());
    const V2TimMessage sdkMessage = V2TimMessage::fromJson(*json);
    mapper.shouldIncludeMessage(sdkMessage);
    const ImMessagePtr message = mapper.message(sdkMessage, QStringLiteral("/tmp/fuzz-media"));
    if (!message || !ChatMessageCodec::canPersist(*message))
        return;
    checkMentions(message->mentions, message->text, message->mentionedImUserIds);

    const ChatMessageCodec codec(fuzz::shareCardCodec());
    const QByteArray stored = codec.encode(*message);
    ImMessagePtr read;
    try {
        read = codec.decode(parseJson(stored));
    } catch (const std::exception &e) {
        fuzz::fail(std::string("a message the cache keeps reads back: ") + e.what());
    }
    fuzz::check(codec.encode(*read) == stored, "a message the cache keeps reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fuzz::FuzzParts parts(data, size);
    const std::optional<QString> customData = QString::fromUtf8(parts.at(0));
    const QString text = QString::fromUtf8(parts.at(1));
    const QStringList atUserIds = QString::fromUtf8(parts.at(2)).split(u'\n');

    checkMetadataRoundTrip(customData, text, atUserIds);
    checkCaptureData(customData);
    checkMapping(parts.at(3));
    return 0;
}
