/*
 * Carries out the feed's REST calls: post lists, single posts, comments, likes, bookmarks, topics
 * and publishing. The public methods are thin plain functions that pass a copy of the shared
 * client and their arguments to free coroutines in the anonymous namespace. Those build the path,
 * query or body, await the client and let a decoder turn the JSON into a model. Likes and
 * bookmarks instead merge the answer into the item the caller passed in.
 */
#include "network_feed_repository.h"

#include "app/api/client/content_policy_endpoint.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"
#include "app/utils/argument_error.h"
#include "post_like_rule.h"

namespace orvat {

namespace {

using Client = std::shared_ptr<NetworkClient>;

CursorPage<FeedPost> decodePosts(const Json &data)
{
    return CursorPage<FeedPost>::fromJson(data, &FeedPost::fromJson);
}

CursorPage<CommentItem> decodeComments(const Json &data)
{
    return CursorPage<CommentItem>::fromJson(data, &CommentItem::fromJson);
}

FeedPost decodePost(const Json &data)
{
    return FeedPost::fromJson(ApiDecoders::object(data));
}

CommentItem decodeComment(const Json &data)
{
    return CommentItem::fromJson(ApiDecoders::object(data));
}

CommentContext decodeContext(const Json &data)
{
    return CommentContext::fromJson(ApiDecoders::object(data));
}

QList<ContentTopic> decodeTopics(const Json &data)
{
    return ContentTopic::listFromJson(data);
}

Json decodeAnswer(const Json &data)
{
    return ApiDecoders::object(data);
}

// An absent and an empty cursor both mean the first page, so neither adds a key. A cursor from an
// earlier page is sent as it is.
void addCursor(QueryParameters &query, const std::optional<QString> &cursor)
{
    if (cursor && !cursor->isEmpty())
        query["cursor"] = toStdString(*cursor);
}

// The four post lists share this reader; only the discover feeds name a
// display-cache view.
QCoro::Task<CursorPage<FeedPost>> readPosts(Client client, QString path, QueryParameters query,
                                            std::optional<QString> cursor, StoredCopies stored)
{
    RequestArgs args;
    args.queryParameters = std::move(query);
    addCursor(args.queryParameters, cursor);
    // The view is chosen from the exact path. For the user's own posts and bookmarks no section or
    // view is set and `stored` is ignored, so the value those callers pass has no effect.
    const bool following = path == QLatin1String("/feeds/following");
    if (following || path == QLatin1String("/feeds/discovery")) {
        args.offlineSection = QStringLiteral("discover");
        args.offlineView =
            following ? QStringLiteral("discover:following") : QStringLiteral("discover:discovery");
        args.storedCopies = stored;
    }
    co_return co_await client->get(path, &decodePosts, std::move(args));
}

// Reads of a post, its comments and a comment's context take their URL from contentPolicyEndpoint,
// while the post lists and the writes use the plain path.
QCoro::Task<FeedPost> getPost(Client client, qint64 postId)
{
    const QString url = contentPolicyEndpoint(*client, QStringLiteral("/posts/%1").arg(postId));
    co_return co_await client->get(url, &decodePost);
}

// The answer is decoded but its content is dropped; awaiting the call still passes a failure on to
// the caller.
QCoro::Task<> postView(Client client, qint64 postId)
{
    co_await client->post(QStringLiteral("/posts/%1/view-events").arg(postId), &decodeAnswer);
}

QCoro::Task<CursorPage<CommentItem>> getComments(Client client, qint64 postId,
                                                 std::optional<QString> cursor,
                                                 std::optional<qint64> parentId)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    // Present, it asks for the replies under that comment; absent, the key is left out and the
    // root comments are listed.
    if (parentId)
        args.queryParameters["parent_id"] = *parentId;
    addCursor(args.queryParameters, cursor);
    const QString url =
        contentPolicyEndpoint(*client, QStringLiteral("/posts/%1/comments").arg(postId));
    co_return co_await client->get(url, &decodeComments, std::move(args));
}

QCoro::Task<CommentContext> getContext(Client client, qint64 postId, qint64 commentId)
{
    // The numbers fill the markers in order: post 12 and comment 5 give
    // "/posts/12/comments/5/context".
    const QString url = contentPolicyEndpoint(
        *client, QStringLiteral("/posts/%1/comments/%2/context").arg(postId).arg(commentId));
    co_return co_await client->get(url, &decodeContext);
}

QCoro::Task<CommentItem> postComment(Client client, qint64 postId, QString content,
                                     QString idempotencyKey, std::optional<qint64> replyTo)
{
    OrderedJson body = OrderedJson::object();
    body["content"] = toStdString(content);
    // Left out for a root comment, so the body then holds nothing but the content.
    if (replyTo)
        body["reply_to_comment_id"] = *replyTo;
    RequestArgs args;
    args.data = std::move(body);
    // The caller's key is forwarded unchanged; no key is generated here, so telling attempts apart
    // is up to the caller.
    args.options.headers.set("Idempotency-Key", idempotencyKey.toUtf8());
    co_return co_await client->post(QStringLiteral("/posts/%1/comments").arg(postId),
                                    &decodeComment, std::move(args));
}

// PUT sets the state, DELETE clears it; the answer is an object.
QCoro::Task<Json> toggle(Client client, QString path, bool on)
{
    if (on)
        co_return co_await client->put(path, &decodeAnswer);
    co_return co_await client->deleteResource(path, &decodeAnswer);
}

// The comment is held by value in the coroutine frame, so the state merged after the await is the
// one from the time of the call. A change made elsewhere in the meantime is not seen.
QCoro::Task<CommentItem> likeComment(Client client, CommentItem comment, bool liked)
{
    const Json answer =
        co_await toggle(client, QStringLiteral("/comments/%1/like").arg(comment.id), liked);
    // The earlier flag and count go in beside the answer, so the rule has both to work out the new
    // state.
    const LikeState state = applyLikeAnswer(answer, {comment.isLiked, comment.likeCount});
    co_return comment.copyWith({.isLiked = state.isLiked, .likeCount = state.likeCount});
}

QCoro::Task<FeedPost> likePost(Client client, FeedPost post, bool liked)
{
    const Json answer =
        co_await toggle(client, QStringLiteral("/posts/%1/like").arg(post.id), liked);
    const LikeState state = applyLikeAnswer(answer, {post.isLiked, post.likeCount});
    // Designated initializers must follow the order in which the members are declared, which is
    // why the count comes first here but second for a comment. Swapping them would not compile.
    co_return post.copyWith({.likeCount = state.likeCount, .isLiked = state.isLiked});
}

QCoro::Task<FeedPost> bookmarkPost(Client client, FeedPost post, bool bookmarked)
{
    const Json answer =
        co_await toggle(client, QStringLiteral("/posts/%1/bookmark").arg(post.id), bookmarked);
    // The new flag is read from the answer, not from `bookmarked`, which merely picks PUT or
    // DELETE. If the service reports another state than the one asked for, the returned post shows
    // the service's.
    co_return post.copyWith(
        {.isBookmarked = feedjson::readBool(feedjson::member(answer, "is_bookmarked"))});
}

QCoro::Task<QList<ContentTopic>> getTopics(Client client)
{
    co_return co_await client->get(QStringLiteral("/content_topics"), &decodeTopics);
}

// A personal post passes with any target. A creator's work passes only without a community and an
// activity: "creator" with community 7 is refused, and so is any other type, with the same
// message.
void checkNewPost(const NewPost &post)
{
    const bool personal = post.postType == QLatin1String("personal");
    const bool creator = post.postType == QLatin1String("creator");
    if (personal || (creator && !post.communityId && !post.activityId))
        return;
    throw ArgumentError(post.postType, QStringLiteral("postType"),
                        QStringLiteral("作品不能同时作为社区帖子或活动投稿发布"));
}

// The service reads the keys in this order.
OrderedJson newPostBody(const NewPost &post)
{
    OrderedJson body = OrderedJson::object();
    // A community post names its community in the path and carries no post type in the body.
    if (!post.communityId)
        body["post_type"] = toStdString(post.postType);
    // Sent even when trimming leaves nothing, as an empty string; no check for blank content is
    // made here.
    body["content"] = toStdString(post.content.trimmed());
    if (!post.assetIds.isEmpty())
        body["asset_ids"] = post.assetIds;
    if (!post.topicIds.isEmpty())
        body["topic_ids"] = std::vector<qint64>(post.topicIds.begin(), post.topicIds.end());
    if (post.activityId)
        body["activity_id"] = *post.activityId;
    // Blank text counts as no location: "  " leaves the key out, while " Park " is sent as "Park".
    if (post.locationText && !post.locationText->trimmed().isEmpty())
        body["location_text"] = toStdString(post.locationText->trimmed());
    // Sent whether or not there is a location text.
    body["show_location"] = post.showLocation;
    return body;
}

// As this is a coroutine, an ArgumentError from the check is stored in the task and surfaces when
// the caller awaits it, not at the createPost call.
QCoro::Task<FeedPost> publish(Client client, NewPost post)
{
    // Before the first suspension: a refused post never reaches the network.
    checkNewPost(post);
    RequestArgs args;
    args.data = newPostBody(post);
    args.options.headers.set("Idempotency-Key", post.idempotencyKey.toUtf8());
    // Community 7 gives "/communities/7/posts"; without a community the post goes to "/posts",
    // where the body names its type.
    const QString path = post.communityId
                             ? QStringLiteral("/communities/%1/posts").arg(*post.communityId)
                             : QStringLiteral("/posts");
    co_return co_await client->post(path, &decodePost, std::move(args));
}

} // namespace

