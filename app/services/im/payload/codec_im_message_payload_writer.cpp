/*
 * Plugs ImMessageMetadataCodec into the payload writer interface: one stateless object forwards
 * the options, and the codec's exceptions pass through it.
 */
#include "codec_im_message_payload_writer.h"

#include "im_message_metadata_codec.h"

namespace orvat {

std::optional<QString> CodecImMessagePayloadWriter::encode(const ImSendOptions &options) const
{
    return ImMessageMetadataCodec::encode(options);
}

std::shared_ptr<const ImMessagePayloadWriter> makeImMessagePayloadWriter(Ref &)
{
    return std::make_shared<CodecImMessagePayloadWriter>();
}

} // namespace orvat
