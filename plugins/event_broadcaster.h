#pragma once

#include "engine/event_sink.h"

#include <memory>
#include <vector>

namespace orvat {

// The listeners of one event channel. Events go to every live listener; a
// cancelled listener drops out.
class EventBroadcaster
{
public:
    EventBroadcaster();

    // Install on the channel: each listen adds its sink.
    StreamHandler streamHandler() const;

    void send(const QVariant &event);
    void sendError(const PlatformError &error);
    bool hasListeners() const;

private:
    using Sinks = std::vector<EventSinkPtr>;
    static void prune(Sinks &sinks);

    std::shared_ptr<Sinks> m_sinks;
};

} // namespace orvat
