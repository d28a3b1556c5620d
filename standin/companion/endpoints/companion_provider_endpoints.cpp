/*
 * Serves the service person's side: profile, dashboard, application, availability and the open
 * requests they may claim. ProviderRoutes wraps the desk's work in a transaction, with writes also
 * going through an idempotency key, and builds the open-request views from CompanionMachine. When
 * the configuration turns control on, ProviderControl adds routes that act on an account named in
 * the body rather than on a signed-in one.
 */
#include "companion_provider_endpoints.h"

#include "companion/companion_machine.h"
#include "companion/companion_provider_desk.h"
#include "companion_page.h"
#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/idempotent_request.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "social/social_errors.h"
#include "world/database.h"
#include "world/stored_json.h"

namespace orvat::standin {

namespace {

constexpr int kPage = 20;
constexpr int kMaxPage = 50;
const QString kBuyerPhone = QStringLiteral("13800000001");

using Write = std::function<OrderedJson(CompanionProviderDesk &, qint64 userId, const Json &body)>;

class ProviderRoutes
{
public:
    explicit ProviderRoutes(EndpointContext &context)
        : m(context)
    {}

    // Runs answer with a desk and the user's id inside one transaction. It makes no check on the
    // provider status, so an account that has not applied yet can also reach its profile.
    Reply read(const RouteContext &route,
               const std::function<OrderedJson(CompanionProviderDesk &, qint64)> &answer) const
    {
        const UserRecord user = m.currentUser(route);
        Database::Transaction transaction(m.world.db());
        CompanionProviderDesk desk(m.world, m.now());
        OrderedJson data = answer(desk, user.id);
        transaction.commit();
        return Reply::data(data);
    }

    Reply write(const RouteContext &route, const Write &act) const
    {
        IdempotentRequest idempotent(m.world, route);
        // Comes before the companionEnabled check, so a repeated key still gets its first answer
        // if the service has been switched off for the account since.
        if (auto replay = idempotent.replay())
            return *replay;
        const UserRecord user = m.currentUser(route);
        if (!user.companionEnabled)
            throw forbidden(QStringLiteral("陪同服务暂不可用"));
        const Json body = jsonObjectBody(route.request);
        Database::Transaction transaction(m.world.db());
        CompanionProviderDesk desk(m.world, m.now());
        // The act is an argument of answer(), so it runs first; its changes and the remembered
        // answer are then committed together. If it throws, neither the answer nor the commit is
        // reached.
        Reply reply = idempotent.answer(act(desk, user.id, body), m.now());
        transaction.commit();
        return reply;
    }

    // MATCHING orders of others that the account may claim, newest first.
    Reply openRequests(const RouteContext &route) const
    {
        const Request &request = route.request;
        // The date filter is optional: without a value the loop below keeps each available
        // booking.
        const std::optional<QString> date = CompanionProviderDesk::serviceDateQuery(
            request.queryValue(QStringLiteral("service_date")));
        const int limit =
            request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage) : kPage;
        const UserRecord user = m.currentUser(route);
        if (user.companionProviderStatus != QLatin1String("approved"))
            throw forbidden(QStringLiteral("通过服务人员审核后才能查看可接预约"));
        // The date is part of the scope because a position only has meaning within one filtered
        // list; a cursor from one day does not fit another day or the unfiltered list.
        const QString cursorScope = QStringLiteral("companion:open-requests:%1:%2")
                                        .arg(user.id)
                                        .arg(date.value_or(QString()));
        const auto after = m.world.content.cursors.fromQuery(request, cursorScope, 1);
        const qint64 start = after ? after->value(0) : 0;
        QList<OrderedJson> all;
        {
            // The inner block ends the transaction once the views are collected; cutting the page
            // needs only the list in memory.
            Database::Transaction transaction(m.world.db());
            CompanionMachine machine(m.world, m.now());
            for (const OrderedJson &view :
                 machine.bookings(user.id, QStringLiteral("available"), QString())) {
                // Filters before paging, so positions count matches only. If three of five
                // requests fall on the date and the limit is 2, the first page holds two and its
                // cursor, 2, leads to the third match.
                if (!date || CompanionProviderDesk::startsOn(view, *date))
                    all.append(CompanionProviderDesk::withoutBuyerDetails(view));
            }
            transaction.commit();
        }
        return Reply::data(cursorPage(m, cursorScope, start, limit, all));
    }

    // One open request; an order the account may not claim is not one.
    Reply openRequest(const RouteContext &route) const
    {
        const qint64 id = pathId(route.params.value(0));
        const UserRecord user = m.currentUser(route);
        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        const auto stored = machine.market().booking(id);
        // A missing order and one where the user is not a Prospect get the same answer, so the
        // reply does not tell which it was. This must come before machine.booking builds the view.
        if (!stored || machine.roleOf(*stored, user.id) != CompanionRole::Prospect)
            throw ApiError::notFound(QStringLiteral("需求不存在或已被接取"));
        // Uses the same reduction as the list, so opening a request shows no buyer details that
        // the list leaves out.
        OrderedJson data = CompanionProviderDesk::withoutBuyerDetails(machine.booking(id, user.id));
        transaction.commit();
        return Reply::data(data);
    }

private:
    EndpointContext &m;
};

// What the control makes happen to a service person (served with --control).
class ProviderControl
{
public:
    explicit ProviderControl(EndpointContext &context)
        : m(context)
    {}

