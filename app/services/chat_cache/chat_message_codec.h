#pragma once

#include "app/models/im/im_message.h"
#include "framework/json/json.h"

#include <QByteArray>
#include <functional>
#include <memory>

namespace orvat {

class ChatJsonText;

// How a content share card goes into a stored message and back. The card's
// JSON belongs to the share card's own codec; the cache only carries it.
// Both functions run on the cache's worker thread, so they must be pure.
struct ChatCacheShareCodec
{
    std::function<Json(const ImContentShare &)> encode;
    // Lenient: anything that is not a valid card gives null.
    std::function<std::shared_ptr<const ImContentShare>(const Json &)> decode;
};

// The stored form of one message: a JSON object of format version 1. The
// capture notice, the management notice and the local-only flag are never
// stored; a decoded message has none of them.
class ChatMessageCodec
{
public:
    // Send times (milliseconds either side of the epoch) the IM model takes:
    // it turns them into microseconds, which must still fit 64 bits.
    static constexpr qint64 kTimeLimitMillis = 8'640'000'000'000'000;

    explicit ChatMessageCodec(ChatCacheShareCodec share = {});

    // Compact JSON text of every key of the format, absent optional values as
    // null; the same bytes whichever form is used.
    QByteArray encode(const ImMessage &message) const;
    // Into `out`, replacing what it held; a writer kept between messages
    // keeps its memory.
    void encode(const ImMessage &message, ChatJsonText &out) const;
    // Fails with ChatCacheFormatError: "Unsupported chat cache payload" for
    // another version, "Invalid chat cache payload" for a missing key, a wrong
    // type, an unknown enum name or a time beyond kTimeLimitMillis.
    ImMessagePtr decode(const Json &payload) const;

    // A valid key, a provider id, not a notice or an unsupported payload,
    // times within kTimeLimitMillis, and not an own message still on its way
    // (own ones only once sent or recalled).
    static bool canPersist(const ImMessage &message);

private:
    ChatCacheShareCodec m_share;
};

} // namespace orvat
