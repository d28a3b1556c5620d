/*
 * Serves the signed-in account's own social events as read-only JSON. Two GET routes share one
 * path: the bare path answers with a page of the feed, the path with a sequence answers with one
 * event. Both handlers take the account from the sign-in and not from the request, so a client
 * can't ask for another account's events.
 */
#include "http/endpoint_context.h"
#include "http/query_values.h"

namespace orvat::standin {

namespace {
constexpr int kSocialPage = 50;

// The sequence goes out as a decimal string while group_id stays a number, or null when the event
// has no group.
OrderedJson eventJson(const SocialEvent &event)
{
    OrderedJson item = OrderedJson::object();
    item["sequence"] = QString::number(event.sequence).toStdString();
    item["event_type"] = toStdString(event.eventType);
    item["destination"] = toStdString(event.destination);
    item["group_id"] = event.groupId ? OrderedJson(*event.groupId) : OrderedJson();
    item["notify"] = event.notify;
    return item;
}

// Without `after` the page only tells where the feed stands now: a client
// starts polling there and is never told of older events.
Reply page(const EndpointContext &m, const RouteContext &route)
{
    const auto after = queryId(route.request, QStringLiteral("after"), true);
    const int limit = queryLimit(route.request, kSocialPage);
    const qint64 userId = route.auth().userId;
    OrderedJson data = OrderedJson::object();
    // An account without events gets the cursor "0", so its next poll starts at sequence 1.
    if (!after) {
        data["items"] = OrderedJson::array();
        data["next_cursor"] = QString::number(m.world.socialEvents.latest(userId)).toStdString();
        data["has_more"] = false;
        return Reply::data(data);
    }
    const SocialEvents::Page events = m.world.socialEvents.after(userId, *after, limit);
    OrderedJson items = OrderedJson::array();
    for (const SocialEvent &event : events.items)
        items.push_back(eventJson(event));
    data["items"] = items;
    // An empty page hands back the cursor it was given, so polling goes on from the same place.
    // With after=7 and events 8 and 9 in the page, the next cursor is "9".
    data["next_cursor"] =
        QString::number(events.items.isEmpty() ? *after : events.items.last().sequence)
            .toStdString();
    data["has_more"] = events.hasMore;
    return Reply::data(data);
}

Reply detail(const EndpointContext &m, const RouteContext &route)
{
    const qint64 sequence = pathId(route.params.value(0));
    const auto event = m.world.socialEvents.find(route.auth().userId, sequence);
    // The lookup includes the account, so a sequence that exists only for someone else gives the
    // same not-found answer.
    if (!event)
        throw ApiError::notFound(QStringLiteral("通知不存在或已失效"));
    return Reply::data(eventJson(*event));
}
} // namespace

void addSocialRoutes(Router &router, EndpointContext &context)
{
    // The handlers keep this pointer, so the context must live as long as the router can call
    // them.
    EndpointContext *m = &context;
    const auto base = QStringLiteral("/api/v1/me/desktop-social-notifications");
    router.add("GET", base, Access::SignedIn, [m](const RouteContext &r) { return page(*m, r); });
    router.add("GET", base + QStringLiteral("/{sequence}"), Access::SignedIn,
               [m](const RouteContext &r) { return detail(*m, r); });
}

} // namespace orvat::standin
