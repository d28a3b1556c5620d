/*
 * Registers a control route that switches the loss of the next bookmark group answer on or off for
 * one account. The handler refuses web pages before it reads the body, finds the account by phone,
 * sets the switch and echoes the input.
 */
#include "bookmark_group_control.h"

#include "endpoints/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addBookmarkGroupControlRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps a reference to the context, which must outlive the router.
    router.add("PUT", QStringLiteral("/control/bookmark-groups/lose-next-answer"), Access::Public,
               [&context](const RouteContext &route) {
                   // Only tools on this machine, never a web page it shows.
                   if (route.request.header("origin"))
                       throw forbidden(QStringLiteral("控制接口不接受网页请求"));
                   const Json body = jsonObjectBody(route.request);
                   const Fields fields(body);
                   const QString phone = fields.text("phone", 32);
                   const bool lose = fields.flag("lose");
                   const auto user = context.world.users.byPhone(phone);
                   // The switch is stored by user id, so an unknown phone has to stop here.
                   if (!user)
                       throw ApiError::notFound(QStringLiteral("账号不存在"));
                   context.world.content.bookmarkGroups.loseNextAnswer(user->id, lose);
                   OrderedJson data = OrderedJson::object();
                   data["phone"] = toStdString(phone);
                   data["lose"] = lose;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
