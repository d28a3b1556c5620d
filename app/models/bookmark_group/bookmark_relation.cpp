/*
 * Decodes whether a post is bookmarked and in which group, using the shared strict readers.
 */
#include "bookmark_relation.h"

#include "app/core/json/api_decoders.h"
#include "bookmark_json_readers.h"

namespace orvat {

using namespace bookmarkjson;

BookmarkRelation BookmarkRelation::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkRelation relation;
    relation.postId = requiredText(object, "post_id");
    relation.bookmarked = requiredBool(object, "bookmarked");
    // Read independently of the flag, so a group id is kept even when "bookmarked" is false.
    relation.groupId = optionalText(object, "group_id");
    return relation;
}

} // namespace orvat
