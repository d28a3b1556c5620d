/*
 * Decodes topics singly or as a list; only the list path checks isValid, so a direct fromJson can
 * return a topic with id 0 or no name.
 */
#include "content_topic.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat {

using namespace feedjson;

ContentTopic ContentTopic::fromJson(const Json &data)
{
    ContentTopic topic;
    topic.id = readInt(member(data, "id"));
    topic.name = readText(member(data, "name"));
    return topic;
}

QList<ContentTopic> ContentTopic::listFromJson(const Json &list)
{
    QList<ContentTopic> topics;
    if (!list.is_array())
        return topics;
    for (const Json &element : list) {
        if (!element.is_object())
            continue;
        ContentTopic topic = fromJson(element);
        // With ids 3, 0 and 5, all named, the result holds 3 and 5.
        if (topic.isValid())
            topics.append(std::move(topic));
    }
    return topics;
}

} // namespace orvat
