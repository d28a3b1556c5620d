#include "notification_item.h"

#include "app/core/json/api_decoders.h"
#include "notification_json_readers.h"

namespace orvat {

NotificationItem NotificationItem::fromJson(const Json &data)
{
    using namespace notificationjson;
    const Json &object = ApiDecoders::object(data);
    NotificationItem item;
    item.eventType = optionalText(object, "event_type");
    item.targetType = optionalText(object, "target_type");
    item.targetId = optionalInteger(object, "target_id");
    item.contextPostId = optionalInteger(object, "context_post_id");
    item.contextCommentId = optionalInteger(object, "context_comment_id");
    return item;
}

} // namespace orvat
