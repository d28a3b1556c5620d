/*
 * Serves the signed-in account its message-centre counters through one GET route; the handler
 * keeps only a pointer to the context, so each request computes them anew.
 */
#include "http/endpoint_context.h"
#include "social/message_center_summary.h"

namespace orvat::standin {

void addMessageCenterRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/message-center/summary"), Access::SignedIn,
               [m](const RouteContext &r) {
                   return Reply::data(
                       messageCenterSummaryJson(m->world, r.auth().userId, m->now()));
               });
}

} // namespace orvat::standin
