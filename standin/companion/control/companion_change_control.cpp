/*
 * Lets a control request decide a trip change or pay for it, given the change's id. Both routes go
 * through run, which opens the transaction, builds the machine and the changes object on top of
 * it, and commits once the action has returned. The decide route also works out whose account acts
 * and fills in the version, so the request needn't carry either.
 */
#include "companion_change_control.h"

#include "companion/companion_changes.h"
#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "social/social_errors.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

using Act = std::function<OrderedJson(CompanionMachine &, CompanionChanges &, qint64 changeId,
                                      const Json &body)>;

// The id and body are parsed before the transaction opens, so a malformed request never starts
// one. If act throws, the commit is skipped and no reply is built here.
Reply run(EndpointContext &m, const RouteContext &route, const Act &act)
{
    const qint64 id = pathId(route.params.value(0));
    const Json body = optionalJsonObjectBody(route.request);
    Database::Transaction transaction(m.world.db());
    // The clock is read once for the whole request, and changes is built from this same machine,
    // so act must use the pair together.
    CompanionMachine machine(m.world, m.now());
    CompanionChanges changes(machine);
    OrderedJson data = act(machine, changes, id, body);
    transaction.commit();
    return Reply::data(data);
}

} // namespace

void addCompanionChangeControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    const QString base = QStringLiteral("/control/companion/changes/{id}");
    router.add(
        "POST", base + QStringLiteral("/decide"), Access::Public, [m](const RouteContext &r) {
            return run(*m, r,
                       [m](CompanionMachine &machine, CompanionChanges &changes, qint64 id,
                           const Json &body) {
                           const Fields fields(body);
                           qint64 actor = 0;
                           if (const auto phone = fields.optionalText("phone", 32)) {
                               actor = controlAccount(*m, *phone).id;
                           } else {
                               // Without a phone the actor is found in two steps, from the change
                               // to its booking and from there to the provider. If the booking
                               // holds provider 42, then 42 decides. A booking without an integer
                               // provider ends in a conflict, as there is nobody to act for.
                               const Json booking = machine.document(changes.bookingOf(id));
                               const auto provider = booking.find("provider_user_id");
                               if (provider == booking.end() || !provider->is_number_integer())
                                   throw stateConflict(
                                       QStringLiteral("这一步没有可代为操作的账号"));
                               actor = provider->get<qint64>();
                           }
                           Json request = Json::object();
                           // Read inside the same transaction as the decision, so the version sent
                           // is the change's current one.
                           request["expected_version"] = changes.versionOf(id);
                           // Only presence and length are checked here; the text is handed on to
                           // decide without being compared with the accepted words.
                           request["decision"] = toStdString(fields.text("decision", 16));
                           return changes.decide(id, actor, request);
                       });
        });
    router.add("POST", base + QStringLiteral("/pay"), Access::Public, [m](const RouteContext &r) {
        return run(*m, r,
                   [](CompanionMachine &, CompanionChanges &changes, qint64 id, const Json &) {
                       return changes.payDifference(id);
                   });
    });
}

} // namespace orvat::standin
