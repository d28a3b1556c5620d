/*
 * Answers two small read requests, the public list of interest categories and the signed-in
 * account's companion flags, and gathers the companion routes under one registration call.
 * addCatalogRoutes binds both handlers to the shared context, then hands the same router and
 * context to each companion group so it can register its own routes. Handlers run later, when a
 * request arrives, and read their data from the context at that moment, so nothing is cached here.
 */
#include "companion/endpoints/companion_benefit_endpoints.h"
#include "companion/endpoints/companion_booking_endpoints.h"
#include "companion/endpoints/companion_calendar_endpoints.h"
#include "companion/endpoints/companion_catalog_endpoints.h"
#include "companion/endpoints/companion_change_endpoints.h"
#include "companion/endpoints/companion_history_endpoints.h"
#include "companion/endpoints/companion_income_endpoints.h"
#include "companion/endpoints/companion_mall_endpoints.h"
#include "companion/endpoints/companion_message_endpoints.h"
#include "companion/endpoints/companion_provider_endpoints.h"
#include "companion/endpoints/companion_replacement_endpoints.h"
#include "companion/endpoints/companion_wallet_endpoints.h"
#include "http/endpoint_context.h"

namespace orvat::standin {

namespace {
Reply interestCategories(const EndpointContext &m)
{
    OrderedJson list = OrderedJson::array();
    for (const InterestCategoryRecord &category : m.world.interests.categories()) {
        // Built afresh for each category, so a category without interests still carries an empty
        // array rather than lacking the key.
        OrderedJson interests = OrderedJson::array();
        for (const auto &interest : category.interests)
            interests.push_back(
                {{"id", toStdString(interest.id)}, {"name", toStdString(interest.name)}});
        OrderedJson entry = OrderedJson::object();
        entry["code"] = toStdString(category.code);
        entry["name"] = toStdString(category.name);
        entry["interests"] = interests;
        list.push_back(entry);
    }
    return Reply::data(list);
}

Reply companionStatus(const EndpointContext &m, const RouteContext &route)
{
    // A copy of the record, so the four flags below come from one read of the account.
    const UserRecord user = m.currentUser(route);
    OrderedJson status = OrderedJson::object();
    status["enabled"] = user.companionEnabled;
    status["history_enabled"] = user.companionHistoryEnabled;
    status["sales_enabled"] = user.companionSalesEnabled;
    status["provider_status"] = toStdString(user.companionProviderStatus);
    return Reply::data(status);
}
} // namespace

void addCatalogRoutes(Router &router, EndpointContext &context)
{
    // The handlers capture this pointer by value and run long after this function has returned, so
    // the context must outlive the router.
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/interest-categories"), Access::Public,
               [m](const RouteContext &) { return interestCategories(*m); });
    router.add("GET", QStringLiteral("/api/v1/companion/status"), Access::SignedIn,
               [m](const RouteContext &r) { return companionStatus(*m, r); });
    addCompanionBookingRoutes(router, context);
    addCompanionCatalogRoutes(router, context);
    addCompanionBenefitRoutes(router, context);
    addCompanionMessageRoutes(router, context);
    addCompanionChangeRoutes(router, context);
    addCompanionReplacementRoutes(router, context);
    addCompanionProviderRoutes(router, context);
    addCompanionCalendarRoutes(router, context);
    addCompanionHistoryRoutes(router, context);
    addCompanionWalletRoutes(router, context);
    addCompanionIncomeRoutes(router, context);
    addCompanionMallRoutes(router, context);
}

} // namespace orvat::standin
