/*
 * Decodes a page of notifications and the answer to a read-state change. Where two spellings of a
 * key are accepted, the spelling is chosen first and the ordinary reader then runs on it.
 */
#include "notification_page.h"

#include "app/core/json/api_decoders.h"
#include "notification_json_readers.h"

namespace orvat {

namespace {
const char *either(const Json &object, const char *key, const char *fallback)
{
    // Chooses by presence, so has_more false beats hasMore true, and null moves on to the
    // fallback. With neither key present the fallback name is returned and the reader gives its
    // default.
    return notificationjson::has(object, key) ? key : fallback;
}
} // namespace

NotificationPage NotificationPage::fromJson(const Json &data)
{
    using namespace notificationjson;
    const Json &object = ApiDecoders::object(data);
    NotificationPage page;
    if (has(object, "items") && object.at("items").is_array()) {
        for (const Json &element : object.at("items")) {
            // NotificationItem::fromJson fails on anything but an object; this test keeps one bad
            // entry from losing the whole page.
            if (element.is_object())
                page.items.append(NotificationItem::fromJson(element));
        }
    }
    page.nextCursor = optionalText(object, either(object, "next_cursor", "nextCursor"));
    page.hasMore = flag(object, either(object, "has_more", "hasMore"));
    page.unreadCount = integer(object, "unread_count");
    page.readThroughCursor =
        optionalText(object, either(object, "read_through_cursor", "readThroughCursor"));
    return page;
}

ReadStateResult ReadStateResult::fromJson(const Json &data)
{
    using namespace notificationjson;
    const Json &object = ApiDecoders::object(data);
    // The values follow the order of the members; both are qint64, so a swap would still compile.
    return ReadStateResult{integer(object, "marked_count"), integer(object, "unread_count")};
}

} // namespace orvat
