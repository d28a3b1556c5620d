/*
 * Reads a community's id and name, with the struct's default name passed as the fallback.
 */
#include "feed_community.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat {

using namespace feedjson;

FeedCommunity FeedCommunity::fromJson(const Json &data)
{
    FeedCommunity community;
    community.id = readInt(member(data, "id"));
    community.name = readText(member(data, "name"), community.name);
    return community;
}

} // namespace orvat
