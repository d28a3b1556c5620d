/*
 * Builds the JSON for posts and their authors, as seen by one viewer. postPageJson() runs
 * postJson() on each record, and that calls contentAuthorJson() and looks up topics, community and
 * the viewer's flags, so each post on a page costs several lookups. A missing community, creator,
 * location or cursor is sent as null, a missing image URL as an empty string.
 */
#include "post_json.h"

#include "media/media_urls.h"
#include "account/user_json.h"
#include "world/world.h"

namespace orvat::standin {

namespace {
// Counted in UTF-16 units without the ellipsis, so a shortened preview can be 81 units long.
constexpr qsizetype kPreviewLength = 80;

QString preview(const QString &content)
{
    // Trims the ends and turns each run of spaces and line breaks into one space. The length is
    // checked afterwards, so blank lines do not use up the preview.
    QString text = content.simplified();
    if (text.size() <= kPreviewLength)
        return text;
    // Never cut a surrogate pair in half.
    qsizetype cut = kPreviewLength;
    // If the first half of a pair sits at index 79, the cut moves from 80 to 79 and the whole
    // character is dropped.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…");
}
} // namespace

OrderedJson contentAuthorJson(World &world, qint64 userId, const QString &origin)
{
    OrderedJson author = OrderedJson::object();
    author["id"] = userId;
    const auto user = world.users.byId(userId);
    const auto creator = world.content.creators.byUserId(userId);
    // A creator profile wins over the account's nickname and avatar. It is looked up separately
    // from the account, so the name is still shown when the account is gone.
    if (creator) {
        author["display_name"] = toStdString(creator->displayName);
        author["avatar_url"] =
            creator->avatarAssetId ? toStdString(mediaUrl(origin, *creator->avatarAssetId)) : "";
    } else if (user) {
        author["display_name"] = toStdString(user->nickname.value_or(QString()));
        author["avatar_url"] = toStdString(user->avatarUrl.value_or(QString()));
    } else {
        author["display_name"] = nullptr;
        author["avatar_url"] = "";
    }
    // Depends on the account alone: an author can have a creator's name and still be marked as
    // deleted.
    author["is_deleted_user"] = !user.has_value();
    return author;
}

OrderedJson postJson(World &world, const PostRecord &post, qint64 viewerId, const QString &origin)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = post.id;
    json["post_type"] = toStdString(post.postType);
    json["author"] = contentAuthorJson(world, post.authorUserId, origin);
    json["title"] = toStdString(post.title);
    json["content_preview"] = toStdString(preview(post.content));
    json["content"] = toStdString(post.content);
    // The first asset serves as the cover, so the order of the assets matters.
    json["cover_display_url"] =
        post.assets.isEmpty() ? "" : toStdString(mediaUrl(origin, post.assets.first().assetId));
    OrderedJson assets = OrderedJson::array();
    for (const PostAsset &asset : post.assets) {
        OrderedJson item = OrderedJson::object();
        item["asset_id"] = toStdString(asset.assetId);
        item["display_url"] = toStdString(mediaUrl(origin, asset.assetId));
        item["url"] = toStdString(mediaUrl(origin, asset.assetId));
        item["width"] = asset.width;
        item["height"] = asset.height;
        assets.push_back(item);
    }
    json["assets"] = assets;
    json["asset_count"] = post.assets.size();
    OrderedJson topics = OrderedJson::array();
    for (const ContentTopicRecord &topic : world.content.topics.ofPost(post.id)) {
        OrderedJson item = OrderedJson::object();
        item["id"] = topic.id;
        item["name"] = toStdString(topic.name);
        item["sort_order"] = topic.sortOrder;
        topics.push_back(item);
    }
    json["topics"] = topics;
    // A community id that find() does not resolve gives null, the same as a post outside any
    // community.
    const auto community =
        post.communityId ? world.content.communities.find(*post.communityId) : std::nullopt;
    if (community) {
        OrderedJson item = OrderedJson::object();
        item["id"] = community->id;
        item["name"] = toStdString(community->name);
        json["community"] = item;
    } else {
        json["community"] = nullptr;
    }
    json["creator_id"] = post.creatorId ? OrderedJson(*post.creatorId) : OrderedJson();
    // A hidden location stays with its author.
    const bool showLocation = post.showLocation && post.locationText.has_value();
    // The author gets the text even while it is hidden. Another viewer gets null both for a hidden
    // location and for a missing one, with show_location sent unchanged.
    json["location_text"] =
        showLocation || viewerId == post.authorUserId
            ? (post.locationText ? OrderedJson(toStdString(*post.locationText)) : OrderedJson())
            : OrderedJson();
    json["show_location"] = post.showLocation;
    json["published_at"] = isoUtc(post.publishedAt);
    json["view_count"] = post.viewCount;
    json["like_count"] = post.likeCount;
    json["comment_count"] = post.commentCount;
    OrderedJson viewer = OrderedJson::object();
    // These flags belong to one viewer, so the finished JSON must not be reused for another
    // account.
    viewer["is_liked"] = world.content.posts.isLiked(post.id, viewerId);
    viewer["is_bookmarked"] = world.content.posts.isBookmarked(post.id, viewerId);
    json["viewer"] = viewer;
    // Without a creator the test stops at the first half, giving false and never reading the empty
    // id.
    json["is_following"] =
        post.creatorId && world.content.creators.isFollowing(*post.creatorId, viewerId);
    return json;
}

OrderedJson postPageJson(World &world, const ContentPosts::Page &page, const QString &scope,
                         qint64 viewerId, const QString &origin)
{
    OrderedJson items = OrderedJson::array();
    for (const PostRecord &post : page.items)
        items.push_back(postJson(world, post, viewerId, origin));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // The cursor is encoded only when more posts follow. `scope` must be the same string the
    // endpoint uses when it reads the cursor back.
    data["next_cursor"] =
        page.hasMore ? OrderedJson(toStdString(world.content.cursors.encode(scope, page.next)))
                     : OrderedJson();
    data["has_more"] = page.hasMore;
    return data;
}

} // namespace orvat::standin
