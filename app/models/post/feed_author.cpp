/*
 * Reads an author field by field, passing the struct's own default name as the fallback.
 */
#include "feed_author.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat {

using namespace feedjson;

FeedAuthor FeedAuthor::fromJson(const Json &data)
{
    FeedAuthor author;
    author.id = readInt(member(data, "id"));
    author.displayName = readText(either(data, "display_name", "nickname"), author.displayName);
    author.avatarUrl = readImage(member(data, "avatar_url"));
    // Read on its own: the flag does not change the name set above.
    author.isDeletedUser = readBool(member(data, "is_deleted_user"));
    return author;
}

} // namespace orvat
