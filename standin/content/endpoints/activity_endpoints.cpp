/*
 * Answers a signed-in account's request for one activity. The route looks up the activity, then
 * the account's own entry post in it, and activityJson turns both into the reply body. Only the
 * entry post id depends on the account; the rest comes from the activity record and the origin
 * used for the cover's link.
 */
#include "http/endpoint_context.h"
#include "media/media_urls.h"
#include "account/user_json.h"
#include "http/query_values.h"

namespace orvat::standin {

namespace {

// Shared by the topics list and participation_topic, so a changed key alters both.
OrderedJson topicJson(const ActivityTopicRecord &topic)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = topic.id;
    json["name"] = toStdString(topic.name);
    json["sort_order"] = topic.sortOrder;
    json["role"] = toStdString(topic.role);
    return json;
}

// One activity as the signed-in account sees it: its entry post is the
// newest post the account published into it.
OrderedJson activityJson(const ActivityRecord &activity, std::optional<qint64> entryPostId,
                         const QString &origin)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = activity.id;
    json["title"] = toStdString(activity.title);
    json["summary"] = toStdString(activity.summary);
    json["content"] = toStdString(activity.content);
    // Without a cover the key is still sent, as an empty string rather than null.
    json["cover_url"] =
        activity.coverAssetId ? toStdString(mediaUrl(origin, *activity.coverAssetId)) : "";
    json["starts_at"] = toStdString(activity.startsAt);
    json["ends_at"] = toStdString(activity.endsAt);
    json["lifecycle_state"] = toStdString(activity.lifecycleState);
    // An activity naming only its participation topic sends no list at all.
    if (!activity.topics.isEmpty()) {
        OrderedJson topics = OrderedJson::array();
        for (const ActivityTopicRecord &topic : activity.topics)
            topics.push_back(topicJson(topic));
        json["topics"] = topics;
    }
    json["participation_topic"] = topicJson(activity.participationTopic);
    // Unlike topics, rules is sent even when there are none, as []; a rule "A" becomes {"content":
    // "A"}.
    OrderedJson rules = OrderedJson::array();
    for (const QString &rule : activity.rules)
        rules.push_back(OrderedJson{{"content", toStdString(rule)}});
    json["rules"] = rules;
    json["can_participate"] = activity.canParticipate;
    // A default OrderedJson is null, so an account without an entry gets null here, not 0.
    json["current_entry_post_id"] = entryPostId ? OrderedJson(*entryPostId) : OrderedJson();
    json["participation_block_reason"] =
        activity.participationBlockReason
            ? OrderedJson(toStdString(*activity.participationBlockReason))
            : OrderedJson();
    return json;
}

} // namespace

void addActivityRoutes(Router &router, EndpointContext &context)
{
    // The handler holds context by reference, so context must outlive the route.
    router.add("GET", QStringLiteral("/api/v1/activities/{id}"), Access::SignedIn,
               [&context](const RouteContext &route) {
                   const qint64 id = pathId(route.params.value(0));
                   const auto activity = context.world.activities.find(id);
                   // Checked before the entry lookup and the dereference below, so an unknown id
                   // ends here with the 404.
                   if (!activity)
                       throw ApiError::notFound(QStringLiteral("活动不存在或已下线"));
                   const auto entry =
                       context.world.activities.entryPostId(id, route.auth().userId);
                   return Reply::data(activityJson(*activity, entry, context.origin()));
               });
}

} // namespace orvat::standin
