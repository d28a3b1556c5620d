/*
 * Two control routes on replacements: one proposes an account for a booking, the other shows the
 * handover code. Both go through run, which prepares the id, the body and a CompanionReplacements
 * and commits once the act has returned. The {id} is a booking's in the first route and a
 * replacement's in the second.
 */
#include "companion_replacement_control.h"

#include "companion/companion_replacements.h"
#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "social/social_errors.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

using Act = std::function<OrderedJson(CompanionReplacements &, qint64 id, const Json &body)>;

// An act reports a refusal by throwing, which skips the commit; whatever it returns is committed
// and answered as a success. The body is read as optional because the GET route shares this path
// and has no use for one.
Reply run(EndpointContext &m, const RouteContext &route, const Act &act)
{
    const qint64 id = pathId(route.params.value(0));
    const Json body = optionalJsonObjectBody(route.request);
    Database::Transaction transaction(m.world.db());
    CompanionMachine machine(m.world, m.now());
    CompanionReplacements replacements(machine, m.world);
    OrderedJson data = act(replacements, id, body);
    transaction.commit();
    return Reply::data(data);
}

} // namespace

void addCompanionReplacementControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/companion/bookings/{id}/replacement"),
               Access::Public, [m](const RouteContext &r) {
                   // The phone is resolved to an account before propose is called, so propose
                   // works with ids alone.
                   return run(*m, r, [m](CompanionReplacements &all, qint64 id, const Json &body) {
                       return all.propose(id, controlAccount(*m, body, "phone").id);
                   });
               });
    router.add("GET", QStringLiteral("/control/companion/replacements/{id}/code"), Access::Public,
               [m](const RouteContext &r) {
                   return run(*m, r, [](CompanionReplacements &all, qint64 id, const Json &) {
                       const auto code = all.issuedCode(id);
                       if (!code)
                           throw ApiError::notFound(QStringLiteral("还没有出示交接码"));
                       OrderedJson json = OrderedJson::object();
                       json["code"] = code->toStdString();
                       return json;
                   });
               });
}

} // namespace orvat::standin
