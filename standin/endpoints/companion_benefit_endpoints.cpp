/*
 * Serves the account's coupons in pages and its benefit account, with the same handlers under the
 * v1 and v2 base paths. The stores are built for each request on the shared database. A coupon
 * page is cut from the full list by position, and the cursor carries the index of the next coupon.
 */
#include "companion_benefit_endpoints.h"

#include "endpoint_context.h"
#include "query_values.h"
#include "store/companion_benefits.h"
#include "store/companion_mall.h"
#include "store/database.h"

namespace orvat::standin {

namespace {

// Small, so the demo's few coupons already fill two pages.
constexpr int kCouponPage = 5;
constexpr int kMaxPage = 50;

Reply coupons(const EndpointContext &m, const RouteContext &route)
{
    const Request &request = route.request;
    // The small default applies only when the client gives no limit; a given one is checked
    // against kMaxPage instead.
    const int limit =
        request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage) : kCouponPage;
    const UserRecord user = m.currentUser(route);
    // The cursor must be written and read under this same scope, which holds the user id to keep
    // accounts apart.
    const QString scope = QStringLiteral("companion:coupons:%1").arg(user.id);
    const auto after = m.world.content.cursors.fromQuery(request, scope, 1);
    const qint64 start = after ? after->value(0) : 0;

    const QList<CompanionCouponRecord> all = CompanionBenefits(m.world.db()).coupons(user.id);
    const CompanionMall mall(m.world.db());
    OrderedJson items = OrderedJson::array();
    qint64 index = start;
    // With 7 coupons and a page of 5, the first page stops at index 5 and hands out a cursor for
    // it; the second stops at 7 and gives null. A start at or past the end gives an empty page.
    for (; index < all.size() && items.size() < size_t(limit); ++index) {
        OrderedJson coupon = CompanionBenefits::couponJson(all[int(index)]);
        coupon["points_cost"] = mall.pointsCost(user.id, all[int(index)].id);
        items.push_back(std::move(coupon));
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["next_cursor"] =
        index < all.size()
            ? OrderedJson(toStdString(m.world.content.cursors.encode(scope, {index})))
            : OrderedJson(nullptr);
    return Reply::data(data);
}

Reply account(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    return Reply::data(CompanionBenefits(m.world.db()).accountJson(user.id, m.now()));
}

} // namespace

void addCompanionBenefitRoutes(Router &router, EndpointContext &context)
{
    // The handlers copy this pointer, not the context, which must therefore outlive the router.
    EndpointContext *m = &context;
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/coupons"), Access::SignedIn,
                   [m](const RouteContext &r) { return coupons(*m, r); });
        router.add("GET", base + QStringLiteral("/benefits/account"), Access::SignedIn,
                   [m](const RouteContext &r) { return account(*m, r); });
    }
}

} // namespace orvat::standin
