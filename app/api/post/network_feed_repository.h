/*
 * Declares the network-backed source of feed posts, comments and content topics, as coroutine
 * tasks that yield decoded models. Lists come back a page at a time, steered by an optional
 * cursor. The like and bookmark calls take the whole item and hand back an item, so a caller gets
 * a new value to put in place of its own.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "feed_repository.h"

#include <memory>

namespace orvat {

// FeedRepository on the shared REST client. Post and comment reads that follow
// the content policy go to the second version of the interface; the lists
// get their comment presentation from the client's interceptor.
class NetworkFeedRepository final : public FeedRepository
{
public:
    // Shares ownership of the client, which therefore lives at least as long as this repository.
    explicit NetworkFeedRepository(std::shared_ptr<NetworkClient> client);

    // Default arguments follow the static type of the call: through a FeedRepository pointer the
    // base's default for stored applies, not this one, so the two have to stay equal.
    QCoro::Task<CursorPage<FeedPost>>
    fetchDiscovery(std::optional<QString> cursor,
                   StoredCopies stored = StoredCopies::Serve) override;
    QCoro::Task<CursorPage<FeedPost>>
    fetchFollowing(std::optional<QString> cursor,
                   StoredCopies stored = StoredCopies::Serve) override;
    QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(std::optional<QString> cursor,
                                                   std::optional<QString> postType) override;
    QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString> cursor) override;
    QCoro::Task<FeedPost> fetchPost(qint64 postId) override;
    QCoro::Task<> recordPostView(qint64 postId) override;
    QCoro::Task<CursorPage<CommentItem>> fetchComments(qint64 postId, std::optional<QString> cursor,
                                                       std::optional<qint64> parentId) override;
    QCoro::Task<CommentContext> fetchCommentContext(qint64 postId, qint64 commentId) override;
    // The idempotency key comes from the caller, so a retry can repeat the key of the first
    // attempt.
    QCoro::Task<CommentItem> createComment(qint64 postId, QString content, QString idempotencyKey,
                                           std::optional<qint64> replyToCommentId) override;
    QCoro::Task<CommentItem> setCommentLiked(CommentItem comment, bool liked) override;
    QCoro::Task<FeedPost> setPostLiked(FeedPost post, bool liked) override;
    QCoro::Task<FeedPost> setPostBookmarked(FeedPost post, bool bookmarked) override;
    QCoro::Task<QList<ContentTopic>> fetchContentTopics() override;
    QCoro::Task<FeedPost> createPost(NewPost post) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
