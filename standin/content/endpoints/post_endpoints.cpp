/*
 * Serves reading one post, counting a view, liking, bookmarking and creating posts. The handlers
 * share one PostRoutes object, which holds nothing but a reference to the context, so what they
 * change lives in the context's world. Handlers that act on a post first pass its id and the
 * signed-in account to visiblePost, which throws when the account may not see it; taking back a
 * held bookmark is the exception. Both create routes end in publish, which checks the whole
 * request before it adds the post and then builds the reply from the stored record.
 */
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <set>

namespace orvat::standin {

namespace {
// Counted in UTF-16 units after trimming, so a character outside the basic plane, such as most
// emoji, counts as two.
constexpr qsizetype kMaxPostContent = 5000;
constexpr std::size_t kMaxPostAssets = 12;
constexpr std::size_t kMaxPostTopics = 5;
constexpr qsizetype kMaxLocation = 64;
constexpr qsizetype kTitleLength = 30;

// Takes the first line of the content and cuts it to 30 UTF-16 units. A post with pictures and no
// text gets an empty title.
QString titleOf(const QString &content)
{
    const QString line = content.section(u'\n', 0, 0).trimmed();
    if (line.size() <= kTitleLength)
        return line;
    qsizetype cut = kTitleLength;
    // With cut at 30 the last unit kept is at index 29. If that is a high surrogate, its other
    // half sits at index 30 and would be lost, so the title ends at 29 units instead of in half a
    // character.
    if (line.at(cut - 1).isHighSurrogate())
        --cut;
    return line.left(cut);
}

// Asks the image reader for the dimensions alone, without decoding the picture into an image.
// Bytes it cannot read give Qt's invalid size, -1 by -1, not an error.
QSize sizeOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.size();
}

// Keeps a reference to the context, so the context must outlive the router that holds the
// handlers.
class PostRoutes
{
public:
    explicit PostRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply detail(const RouteContext &route) const
    {
        // The viewer is used twice: to decide whether the post may be seen, and to build the JSON
        // for that account.
        const qint64 viewer = route.auth().userId;
        const PostRecord post = visiblePost(m.world, pathId(route.params.value(0)), viewer);
        return Reply::data(postJson(m.world, post, viewer, m.origin()));
    }

    // Counts one view; the reply confirms it (the body, if any, is not read).
    Reply view(const RouteContext &route) const
    {
        const PostRecord post =
            visiblePost(m.world, pathId(route.params.value(0)), route.auth().userId);
        // Reached only when visiblePost did not throw, so a request for a post hidden from the
        // account adds no view.
        m.world.content.posts.recordView(post.id);
        OrderedJson data = OrderedJson::object();
        data["post_id"] = post.id;
        data["recorded"] = true;
        return Reply::data(data);
    }

    // Serves both PUT and DELETE. The flag is the state wanted, not a toggle, so repeating a
    // request asks for the same state again, and "changed" tells the client whether this call made
    // a difference.
    Reply like(const RouteContext &route, bool liked) const
    {
        const qint64 userId = route.auth().userId;
        const PostRecord post = visiblePost(m.world, pathId(route.params.value(0)), userId);
        const bool changed = m.world.content.posts.setLiked(post.id, userId, liked, m.now());
        // Read again from the store: post is a copy taken before setLiked, so its own count would
        // miss this like.
        const qint64 count = m.world.content.posts.find(post.id)->likeCount;
        return Reply::data(likeAnswer("post_id", post.id, liked, changed, count,
                                      m.world.content.likeProjectionPending));
    }

    Reply bookmark(const RouteContext &route, bool bookmarked) const
    {
        const qint64 userId = route.auth().userId;
        const qint64 postId = pathId(route.params.value(0));
        // A bookmark whose post went away can still be removed.
        const bool removingHeld = !bookmarked &&
                                  m.world.content.posts.isBookmarked(postId, userId) &&
                                  m.world.content.posts.find(postId);
        // Removing a bookmark the account holds skips the visibility check as long as the store
        // still finds the post. Adding one, or removing one that is not held, goes through
        // visiblePost and throws if the post is hidden.
        const qint64 id = removingHeld ? postId : visiblePost(m.world, postId, userId).id;
        // A kept removal leaves the bookmark in place and says so: still bookmarked, nothing
        // changed. It must come before setBookmarked, and the test on bookmarked comes first so
        // that adding a bookmark does not consult it.
        if (!bookmarked && m.world.content.bookmarkGroups.takeKeptRemoval(userId)) {
            OrderedJson kept = OrderedJson::object();
            kept["post_id"] = id;
            kept["is_bookmarked"] = true;
            kept["changed"] = false;
            return Reply::data(kept);
        }
        const bool changed = m.world.content.posts.setBookmarked(id, userId, bookmarked, m.now());
        // The bookmark groups are kept apart from the bookmark itself, so a removal has to clear
        // both. This runs even if setBookmarked reported no change.
        if (!bookmarked)
            m.world.content.bookmarkGroups.dropBookmark(userId, id);
        OrderedJson data = OrderedJson::object();
        data["post_id"] = id;
        data["is_bookmarked"] = bookmarked;
        data["changed"] = changed;
        return Reply::data(data);
    }

