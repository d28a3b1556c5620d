/*
 * Turns HTTP requests on companion orders into calls on CompanionMachine, with one route table for
 * both API versions. A request takes one of three paths: bookings builds a list and cuts a page
 * from it, read runs a query in a transaction that is committed, and write passes through
 * companionWrite, which supplies the user id and the body. The machine is built anew for each
 * request with the current time, so the routes keep no order state of their own between requests.
 */
#include "companion_booking_endpoints.h"

#include "companion_write.h"
#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_machine.h"
#include "companion/companion_provider_desk.h"
#include "companion/companion_replacements.h"
#include "world/database.h"

#include <chrono>

namespace orvat::standin {

namespace {

// The page size when the query has no limit; a limit that is given goes through queryLimit with
// kMaxPage instead.
constexpr int kPage = 20;
constexpr int kMaxPage = 50;

using Write = std::function<OrderedJson(CompanionMachine &, qint64 userId, const Json &body)>;

// Holds nothing but the context reference, which is why one object can serve all the routes. The
// context must outlive them.
class CompanionRoutes
{
public:
    explicit CompanionRoutes(EndpointContext &context)
        : m(context)
    {}

    // The query is checked first, then the matching orders are collected in a transaction, and the
    // page is cut last, after that transaction has ended.
    Reply bookings(const RouteContext &route) const
    {
        const Request &request = route.request;
        // There is no default scope: a missing one is refused just like an unknown word.
        const std::optional<QString> scope = request.queryValue(QStringLiteral("scope"));
        if (!scope || (*scope != QLatin1String("buyer") && *scope != QLatin1String("provider") &&
                       *scope != QLatin1String("available")))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 scope 无效"));
        // "all" and a missing status_group both end up as an empty group, and so share the same
        // cursor scope below.
        QString group = request.queryValue(QStringLiteral("status_group")).value_or(QString());
        if (group == QLatin1String("all"))
            group.clear();
        const int limit =
            request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage) : kPage;
        // The workbench lists a service person's orders of one Beijing date.
        const std::optional<QString> date = CompanionProviderDesk::serviceDateQuery(
            request.queryValue(QStringLiteral("service_date")));
        const UserRecord user = m.currentUser(route);
        // Names the list a cursor belongs to, so it must hold every value that changes which
        // orders are listed. Account 7 asking for all its buyer orders without a date gives
        // "companion:bookings:7:buyer::". The three texts are filled in by a single arg call, so a
        // "%4" sent as the group is not mistaken for a placeholder.
        const QString cursorScope = QStringLiteral("companion:bookings:%1:%2:%3:%4")
                                        .arg(user.id)
                                        .arg(*scope, group, date.value_or(QString()));
        // The same cursorScope goes to fromQuery here and to cursorPage at the end; if the two
        // differed, the next page would not match its cursor.
        const auto after = m.world.content.cursors.fromQuery(request, cursorScope, 1);
        const qint64 start = after ? after->value(0) : 0;

        QList<OrderedJson> all;
        {
            Database::Transaction transaction(m.world.db());
            CompanionMachine machine(m.world, m.now());
            // Only an approved service person may see orders open for claiming. The other two
            // scopes need no approval.
            if (*scope == QLatin1String("available") &&
                user.companionProviderStatus != QLatin1String("approved"))
                throw forbidden(QStringLiteral("通过服务人员审核后才能查看可接预约"));
            // An account with its history switched off gets an empty buyer or provider list, not
            // an error. The available scope is exempt, as it doesn't list the account's own past
            // orders.
            if (user.companionHistoryEnabled || *scope == QLatin1String("available"))
                all = machine.bookings(user.id, *scope, group);
            // Filtered before the page is cut, so orders of other dates don't use up places: with
            // a limit of 20, a page can still hold 20 orders of the wanted date.
            if (date)
                all.removeIf([&date](const OrderedJson &view) {
                    return !CompanionProviderDesk::startsOn(view, *date);
                });
            transaction.commit();
        }
        return Reply::data(cursorPage(m, cursorScope, start, limit, all));
    }

    // A read that may change the world (a lapsed hold, a settled payment).
    Reply read(const RouteContext &route,
               const std::function<OrderedJson(CompanionMachine &, qint64 userId)> &answer) const
    {
        const UserRecord user = m.currentUser(route);
        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        OrderedJson data = answer(machine, user.id);
        // Skipped when answer throws, so a refused read does not commit.
        transaction.commit();
        return Reply::data(data);
    }

