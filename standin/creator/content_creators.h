#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

struct CreatorRecord
{
    qint64 id = 0;
    qint64 userId = 0;
    QString displayName;
    std::optional<QString> avatarAssetId;
    QString intro;
    std::optional<QString> coverAssetId;
    QString weibo;
    QString xiaohongshu;
    QString bilibili;
    qint64 followerCount = 0;
    qint64 likeCount = 0;
    qint64 postCount = 0;
    qint64 communityCount = 0;
    bool featured = false;
    qint64 featuredCount = 0;
    std::optional<qint64> entryCommunityId;
    qint64 startedAt = 0;
    qint64 lastActiveAt = 0;
    QList<QString> interestIds;   // of the interest catalogue, in order
    QList<QString> categoryCodes; // of the interest catalogue's categories
};

struct CreatorTaxonomy
{
    QString code; // interest id or category code
    QString name;
};

// Creators with their interests, categories, pinned works and followers.
// The follower count moves with the follows.
class ContentCreators
{
public:
    explicit ContentCreators(Database &db);

    // Stores the creator (the record's id is kept); returns the id.
    qint64 add(const CreatorRecord &creator);
    std::optional<CreatorRecord> find(qint64 id) const;
    std::optional<CreatorRecord> byUserId(qint64 userId) const;
    // Every creator, by id (the world holds a handful: lists filter and sort
    // them in memory).
    QList<CreatorRecord> all() const;

    QList<CreatorTaxonomy> interests(qint64 creatorId) const;
    QList<CreatorTaxonomy> categories(qint64 creatorId) const;
    QList<qint64> pinnedWorks(qint64 creatorId) const;
    void setPinnedWorks(qint64 creatorId, const QList<qint64> &postIds);
    void setEntryCommunity(qint64 creatorId, std::optional<qint64> communityId);
    void addToCounts(qint64 creatorId, qint64 posts, qint64 communities);

    bool isFollowing(qint64 creatorId, qint64 userId) const;
    // Sets the follow; whether it changed.
    bool setFollowing(qint64 creatorId, qint64 userId, bool following, qint64 now);

    struct Page
    {
        QList<CreatorRecord> items;
        bool hasMore = false;
        QList<qint64> next; // {follow time, creator id}; empty without a next page
    };
    // The creators the account follows, most recently followed first.
    Page followedBy(qint64 userId, const QList<qint64> &after, int limit) const;
    bool isEmpty() const;

private:
    void loadTaxonomy(CreatorRecord &creator) const;

    Database &m_db;
};

} // namespace orvat::standin
