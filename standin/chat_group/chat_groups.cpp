/*
 * Stores groups in chat_groups and their members in chat_group_members. A record from newChatGroup
 * gets its id and group code in create, is read back by find or byProviderGroupId, changed in
 * memory and written whole by update; members are written by saveMember. Leaving a group is a
 * change of member status rather than a deleted row, so the lists and counts here filter on
 * 'active' while member returns the row whatever its status. The paged queries go upward by id,
 * with the last id seen as the starting point of the next page.
 */
#include "chat_groups.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// readGroup takes these by position, 0 to 22, so a new column is best added at the end, together
// with its line there. The "g." prefix keeps names such as status and version unambiguous when a
// query joins the member table.
constexpr const char *kGroupColumns =
    "g.id, g.owner_user_id, g.name, g.description, g.status, g.join_policy, g.pinned_notice, "
    "g.avatar_url, g.member_limit, g.provider_group_id, g.provider_group_type, "
    "g.provider_confirmed, g.sync_status, g.version, g.group_code, g.group_handle, "
    "g.search_by_code_enabled, g.read_receipts_enabled, g.creation_status, "
    "g.creation_grant_hash, g.creation_expires_at, g.dissolution_token, g.created_at";

// readMember reads these by position, in the field order of ChatGroupMember. Any query using them
// must name chat_group_members as m.
constexpr const char *kMemberColumns = "m.group_id, m.user_id, m.role, m.status, "
                                       "m.provider_sync_status, m.mute_until, m.version, "
                                       "m.joined_at";

// Group numbers start here, one per group id.
// The group number people search by: "group_" and eight lower-case hex
// digits. Multiplying by an odd constant is one-to-one modulo 2^32, so
// every id has its own number, and neighbouring groups do not look alike.
QString groupCodeFor(qint64 id)
{
    // The product is taken in 64 bits and the cast keeps its low 32. Id 101 gives 268098011861,
    // whose low 32 bits are 1810039509, or 6be302d5 in hex, so the code is "group_6be302d5".
    // Padding to eight digits keeps leading zeros.
    const quint32 mixed = quint32(quint64(id) * 2654435761u);
    return QStringLiteral("group_") + QStringLiteral("%1").arg(mixed, 8, 16, QLatin1Char('0'));
}

ChatGroupRecord readGroup(const Statement &row)
{
    ChatGroupRecord group;
    group.id = row.integer(0);
    group.ownerUserId = row.integer(1);
    group.name = row.text(2);
    group.description = row.text(3);
    group.status = row.text(4);
    group.joinPolicy = row.text(5);
    group.pinnedNotice = row.text(6);
    group.avatarUrl = row.optionalText(7);
    group.memberLimit = static_cast<int>(row.integer(8));
    group.providerGroupId = row.text(9);
    group.providerGroupType = row.text(10);
    group.providerConfirmed = row.flag(11);
    group.syncStatus = row.text(12);
    group.version = row.integer(13);
    group.groupCode = row.text(14);
    group.groupHandle = row.optionalText(15);
    group.searchByCodeEnabled = row.flag(16);
    group.readReceiptsEnabled = row.flag(17);
    group.creationStatus = row.text(18);
    group.creationGrantHash = row.optionalText(19);
    group.creationExpiresAt = row.optionalInteger(20);
    group.dissolutionToken = row.text(21);
    group.createdAt = row.integer(22);
    return group;
}

ChatGroupMember readMember(const Statement &row)
{
    return {row.integer(0), row.integer(1),         row.text(2),    row.text(3),
            row.text(4),    row.optionalInteger(5), row.integer(6), row.integer(7)};
}

QByteArray selectGroups(const char *rest)
{
    return QByteArray("SELECT ") + kGroupColumns + " FROM chat_groups g " + rest;
}

} // namespace

ChatGroups::ChatGroups(Database &db)
    : m_db(db)
{}

ChatGroupRecord ChatGroups::create(ChatGroupRecord group)
{
    // MAX over an empty table is NULL, which COALESCE turns into 100, so the first group gets 101
    // and later ones the highest id plus one. No other group may be inserted between this query
    // and the INSERT below, or both would pick the same id.
    auto nextId = m_db.prepare("SELECT COALESCE(MAX(id), 100) + 1 FROM chat_groups");
    nextId.next();
    group.id = nextId.integer(0);
    // The code is derived from the id, which is why the id is chosen here instead of being left to
    // the INSERT. Any id or code already in the record passed in is replaced.
    group.groupCode = groupCodeFor(group.id);
    m_db.prepare("INSERT INTO chat_groups (id, owner_user_id, name, description, status, "
                 "join_policy, pinned_notice, avatar_url, member_limit, provider_group_id, "
                 "provider_group_type, provider_confirmed, sync_status, version, group_code, "
                 "group_handle, search_by_code_enabled, read_receipts_enabled, creation_status, "
                 "creation_grant_hash, creation_expires_at, dissolution_token, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                 "?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)")
        .bindAll(group.id, group.ownerUserId, group.name, group.description, group.status,
                 group.joinPolicy, group.pinnedNotice, group.avatarUrl, group.memberLimit,
                 group.providerGroupId, group.providerGroupType, group.providerConfirmed,
                 group.syncStatus, group.version, group.groupCode, group.groupHandle,
                 group.searchByCodeEnabled, group.readReceiptsEnabled, group.creationStatus,
                 group.creationGrantHash, group.creationExpiresAt, group.dissolutionToken,
                 group.createdAt)
        .run();
    // Callers must go on with this returned record, as their own copy has neither the id nor the
    // code.
    return group;
}

