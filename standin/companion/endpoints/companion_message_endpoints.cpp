/*
 * Reads and sends the messages of one booking. Listing goes backwards in time: its cursor holds
 * the id of the oldest message already given, and the next page continues from there. Sending goes
 * through companionWrite and leaves the rules on the text and the order to sendCompanionMessage.
 */
#include "companion_message_endpoints.h"

#include "companion_write.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_messages.h"
#include "world/database.h"

#include <chrono>

namespace orvat::standin {

namespace {

constexpr int kPage = 20;
constexpr int kMaxPage = 50;

class CompanionMessageRoutes
{
public:
    explicit CompanionMessageRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply list(const RouteContext &route) const
    {
        const Request &request = route.request;
        const qint64 bookingId = pathId(route.params.value(0));
        const int limit =
            request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage) : kPage;
        const UserRecord user = m.currentUser(route);
        // Ties the cursor to both the booking and the account, so it fits no other conversation
        // and no other reader.
        const QString scope =
            QStringLiteral("companion:messages:%1:%2").arg(bookingId).arg(user.id);
        const auto after = m.world.content.cursors.fromQuery(request, scope, 1);

        Database::Transaction transaction(m.world.db());
        CompanionMachine machine(m.world, m.now());
        // Its result is not used; it runs before the messages are read so that an exception from
        // it ends the request with none given out.
        companionMessageChannel(machine, bookingId, user.id);
        CompanionMessages messages(m.world.db());
        // Without a cursor no starting id is passed, and the page begins at the newest message.
        const QList<OrderedJson> page =
            messages.page(bookingId, after ? std::optional(after->value(0)) : std::nullopt, limit);
        transaction.commit();

        OrderedJson items = OrderedJson::array();
        for (const OrderedJson &message : page)
            items.push_back(message);
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        data["next_cursor"] = nullptr;
        if (!page.isEmpty()) {
            // The page runs from newest to oldest, so its last entry has the lowest position; ids
            // are strings in the JSON and are parsed back to a number. If a page holds 9, 8 and 7,
            // the cursor carries 7. As it is an id and not an index, messages sent in between do
            // not shift the next page.
            const qint64 oldest = toQString(page.last()["id"].get<std::string>()).toLongLong();
            // Asked separately because a full page does not prove that more follow.
            if (messages.hasOlder(bookingId, oldest))
                data["next_cursor"] = toStdString(m.world.content.cursors.encode(scope, {oldest}));
        }
        return Reply::data(data);
    }

    // A companion write like the order's: its key is required and remembered
    // with the answer, and what the control arranged for the account's next
    // write happens to this one.
    Reply send(const RouteContext &route) const
    {
        const qint64 bookingId = pathId(route.params.value(0));
        return companionWrite(m, route, [this, bookingId](qint64 userId, const Json &body) {
            CompanionMachine machine(m.world, m.now());
            return sendCompanionMessage(m.world, machine, bookingId, userId, body, m.now());
        });
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionMessageRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<CompanionMessageRoutes>(context);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        const QString path = base + QStringLiteral("/bookings/{id}/messages");
        router.add("GET", path, Access::SignedIn,
                   [routes](const RouteContext &r) { return routes->list(r); });
        router.add("POST", path, Access::SignedIn,
                   [routes](const RouteContext &r) { return routes->send(r); });
    }
}

} // namespace orvat::standin
