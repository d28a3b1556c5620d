/*
 * Registers ten companion catalogue routes on the router, the same set under the v1 and v2 bases.
 * The reads take their answer straight from CompanionCatalog. The writes go through
 * CatalogRoutes::write, which says whether the call needs open sales and gives companionWrite a
 * callback that builds a CompanionQuotes and lets it do the work. The handlers share one
 * CatalogRoutes, which holds nothing but a reference to the endpoint context, so it carries no
 * state from one request to the next.
 */
#include "companion_catalog_endpoints.h"

#include "companion_write.h"
#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_quotes.h"
#include "world/database.h"

#include <chrono>

namespace orvat::standin {

namespace {

// Decides what a switched-off companionSalesEnabled means for a write: New is refused, Existing
// goes through.
enum class Sale {
    New,      // makes a new order: only while sales are open
    Existing, // changes an order the buyer already has
};

using Act = std::function<OrderedJson(CompanionQuotes &, qint64 userId, const Json &body)>;

class CatalogRoutes
{
public:
    explicit CatalogRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply products() const
    {
        OrderedJson items = OrderedJson::array();
        for (const CompanionProductRecord &product : CompanionCatalog::products())
            items.push_back(CompanionCatalog::productJson(product, m.now()));
        return Reply::data(wholePage(items));
    }

    Reply product(const RouteContext &route) const
    {
        // An id the catalogue does not know ends in the error below, so the result can be
        // dereferenced after it.
        const auto found = CompanionCatalog::product(route.params.value(0));
        if (!found)
            throw ApiError::notFound(QStringLiteral("服务不存在或已下架"));
        return Reply::data(CompanionCatalog::productJson(*found, m.now()));
    }

    Reply demandOptions() const
    {
        OrderedJson items = OrderedJson::array();
        // Pricing rules are CompanionProductRecords too, so productJson writes them and they have
        // the same shape as the entries of products().
        for (const CompanionProductRecord &rule : CompanionCatalog::pricingRules())
            items.push_back(CompanionCatalog::productJson(rule, m.now()));
        return Reply::data(wholePage(items));
    }

    Reply directDemandOptions() const
    {
        // The catalogue object is built on the world's database for this call, and its JSON is the
        // whole answer, without the items and next_cursor wrapper of the other lists.
        return Reply::data(CompanionCatalog(m.world.db()).directDemandOptionsJson());
    }

    // A write: its key is required and remembered with the answer; what the
    // control arranged for the account's next write happens to this one.
    Reply write(const RouteContext &route, Sale sale, const Act &act) const
    {
        // Looks at the account's switch only for a new order, so closing sales does not stop a
        // buyer from changing an order already made.
        const auto admit = [sale](const UserRecord &user) {
            if (sale == Sale::New && !user.companionSalesEnabled)
                throw forbidden(QStringLiteral("当前暂未开放新预约"));
        };
        return companionWrite(
            m, route,
            [this, &act](qint64 userId, const Json &body) {
                // Built anew for each call, so the whole write is worked out against the one
                // instant passed here.
                CompanionQuotes quotes(m.world, m.now());
                return act(quotes, userId, body);
            },
            admit);
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionCatalogRoutes(Router &router, EndpointContext &context)
{
    // Each handler keeps a copy of this pointer, so the object lives as long as the routes do. The
    // context is held by reference and has to outlive them.
    auto routes = std::make_shared<CatalogRoutes>(context);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        // Captures base by reference, so it may be called only within this pass of the loop; the
        // handlers it registers outlive the pass and must not refer to base.
        const auto add = [&router, &base](const char *method, const char *path, Handler handler) {
            router.add(method, base + QString::fromLatin1(path), Access::SignedIn,
                       std::move(handler));
        };
        add("GET", "/products", [routes](const RouteContext &) { return routes->products(); });
        add("GET", "/products/{id}",
            [routes](const RouteContext &r) { return routes->product(r); });
        add("GET", "/demand-options",
            [routes](const RouteContext &) { return routes->demandOptions(); });
        add("GET", "/direct-demand-options",
            [routes](const RouteContext &) { return routes->directDemandOptions(); });

        add("POST", "/quotes", [routes](const RouteContext &r) {
            return routes->write(r, Sale::New,
                                 [](CompanionQuotes &quotes, qint64 userId, const Json &body) {
                                     return quotes.quote(userId, body);
                                 });
        });
        add("POST", "/demand-quotes", [routes](const RouteContext &r) {
            return routes->write(r, Sale::New,
                                 [](CompanionQuotes &quotes, qint64 userId, const Json &body) {
                                     return quotes.demandQuote(userId, body);
                                 });
        });
        add("POST", "/direct-demand-quotes", [routes](const RouteContext &r) {
            return routes->write(r, Sale::New,
                                 [](CompanionQuotes &quotes, qint64 userId, const Json &body) {
                                     return quotes.directDemandQuote(userId, body);
                                 });
        });
        add("POST", "/bookings", [routes](const RouteContext &r) {
            return routes->write(r, Sale::New,
                                 [](CompanionQuotes &quotes, qint64 userId, const Json &body) {
                                     return quotes.createBooking(userId, body);
                                 });
        });
        add("POST", "/bookings/{id}/requote", [routes](const RouteContext &r) {
            // The id is parsed before companionWrite is entered, and the callback captures the
            // number by value.
            const qint64 id = pathId(r.params.value(0));
            // Counts as a new sale although the path names an existing booking: a re-quote is
            // refused while sales are closed.
            return routes->write(r, Sale::New,
                                 [id](CompanionQuotes &quotes, qint64 userId, const Json &body) {
                                     return quotes.requote(id, userId, body);
                                 });
        });
        add("POST", "/bookings/{id}/revise", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            // The one write here that an account with sales closed can still make.
            return routes->write(r, Sale::Existing,
                                 [id](CompanionQuotes &quotes, qint64 userId, const Json &body) {
                                     return quotes.revise(id, userId, body);
                                 });
        });
    }
}

} // namespace orvat::standin