std::optional<ChatGroupRecord> ChatGroups::find(qint64 id) const
{
    static const QByteArray sql = selectGroups("WHERE g.id = ?1");
    auto row = m_db.prepare(sql.constData());
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return readGroup(row);
}

std::optional<ChatGroupRecord> ChatGroups::byProviderGroupId(const QString &providerGroupId) const
{
    static const QByteArray sql = selectGroups("WHERE g.provider_group_id = ?1");
    auto row = m_db.prepare(sql.constData());
    row.bind(1, providerGroupId);
    if (!row.next())
        return std::nullopt;
    return readGroup(row);
}

void ChatGroups::setOwner(qint64 groupId, qint64 ownerUserId)
{
    // Only the group row changes. Member roles are stored separately, and the manager lists go by
    // those, so a change of owner also needs saveMember for the members whose roles change.
    m_db.prepare("UPDATE chat_groups SET owner_user_id = ?2 WHERE id = ?1")
        .bindAll(groupId, ownerUserId)
        .run();
}

void ChatGroups::update(const ChatGroupRecord &group)
{
    // Every listed column is overwritten, so the record should come from a fresh read. The owner,
    // group code and creation time are left out: a changed ownerUserId is ignored here and has to
    // go through setOwner. The version is stored as given, neither raised nor compared, and an
    // unknown id changes nothing.
    m_db.prepare("UPDATE chat_groups SET name = ?2, description = ?3, status = ?4, "
                 "join_policy = ?5, pinned_notice = ?6, avatar_url = ?7, member_limit = ?8, "
                 "provider_group_id = ?9, provider_group_type = ?10, provider_confirmed = ?11, "
                 "sync_status = ?12, version = ?13, group_handle = ?14, "
                 "search_by_code_enabled = ?15, read_receipts_enabled = ?16, "
                 "creation_status = ?17, creation_grant_hash = ?18, creation_expires_at = ?19, "
                 "dissolution_token = ?20 WHERE id = ?1")
        .bindAll(group.id, group.name, group.description, group.status, group.joinPolicy,
                 group.pinnedNotice, group.avatarUrl, group.memberLimit, group.providerGroupId,
                 group.providerGroupType, group.providerConfirmed, group.syncStatus, group.version,
                 group.groupHandle, group.searchByCodeEnabled, group.readReceiptsEnabled,
                 group.creationStatus, group.creationGrantHash, group.creationExpiresAt,
                 group.dissolutionToken)
        .run();
}

QList<ChatGroupRecord> ChatGroups::all() const
{
    static const QByteArray sql = selectGroups("ORDER BY g.id");
    auto rows = m_db.prepare(sql.constData());
    QList<ChatGroupRecord> groups;
    while (rows.next())
        groups.append(readGroup(rows));
    return groups;
}

bool ChatGroups::isEmpty() const
{
    // Fetches at most one constant instead of counting, so the cost does not grow with the table.
    auto row = m_db.prepare("SELECT 1 FROM chat_groups LIMIT 1");
    return !row.next();
}

std::optional<ChatGroupMember> ChatGroups::member(qint64 groupId, qint64 userId) const
{
    // The row is returned even if the user has left, so callers must test isActive before treating
    // it as membership.
    static const QByteArray sql = QByteArray("SELECT ") + kMemberColumns +
                                  " FROM chat_group_members m WHERE m.group_id = ?1 AND "
                                  "m.user_id = ?2";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(groupId, userId);
    if (!row.next())
        return std::nullopt;
    return readMember(row);
}

void ChatGroups::saveMember(const ChatGroupMember &member)
{
    // The pair of group and user is the key: a first save inserts, and a later one replaces every
    // other field. Someone who rejoins therefore reuses the old row, and joinedAt and version must
    // be set by the caller, since the values passed in win.
    m_db.prepare("INSERT INTO chat_group_members (group_id, user_id, role, status, "
                 "provider_sync_status, mute_until, version, joined_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (group_id, user_id) DO "
                 "UPDATE SET role = excluded.role, status = excluded.status, "
                 "provider_sync_status = excluded.provider_sync_status, "
                 "mute_until = excluded.mute_until, version = excluded.version, "
                 "joined_at = excluded.joined_at")
        .bindAll(member.groupId, member.userId, member.role, member.status,
                 member.providerSyncStatus, member.muteUntil, member.version, member.joinedAt)
        .run();
}

