#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

struct CommunityRecord
{
    qint64 id = 0;
    // The creator it belongs to; none for a community an account that is no
    // creator made (its owner member names who made it).
    std::optional<qint64> creatorId;
    qint64 ownerUserId = 0;
    QString name;
    QString description;
    std::optional<QString> coverAssetId;
    qint64 version = 1; // "If-Match" of cover changes
    qint64 memberCount = 0;
    qint64 postCount = 0;
    qint64 createdAt = 0;
};

struct CommunityMember
{
    qint64 communityId = 0;
    qint64 userId = 0;
    QString role = QStringLiteral("member"); // "owner", "admin"
    bool canManageContent = false;
    bool canPost = true;
    qint64 joinedAt = 0;
};

// Communities and their members. The member count moves with the members.
class ContentCommunities
{
public:
    explicit ContentCommunities(Database &db);

    // Stores the community (with its owner as "owner" member, who manages its
    // content); returns the id (the record's own when not 0).
    qint64 add(const CommunityRecord &community);
    std::optional<CommunityRecord> find(qint64 id) const;

    std::optional<CommunityMember> member(qint64 communityId, qint64 userId) const;
    // Adds or replaces a member.
    void saveMember(const CommunityMember &member);
    // Joins as a plain member; whether it changed anything.
    bool join(qint64 communityId, qint64 userId, qint64 now);
    // Leaves; whether the account was a member. The owner is not removed
    // (false): callers refuse that first.
    bool leave(qint64 communityId, qint64 userId);
    // Sets the cover when `expectedVersion` is still the version (which then
    // rises by one); false on a stale version.
    bool setCover(qint64 id, const QString &assetId, qint64 expectedVersion);
    void addToPostCount(qint64 id, qint64 delta);
    // Gives a community without a creator to `creatorId` (whose community
    // count rises); false when it has one.
    bool setCreator(qint64 id, qint64 creatorId);

    struct Page
    {
        QList<CommunityRecord> items;
        bool hasMore = false;
        QList<qint64> next; // {id} of the last item; empty without a next page
    };
    // All communities (or a creator's), by id.
    Page list(const std::optional<qint64> &creatorId, const QList<qint64> &after, int limit) const;
    // The communities the account is a member of (any role), by id.
    Page joinedBy(qint64 userId, const QList<qint64> &after, int limit) const;
    // The communities the account owns, by id.
    Page ownedBy(qint64 userId, const QList<qint64> &after, int limit) const;
    QList<CommunityRecord> ofCreator(qint64 creatorId) const;
    bool isEmpty() const;

private:
    Database &m_db;
};

} // namespace orvat::standin
