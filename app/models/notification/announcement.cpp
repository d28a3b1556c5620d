/*
 * Decodes announcement records, once as a list row and once in full. Both decoders first require
 * an object, then fill a default-constructed record through the shared readers. Text fields pass
 * their own current value as the fallback, so the defaults live only in the struct's initialisers.
 */
#include "announcement.h"

#include "app/core/json/api_decoders.h"
#include "notification_json_readers.h"

namespace orvat {

AnnouncementSummary AnnouncementSummary::fromJson(const Json &data)
{
    using namespace notificationjson;
    const Json &object = ApiDecoders::object(data);
    AnnouncementSummary row;
    row.id = integer(object, "id");
    row.title = text(object, "title", row.title);
    row.summary = text(object, "summary", row.summary);
    row.coverUrl = text(object, "cover_url", row.coverUrl);
    row.isRead = flag(object, "is_read");
    row.announcementType = text(object, "announcement_type", row.announcementType);
    return row;
}

AnnouncementDetail AnnouncementDetail::fromJson(const Json &data)
{
    using namespace notificationjson;
    const Json &object = ApiDecoders::object(data);
    AnnouncementDetail detail;
    detail.title = text(object, "title", detail.title);
    detail.summary = text(object, "summary", detail.summary);
    detail.content = text(object, "content", detail.content);
    detail.coverUrl = text(object, "cover_url", detail.coverUrl);
    detail.isRead = flag(object, "is_read");
    detail.publishedAt = timestamp(object, "published_at");
    detail.announcementType = text(object, "announcement_type", detail.announcementType);
    detail.lifecycleState = text(object, "lifecycle_state", detail.lifecycleState);
    // The presence test comes first because flag gives false for a missing key, which would hide
    // the announcement. Missing or null means available; a value that is present must be true, 1
    // or "1".
    detail.isAvailable = !has(object, "is_available") || flag(object, "is_available");
    return detail;
}

} // namespace orvat
