#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// What the service shows a recipient who is offline when a message arrives.
// The IM client writes it with every send; the service keeps it with the message.
struct OfflinePushInfo
{
    std::optional<QString> title;
    std::optional<QString> desc;
    std::optional<QString> ext;
    bool disablePush = false;
    std::optional<int> iOSPushType;
    std::optional<bool> enableIOSBackgroundNotification;

    Json toJson() const;
    // Members of the wrong type are left unset.
    static OfflinePushInfo fromJson(const Json &json);
};

} // namespace orvat
