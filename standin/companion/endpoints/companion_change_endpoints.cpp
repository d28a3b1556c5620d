/*
 * Serves trip changes: reading one, deciding on it and confirming it, under both API versions.
 * Each request builds its own CompanionMachine and a CompanionChanges on top of it. Reads open and
 * commit their own transaction in ChangeRoutes::read, while writes hand their step to
 * companionWrite, which calls it with the user id and the JSON body.
 */
#include "companion_change_endpoints.h"

#include "companion_write.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_changes.h"
#include "world/database.h"

#include <chrono>

namespace orvat::standin {

namespace {

using ChangeWrite = std::function<OrderedJson(CompanionChanges &, qint64 userId, const Json &body)>;

class ChangeRoutes
{
public:
    explicit ChangeRoutes(EndpointContext &context)
        : m(context)
    {}

    // Passes the user's id along with the change id, so CompanionChanges can answer according to
    // who is asking.
    Reply read(const RouteContext &route) const
    {
        const qint64 id = pathId(route.params.value(0));
        const UserRecord user = m.currentUser(route);
        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        CompanionChanges changes(machine);
        OrderedJson data = changes.change(id, user.id);
        // Committed although this is a read, so anything stored while the change was being worked
        // out is kept. An exception from change() leaves before this line.
        transaction.commit();
        return Reply::data(data);
    }

    // Gives companionWrite no admission check, so closed sales do not stop a decision or a
    // confirmation on a trip already ordered.
    Reply write(const RouteContext &route, const ChangeWrite &act) const
    {
        return companionWrite(m, route, [this, &act](qint64 userId, const Json &body) {
            // Declared before changes, which is built from it, so the machine is also destroyed
            // after it.
            CompanionMachine machine(m.world, m.now());
            CompanionChanges changes(machine);
            return act(changes, userId, body);
        });
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionChangeRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<ChangeRoutes>(context);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/changes/{id}"), Access::SignedIn,
                   [routes](const RouteContext &r) { return routes->read(r); });
        router.add("POST", base + QStringLiteral("/changes/{id}/decisions"), Access::SignedIn,
                   [routes](const RouteContext &r) {
                       // Parsed here and captured by value, since the inner callback receives only
                       // the user id and the body.
                       const qint64 id = pathId(r.params.value(0));
                       return routes->write(
                           r, [id](CompanionChanges &changes, qint64 userId, const Json &body) {
                               return changes.decide(id, userId, body);
                           });
                   });
        router.add("POST", base + QStringLiteral("/changes/{id}/confirm"), Access::SignedIn,
                   [routes](const RouteContext &r) {
                       const qint64 id = pathId(r.params.value(0));
                       return routes->write(
                           r, [id](CompanionChanges &changes, qint64 userId, const Json &body) {
                               return changes.confirm(id, userId, body);
                           });
                   });
    }
}

} // namespace orvat::standin
