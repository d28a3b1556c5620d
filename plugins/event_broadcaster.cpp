/*
 * Keeps the sinks of one channel in a shared list that the stream handler fills and the send
 * methods read. Cancelled sinks are not removed by identity: prune() sweeps out the inactive ones
 * on each listen, cancel and send.
 */
#include "event_broadcaster.h"

#include <algorithm>

namespace orvat {

EventBroadcaster::EventBroadcaster()
    : m_sinks(std::make_shared<Sinks>())
{}

StreamHandler EventBroadcaster::streamHandler() const
{
    // The handler outlives no sink list: it holds its own share of it.
    auto sinks = m_sinks;
    // The callbacks capture the shared list and not this object, so they stay valid even if the
    // channel calls them after the broadcaster is gone.
    StreamHandler handler;
    handler.onListen = [sinks](const QVariant &,
                               EventSinkPtr sink) -> std::optional<PlatformError> {
        prune(*sinks);
        sinks->push_back(std::move(sink));
        // No error: a listener is never refused.
        return std::nullopt;
    };
    handler.onCancel = [sinks](const QVariant &) { prune(*sinks); };
    return handler;
}

void EventBroadcaster::send(const QVariant &event)
{
    prune(*m_sinks);
    // Copy: a listener may cancel while we deliver.
    const Sinks sinks = *m_sinks;
    for (const auto &sink : sinks)
        sink->success(event);
}

void EventBroadcaster::sendError(const PlatformError &error)
{
    prune(*m_sinks);
    // Copied for the same reason as in send(): a sink's reaction may change the shared list.
    const Sinks sinks = *m_sinks;
    for (const auto &sink : sinks)
        sink->error(error);
}

// Looks at each sink's state, since a cancelled one may still be in the list until the next prune.
bool EventBroadcaster::hasListeners() const
{
    return std::any_of(m_sinks->begin(), m_sinks->end(),
                       [](const EventSinkPtr &s) { return s->isActive(); });
}

// Keeps the order of the rest: live, cancelled, live becomes the two live ones.
void EventBroadcaster::prune(Sinks &sinks)
{
    sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                               [](const EventSinkPtr &s) { return !s->isActive(); }),
                sinks.end());
}

} // namespace orvat
