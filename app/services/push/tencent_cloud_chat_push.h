#pragma once

#include "framework/plugins/plugin_channel.h"

#include <optional>

namespace orvat {

class BinaryMessenger;

// The IM vendor's push plug-in, reached over its channel. Every engine has one
// instance of it; this desktop registers none, so each call ends as a missing
// plug-in (PluginUnavailableException) and the caller reads that as "push is
// not offered here".
class TencentCloudChatPush
{
public:
    explicit TencentCloudChatPush(BinaryMessenger *messenger);

    // Removes this device's registration at the push service. Fails with a
    // PlatformException of code "no_local_identity" while no IM identity is
    // known on this device.
    QCoro::Task<> unregisterPush() const;
    // The id the push service gave this device, or none.
    QCoro::Task<std::optional<QString>> registrationId() const;
    // Asks the system to let pushes show; true when they may.
    QCoro::Task<bool> requestPermission() const;

private:
    PluginChannel m_channel;
};

} // namespace orvat
