#pragma once

#include "app/models/notification/notification_item.h"

#include <QString>
#include <optional>

namespace orvat {

// The route a system notification opens, or nothing (the page then stays):
// security events open the security page; a post with a comment context
// opens the post at that comment; otherwise the target by its type, when it
// has a positive id.
std::optional<QString> resolveNotificationDestination(const NotificationItem &item);

} // namespace orvat
