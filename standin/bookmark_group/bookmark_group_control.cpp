/*
 * Lets a test turn three switches of an account's bookmark groups on or off over HTTP. The routes
 * share one handler, which reads a phone number and a boolean, finds the account, calls the
 * BookmarkGroups method chosen at registration and echoes both values.
 */
#include "bookmark_group_control.h"

#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

using Switch = void (BookmarkGroups::*)(qint64, bool);

// Each control names an account by phone and turns one of its switches.
void addSwitch(Router &router, EndpointContext &context, const QString &path, const char *key,
               Switch turn)
{
    // The handler keeps a reference to context and the bare pointer key, so the context must
    // outlive the router and key must be lasting text such as a literal.
    router.add("PUT", path, Access::Public, [&context, key, turn](const RouteContext &route) {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString phone = fields.text("phone", 32);
        const bool on = fields.flag(key);
        const auto user = context.world.users.byPhone(phone);
        // An unknown phone number ends here, before a switch is touched.
        if (!user)
            throw ApiError::notFound(QStringLiteral("账号不存在"));
        (context.world.content.bookmarkGroups.*turn)(user->id, on);
        OrderedJson data = OrderedJson::object();
        data["phone"] = toStdString(phone);
        data[key] = on;
        return Reply::data(data);
    });
}

} // namespace

void addBookmarkGroupControlRoutes(Router &router, EndpointContext &context)
{
    addSwitch(router, context, QStringLiteral("/control/bookmark-groups/lose-next-answer"), "lose",
              &BookmarkGroups::loseNextAnswer);
    addSwitch(router, context, QStringLiteral("/control/bookmark-groups/forget-next-lookup"),
              "forget", &BookmarkGroups::forgetNextLookup);
    addSwitch(router, context, QStringLiteral("/control/bookmark-groups/keep-next-removal"), "keep",
              &BookmarkGroups::keepNextRemoval);
}

} // namespace orvat::standin
