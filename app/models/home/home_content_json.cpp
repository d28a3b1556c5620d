/*
 * Turns the service's home page JSON into the plain records the page shows. `homeContentFromJson`
 * is the entry point: it runs each list through `objectList`, which hands every object element to
 * the decoder for its record type. Those decoders read single fields through the small helpers at
 * the top, which put a fallback in place of a missing value. The current time is handed down to
 * the post decoder alone, which needs it for the age label. No state is kept between calls.
 */
#include "home_content_json.h"

#include "app/models/feed/feed_json_readers.h"
#include "app/utils/post_response_time.h"
#include "framework/time/iso_date_time.h"
#include "home_joined_label.h"

#include <stdexcept>

namespace orvat {

namespace {

using feedjson::member;

// Stricter than the feed's flags: the texts "1" and "true" are not true.
bool flag(const Json &data, const char *key)
{
    const Json *value = member(data, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // The comparison as a double lets both 1 and 1.0 count as true, while 2 or 0.5 is false. Null,
    // texts, arrays and objects fail `is_number` and are false too.
    return value->is_number() && value->get<double>() == 1.0;
}

// Not trimmed; an empty text is still a text.
std::optional<QString> optionalText(const Json &data, const char *key)
{
    const Json *value = member(data, key);
    // An explicit JSON null counts the same as a missing key.
    if (!value || value->is_null())
        return std::nullopt;
    return jsonValueText(*value);
}

QString text(const Json &data, const char *key, const QString &fallback = {})
{
    return feedjson::readText(member(data, key), fallback);
}

QString image(const Json &data, const char *key, const QString &fallback)
{
    const QString url = feedjson::readImage(member(data, key));
    return url.isEmpty() ? fallback : url;
}

qint64 integer(const Json &data, const char *key)
{
    return feedjson::readInt(member(data, key));
}

template <typename T, typename Decode>
QList<T> objectList(const Json &data, const char *key, Decode decode)
{
    QList<T> items;
    const Json *value = member(data, key);
    if (!value || !value->is_array())
        return items;
    // Elements that are not objects are dropped, so the result can be shorter than the array; the
    // rest keep the service's order.
    for (const Json &item : *value) {
        if (item.is_object())
            items.append(decode(item));
    }
    return items;
}

QString creatorTag(const Json &data)
{
    QStringList names;
    const Json *interests = member(data, "main_interests");
    if (!interests || !interests->is_array())
        return {};
    for (const Json &interest : *interests) {
        if (!interest.is_object())
            continue;
        const QString name = feedjson::readImage(member(interest, "name"));
        if (name.isEmpty())
            continue;
        names.append(name);
        // The limit counts names kept, not entries looked at. An interest that is no object or has
        // an empty name uses up no place, so A, an unnamed one, B, C and D give "A · B · C".
        if (names.size() == 3)
            break;
    }
    return names.join(QStringLiteral(" · "));
}

std::optional<QString> publishedAt(const Json &post)
{
    const std::optional<QDateTime> time = postResponseTime(post, "published_at");
    if (!time)
        return std::nullopt;
    // `formatUtc` can refuse a time by throwing. Catching it here costs the post only its time;
    // otherwise one bad post would abort the decoding of the whole page.
    try {
        return IsoDateTime::formatUtc(*time);
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

} // namespace

QString homeDefaultAvatarAsset()
{
    return QStringLiteral("assets/images/optimized/figma/mine_avatar.webp");
}

QString homeDefaultBannerAsset()
{
    return QStringLiteral("assets/images/optimized/figma/home_banner.webp");
}

HomeCategory homeCategoryFromJson(const Json &data)
{
    HomeCategory category;
    category.key = feedjson::readText(feedjson::either(data, "code", "category"));
    category.name = feedjson::readImage(member(data, "name"));
    // A tab without a name shows its key instead, so it is blank only if both are empty.
    if (category.name.isEmpty())
        category.name = category.key;
    return category;
}

HomeBanner homeBannerFromJson(const Json &data)
{
    HomeBanner banner;
    banner.id = integer(data, "id");
    banner.title = text(data, "title");
    banner.imageUrl = image(data, "cover_url", homeDefaultBannerAsset());
    banner.targetType = optionalText(data, "target_type");
    banner.targetUrl = optionalText(data, "target_value");
    banner.creatorId = feedjson::readNullableInt(member(data, "creator_id"));
    banner.activityId = feedjson::readNullableInt(member(data, "activity_id"));
    return banner;
}

HomeCreator homeCreatorFromJson(const Json &data)
{
    HomeCreator creator;
    creator.id = integer(data, "id");
    creator.name = text(data, "display_name", QStringLiteral("未命名 UP 主"));
    creator.tag = creatorTag(data);
    creator.intro = text(data, "intro");
    creator.avatarUrl = image(data, "avatar_url", homeDefaultAvatarAsset());
    creator.followerCount = integer(data, "follower_count");
    // Set without looking at the JSON; no field of the answer can change it.
    creator.verified = true;
    creator.isFollowing = flag(data, "is_following");
    return creator;
}

HomePost homePostFromJson(const Json &data, const QDateTime &now)
{
    // The author's id, name and avatar come from the nested author object and the like and
    // bookmark marks from the viewer object, but `is_following` is read from the post itself.
    const Json &author = feedjson::readObject(member(data, "author"));
    const Json &viewer = feedjson::readObject(member(data, "viewer"));
    HomePost post;
    post.id = integer(data, "id");
    post.creatorId = integer(data, "creator_id");
    post.creatorName = text(author, "display_name", QStringLiteral("已注销用户"));
    // Must be set before the label, which is computed from this normalised text and not from the
    // raw field. A time that could not be formatted therefore gets the label of a post without a
    // time.
    post.publishedAt = publishedAt(data);
    post.joinedLabel = homeJoinedLabel(post.publishedAt, now);
    post.title = text(data, "title");
    post.content = text(data, "content_preview");
    post.avatarUrl = image(author, "avatar_url", homeDefaultAvatarAsset());
    post.coverUrl = feedjson::readImage(member(data, "cover_url"));
    post.verified = true;
    post.isFollowing = flag(data, "is_following");
    post.authorId = integer(author, "id");
    post.postType = text(data, "post_type", QStringLiteral("creator"));
    post.likeCount = integer(data, "like_count");
    post.commentCount = integer(data, "comment_count");
    post.isLiked = flag(viewer, "is_liked");
    post.isBookmarked = flag(viewer, "is_bookmarked");
    return post;
}

HomeContent homeContentFromJson(const Json &data, const QDateTime &now)
{
    HomeContent content;
    // Added before the service's tabs are read, so the list has at least this one tab even when
    // `categories` is missing or malformed.
    content.categories.append(HomeCategory::recommend());
    for (const HomeCategory &category :
         objectList<HomeCategory>(data, "categories", homeCategoryFromJson)) {
        // The key is what a tab sends to ask for its content, so a category without one could not
        // be loaded.
        if (!category.key.isEmpty())
            content.categories.append(category);
    }
    content.categoryOperations =
        objectList<HomeBanner>(data, "category_operations", homeBannerFromJson);
    content.banners = objectList<HomeBanner>(data, "banners", homeBannerFromJson);
    content.featuredCreators =
        objectList<HomeCreator>(data, "featured_creators", homeCreatorFromJson);
    // All posts are labelled against the same `now`, so their ages agree with each other.
    // Capturing it by reference works because `objectList` calls the lambda only before it
    // returns.
    content.newCreatorPosts =
        objectList<HomePost>(data, "new_creator_posts",
                             [&now](const Json &post) { return homePostFromJson(post, now); });
    return content;
}

} // namespace orvat
