/*
 * Decodes a bookmark whose post is unavailable, accepting only objects that carry the explicit
 * marker for it.
 */
#include "unavailable_bookmark.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "bookmark_json_readers.h"

namespace orvat {

using namespace bookmarkjson;

UnavailableBookmark UnavailableBookmark::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    const auto flag = object.find("unavailable");
    // The marker is tested before the ids, so an ordinary bookmark fails with this message. The
    // text "true" or the number 1 does not count as JSON true.
    if (flag == object.end() || !flag->is_boolean() || !flag->get<bool>())
        throw FormatException(QStringLiteral("失效收藏标识缺失"));
    UnavailableBookmark bookmark;
    bookmark.postId = requiredText(object, "post_id");
    bookmark.groupId = optionalText(object, "group_id");
    return bookmark;
}

} // namespace orvat