QList<ChatGroupMember> ChatGroups::activeMembers(qint64 groupId) const
{
    // The CASE ranks owner 0, admin 1 and everyone else 2. Within a rank the earliest to join
    // comes first, and the user id settles equal times so that the order stays the same between
    // calls.
    static const QByteArray sql =
        QByteArray("SELECT ") + kMemberColumns +
        " FROM chat_group_members m WHERE m.group_id = ?1 AND m.status = 'active' "
        "ORDER BY CASE m.role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 ELSE 2 END, "
        "m.joined_at, m.user_id";
    auto rows = m_db.prepare(sql.constData());
    rows.bind(1, groupId);
    QList<ChatGroupMember> members;
    while (rows.next())
        members.append(readMember(rows));
    return members;
}

int ChatGroups::activeMemberCount(qint64 groupId) const
{
    // Uses the same status condition as activeMembers, so the number agrees with the length of
    // that list.
    auto row = m_db.prepare("SELECT COUNT(*) FROM chat_group_members WHERE group_id = ?1 AND "
                            "status = 'active'");
    row.bind(1, groupId);
    row.next();
    return static_cast<int>(row.integer(0));
}

ChatGroups::MemberPage ChatGroups::members(qint64 groupId, const std::optional<QString> &role,
                                           const QString &keyword, qint64 afterUserId,
                                           int limit) const
{
    // instr() rather than LIKE: a keyword's own "%" and "_" match only themselves.
    static const QByteArray sql =
        QByteArray("SELECT ") + kMemberColumns +
        " FROM chat_group_members m JOIN users u ON u.id = m.user_id "
        "LEFT JOIN social_profiles p ON p.user_id = m.user_id "
        "WHERE m.group_id = ?1 AND m.status = 'active' AND (?2 IS NULL OR m.role = ?2) "
        "AND m.user_id > ?3 AND (?4 = '' OR instr(lower(COALESCE(u.nickname, '')), ?4) > 0 "
        "OR instr(lower(COALESCE(p.nickname_sort_key, '')), ?4) > 0 "
        "OR instr(lower(u.im_user_id), ?4) > 0) ORDER BY m.user_id LIMIT ?5";
    // The inner join leaves out members without a user row, so the pages together can hold fewer
    // people than activeMemberCount reports. The left join keeps members who have no social
    // profile; COALESCE then lets the search go on to their other fields.
    auto rows = m_db.prepare(sql.constData());
    // The keyword is lowered once here because the query compares it with lower-cased columns. A
    // missing role binds as NULL, which turns the role filter off.
    rows.bindAll(groupId, role, afterUserId, keyword.toLower(), limit + 1);
    return readRowPage<MemberPage>(rows, limit, readMember);
}

ChatGroups::GroupPage ChatGroups::groupsOf(qint64 userId, bool managedOnly,
                                           const std::optional<QString> &providerGroupId,
                                           qint64 afterGroupId, int limit) const
{
    // A disabled group is listed only for its owner, so a group still waiting for its IM group
    // shows up for the person creating it and for nobody else. When managedOnly is false, ?2 is 0
    // and the role test is skipped; when it is true, only groups where the user is owner or admin
    // remain.
    static const QByteArray sql = selectGroups(
        "JOIN chat_group_members m ON m.group_id = g.id AND m.user_id = ?1 "
        "WHERE m.status = 'active' AND (g.status = 'active' OR "
        "(g.status = 'disabled' AND g.owner_user_id = ?1)) "
        "AND (?2 = 0 OR m.role IN ('owner', 'admin')) "
        "AND (?3 IS NULL OR g.provider_group_id = ?3) AND g.id > ?4 ORDER BY g.id LIMIT ?5");
    auto rows = m_db.prepare(sql.constData());
    // With a limit of 20, up to 21 rows are read; the last one only tells that another page
    // exists.
    rows.bindAll(userId, managedOnly, providerGroupId, afterGroupId, limit + 1);
    return readRowPage<GroupPage>(rows, limit, readGroup);
}

ChatGroups::GroupPage ChatGroups::recommendedFor(qint64 userId, qint64 afterGroupId,
                                                 int limit) const
{
    // Only groups whose IM group is confirmed are offered. The subquery excludes active members
    // alone, so a group the user has left can be recommended again, and so can one where an
    // application is still pending.
    static const QByteArray sql = selectGroups(
        "WHERE g.status = 'active' AND g.provider_confirmed = 1 AND g.id > ?2 AND NOT EXISTS "
        "(SELECT 1 FROM chat_group_members m WHERE m.group_id = g.id AND m.user_id = ?1 AND "
        "m.status = 'active') ORDER BY g.id LIMIT ?3");
    auto rows = m_db.prepare(sql.constData());
    rows.bindAll(userId, afterGroupId, limit + 1);
    return readRowPage<GroupPage>(rows, limit, readGroup);
}

} // namespace orvat::standin
