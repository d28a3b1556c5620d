#pragma once

#include "method_result.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvat {

// What a listener of an event channel receives.
struct EventCallbacks
{
    std::function<void(const QVariant &)> onEvent;
    std::function<void(const PlatformError &)> onError;
    std::function<void()> onDone;
};

// The plug-in side of one stream subscription. Events reach the listener on a
// later turn of the event loop; after endOfStream or a cancel, sends are dropped.
class EventSink
{
public:
    virtual ~EventSink() = default;
    virtual void success(const QVariant &event) = 0;
    virtual void error(const PlatformError &error) = 0;
    virtual void endOfStream() = 0;
    virtual bool isActive() const = 0;
};

using EventSinkPtr = std::shared_ptr<EventSink>;

// Installed by a plug-in on an event channel.
struct StreamHandler
{
    // Returns an error to refuse the subscription.
    std::function<std::optional<PlatformError>(const QVariant &arguments, EventSinkPtr sink)> onListen;
    std::function<void(const QVariant &arguments)> onCancel;
};

} // namespace orvat
