/*
 * Serves the replacement-offer routes by running each request through one of two shared frames,
 * one for reads and one for writes. A handler converts the path id where there is one and passes
 * in a small function. The frame finds the user, opens a transaction, builds the replacement rules
 * for the current time and calls that function with them. What it returns becomes the data of the
 * reply, and the only state shared between requests here is the reference to the context.
 */
#include "companion_replacement_endpoints.h"

#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_replacements.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

using Read = std::function<OrderedJson(CompanionReplacements &, qint64 userId)>;
using Write = std::function<OrderedJson(CompanionReplacements &, qint64 userId, const Json &body)>;

class ReplacementRoutes
{
public:
    explicit ReplacementRoutes(EndpointContext &context)
        : m(context)
    {}

    // Commits although it serves GET routes, so anything the act changes while working out its
    // answer is kept. An exception from the act skips the commit.
    Reply read(const RouteContext &route, const Read &act) const
    {
        const UserRecord user = m.currentUser(route);
        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        CompanionReplacements replacements(machine, m.world);
        OrderedJson data = act(replacements, user.id);
        transaction.commit();
        return Reply::data(data);
    }

    Reply write(const RouteContext &route, const Write &act) const
    {
        // The key comes first: a repeat that replay() answers returns here, before the companion
        // service is checked, the body is parsed or a transaction is opened.
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        const UserRecord user = m.currentUser(route);
        if (!user.companionEnabled)
            throw forbidden(QStringLiteral("陪同服务暂不可用"));
        const Json body = jsonObjectBody(route.request);
        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        CompanionReplacements replacements(machine, m.world);
        // The act runs first, as an argument, so when it throws, answer() is never entered.
        // Otherwise answer() runs before the commit, and what it stores in this database is
        // committed together with the act's changes.
        Reply reply = idempotent.answer(act(replacements, user.id, body), m.now());
        transaction.commit();
        return reply;
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionReplacementRoutes(Router &router, EndpointContext &context)
{
    // Each handler captures this pointer by value, which keeps the object alive after this
    // function returns. The context behind it is only referenced and must outlast the handlers.
    auto routes = std::make_shared<ReplacementRoutes>(context);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/provider/replacement-offers"), Access::SignedIn,
                   [routes](const RouteContext &r) {
                       return routes->read(r, [](CompanionReplacements &all, qint64 userId) {
                           return wholePage(all.offers(userId));
                       });
                   });
        router.add("GET", base + QStringLiteral("/bookings/{id}/replacement-offers"),
                   Access::SignedIn, [routes](const RouteContext &r) {
                       const qint64 id = pathId(r.params.value(0));
                       return routes->read(r, [id](CompanionReplacements &all, qint64 userId) {
                           return wholePage(all.ofBooking(id, userId));
                       });
                   });
        router.add("GET", base + QStringLiteral("/replacement-offers/{id}"), Access::SignedIn,
                   [routes](const RouteContext &r) {
                       const qint64 id = pathId(r.params.value(0));
                       return routes->read(r, [id](CompanionReplacements &all, qint64 userId) {
                           return all.offer(id, userId);
                       });
                   });
        router.add("POST", base + QStringLiteral("/replacement-offers/{id}/decisions"),
                   Access::SignedIn, [routes](const RouteContext &r) {
                       // Converted before write() is entered, so the path id is settled before the
                       // idempotency key is looked at.
                       const qint64 id = pathId(r.params.value(0));
                       return routes->write(
                           r, [id](CompanionReplacements &all, qint64 userId, const Json &body) {
                               return all.decide(id, userId, body);
                           });
                   });
        router.add("POST", base + QStringLiteral("/replacement-offers/{id}/handover"),
                   Access::SignedIn, [routes](const RouteContext &r) {
                       const qint64 id = pathId(r.params.value(0));
                       return routes->write(
                           r, [id](CompanionReplacements &all, qint64 userId, const Json &body) {
                               return all.handover(id, userId, body);
                           });
                   });
    }
}

} // namespace orvat::standin
