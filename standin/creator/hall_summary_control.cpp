/*
 * Registers one public PUT route that sets the shared availability flag. The hall summaries
 * handler reads the same object by reference on each request, so a change applies from the next
 * request on, and the object must outlive the router.
 */
#include "hall_summary_control.h"

#include "hall_summary_endpoints.h"
#include "http/json_body.h"
#include "http/router.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addHallSummaryControlRoutes(Router &router, HallSummaryAvailability &availability)
{
    router.add("PUT", QStringLiteral("/control/hall-summaries"), Access::Public,
               [&availability](const RouteContext &route) {
                   const Json body = jsonObjectBody(route.request);
                   availability.offered = Fields(body).flag("offered");
                   OrderedJson data = OrderedJson::object();
                   data["offered"] = availability.offered;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
