#pragma once

#include "app/api/client/display_cache_loader.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/comment_context.h"
#include "app/models/post/comment_item.h"
#include "app/models/post/content_topic.h"
#include "app/models/post/feed_post.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// A new post as the composer hands it over.
struct NewPost
{
    // "personal" or "creator"; a creator's work goes to no community or activity.
    QString postType = QStringLiteral("personal");
    QString content; // sent trimmed
    QStringList assetIds;
    QList<qint64> topicIds;
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    std::optional<QString> locationText; // sent trimmed, left out when blank
    bool showLocation = false;
    // Chosen by the caller: a fresh one per attempt.
    QString idempotencyKey;
};

// Posts, comments, likes, bookmarks and topics over REST. Holds no state;
// every call is one request and fails with the ApiException it got.
class FeedRepository
{
public:
    virtual ~FeedRepository() = default;

    // The two discover feeds answer through the display cache when it is on;
    // a pull-to-refresh passes StoredCopies::Skip.
    virtual QCoro::Task<CursorPage<FeedPost>>
    fetchDiscovery(std::optional<QString> cursor, StoredCopies stored = StoredCopies::Serve) = 0;
    virtual QCoro::Task<CursorPage<FeedPost>>
    fetchFollowing(std::optional<QString> cursor, StoredCopies stored = StoredCopies::Serve) = 0;
    // `postType` "creator" lists a creator's own works.
    virtual QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(std::optional<QString> cursor,
                                                           std::optional<QString> postType) = 0;
    virtual QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString> cursor) = 0;
    virtual QCoro::Task<FeedPost> fetchPost(qint64 postId) = 0;
    virtual QCoro::Task<> recordPostView(qint64 postId) = 0;

    // Root comments without `parentId`, one root's replies with it; the page
    // carries the post's total comment count.
    virtual QCoro::Task<CursorPage<CommentItem>>
    fetchComments(qint64 postId, std::optional<QString> cursor, std::optional<qint64> parentId) = 0;
    virtual QCoro::Task<CommentContext> fetchCommentContext(qint64 postId, qint64 commentId) = 0;
    // `content` goes as given: the caller trims it.
    virtual QCoro::Task<CommentItem> createComment(qint64 postId, QString content,
                                                   QString idempotencyKey,
                                                   std::optional<qint64> replyToCommentId) = 0;

    // The item as the service now counts it (see applyLikeAnswer).
    virtual QCoro::Task<CommentItem> setCommentLiked(CommentItem comment, bool liked) = 0;
    virtual QCoro::Task<FeedPost> setPostLiked(FeedPost post, bool liked) = 0;
    virtual QCoro::Task<FeedPost> setPostBookmarked(FeedPost post, bool bookmarked) = 0;

    // Valid topics only, in the service's order.
    virtual QCoro::Task<QList<ContentTopic>> fetchContentTopics() = 0;
    // Throws ArgumentError before any request when a creator's work names a
    // community or an activity, or the post type is unknown.
    virtual QCoro::Task<FeedPost> createPost(NewPost post) = 0;
};

std::shared_ptr<FeedRepository> makeFeedRepository(Ref &ref);
// The app-wide feed client on the shared NetworkClient.
inline const Provider<std::shared_ptr<FeedRepository>> feedRepositoryProvider(makeFeedRepository);

} // namespace orvat
