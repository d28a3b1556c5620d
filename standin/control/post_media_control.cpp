/*
 * Registers one control route that sets whether the content world treats its post media endpoint
 * as missing. The same route takes the flag back when it is sent with false.
 */
#include "post_media_control.h"

#include "endpoints/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addPostMediaControlRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps a reference to the context, which must outlive the router.
    router.add("PUT", QStringLiteral("/control/content/post-media"), Access::Public,
               [&context](const RouteContext &route) {
                   // Only tools on this machine, never a web page it shows.
                   if (route.request.header("origin"))
                       throw forbidden(QStringLiteral("控制接口不接受网页请求"));
                   const Json body = jsonObjectBody(route.request);
                   // Read before the world is touched, so a request refused up to here changes
                   // nothing.
                   const bool missing = Fields(body).flag("missing");
                   context.world.content.postMediaEndpointMissing = missing;
                   OrderedJson data = OrderedJson::object();
                   data["missing"] = missing;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
