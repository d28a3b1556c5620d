/*
 * Serves the active content topics to signed-in accounts as one unpaged JSON array, read anew for
 * each request; the handler keeps a reference to the context, which must outlive it.
 */
#include "http/endpoint_context.h"

namespace orvat::standin {

void addTopicRoutes(Router &router, EndpointContext &context)
{
    // The catalogue is the list itself, in catalogue order.
    router.add("GET", QStringLiteral("/api/v1/content_topics"), Access::SignedIn,
               [&context](const RouteContext &) {
                   OrderedJson topics = OrderedJson::array();
                   // Nothing is sorted here, so the answer keeps the order active() returns.
                   for (const ContentTopicRecord &topic : context.world.content.topics.active()) {
                       OrderedJson item = OrderedJson::object();
                       item["id"] = topic.id;
                       item["name"] = toStdString(topic.name);
                       item["sort_order"] = topic.sortOrder;
                       topics.push_back(item);
                   }
                   return Reply::data(topics);
               });
}

} // namespace orvat::standin
