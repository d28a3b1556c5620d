/*
 * Serves a companion change for reading and takes the two writes on it, a decision and a
 * confirmation. Both writes pass through one shared frame that handles the replay of a repeated
 * request, the account's access, a fault set for the account, the transaction and the recorded
 * answer; the routes supply only the step that differs. A fault can refuse the write, drop its
 * answer or hold the answer back.
 */
#include "companion_change_endpoints.h"

#include "endpoint_context.h"
#include "http/json_body.h"
#include "query_values.h"
#include "social/idempotent_request.h"
#include "social/social_errors.h"
#include "store/companion_changes.h"
#include "store/database.h"

#include <chrono>

namespace orvat::standin {

namespace {

// As for the order writes: long enough for the network stack's own resend.
constexpr qint64 kLostAnswerMillis = 1000;

using ChangeWrite = std::function<OrderedJson(CompanionChanges &, qint64 userId, const Json &body)>;

class ChangeRoutes
{
public:
    explicit ChangeRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply read(const RouteContext &route) const
    {
        const qint64 id = pathId(route.params.value(0));
        const UserRecord user = m.currentUser(route);
        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        CompanionChanges changes(machine);
        OrderedJson data = changes.change(id, user.id);
        // The read commits as well, so anything stored while the answer is built is kept.
        transaction.commit();
        return Reply::data(data);
    }

    // The order matters. A replay is answered before the access check and before a fault is taken,
    // so a resend gets its first answer even if the service was since turned off for the account,
    // and it leaves a waiting fault for the next new write.
    Reply write(const RouteContext &route, const ChangeWrite &act) const
    {
        IdempotentRequest idempotent(m.world, route);
        const qint64 userId = route.auth().userId;
        const QString key = QString::fromLatin1(
            route.request.header("idempotency-key").value_or(QByteArray()).trimmed());
        CompanionMarket market(m.world.db());
        if (auto replay = idempotent.replay()) {
            // The recorded answer is dropped again while the mark set by loseAnswer() lasts. A
            // write made at 5000 is marked until 6000, so an immediate resend is lost too and a
            // later one with the same key gets through.
            replay->dropConnection = market.isAnswerLost(userId, key, m.now());
            return *replay;
        }
        const UserRecord user = m.currentUser(route);
        if (!user.companionEnabled)
            throw forbidden(QStringLiteral("陪同服务暂不可用"));
        const auto fault = market.takeWriteFault(user.id);
        // Thrown before the body is read or a transaction is opened, so this write changes nothing
        // and records no answer under its key.
        if (fault && fault->kind == CompanionWriteFault::Kind::Unavailable)
            throw companionUnavailable();
        Reply reply;
        try {
            const Json body = jsonObjectBody(route.request);
            Database::Transaction transaction(m.world.db());
            CompanionMachine machine(m.world, m.now());
            CompanionChanges changes(machine);
            // The change, its recorded answer and the lost mark are all made before the one
            // commit. Recording the answer later could leave a change applied with nothing to
            // replay, and a resend would run it again.
            reply = idempotent.answer(act(changes, user.id, body), m.now());
            if (fault && fault->kind == CompanionWriteFault::Kind::Drop)
                market.loseAnswer(user.id, key, m.now() + kLostAnswerMillis);
            transaction.commit();
        } catch (const ApiError &error) {
            // Without a fault the error goes on to the caller. With one it becomes a reply here,
            // because Drop and Hold below must also act on a write that failed.
            if (!fault)
                throw;
            reply = Reply::failure(error);
        }
        if (fault && fault->kind == CompanionWriteFault::Kind::Drop)
            reply.dropConnection = true;
        // The delay is set after the commit, so a successful change already stands while the
        // client is still waiting.
        if (fault && fault->kind == CompanionWriteFault::Kind::Hold)
            reply.holdFor = std::chrono::milliseconds(fault->holdMillis);
        return reply;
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
                       // Parsed before write() is entered, so the path id is dealt with before any
                       // replay or fault, and captured by value for the step that runs inside the
                       // transaction.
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
