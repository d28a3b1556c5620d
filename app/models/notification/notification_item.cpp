/*
 * Decodes one system notification and makes read copies of it. The shared readers turn missing,
 * null or malformed optional fields into nothing. The read state takes the first source that is
 * present, in a fixed order, and a copy marked read leaves the original as it was.
 */
#include "notification_item.h"

#include "app/core/json/api_decoders.h"
#include "notification_json_readers.h"

namespace orvat {

NotificationItem NotificationItem::fromJson(const Json &data)
{
    using namespace notificationjson;
    const Json &object = ApiDecoders::object(data);
    NotificationItem item;
    item.id = integer(object, "id");
    item.type = text(object, "type", item.type);
    item.title = text(object, "title", item.title);
    item.summary =
        has(object, "summary") ? text(object, "summary", {}) : text(object, "content", {});
    item.targetType = optionalText(object, "target_type");
    item.targetId = optionalInteger(object, "target_id");
    // Presence decides, not the value: is_read false wins even beside a read_at, while a null
    // is_read passes on to the next key.
    if (has(object, "is_read"))
        item.isRead = flag(object, "is_read");
    else if (has(object, "isRead"))
        item.isRead = flag(object, "isRead");
    else
        item.isRead =
            (has(object, "read_at") ? timestamp(object, "read_at") : timestamp(object, "readAt"))
                .has_value();
    item.createdAt = timestamp(object, "created_at");
    item.eventType = optionalText(object, "event_type");
    item.occurredAt = timestamp(object, "occurred_at");
    item.contextPostId = optionalInteger(object, "context_post_id");
    item.contextRootCommentId = optionalInteger(object, "context_root_comment_id");
    item.contextCommentId = optionalInteger(object, "context_comment_id");
    item.contextReplyToCommentId = optionalInteger(object, "context_reply_to_comment_id");
    item.actorName = optionalText(object, "actor_name");
    return item;
}

NotificationItem NotificationItem::copyWithRead() const
{
    NotificationItem read = *this;
    read.isRead = true;
    return read;
}

} // namespace orvat
