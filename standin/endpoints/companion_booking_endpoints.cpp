/*
 * Lists an account's bookings, as buyer or as provider, in pages. The list is built anew for each
 * request from the user record, the scope and the current time, and the cursor holds a position in
 * it. A position therefore means the same booking only while the list keeps its order between
 * requests.
 */
#include "companion_booking_endpoints.h"

#include "content/companion_booking_seed.h"
#include "endpoint_context.h"
#include "query_values.h"

namespace orvat::standin {

namespace {

constexpr int kPage = 20;
constexpr int kMaxPage = 50;

Reply bookings(const EndpointContext &m, const RouteContext &route)
{
    const Request &request = route.request;
    const std::optional<QString> scope = request.queryValue(QStringLiteral("scope"));
    // The scope has no default: a missing one is refused like an unknown one.
    if (!scope || (*scope != QLatin1String("buyer") && *scope != QLatin1String("provider")))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 scope 无效"));
    const std::optional<QString> group = request.queryValue(QStringLiteral("status_group"));
    const int limit = request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage)
                                                                  : kPage;
    const UserRecord user = m.currentUser(route);
    // The buyer and provider lists are different lists, so the scope is part of the cursor's own
    // scope, and a position in one isn't mixed up with the other.
    const QString cursorScope = QStringLiteral("companion:bookings:%1:%2:%3")
                                    .arg(user.id)
                                    .arg(*scope, group.value_or(QString()));
    const auto after = m.world.content.cursors.fromQuery(request, cursorScope, 1);
    const qint64 start = after ? after->value(0) : 0;

    QList<OrderedJson> all;
    // Accounts without companion history keep the empty list and get a normal empty page, not an
    // error.
    if (user.companionHistoryEnabled)
        all = seededCompanionBookings(user, *scope, m.now());
    OrderedJson items = OrderedJson::array();
    qint64 index = start;
    // With 45 bookings and the default page of 20, the pages end at 20, 40 and 45, and the last
    // has a null cursor.
    for (; index < all.size() && items.size() < size_t(limit); ++index)
        items.push_back(all[int(index)]);
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["next_cursor"] = index < all.size()
                              ? OrderedJson(toStdString(
                                    m.world.content.cursors.encode(cursorScope, {index})))
                              : OrderedJson(nullptr);
    return Reply::data(data);
}

} // namespace

void addCompanionBookingRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/companion/bookings"), Access::SignedIn,
               [m](const RouteContext &r) { return bookings(*m, r); });
}

} // namespace orvat::standin
