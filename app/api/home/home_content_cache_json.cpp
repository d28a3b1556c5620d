/*
 * Converts a home content to the cache's JSON and back. Writing starts in homeContentToCacheJson,
 * which runs one encoder over each list; reading starts in homeContentFromCacheJson, which hands
 * each array element to the matching decoder. The decoders go through small shared helpers that
 * settle what an odd number or flag reads as, so one malformed value of that kind does not fail
 * the whole content. Encoders and decoders share no table of keys: a key renamed on one side alone
 * is read back as missing.
 */
#include "home_content_cache_json.h"

#include "app/models/feed/feed_json_readers.h"

#include <cmath>
#include <limits>

namespace orvat {

namespace {

using feedjson::member;

// An absent value becomes an explicit null rather than a left-out member, so each record is
// written with the same set of keys. Both arms are wrapped in OrderedJson because the conditional
// operator needs one common type.
OrderedJson optionalJson(const std::optional<QString> &value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

OrderedJson optionalJson(const std::optional<qint64> &value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// Encodes the entries of both "banners" and "category_operations", so a change here alters both
// lists, and bannerFrom has to follow it.
OrderedJson bannerJson(const HomeBanner &banner)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = banner.id;
    json["title"] = banner.title;
    json["image_url"] = banner.imageUrl;
    json["target_type"] = optionalJson(banner.targetType);
    json["target_url"] = optionalJson(banner.targetUrl);
    json["creator_id"] = optionalJson(banner.creatorId);
    json["activity_id"] = optionalJson(banner.activityId);
    return json;
}

OrderedJson creatorJson(const HomeCreator &creator)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = creator.id;
    json["name"] = creator.name;
    json["tag"] = creator.tag;
    json["intro"] = creator.intro;
    json["avatar_url"] = creator.avatarUrl;
    json["follower_count"] = creator.followerCount;
    json["verified"] = creator.verified;
    json["is_following"] = creator.isFollowing;
    return json;
}

OrderedJson postJson(const HomePost &post)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = post.id;
    json["creator_id"] = post.creatorId;
    json["creator_name"] = post.creatorName;
    json["joined_label"] = post.joinedLabel;
    json["author_id"] = post.authorId;
    json["post_type"] = post.postType;
    json["published_at"] = optionalJson(post.publishedAt);
    json["like_count"] = post.likeCount;
    json["comment_count"] = post.commentCount;
    json["is_liked"] = post.isLiked;
    json["is_bookmarked"] = post.isBookmarked;
    json["title"] = post.title;
    json["content"] = post.content;
    json["avatar_url"] = post.avatarUrl;
    json["cover_url"] = post.coverUrl;
    json["verified"] = post.verified;
    json["is_following"] = post.isFollowing;
    return json;
}

// Keeps the order of the list. An empty list still gives an empty array, not null, because the
// array is created before the loop.
template <typename T, typename Encode> OrderedJson arrayOf(const QList<T> &items, Encode encode)
{
    OrderedJson array = OrderedJson::array();
    for (const T &item : items)
        array.push_back(encode(item));
    return array;
}

// A number is cut toward zero; anything else is read as integer text.
std::optional<qint64> optionalInteger(const Json &data, const char *key)
{
    const Json *value = member(data, key);
    if (value && value->is_number_float()) {
        // The fraction is cut before the range check: 3.9 gives 3 and -2.7 gives -2. The bounds
        // lie just inside the qint64 limits of about 9.22e18 either way, since converting a double
        // beyond them is undefined behaviour; 1e19 therefore yields nothing.
        const double number = std::trunc(value->get<double>());
        // Out of range is as unreadable as any other malformed number.
        if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    // Whole numbers, strings and a missing member (a null pointer) take this path; only
    // floating-point numbers are handled above.
    return feedjson::readNullableInt(value);
}

// A missing or unreadable number becomes 0 and can then no longer be told from a stored 0. Where
// that difference matters, as for a banner's creator_id, the decoders call optionalInteger
// instead.
qint64 integer(const Json &data, const char *key)
{
    return optionalInteger(data, key).value_or(0);
}

QString text(const Json &data, const char *key)
{
    return feedjson::readText(member(data, key));
}

// Blank text counts as absent, and other text comes back trimmed: " a " reads as "a", while "  "
// reads as nothing. A blank optional therefore does not survive a round trip through the cache.
std::optional<QString> optionalText(const Json &data, const char *key)
{
    const QString value = feedjson::readText(member(data, key)).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// The fallback wins over everything but a real boolean. With a fallback of true, a stored 0 or "0"
// still reads true and only the boolean false gives false; with a fallback of false, the number 1
// and the strings "1" and "true" give true. The string comparison is exact, so "True" does not
// count.
bool flag(const Json &data, const char *key, bool fallback = false)
{
    const Json *value = member(data, key);
    if (!value)
        return fallback;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() == 1.0 || fallback;
    if (value->is_string()) {
        const std::string &raw = value->get_ref<const std::string &>();
        return raw == "1" || raw == "true" || fallback;
    }
    return fallback;
}

// A missing key or a value that is not an array gives an empty list. Elements that are not objects
// are skipped, so [{...}, 5, {...}] yields two items in their stored order.
template <typename T, typename Decode>
QList<T> objectList(const Json &data, const char *key, Decode decode)
{
    QList<T> items;
    const Json *value = member(data, key);
    if (!value || !value->is_array())
        return items;
    for (const Json &item : *value) {
        if (item.is_object())
            items.append(decode(item));
    }
    return items;
}

HomeCategory categoryFrom(const Json &data)
{
    return {text(data, "key"), text(data, "name")};
}

HomeBanner bannerFrom(const Json &data)
{
    HomeBanner banner;
    banner.id = integer(data, "id");
    banner.title = text(data, "title");
    banner.imageUrl = text(data, "image_url");
    banner.targetType = optionalText(data, "target_type");
    banner.targetUrl = optionalText(data, "target_url");
    banner.creatorId = optionalInteger(data, "creator_id");
    banner.activityId = optionalInteger(data, "activity_id");
    return banner;
}

// An object with no usable id is still kept, with id 0; nothing here drops it. `verified` passes
// true as its fallback, `is_following` keeps the default of false.
HomeCreator creatorFrom(const Json &data)
{
    HomeCreator creator;
    creator.id = integer(data, "id");
    creator.name = text(data, "name");
    creator.tag = text(data, "tag");
    creator.intro = text(data, "intro");
    creator.avatarUrl = text(data, "avatar_url");
    creator.followerCount = integer(data, "follower_count");
    creator.verified = flag(data, "verified", true);
    creator.isFollowing = flag(data, "is_following");
    return creator;
}

HomePost postFrom(const Json &data)
{
    HomePost post;
    post.id = integer(data, "id");
    post.creatorId = integer(data, "creator_id");
    post.creatorName = text(data, "creator_name");
    post.joinedLabel = text(data, "joined_label");
    post.authorId = integer(data, "author_id");
    // Unlike the other text members, a missing or blank post type gets a name of its own,
    // "creator", so postType is not left empty after reading.
    post.postType = optionalText(data, "post_type").value_or(QStringLiteral("creator"));
    post.publishedAt = optionalText(data, "published_at");
    post.likeCount = integer(data, "like_count");
    post.commentCount = integer(data, "comment_count");
    post.isLiked = flag(data, "is_liked");
    post.isBookmarked = flag(data, "is_bookmarked");
    post.title = text(data, "title");
    post.content = text(data, "content");
    post.avatarUrl = text(data, "avatar_url");
    post.coverUrl = text(data, "cover_url");
    post.verified = flag(data, "verified", true);
    post.isFollowing = flag(data, "is_following");
    return post;
}

} // namespace

// The keys appear in the order of these assignments. Values are copied without checks, so a
// category with an empty key is written too and disappears only on reading.
OrderedJson homeContentToCacheJson(const HomeContent &content)
{
    OrderedJson json = OrderedJson::object();
    json["categories"] = arrayOf(content.categories, [](const HomeCategory &category) {
        OrderedJson entry = OrderedJson::object();
        entry["key"] = category.key;
        entry["name"] = category.name;
        return entry;
    });
    json["banners"] = arrayOf(content.banners, bannerJson);
    json["category_operations"] = arrayOf(content.categoryOperations, bannerJson);
    json["featured_creators"] = arrayOf(content.featuredCreators, creatorJson);
    json["new_creator_posts"] = arrayOf(content.newCreatorPosts, postJson);
    return json;
}

HomeContent homeContentFromCacheJson(const Json &data)
{
    HomeContent content;
    // The filter runs after decoding because objectList judges only whether an element is an
    // object, not what it holds. The key is tested untrimmed at this point.
    for (const HomeCategory &category :
         objectList<HomeCategory>(data, "categories", categoryFrom)) {
        if (!category.key.isEmpty())
            content.categories.append(category);
    }
    content.banners = objectList<HomeBanner>(data, "banners", bannerFrom);
    content.categoryOperations = objectList<HomeBanner>(data, "category_operations", bannerFrom);
    content.featuredCreators = objectList<HomeCreator>(data, "featured_creators", creatorFrom);
    content.newCreatorPosts = objectList<HomePost>(data, "new_creator_posts", postFrom);
    return content;
}

} // namespace orvat
