#pragma once

#include "app/models/im/im_send_options.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>

namespace orvat {

// Writes a text's reply, share card and mentions as the cloud custom data
// other clients read (the message metadata codec stands behind it).
class ImMessagePayloadWriter
{
public:
    virtual ~ImMessagePayloadWriter() = default;
    // Nothing when there is nothing to carry.
    virtual std::optional<QString> encode(const ImSendOptions &options) const = 0;
};

// Carries nothing: texts go out plain until the metadata codec is wired in.
class EmptyImMessagePayloadWriter final : public ImMessagePayloadWriter
{
public:
    std::optional<QString> encode(const ImSendOptions &) const override { return std::nullopt; }
};

inline const Provider<std::shared_ptr<const ImMessagePayloadWriter>>
    imMessagePayloadWriterProvider([](Ref &) -> std::shared_ptr<const ImMessagePayloadWriter> {
        return std::make_shared<EmptyImMessagePayloadWriter>();
    });

} // namespace orvat
