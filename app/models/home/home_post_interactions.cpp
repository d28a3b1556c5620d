/*
 * Rebuilds the service's JSON form of a home post and lets `FeedPost::fromJson` decode it, so
 * field names here must match what that decoder reads.
 */
#include "home_post_interactions.h"

#include "framework/json/json.h"

namespace orvat {

FeedPost interactionPost(const HomePost &post)
{
    const auto text = [](const QString &value) { return value.toStdString(); };
    Json data = Json::object();
    data["id"] = post.id;
    data["post_type"] = text(post.postType);
    data["creator_id"] = post.creatorId;
    // For a post from `homePostFromJson` these already hold the fallback name and avatar, which
    // are passed on like real ones.
    data["author"] = {{"id", post.authorId},
                      {"display_name", text(post.creatorName)},
                      {"avatar_url", text(post.avatarUrl)}};
    data["title"] = text(post.title);
    data["content_preview"] = text(post.content);
    data["cover_url"] = text(post.coverUrl);
    data["published_at"] = post.publishedAt ? Json(text(*post.publishedAt)) : Json(nullptr);
    data["like_count"] = post.likeCount;
    data["comment_count"] = post.commentCount;
    data["is_following"] = post.isFollowing;
    data["viewer"] = {{"is_liked", post.isLiked}, {"is_bookmarked", post.isBookmarked}};
    return FeedPost::fromJson(data);
}

} // namespace orvat