NetworkFeedRepository::NetworkFeedRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

// This and the methods below are not coroutines: the task owns its copy of the client, so it can
// finish after the repository is gone.
QCoro::Task<CursorPage<FeedPost>>
NetworkFeedRepository::fetchDiscovery(std::optional<QString> cursor, StoredCopies stored)
{
    return readPosts(m_client, QStringLiteral("/feeds/discovery"), Json::object(),
                     std::move(cursor), stored);
}

QCoro::Task<CursorPage<FeedPost>>
NetworkFeedRepository::fetchFollowing(std::optional<QString> cursor, StoredCopies stored)
{
    return readPosts(m_client, QStringLiteral("/feeds/following"), Json::object(),
                     std::move(cursor), stored);
}

QCoro::Task<CursorPage<FeedPost>>
NetworkFeedRepository::fetchMyPosts(std::optional<QString> cursor, std::optional<QString> postType)
{
    QueryParameters query = Json::object();
    // Without a type, or with an empty one, no filter is sent; "creator" becomes
    // post_type=creator.
    if (postType && !postType->isEmpty())
        query["post_type"] = toStdString(*postType);
    return readPosts(m_client, QStringLiteral("/me/posts"), std::move(query), std::move(cursor),
                     StoredCopies::Serve);
}

QCoro::Task<CursorPage<FeedPost>>
NetworkFeedRepository::fetchMyBookmarks(std::optional<QString> cursor)
{
    return readPosts(m_client, QStringLiteral("/me/bookmarks"), Json::object(), std::move(cursor),
                     StoredCopies::Serve);
}

