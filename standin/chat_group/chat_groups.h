#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// One chat group on the service's side. Its IM group id is reserved when the
// group is made; `providerConfirmed` tells whether the IM group exists.
struct ChatGroupRecord
{
    qint64 id = 0;
    qint64 ownerUserId = 0;
    QString name;
    QString description;
    QString status;     // "active", "disabled" (IM side not made yet), "dissolved"
    QString joinPolicy; // "open" or "approval"
    QString pinnedNotice;
    std::optional<QString> avatarUrl;
    int memberLimit = 0;
    QString providerGroupId;
    QString providerGroupType;
    bool providerConfirmed = false;
    QString syncStatus; // "pending", "synced", "failed"
    qint64 version = 1;
    QString groupCode;
    std::optional<QString> groupHandle;
    bool searchByCodeEnabled = true;
    bool readReceiptsEnabled = true;
    // "client_create_authorized" until the client reports the IM group,
    // then "client_create_completed".
    QString creationStatus;
    std::optional<QString> creationGrantHash;
    std::optional<qint64> creationExpiresAt;
    QString dissolutionToken;
    qint64 createdAt = 0;

    bool isActive() const { return status == QLatin1String("active"); }
    bool isDissolved() const { return status == QLatin1String("dissolved"); }
};

// One account's place in a group. Rows stay after leaving, with the status
// "left" or "removed", so a former member still learns a dissolution.
struct ChatGroupMember
{
    qint64 groupId = 0;
    qint64 userId = 0;
    QString role;               // "owner", "admin", "member"
    QString status;             // "active", "left", "removed"
    QString providerSyncStatus; // "pending", "synced", "failed"
    std::optional<qint64> muteUntil;
    qint64 version = 1;
    qint64 joinedAt = 0;

    bool isActive() const { return status == QLatin1String("active"); }
    bool isOwner() const { return isActive() && role == QLatin1String("owner"); }
    bool isManager() const
    {
        return isActive() && (role == QLatin1String("owner") || role == QLatin1String("admin"));
    }
};

// The chat groups and their members.
class ChatGroups
{
public:
    explicit ChatGroups(Database &db);

    // Stores a new group under the next free id, with its group number
    // derived from the id; returns it as stored.
    ChatGroupRecord create(ChatGroupRecord group);
    std::optional<ChatGroupRecord> find(qint64 id) const;
    std::optional<ChatGroupRecord> byProviderGroupId(const QString &providerGroupId) const;
    // Writes every field but the id, the owner and the creation time.
    void update(const ChatGroupRecord &group);
    // Hands the group to another owner (their memberships change apart).
    void setOwner(qint64 groupId, qint64 ownerUserId);
    QList<ChatGroupRecord> all() const;
    bool isEmpty() const;

    std::optional<ChatGroupMember> member(qint64 groupId, qint64 userId) const;
    void saveMember(const ChatGroupMember &member);
    // Active members: the owner, then administrators, then members, each by
    // the time they joined.
    QList<ChatGroupMember> activeMembers(qint64 groupId) const;
    int activeMemberCount(qint64 groupId) const;

    struct MemberPage
    {
        QList<ChatGroupMember> items;
        bool hasMore = false;
    };
    // Active members with user ids above `afterUserId`, in id order, of one
    // role when given, whose nickname, sort key or IM user id holds the
    // lower-cased `keyword` when it is not empty.
    MemberPage members(qint64 groupId, const std::optional<QString> &role, const QString &keyword,
                       qint64 afterUserId, int limit) const;

    struct GroupPage
    {
        QList<ChatGroupRecord> items;
        bool hasMore = false;
    };
    // The groups the account is an active member of, by id: active groups,
    // and disabled ones only for their owner. `managedOnly` keeps those it
    // owns or administers; a provider group id keeps that one (matching the
    // reserved IM id, also before the IM group exists).
    GroupPage groupsOf(qint64 userId, bool managedOnly,
                       const std::optional<QString> &providerGroupId, qint64 afterGroupId,
                       int limit) const;
    // Active groups with an IM group that the account is not an active
    // member of, by id.
    GroupPage recommendedFor(qint64 userId, qint64 afterGroupId, int limit) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
