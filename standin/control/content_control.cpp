/*
 * Registers one control route that copies the body's pending flag into the content world and
 * echoes it. The flag is not tied to a post or an account.
 */
#include "content_control.h"

#include "control_request.h"
#include "endpoints/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addContentControlRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps a reference to the context, which must outlive the router.
    router.add("PUT", QStringLiteral("/control/content/like-projection"), Access::Public,
               [&context](const RouteContext &route) {
                   const Json body = controlBody(route.request);
                   const bool pending = Fields(body).flag("pending");
                   context.world.content.likeProjectionPending = pending;
                   OrderedJson data = OrderedJson::object();
                   data["pending"] = pending;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
