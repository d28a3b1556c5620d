#include "endpoint_context.h"

namespace orvat::standin {

namespace {
// No account here has changed its push settings yet: every one reads the
// service's defaults, at the first version.
Reply pushPreferences(const RouteContext &)
{
    OrderedJson data = OrderedJson::object();
    data["quiet_mode"] = "disabled";
    data["quiet_start_minute"] = nullptr;
    data["quiet_end_minute"] = nullptr;
    data["timezone"] = "Asia/Shanghai";
    data["version"] = 1;
    data["group_message_notifications_enabled"] = true;
    data["friend_request_notifications_enabled"] = true;
    data["group_affairs_notifications_enabled"] = true;
    data["announcement_activity_push_enabled"] = true;
    data["account_security_push_enabled"] = true;
    return Reply::data(data);
}
} // namespace

void addPushPreferenceRoutes(Router &router, EndpointContext &)
{
    router.add("GET", QStringLiteral("/api/v1/me/push-preferences"), Access::SignedIn,
               pushPreferences);
}

} // namespace orvat::standin
