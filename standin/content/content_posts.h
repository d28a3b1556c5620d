#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

struct PostAsset
{
    QString assetId;
    int width = 0;
    int height = 0;
};

struct PostRecord
{
    qint64 id = 0;
    QString postType = QStringLiteral("personal"); // or "creator"
    qint64 authorUserId = 0;
    // The author's creator, when the author is one (whatever the type).
    std::optional<qint64> creatorId;
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    QString title;
    QString content;
    std::optional<QString> locationText;
    bool showLocation = false;
    bool featured = false; // picked by the community's managers
    qint64 viewCount = 0;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    // "hidden" (by the platform, still its author's), "held" (hidden by a
    // community's hold until the platform decides: no one's), "deleted".
    QString status = QStringLiteral("published");
    qint64 publishedAt = 0;
    QList<PostAsset> assets; // the first is the cover
    QList<qint64> topicIds;

    bool isPublished() const { return status == QLatin1String("published"); }
};

// Posts with their pictures and topics, the viewers' likes and bookmarks.
// Lists hold published posts only, newest first (by time, then id), and page
// on the last item's position (see the position functions).
class ContentPosts
{
public:
    explicit ContentPosts(Database &db);

    // Stores the post with its pictures and topics; a published one counts
    // for its creator and community. Returns the id (the record's own when
    // not 0).
    qint64 add(const PostRecord &post);
    std::optional<PostRecord> find(qint64 id) const;

    struct Page
    {
        QList<PostRecord> items;
        bool hasMore = false;
        // Where the next page starts; empty without one.
        QList<qint64> next;
    };
    // Positions are {published_at, id} of the last item (bookmarks: {the time
    // of the bookmark, post id}); an empty position starts at the top.
    Page discovery(const QList<qint64> &after, int limit) const;
    // Posts of the creators the account follows (its own posts excluded), so
    // a follow or unfollow changes the next page.
    Page following(qint64 userId, const QList<qint64> &after, int limit) const;
    // The account's own posts, of one type when given ("community": those
    // posted in a community).
    Page authored(qint64 userId, const std::optional<QString> &postType, const QList<qint64> &after,
                  int limit) const;
    // The account's bookmarks, most recently bookmarked first.
    Page bookmarked(qint64 userId, const QList<qint64> &after, int limit) const;
    Page ofCreator(qint64 creatorId, const QList<qint64> &after, int limit) const;

    enum class CommunitySort {
        Latest,   // position {published_at, id}
        Hot,      // by likes + 2 × comments; position {score, id}
        Featured, // featured posts only; position {published_at, id}
    };
    Page ofCommunity(qint64 communityId, CommunitySort sort, const QList<qint64> &after,
                     int limit) const;

    bool isLiked(qint64 postId, qint64 userId) const;
    bool isBookmarked(qint64 postId, qint64 userId) const;
    // Sets the account's like; whether it changed. The count moves with it
    // (never below 0).
    bool setLiked(qint64 postId, qint64 userId, bool liked, qint64 now);
    bool setBookmarked(qint64 postId, qint64 userId, bool bookmarked, qint64 now);
    void recordView(qint64 postId);
    // Marks the post deleted by its author; a published one no longer counts
    // for its creator and community. False when it was deleted already.
    bool deleteByAuthor(qint64 postId);
    // Moves the post's comment count by `delta` (never below 0).
    void addToCommentCount(qint64 postId, qint64 delta);
    bool isEmpty() const;

private:
    Page pageOf(class Statement &rows, int limit, bool bookmarkPosition) const;
    void loadParts(PostRecord &post) const;

    Database &m_db;
};

} // namespace orvat::standin