    // The control's counterpart of ProviderRoutes::read: no signed-in user and no idempotency key,
    // so repeating a call runs act again. The body may be absent, and act has to cope with missing
    // fields.
    Reply run(const RouteContext &route,
              const std::function<OrderedJson(CompanionProviderDesk &, const Json &)> &act) const
    {
        const Json body = optionalJsonObjectBody(route.request);
        Database::Transaction transaction(m.world.db());
        CompanionProviderDesk desk(m.world, m.now());
        OrderedJson data = act(desk, body);
        transaction.commit();
        return Reply::data(data);
    }

    // Finds the account by the body's phone, or by fallback when none is given. Review and
    // dashboard pass an empty fallback; the demand route passes a default buyer.
    qint64 account(const Json &body, const QString &fallback) const
    {
        return controlAccount(m, textOf(body, "phone", fallback)).id;
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionProviderRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<ProviderRoutes>(context);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        // Used only inside this pass of the loop, as it refers to base; the handlers hold their
        // own copy of routes.
        const auto add = [&router, &base](const char *method, const char *path, Handler handler) {
            router.add(method, base + QString::fromLatin1(path), Access::SignedIn,
                       std::move(handler));
        };
        add("GET", "/provider/profile", [routes](const RouteContext &r) {
            return routes->read(
                r, [](CompanionProviderDesk &desk, qint64 userId) { return desk.profile(userId); });
        });
        add("GET", "/provider/dashboard", [routes](const RouteContext &r) {
            return routes->read(r, [](CompanionProviderDesk &desk, qint64 userId) {
                return desk.dashboard(userId);
            });
        });
        add("POST", "/provider/applications", [routes](const RouteContext &r) {
            return routes->write(r,
                                 [](CompanionProviderDesk &desk, qint64 userId, const Json &body) {
                                     // The profile is read after the application in the same
                                     // transaction, so the answer already shows its effect.
                                     desk.apply(userId, body);
                                     return desk.profile(userId);
                                 });
        });
        add("POST", "/provider/availability", [routes](const RouteContext &r) {
            return routes->write(r,
                                 [](CompanionProviderDesk &desk, qint64 userId, const Json &body) {
                                     return desk.setAccepting(userId, body);
                                 });
        });
        add("GET", "/open-requests",
            [routes](const RouteContext &r) { return routes->openRequests(r); });
        add("GET", "/open-requests/{id}",
            [routes](const RouteContext &r) { return routes->openRequest(r); });
    }

    // Control routes exist only with this setting. Routes meant for every configuration have to be
    // added above this return.
    if (!context.config.control)
        return;
    auto control = std::make_shared<ProviderControl>(context);
    router.add("POST", QStringLiteral("/control/companion/provider-review"), Access::Public,
               [control](const RouteContext &r) {
                   return control->run(r, [control](CompanionProviderDesk &desk, const Json &body) {
                       const qint64 userId = control->account(body, QString());
                       // Reviews first and reads the profile after, so the caller sees the status
                       // that now holds.
                       desk.review(userId, textOf(body, "status"), textOf(body, "review_note"));
                       return desk.profile(userId);
                   });
               });
    router.add("PUT", QStringLiteral("/control/companion/provider-dashboard"), Access::Public,
               [control](const RouteContext &r) {
                   return control->run(r, [control](CompanionProviderDesk &desk, const Json &body) {
                       const qint64 userId = control->account(body, QString());
                       const auto counts = body.find("counts");
                       // Counts are hidden only by an explicit false. A missing value, null or 0
                       // is not a boolean false and leaves them shown.
                       desk.setCountsShown(userId, counts == body.end() || !counts->is_boolean() ||
                                                       counts->get<bool>());
                       return desk.dashboard(userId);
                   });
               });
    router.add("POST", QStringLiteral("/control/companion/demands"), Access::Public,
               [control](const RouteContext &r) {
                   return control->run(r, [control](CompanionProviderDesk &desk, const Json &body) {
                       const qint64 buyer = control->account(body, kBuyerPhone);
                       const auto days = body.find("days");
                       // An integer is held to 1 to 365, so 0 becomes 1 and 400 becomes 365; a
                       // missing or non-integer value, such as "5", gives 3.
                       const int ahead = days != body.end() && days->is_number_integer()
                                             ? std::clamp(days->get<int>(), 1, 365)
                                             : 3;
                       OrderedJson data = OrderedJson::object();
                       // The id goes out as a string, the form the other ids in these answers
                       // have.
                       data["id"] = toStdString(QString::number(desk.publishDemand(buyer, ahead)));
                       return data;
                   });
               });
}

} // namespace orvat::standin
