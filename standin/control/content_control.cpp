#include "content_control.h"

#include "endpoints/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addContentControlRoutes(Router &router, EndpointContext &context)
{
    router.add("PUT", QStringLiteral("/control/content/like-projection"), Access::Public,
               [&context](const RouteContext &route) {
                   // Only tools on this machine, never a web page it shows.
                   if (route.request.header("origin"))
                       throw forbidden(QStringLiteral("控制接口不接受网页请求"));
                   const Json body = jsonObjectBody(route.request);
                   const bool pending = Fields(body).flag("pending");
                   context.world.content.likeProjectionPending = pending;
                   OrderedJson data = OrderedJson::object();
                   data["pending"] = pending;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
