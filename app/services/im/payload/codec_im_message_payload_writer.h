#pragma once

#include "app/services/im/sdk/im_message_payload_writer.h"

namespace orvat {

// The payload writer of the app: the metadata codec. Options too large for
// any reader fail the send with ImSendOptionsTooLargeException.
class CodecImMessagePayloadWriter final : public ImMessagePayloadWriter
{
public:
    std::optional<QString> encode(const ImSendOptions &options) const override;
};

} // namespace orvat
