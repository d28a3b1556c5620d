/*
 * Answers the pictures of several posts in one request. batch has requestedPosts parse the ids,
 * which refuses the whole request for one bad id, and then has setOf build one item per id.
 * Whether a post may be shown is decided in seenPost, and a post that may not be shown becomes an
 * item of its own instead of failing the batch.
 */
#include "content/content_requests.h"
#include "http/endpoint_context.h"
#include "media/media_urls.h"

#include <QRegularExpression>
#include <QSet>

namespace orvat::standin {

namespace {
constexpr qsizetype kMaxPostsPerRequest = 20;
// A set lists at most this many pictures; a post with more is not complete.
constexpr qsizetype kMaxListedPictures = 9;

// "post_ids": 1 to 20 distinct positive decimal ids joined by ",".
QList<qint64> requestedPosts(const Request &request)
{
    // At most 18 digits, so the largest id, 999999999999999999, fits a qint64 and the conversion
    // below cannot overflow. A leading zero is refused, so one post cannot be written in two ways.
    static const QRegularExpression idPattern(QStringLiteral("^[1-9][0-9]{0,17}$"));
    const auto refused = [] {
        return ApiError::invalidParameter(QStringLiteral("查询参数 post_ids 无效"));
    };
    const std::optional<QString> value = request.queryValue(QStringLiteral("post_ids"));
    if (!value || value->isEmpty())
        throw refused();
    // Empty parts are kept, so "1,,2" or a trailing comma yields a part that fails the pattern.
    const QStringList parts = value->split(u',');
    if (parts.size() > kMaxPostsPerRequest)
        throw refused();
    QList<qint64> ids;
    // The set finds repeats; the list keeps the order asked for.
    QSet<qint64> seen;
    for (const QString &part : parts) {
        if (!idPattern.match(part).hasMatch())
            throw refused();
        const qint64 id = part.toLongLong();
        if (seen.contains(id))
            throw refused();
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

// The media of the posts a list shows, in the order asked for. Every post
// asked for is answered: one the account may not see, or whose pictures are
// under review and not its own, as "unavailable".
class PostMediaRoutes
{
public:
    explicit PostMediaRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply batch(const RouteContext &route) const
    {
        // Comes before the ids are read, so even a malformed query gets the unknown path answer
        // while the endpoint is switched off.
        if (m.world.content.postMediaEndpointMissing)
            throw ApiError::unknownPath();
        const qint64 viewer = route.auth().userId;
        OrderedJson items = OrderedJson::array();
        for (qint64 postId : requestedPosts(route.request))
            items.push_back(setOf(postId, viewer));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        return Reply::data(data);
    }

private:
    OrderedJson setOf(qint64 postId, qint64 viewer) const
    {
        const std::optional<PostRecord> post = seenPost(postId, viewer);
        OrderedJson set = OrderedJson::object();
        set["post_id"] = postId;
        if (!post) {
            set["state"] = "unavailable";
            // Null, not 0: the number is withheld, whereas 0 would say the post has no pictures.
            set["image_total"] = nullptr;
            set["complete"] = false;
            set["images"] = OrderedJson::array();
            return set;
        }
        OrderedJson images = OrderedJson::array();
        // A post with 12 pictures lists 9, with a total of 12 and complete false. One without
        // pictures lists none and is complete.
        const qsizetype listed = std::min(post->assets.size(), kMaxListedPictures);
        for (qsizetype i = 0; i < listed; ++i)
            images.push_back(imageOf(post->assets[i].assetId, int(i)));
        set["state"] = "available";
        set["image_total"] = post->assets.size();
        set["complete"] = listed == post->assets.size();
        set["images"] = images;
        return set;
    }

    // Turns any ApiError from visiblePost into an empty result, so hidden and missing posts look
    // alike to the client. Authors still see their own pictures under review.
    std::optional<PostRecord> seenPost(qint64 postId, qint64 viewer) const
    {
        try {
            PostRecord post = visiblePost(m.world, postId, viewer);
            if (post.authorUserId != viewer && m.world.content.postMedia.isUnderReview(post.id))
                return std::nullopt;
            return post;
        } catch (const ApiError &) {
            return std::nullopt;
        }
    }

    OrderedJson imageOf(const QString &assetId, int order) const
    {
        const QString full = mediaUrl(m.origin(), assetId);
        const std::optional<QString> thumbnail = m.world.content.postMedia.thumbnailOf(assetId);
        const auto mimeType = m.world.media.mimeTypeOf(assetId);
        OrderedJson image = OrderedJson::object();
        image["asset_id"] = toStdString(assetId);
        image["order"] = order;
        // A picture whose type the media store does not know is announced as JPEG.
        image["mime_type"] = mimeType ? toStdString(*mimeType) : "image/jpeg";
        // Pictures published here get no small copy: cells load the picture itself.
        image["thumbnail_url"] = toStdString(thumbnail ? mediaUrl(m.origin(), *thumbnail) : full);
        image["preview_url"] = toStdString(full);
        image["download_url"] = toStdString(full);
        return image;
    }

    EndpointContext &m;
};
} // namespace

void addPostMediaRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<PostMediaRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/post-media"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->batch(route); });
}

} // namespace orvat::standin
