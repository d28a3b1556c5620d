/*
 * Registers three PUT routes that adjust companion sales and quoting while the program runs. Each
 * handler checks its JSON body before it writes. The sales switch goes straight into the users
 * table, while the other two routes build a CompanionCatalog over the world's database for the
 * length of the request. Those two answer with settings read back from the catalogue after the
 * write, whereas the sales route echoes its input.
 */
#include "companion_catalog_control.h"

#include "companion/companion_catalog.h"
#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"
#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

constexpr qint64 kMaxQuoteLifeSeconds = 3600;

// Absent and null both give nullopt, and the caller decides what that means. Both bounds are
// inclusive. A string or a fraction is refused instead of being converted, so "2" and 2.0 fail
// where 2 passes.
std::optional<qint64> wholeNumber(const Json &body, const char *key, qint64 min, qint64 max)
{
    const auto it = body.find(key);
    // Null has to be handled before the type test below, which would otherwise refuse it as a
    // non-integer.
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer() || it->get<qint64>() < min || it->get<qint64>() > max)
        throw Fields(body).invalid(key);
    return it->get<qint64>();
}

OrderedJson settingsJson(const CompanionCatalog &catalog)
{
    OrderedJson json = OrderedJson::object();
    // Undoes the multiplication done by the quote-life route: 90 seconds are set as 90000 and
    // shown as 90 again.
    json["quote_life_seconds"] = catalog.quoteLifeMillis() / 1000;
    json["direct_demand_options"] = catalog.directDemandOptionsJson();
    return json;
}

} // namespace

void addCompanionCatalogControlRoutes(Router &router, EndpointContext &context)
{
    // The handlers run after this function has returned, so they copy this pointer, and the
    // context must outlive the routes.
    EndpointContext *m = &context;
    router.add("PUT", QStringLiteral("/control/companion/sales"), Access::Public,
               [m](const RouteContext &r) {
                   const Json body = jsonObjectBody(r.request);
                   const Fields fields(body);
                   const QString phone = fields.text("phone", 32);
                   const bool enabled = fields.flag("enabled");
                   const qint64 userId = controlAccount(*m, phone).id;
                   m->world.db()
                       .prepare("UPDATE users SET companion_sales_enabled = ?1 WHERE id = ?2")
                       .bindAll(enabled, userId)
                       .run();
                   OrderedJson json = OrderedJson::object();
                   json["phone"] = toStdString(phone);
                   json["sales_enabled"] = enabled;
                   return Reply::data(json);
               });
    router.add("PUT", QStringLiteral("/control/companion/quote-life"), Access::Public,
               [m](const RouteContext &r) {
                   const Json body = jsonObjectBody(r.request);
                   const auto seconds = wholeNumber(body, "seconds", 1, kMaxQuoteLifeSeconds);
                   CompanionCatalog catalog(m->world.db());
                   // A missing or null value resets the life to the default instead of leaving it
                   // alone, so an empty object is also a reset.
                   catalog.setQuoteLifeMillis(seconds ? *seconds * 1000
                                                      : CompanionCatalog::kDefaultQuoteLifeMillis);
                   return Reply::data(settingsJson(catalog));
               });
    router.add("PUT", QStringLiteral("/control/companion/direct-demand-options"), Access::Public,
               [m](const RouteContext &r) {
                   const Json body = jsonObjectBody(r.request);
                   // Both values are checked before either is written, so a bad terms_version
                   // can't leave a new services value behind.
                   const auto services = wholeNumber(body, "services", 1, 2);
                   const auto terms =
                       wholeNumber(body, "terms_version", 1, std::numeric_limits<int>::max());
                   CompanionCatalog catalog(m->world.db());
                   // Here nullopt means "leave as it is", unlike in the quote-life route. An empty
                   // object therefore changes nothing and just returns the current settings.
                   if (services)
                       catalog.setDirectDemandServices(int(*services));
                   if (terms)
                       catalog.setTermsVersion(*terms);
                   return Reply::data(settingsJson(catalog));
               });
}

} // namespace orvat::standin