    // Without a community id, publish requires "post_type"; with one it refuses that field.
    Reply create(const RouteContext &route) const { return publish(route, std::nullopt); }

    Reply createInCommunity(const RouteContext &route) const
    {
        return publish(route, pathId(route.params.value(0)));
    }

private:
    // {post_type (not in a community), content, asset_ids?, topic_ids?,
    // activity_id?, location_text?, show_location}. A repeated
    // "Idempotency-Key" answers the post the first request made.
    Reply publish(const RouteContext &route, std::optional<qint64> communityId) const
    {
        const UserRecord user = m.currentUser(route);
        // The replay is tried before the body is parsed, so a repeated key returns the earlier
        // reply without new checks and without adding a second post.
        IdempotentRequest idempotent(m.world, route);
        if (auto replayed = idempotent.replay())
            return *replayed;

        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // Unknown fields are refused, not ignored, and the error names the field. For a community
        // post "post_type" counts as unknown too.
        for (const auto &[key, value] : body.items()) {
            static const std::set<std::string> known{"post_type",    "content",     "asset_ids",
                                                     "topic_ids",    "activity_id", "location_text",
                                                     "show_location"};
            if (!known.contains(key) || (communityId && key == "post_type"))
                throw fields.invalid(key.c_str());
        }

        PostRecord post;
        post.authorUserId = user.id;
        if (!communityId) {
            post.postType = fields.text("post_type", 16);
            if (post.postType != QLatin1String("personal") &&
                post.postType != QLatin1String("creator"))
                throw fields.invalid("post_type");
        }
        // The creator id is set for any author who is a creator, on personal and community posts
        // as well, not just on works.
        const auto creator = m.world.content.creators.byUserId(user.id);
        if (creator)
            post.creatorId = creator->id;
        if (post.postType == QLatin1String("creator") && !creator)
            throw forbidden(QStringLiteral("只有 UP 主可以发布作品"));

        if (fields.has("content")) {
            const Json &content = body.at("content");
            if (!content.is_string())
                throw fields.invalid("content");
            // Trimmed before it is measured, so surrounding blanks do not count towards the limit
            // and a text of blanks alone becomes empty.
            post.content = toQString(content.get<std::string>()).trimmed();
            if (post.content.size() > kMaxPostContent)
                throw fields.invalid("content");
        }
        if (fields.has("asset_ids")) {
            for (const Json &id : fields.array("asset_ids", kMaxPostAssets)) {
                static const QRegularExpression assetPattern(QStringLiteral("^[0-9a-f]{32}$"));
                // An entry that is not a string becomes an empty id, which fails the pattern and
                // ends in the same error as an unknown picture. The store is asked only for
                // well-formed ids.
                const QString assetId =
                    id.is_string() ? toQString(id.get<std::string>()) : QString();
                const auto asset = assetPattern.match(assetId).hasMatch()
                                       ? m.world.media.find(assetId)
                                       : std::nullopt;
                // Only pictures the author uploaded.
                if (!asset || asset->ownerId != user.id)
                    throw fields.invalid("asset_ids");
                // The dimensions come from the stored bytes, not from the request, so a client
                // cannot state them.
                const QSize size = sizeOf(asset->bytes);
                post.assets.append({assetId, size.width(), size.height()});
            }
        }
        // Has to wait until both fields are read: text alone or pictures alone is enough, but not
        // neither.
        if (post.content.isEmpty() && post.assets.isEmpty())
            throw ApiError::invalidParameter(QStringLiteral("内容不能为空"));
        if (fields.has("topic_ids")) {
            for (const Json &id : fields.array("topic_ids", kMaxPostTopics)) {
                if (!id.is_number_integer() || id.get<qint64>() < 1)
                    throw fields.invalid("topic_ids");
                post.topicIds.append(id.get<qint64>());
            }
            // Each id is first checked for its form, then the list as a whole: one inactive topic
            // refuses the request.
            if (!m.world.content.topics.allActive(post.topicIds))
                throw fields.invalid("topic_ids");
        }
        if (fields.has("activity_id")) {
            const Json &activity = body.at("activity_id");
            if (!activity.is_number_integer() || activity.get<qint64>() < 1)
                throw fields.invalid("activity_id");
            post.activityId = activity.get<qint64>();
            // One entry per account and activity: a second one names the first.
            if (const auto entry = m.world.activities.entryPostId(*post.activityId, user.id)) {
                // Returned, not thrown, so the reply can carry the id of the first entry along
                // with the error. No post has been added at this point.
                OrderedJson data = OrderedJson::object();
                data["current_entry_post_id"] = *entry;
                return Reply::failure({409, 40905, QStringLiteral("你已参与该活动")}, data);
            }
        }
        // A work stands alone: never a community post or an activity entry.
        if (post.postType == QLatin1String("creator") && post.activityId)
            throw ApiError::invalidParameter(
                QStringLiteral("作品不能同时作为社区帖子或活动投稿发布"));
        // A location of blanks alone is accepted but leaves the post without one.
        if (const auto location = fields.optionalText("location_text", kMaxLocation)) {
            if (!location->trimmed().isEmpty())
                post.locationText = location->trimmed();
        }
        post.showLocation = fields.flag("show_location");

        // Checked after the body, so a malformed field is reported before a missing community or
        // membership. Being a member is not enough; the membership must also allow posting.
        if (communityId) {
            const auto community = m.world.content.communities.find(*communityId);
            if (!community)
                throw ApiError::notFound(QStringLiteral("社区不存在"));
            const auto member = m.world.content.communities.member(*communityId, user.id);
            if (!member || !member->canPost)
                throw forbidden(QStringLiteral("加入社区后才能发帖"));
            post.communityId = community->id;
        }
        post.title = titleOf(post.content);
        post.publishedAt = m.now();
        // The reply is built from the record found under the new id, so it shows the post as the
        // store holds it.
        const qint64 id = m.world.content.posts.add(post);
        const OrderedJson data =
            postJson(m.world, *m.world.content.posts.find(id), user.id, m.origin());
        // Called once the post exists, with the same JSON the client gets, so that a later request
        // with this key can be answered by the replay above.
        Reply reply = idempotent.answer(data, m.now());
        // A reference, because the reset below must reach the shared value. The hold serves one
        // reply: with 20000 ms set, this answer waits 20 s and the next finds 0 and goes out at
        // once. The post is already stored, so a client that gives up waiting has still published
        // it.
        std::chrono::milliseconds &hold = m.world.content.holdNextPublishAnswer;
        if (hold.count() > 0) {
            reply.holdFor = hold;
            hold = std::chrono::milliseconds(0);
        }
        return reply;
    }

