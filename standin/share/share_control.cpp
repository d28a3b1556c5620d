/*
 * Shows a test every share link handed out and every share event recorded, in one reply. It only
 * reads the shared store and copies each record into JSON; links and events are separate lists
 * that a test joins by share_id.
 */
#include "share_control.h"

#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "social/social_errors.h"

namespace orvat::standin {

void addShareControlRoutes(Router &router, EndpointContext &context)
{
    // The handler keeps a reference to the context, which must therefore outlive the router.
    router.add("GET", QStringLiteral("/control/share/links"), Access::Public,
               [&context](const RouteContext &) {
                   const Shares &shares = context.world.shares;
                   OrderedJson links = OrderedJson::array();
                   for (const CreatedShareLink &link : shares.allCreated()) {
                       OrderedJson item = OrderedJson::object();
                       item["share_id"] = link.shareId;
                       // Put together just as the link endpoint does it, from origin, "/s/" and
                       // token, so the text can be compared directly with what the client
                       // received.
                       item["share_url"] =
                           toStdString(context.origin() + QStringLiteral("/s/") + link.token);
                       item["user_id"] = link.userId;
                       item["target_type"] = toStdString(link.targetType);
                       item["target_id"] = link.targetId;
                       links.push_back(item);
                   }
                   OrderedJson events = OrderedJson::array();
                   // Events carry no address of their own, only the id of the link they belong to.
                   for (const ShareEventRecord &event : shares.events()) {
                       OrderedJson item = OrderedJson::object();
                       item["share_id"] = event.shareId;
                       item["user_id"] = event.userId;
                       item["event_type"] = toStdString(event.eventType);
                       item["share_mode"] = toStdString(event.shareMode);
                       item["client_event_id"] = toStdString(event.clientEventId);
                       events.push_back(item);
                   }
                   OrderedJson data = OrderedJson::object();
                   data["links"] = links;
                   data["events"] = events;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
