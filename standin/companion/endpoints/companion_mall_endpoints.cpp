/*
 * Lists the points mall's items and redeems one for the signed-in user. The list is cut into pages
 * by companionPage; a redemption checks its idempotency key first, then the body, then spends and
 * records its answer in one transaction.
 */
#include "companion_mall_endpoints.h"

#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "companion/companion_mall.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

// Small, so the demo's items already fill two pages.
constexpr int kItemPage = 3;

Reply items(const EndpointContext &m, const RouteContext &route)
{
    const QList<CompanionMallItem> all = CompanionMall(m.world.db()).items();
    // Passes a count and a callback, so only the items on the page are turned into JSON. With five
    // items the first page holds 0 to 2 and a cursor to 3, the second holds 3 and 4 and no cursor.
    return companionPage(m, route, QStringLiteral("mall"), kItemPage, all.size(),
                         [&all](qsizetype index) { return CompanionMall::itemJson(all[index]); });
}

// One redemption per key: a retry gets the first answer and buys nothing more.
Reply redeem(EndpointContext &m, const RouteContext &route)
{
    IdempotentRequest idempotent(m.world, route);
    if (auto replay = idempotent.replay())
        return *replay;
    const UserRecord user = m.currentUser(route);
    const Json body = jsonObjectBody(route.request);
    const auto version = body.find("expected_version");
    // A missing version is refused as well as a wrongly typed one, so redeem() is always given the
    // version the client expects.
    if (version == body.end() || !version->is_number_integer())
        throw Fields(body).invalid("expected_version");
    Database::Transaction transaction(m.world.db());
    OrderedJson coupon =
        CompanionMall(m.world.db())
            .redeem(user.id, route.params.value(0), version->get<qint64>(), m.now());
    // Must stay ahead of the commit: the coupon and the answer remembered for the key are then
    // stored together, and a retry cannot buy a second one.
    Reply reply = idempotent.answer(coupon, m.now());
    transaction.commit();
    return reply;
}

} // namespace

void addCompanionMallRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/mall/items"), Access::SignedIn,
                   [m](const RouteContext &r) { return items(*m, r); });
        router.add("POST", base + QStringLiteral("/mall/items/{id}/redemptions"), Access::SignedIn,
                   [m](const RouteContext &r) { return redeem(*m, r); });
    }
}

} // namespace orvat::standin
