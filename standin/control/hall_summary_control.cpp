/*
 * Registers one control route that sets whether hall summaries are offered. The handler writes to
 * the availability object passed in, so everything that holds the same object sees the change.
 */
#include "hall_summary_control.h"

#include "endpoints/hall_summary_endpoints.h"
#include "http/json_body.h"
#include "http/router.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addHallSummaryControlRoutes(Router &router, HallSummaryAvailability &availability)
{
    // Captured by reference: the availability object must outlive the router.
    router.add("PUT", QStringLiteral("/control/hall-summaries"), Access::Public,
               [&availability](const RouteContext &route) {
                   // Only tools on this machine, never a web page it shows.
                   if (route.request.header("origin"))
                       throw forbidden(QStringLiteral("控制接口不接受网页请求"));
                   const Json body = jsonObjectBody(route.request);
                   // The origin check and the body parsing come first, so a refused request leaves
                   // the setting as it was.
                   availability.offered = Fields(body).flag("offered");
                   OrderedJson data = OrderedJson::object();
                   data["offered"] = availability.offered;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