    EndpointContext &m;
};
} // namespace

void addPostRoutes(Router &router, EndpointContext &context)
{
    // Each handler captures the shared pointer by value, which keeps the object alive for as long
    // as the router keeps a handler.
    auto routes = std::make_shared<PostRoutes>(context);
    router.add("GET", QStringLiteral("/api/v2/posts/{id}"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->detail(route); });
    // The first version's read, which clients without the media endpoint take
    // a post's pictures from ("assets", "asset_count").
    router.add("GET", QStringLiteral("/api/v1/posts/{id}"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->detail(route); });
    router.add("POST", QStringLiteral("/api/v1/posts/{id}/view-events"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->view(route); });
    // Like and bookmark each map PUT to true and DELETE to false on one shared method.
    router.add("PUT", QStringLiteral("/api/v1/posts/{id}/like"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->like(route, true); });
    router.add("DELETE", QStringLiteral("/api/v1/posts/{id}/like"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->like(route, false); });
    router.add("PUT", QStringLiteral("/api/v1/posts/{id}/bookmark"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->bookmark(route, true); });
    router.add("DELETE", QStringLiteral("/api/v1/posts/{id}/bookmark"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->bookmark(route, false); });
    router.add("POST", QStringLiteral("/api/v1/posts"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->create(route); });
    router.add("POST", QStringLiteral("/api/v1/communities/{id}/posts"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->createInCommunity(route); });
}

} // namespace orvat::standin
