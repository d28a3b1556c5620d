/*
 * Writes into an order's message channel as an account the control chooses. The handler finds the
 * booking, settles who writes and then leaves the message itself to sendCompanionMessage. All of
 * this runs on one CompanionMachine inside one transaction, which is committed only once the
 * message has been accepted.
 */
#include "companion_message_control.h"

#include "companion/companion_messages.h"
#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "social/social_errors.h"
#include "world/database.h"

namespace orvat::standin {

void addCompanionMessageControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/companion/bookings/{id}/messages"), Access::Public,
               [m](const RouteContext &route) {
                   const qint64 bookingId = pathId(route.params.value(0));
                   const Json body = jsonObjectBody(route.request);
                   Database::Transaction transaction(m->world.db());
                   CompanionMachine machine(m->world, m->now());
                   const auto booking = machine.market().booking(bookingId);
                   if (!booking)
                       throw ApiError::notFound(QStringLiteral("预约不存在"));
                   qint64 writer = 0;
                   if (const auto phone = Fields(body).optionalText("phone", 32)) {
                       writer = controlAccount(*m, *phone).id;
                   } else {
                       // Without a phone the writer comes from the stored order. The key may be
                       // missing or hold something other than an integer, such as null; then there
                       // is no account to write as and the request is refused.
                       const auto provider = booking->find("provider_user_id");
                       if (provider == booking->end() || !provider->is_number_integer())
                           throw companionNotAllowed();
                       writer = provider->get<qint64>();
                   }
                   // The body goes on whole, since only phone has been looked at so far; the text
                   // is still unchecked at this point.
                   OrderedJson data =
                       sendCompanionMessage(m->world, machine, bookingId, writer, body, m->now());
                   transaction.commit();
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