    // A write: its key is required and remembered with the answer; what the
    // control arranged for the account's next write happens to this one.
    Reply write(const RouteContext &route, const Write &act) const
    {
        // The machine is built inside the callback, so it takes its time when the act really runs
        // and isn't made at all if companionWrite answers without calling it.
        return companionWrite(m, route, [this, &act](qint64 userId, const Json &body) {
            CompanionMachine machine(m.world, m.now());
            return act(machine, userId, body);
        });
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionBookingRoutes(Router &router, EndpointContext &context)
{
    // Each handler holds a copy of this shared pointer, which keeps the object alive after this
    // function has returned.
    auto routes = std::make_shared<CompanionRoutes>(context);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        // This helper refers to router and base by reference and is good only within the loop
        // turn. Handlers that run later must not capture it or base.
        const auto add = [&router, &base](const char *method, const char *path, Handler handler) {
            router.add(method, base + QString::fromLatin1(path), Access::SignedIn,
                       std::move(handler));
        };
        add("GET", "/bookings", [routes](const RouteContext &r) { return routes->bookings(r); });
        // The id is parsed before read opens its transaction and is captured by value, since the
        // inner lambda needs nothing else from the route.
        add("GET", "/bookings/{id}", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->read(r, [id](CompanionMachine &machine, qint64 userId) {
                return machine.booking(id, userId);
            });
        });
        add("GET", "/bookings/{id}/changes", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->read(r, [id](CompanionMachine &machine, qint64 userId) {
                // The list is answered in one piece: neither a limit nor a cursor is read on this
                // route.
                return wholePage(machine.changes(id, userId));
            });
        });
        add("GET", "/bookings/{id}/cancellation-requests", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->read(r, [id](CompanionMachine &machine, qint64 userId) {
                return wholePage(machine.cancellationRequests(id, userId));
            });
        });
        // Here {id} is the payment attempt's own id, not the booking's; refunds and disputes below
        // are likewise read by their own ids. The user id goes along so the machine knows who is
        // asking.
        add("GET", "/payment-attempts/{id}", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->read(r, [id](CompanionMachine &machine, qint64 userId) {
                return machine.paymentAttempt(id, userId);
            });
        });
        add("GET", "/payment-attempts/{id}/detail", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->read(r, [id](CompanionMachine &machine, qint64 userId) {
                return machine.paymentDetail(id, userId);
            });
        });
        add("GET", "/refunds/{id}", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->read(r, [id](CompanionMachine &machine, qint64 userId) {
                return machine.refundRecord(id, userId);
            });
        });
        add("GET", "/disputes/{id}", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->read(r, [id](CompanionMachine &machine, qint64 userId) {
                return machine.disputeRecord(id, userId);
            });
        });
        add("GET", "/delegate-grants", [routes](const RouteContext &r) {
            return routes->read(r, [](CompanionMachine &machine, qint64 userId) {
                return wholePage(machine.delegateGrants(userId));
            });
        });

        // CompanionReplacements needs the World besides the machine. The handler captures a
        // pointer to it because it runs long after this function.
        World *world = &context.world;
        add("POST", "/bookings/{id}/confirmation-code", [routes, world](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->write(r, [id, world](CompanionMachine &machine, qint64 userId,
                                                const Json &body) {
                // A replacement's handover code follows the replacement's rules.
                if (companionHandoverCodeRequest(body))
                    return CompanionReplacements(machine, *world).handoverCode(id, userId, body);
                return machine.confirmationCode(id, userId, body);
            });
        });
        add("POST", "/bookings/{id}/cancellation-requests", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->write(r,
                                 [id](CompanionMachine &machine, qint64 userId, const Json &body) {
                                     return machine.requestCancellation(id, userId, body);
                                 });
        });
        // One POST route is made for each segment the machine names, and the handler passes that
        // same segment back to act. An action added to actionSegments therefore gets its route
        // with no change here.
        for (const QString &segment : CompanionMachine::actionSegments()) {
            // The segment becomes part of the path through Latin-1, so it must hold no characters
            // outside it. The bytes stay in a variable because constData points into them while
            // add copies the text.
            const QByteArray path = "/bookings/{id}/" + segment.toLatin1();
            // The segment is captured by value in both lambdas, as the loop's reference is gone by
            // the time a request arrives.
            add("POST", path.constData(), [routes, segment](const RouteContext &r) {
                const qint64 id = pathId(r.params.value(0));
                return routes->write(
                    r, [id, segment](CompanionMachine &machine, qint64 userId, const Json &body) {
                        return machine.act(id, userId, segment, body);
                    });
            });
        }
        // From here on {id} names the cancellation request or the grant itself, so the path
        // doesn't say which booking is meant.
        add("POST", "/cancellation-requests/{id}/decisions", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->write(r,
                                 [id](CompanionMachine &machine, qint64 userId, const Json &body) {
                                     return machine.decideCancellation(id, userId, body);
                                 });
        });
        add("POST", "/delegate-grants/{id}/decisions", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->write(r,
                                 [id](CompanionMachine &machine, qint64 userId, const Json &body) {
                                     return machine.decideGrant(id, userId, body);
                                 });
        });
        add("POST", "/delegate-grants/{id}/revoke", [routes](const RouteContext &r) {
            const qint64 id = pathId(r.params.value(0));
            return routes->write(r,
                                 [id](CompanionMachine &machine, qint64 userId, const Json &body) {
                                     return machine.revokeGrant(id, userId, body);
                                 });
        });
    }
}

} // namespace orvat::standin