QCoro::Task<FeedPost> NetworkFeedRepository::fetchPost(qint64 postId)
{
    return getPost(m_client, postId);
}

QCoro::Task<> NetworkFeedRepository::recordPostView(qint64 postId)
{
    return postView(m_client, postId);
}

QCoro::Task<CursorPage<CommentItem>>
NetworkFeedRepository::fetchComments(qint64 postId, std::optional<QString> cursor,
                                     std::optional<qint64> parentId)
{
    return getComments(m_client, postId, std::move(cursor), parentId);
}

QCoro::Task<CommentContext> NetworkFeedRepository::fetchCommentContext(qint64 postId,
                                                                       qint64 commentId)
{
    return getContext(m_client, postId, commentId);
}

QCoro::Task<CommentItem>
NetworkFeedRepository::createComment(qint64 postId, QString content, QString idempotencyKey,
                                     std::optional<qint64> replyToCommentId)
{
    return postComment(m_client, postId, std::move(content), std::move(idempotencyKey),
                       replyToCommentId);
}

QCoro::Task<CommentItem> NetworkFeedRepository::setCommentLiked(CommentItem comment, bool liked)
{
    // The item is moved into the task, which returns an updated copy; the caller's own object is
    // not changed and must be replaced with the result.
    return likeComment(m_client, std::move(comment), liked);
}

QCoro::Task<FeedPost> NetworkFeedRepository::setPostLiked(FeedPost post, bool liked)
{
    return likePost(m_client, std::move(post), liked);
}

QCoro::Task<FeedPost> NetworkFeedRepository::setPostBookmarked(FeedPost post, bool bookmarked)
{
    return bookmarkPost(m_client, std::move(post), bookmarked);
}

QCoro::Task<QList<ContentTopic>> NetworkFeedRepository::fetchContentTopics()
{
    return getTopics(m_client);
}

QCoro::Task<FeedPost> NetworkFeedRepository::createPost(NewPost post)
{
    return publish(m_client, std::move(post));
}

// Watches the client provider and not the session identity, so the repository is tied to the
// client alone.
std::shared_ptr<FeedRepository> makeFeedRepository(Ref &ref)
{
    return std::make_shared<NetworkFeedRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
