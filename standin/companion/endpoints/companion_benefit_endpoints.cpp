/*
 * Answers two reads for the signed-in account: its coupons a page at a time and its benefits
 * summary. Both handlers take the user from the route, never from a parameter, so an account sees
 * its own data. A coupon's JSON joins two sources, the record from CompanionBenefits and the price
 * in points from CompanionMall.
 */
#include "companion_benefit_endpoints.h"

#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/query_values.h"
#include "companion/companion_benefits.h"
#include "companion/companion_mall.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

// Small, so the demo's few coupons already fill two pages.
constexpr int kCouponPage = 5;

// The callback indexes the loaded list directly, so the total handed to companionPage has to be
// the size of that same list.
Reply coupons(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    const QList<CompanionCouponRecord> all = CompanionBenefits(m.world.db()).coupons(user.id);
    const CompanionMall mall(m.world.db());
    return companionPage(m, route, QStringLiteral("coupons"), kCouponPage, all.size(),
                         [&](qsizetype index) {
                             OrderedJson coupon = CompanionBenefits::couponJson(all[index]);
                             // Added here because couponJson gets the record alone, while the cost
                             // is asked for by account and coupon.
                             coupon["points_cost"] = mall.pointsCost(user.id, all[index].id);
                             return coupon;
                         });
}

Reply account(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    return Reply::data(CompanionBenefits(m.world.db()).accountJson(user.id, m.now()));
}

} // namespace

void addCompanionBenefitRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    // Both versions register the same handlers, so a change to one shows under v1 and v2 alike.
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/coupons"), Access::SignedIn,
                   [m](const RouteContext &r) { return coupons(*m, r); });
        router.add("GET", base + QStringLiteral("/benefits/account"), Access::SignedIn,
                   [m](const RouteContext &r) { return account(*m, r); });
    }
}

} // namespace orvat::standin
