/*
 * Registers one PUT route that sets a flag in the shared world; the media endpoint reads the flag
 * on each request, so a change applies from the next call without a restart.
 */
#include "post_media_control.h"

#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addPostMediaControlRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps a reference to the context, which must outlive the router.
    router.add("PUT", QStringLiteral("/control/content/post-media"), Access::Public,
               [&context](const RouteContext &route) {
                   const Json body = jsonObjectBody(route.request);
                   const bool missing = Fields(body).flag("missing");
                   context.world.content.postMediaEndpointMissing = missing;
                   OrderedJson data = OrderedJson::object();
                   data["missing"] = missing;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
