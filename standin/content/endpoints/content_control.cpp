/*
 * Reads and steers the content world from outside the normal endpoints: it switches the pending
 * like projection and reports a post or a community as the stores hold it for one account. Its
 * routes are public, so the account comes from the phone in the query and not from a sign-in. Both
 * readings resolve that account before they look up their subject.
 */
#include "content_control.h"

#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/query_values.h"
#include "http/json_body.h"
#include "social/social_errors.h"

#include <algorithm>

namespace orvat::standin {

namespace {

// A missing phone is passed on as an empty string, leaving controlAccount to deal with both cases.
UserRecord queriedAccount(const EndpointContext &m, const RouteContext &route)
{
    return controlAccount(m, route.request.queryValue(QStringLiteral("phone")).value_or(QString()));
}

Reply postState(EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = queriedAccount(m, route);
    const qint64 id = pathId(route.params.value(0));
    // Asks the store directly and not through visiblePost, so no visibility rule for the account
    // is applied here.
    const auto post = m.world.content.posts.find(id);
    if (!post)
        throw ApiError::notFound(QStringLiteral("帖子不存在"));
    OrderedJson data = OrderedJson::object();
    data["id"] = id;
    data["content"] = post->content.toStdString();
    data["like_count"] = post->likeCount;
    data["liked"] = m.world.content.posts.isLiked(id, user.id);
    data["bookmarked"] = m.world.content.posts.isBookmarked(id, user.id);
    return Reply::data(data);
}

Reply communityState(EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = queriedAccount(m, route);
    const QString name = route.request.queryValue(QStringLiteral("name")).value_or(QString());
    constexpr int kAll = 1000;
    // Takes up to 1000 communities as one page and compares whole names, case included; if a name
    // repeats, the first in list order is used.
    const auto all = m.world.content.communities.list(std::nullopt, {}, kAll).items;
    const auto community =
        std::find_if(all.cbegin(), all.cend(), [&name](const auto &c) { return c.name == name; });
    if (community == all.cend())
        throw ApiError::notFound(QStringLiteral("社区不存在"));
    OrderedJson data = OrderedJson::object();
    data["id"] = community->id;
    data["member_count"] = community->memberCount;
    // Joined means that a membership record exists, whatever it contains.
    data["joined"] = m.world.content.communities.member(community->id, user.id).has_value();
    return Reply::data(data);
}

} // namespace

// The handlers capture the context by reference, so it must outlive them.
void addContentControlRoutes(Router &router, EndpointContext &context)
{
    router.add("PUT", QStringLiteral("/control/content/like-projection"), Access::Public,
               [&context](const RouteContext &route) {
                   const Json body = jsonObjectBody(route.request);
                   const bool pending = Fields(body).flag("pending");
                   // The flag belongs to the world, not to this request: it holds for later like
                   // switches until it is set again.
                   context.world.content.likeProjectionPending = pending;
                   OrderedJson data = OrderedJson::object();
                   data["pending"] = pending;
                   return Reply::data(data);
               });
    router.add("GET", QStringLiteral("/control/content/posts/{id}"), Access::Public,
               [&context](const RouteContext &route) { return postState(context, route); });
    router.add("GET", QStringLiteral("/control/content/communities"), Access::Public,
               [&context](const RouteContext &route) { return communityState(context, route); });
}

} // namespace orvat::standin
