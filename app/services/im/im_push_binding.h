#pragma once

#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// Which IM SDK app the current login belongs to. The connection controller
// raises the counter on every bind and unbind, even to the same app; work
// that captured a binding holds only while counter and app id are unchanged.
struct ImPushBinding
{
    qint64 counter = 0;
    std::optional<qint64> sdkAppId; // absent while no login is bound

    friend bool operator==(const ImPushBinding &, const ImPushBinding &) = default;
};

inline const StateProvider<ImPushBinding> imPushBindingProvider(ImPushBinding{});

} // namespace orvat
