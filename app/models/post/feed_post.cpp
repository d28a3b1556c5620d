/*
 * Builds a FeedPost from JSON and makes copies with new interaction values. fromJson hands the
 * author, topics and community to their own decoders and gathers image addresses through
 * assetUrlsOf, while the like and bookmark flags come from the nested viewer object. copyWith
 * returns a changed copy and leaves the post it is called on untouched.
 */
#include "feed_post.h"

#include "app/models/feed/feed_json_readers.h"
#include "app/utils/post_response_time.h"

namespace orvat {

using namespace feedjson;

namespace {

// Takes one address per asset, the first non-blank of three keys. An asset with none is dropped,
// so positions in the result need not match those in the JSON.
QStringList assetUrlsOf(const Json *assets)
{
    QStringList urls;
    if (!assets || !assets->is_array())
        return urls;
    for (const Json &element : *assets) {
        QString url = firstNonBlankImage(readObject(&element), {"display_url", "url", "asset_url"});
        if (!url.isEmpty())
            urls.append(std::move(url));
    }
    return urls;
}

} // namespace

FeedPost FeedPost::fromJson(const Json &data)
{
    FeedPost post;
    post.id = readInt(member(data, "id"));
    post.postType = readText(member(data, "post_type"), post.postType);
    post.author = FeedAuthor::fromJson(readObject(member(data, "author")));
    post.title = readText(member(data, "title"));
    post.contentPreview = readText(member(data, "content_preview"));
    post.content = readText(member(data, "content"));
    post.coverUrl = firstNonBlankImage(data, {"cover_display_url", "cover_url"});
    post.assetUrls = assetUrlsOf(member(data, "assets"));
    // Read from its own field, not counted from assetUrls, so the two can differ: a count of 5 may
    // stand beside 3 addresses.
    post.assetCount = readInt(member(data, "asset_count"));
    if (const Json *topics = member(data, "topics"))
        post.topics = ContentTopic::listFromJson(*topics);
    // Without an object here the community stays null rather than becoming one with the default
    // name.
    if (const Json *community = readObjectOrNull(member(data, "community")))
        post.community = FeedCommunity::fromJson(*community);
    post.creatorId = readNullableInt(member(data, "creator_id"));
    post.locationText = readStringOrNull(member(data, "location_text"));
    post.showLocation = readBool(member(data, "show_location"));
    post.publishedAt = postResponseTime(data, "published_at");
    post.viewCount = readInt(member(data, "view_count"));
    post.likeCount = readInt(member(data, "like_count"));
    post.commentCount = readInt(member(data, "comment_count"));
    const Json &viewer = readObject(member(data, "viewer"));
    post.isLiked = readBool(member(viewer, "is_liked"));
    post.isBookmarked = readBool(member(viewer, "is_bookmarked"));
    post.isFollowing = readBool(member(data, "is_following"));
    return post;
}

FeedPost FeedPost::copyWith(const Changes &changes) const
{
    FeedPost next = *this;
    // An empty member keeps the old value, while a given 0 does replace a 7.
    next.likeCount = changes.likeCount.value_or(likeCount);
    next.commentCount = changes.commentCount.value_or(commentCount);
    next.isLiked = changes.isLiked.value_or(isLiked);
    next.isBookmarked = changes.isBookmarked.value_or(isBookmarked);
    next.isFollowing = changes.isFollowing.value_or(isFollowing);
    return next;
}

} // namespace orvat
