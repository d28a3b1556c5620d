/*
 * Stores communities and their memberships in SQL and keeps the counters derived from them in
 * step. Membership changes go through saveMember and leave, which adjust member_count in the same
 * transaction as the member row, while add and setCreator do the same for the creator's
 * community_count. The paged lists share one scheme: they order by id, continue after the last id
 * seen and build their result through pageOf.
 */
#include "content_communities.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// communityOf reads these by position, so a change here needs the same change there. The names
// carry the alias c, which every query using them has to give to content_communities.
#define COMMUNITY_COLUMNS                                                                          \
    "c.id, c.creator_id, c.owner_user_id, c.name, c.description, c.cover_asset_id, c.version, "    \
    "c.member_count, c.post_count, c.created_at"

CommunityRecord communityOf(const Statement &row)
{
    return CommunityRecord{row.integer(0), row.optionalInteger(1), row.integer(2), row.text(3),
                           row.text(4),    row.optionalText(5),    row.integer(6), row.integer(7),
                           row.integer(8), row.integer(9)};
}

// Turns a page position into the id to continue after. Anything but exactly one number, such as
// the empty list of a first page, gives no id and so starts from the beginning.
std::optional<qint64> afterId(const QList<qint64> &position)
{
    return position.size() == 1 ? std::optional(position[0]) : std::nullopt;
}

// The position it records for a row is the community's id alone, the form afterId expects back.
// The queries must therefore order by c.id.
ContentCommunities::Page pageOf(Statement &rows, int limit)
{
    return readRowPage<ContentCommunities::Page>(
        rows, limit, communityOf,
        [](const Statement &, const CommunityRecord &community) { return QList<qint64>{community.id}; });
}
} // namespace

ContentCommunities::ContentCommunities(Database &db)
    : m_db(db)
{}

// An id of 0 or less is bound as NULL, so the database assigns one. The owner becomes a member
// through saveMember, which raises member_count by one: the count in the record must leave the
// owner out, so 0 is stored and ends as 1.
qint64 ContentCommunities::add(const CommunityRecord &c)
{
    Database::Transaction transaction(m_db);
    m_db.prepare("INSERT INTO content_communities (id, creator_id, owner_user_id, name, "
                 "description, cover_asset_id, version, member_count, post_count, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindAll(c.id > 0 ? std::optional(c.id) : std::nullopt, c.creatorId, c.ownerUserId, c.name,
                 c.description, c.coverAssetId, c.version, c.memberCount, c.postCount, c.createdAt)
        .run();
    // Read before saveMember runs, because its own insert could change what the connection reports
    // as the last id.
    const qint64 id = m_db.lastInsertId();
    saveMember({id, c.ownerUserId, QStringLiteral("owner"), true, true, c.createdAt});
    if (c.creatorId)
        m_db.prepare("UPDATE content_creators SET community_count = community_count + 1 "
                     "WHERE id = ?1")
            .bind(1, *c.creatorId)
            .run();
    transaction.commit();
    return id;
}

std::optional<CommunityRecord> ContentCommunities::find(qint64 id) const
{
    auto row =
        m_db.prepare("SELECT " COMMUNITY_COLUMNS " FROM content_communities c WHERE c.id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return communityOf(row);
}

std::optional<CommunityMember> ContentCommunities::member(qint64 communityId, qint64 userId) const
{
    auto row = m_db.prepare("SELECT role, can_manage_content, can_post, joined_at FROM "
                            "content_community_members WHERE community_id = ?1 AND user_id = ?2");
    row.bindAll(communityId, userId);
    if (!row.next())
        return std::nullopt;
    return CommunityMember{communityId, userId,      row.text(0),
                           row.flag(1), row.flag(2), row.integer(3)};
}

// On an existing member this replaces the role and permissions but keeps the original joined_at
// and leaves member_count alone. The upsert relies on (community_id, user_id) being unique.
void ContentCommunities::saveMember(const CommunityMember &m)
{
    Database::Transaction transaction(m_db);
    // Has to be looked up before the upsert, since afterwards the row exists either way and a new
    // member could not be told from an updated one.
    const bool isNew = !member(m.communityId, m.userId).has_value();
    m_db.prepare("INSERT INTO content_community_members (community_id, user_id, role, "
                 "can_manage_content, can_post, joined_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                 "ON CONFLICT (community_id, user_id) DO UPDATE SET role = excluded.role, "
                 "can_manage_content = excluded.can_manage_content, can_post = excluded.can_post")
        .bindAll(m.communityId, m.userId, m.role, m.canManageContent, m.canPost, m.joinedAt)
        .run();
    if (isNew)
        m_db.prepare("UPDATE content_communities SET member_count = member_count + 1 WHERE id = ?1")
            .bind(1, m.communityId)
            .run();
    transaction.commit();
}

// The early return also protects existing roles: without it, an owner or admin who joins again
// would be overwritten as a plain member.
bool ContentCommunities::join(qint64 communityId, qint64 userId, qint64 now)
{
    if (member(communityId, userId))
        return false;
    saveMember({communityId, userId, QStringLiteral("member"), false, true, now});
    return true;
}

// The role condition sits in the DELETE itself, so an owner's row survives and gives the same
// false as an account that was no member.
bool ContentCommunities::leave(qint64 communityId, qint64 userId)
{
    Database::Transaction transaction(m_db);
    m_db.prepare("DELETE FROM content_community_members WHERE community_id = ?1 AND "
                 "user_id = ?2 AND role <> 'owner'")
        .bindAll(communityId, userId)
        .run();
    // Taken before the next UPDATE, which would replace the number of changed rows.
    const bool changed = m_db.changes() > 0;
    if (changed)
        m_db.prepare("UPDATE content_communities SET member_count = MAX(0, member_count - 1) "
                     "WHERE id = ?1")
            .bind(1, communityId)
            .run();
    transaction.commit();
    return changed;
}

// The version test and the increment are one statement, so of two callers that both read version
// 3, the first moves it to 4 and the second matches no row and gets false. An unknown id gives
// false as well.
bool ContentCommunities::setCover(qint64 id, const QString &assetId, qint64 expectedVersion)
{
    m_db.prepare("UPDATE content_communities SET cover_asset_id = ?2, version = version + 1 "
                 "WHERE id = ?1 AND version = ?3")
        .bindAll(id, assetId, expectedVersion)
        .run();
    return m_db.changes() > 0;
}

// The IS NULL condition makes this a one-time assignment, so a creator's count cannot rise twice
// for the same community. An unknown id also returns false.
bool ContentCommunities::setCreator(qint64 id, qint64 creatorId)
{
    Database::Transaction transaction(m_db);
    m_db.prepare("UPDATE content_communities SET creator_id = ?2 "
                 "WHERE id = ?1 AND creator_id IS NULL")
        .bindAll(id, creatorId)
        .run();
    if (m_db.changes() == 0)
        return false;
    m_db.prepare("UPDATE content_creators SET community_count = community_count + 1 WHERE id = ?1")
        .bind(1, creatorId)
        .run();
    transaction.commit();
    return true;
}

// A negative delta lowers the count, which stops at zero: a count of 2 with a delta of -5 becomes
// 0. An unknown id changes nothing.
void ContentCommunities::addToPostCount(qint64 id, qint64 delta)
{
    m_db.prepare("UPDATE content_communities SET post_count = MAX(0, post_count + ?2) "
                 "WHERE id = ?1")
        .bindAll(id, delta)
        .run();
}

// Both filters switch themselves off when their parameter is NULL, so one statement serves all
// communities or one creator's, from the start or from a position.
ContentCommunities::Page ContentCommunities::list(const std::optional<qint64> &creatorId,
                                                  const QList<qint64> &after, int limit) const
{
    auto rows = m_db.prepare("SELECT " COMMUNITY_COLUMNS " FROM content_communities c WHERE "
                             "(?1 IS NULL OR c.creator_id = ?1) AND (?2 IS NULL OR c.id > ?2) "
                             "ORDER BY c.id LIMIT ?3");
    // One row more than the page holds is requested, so that a following page can be detected
    // without a second query.
    rows.bindAll(creatorId, afterId(after), limit + 1);
    return pageOf(rows, limit);
}

// Each community appears at most once, because an account has at most one member row in it.
ContentCommunities::Page ContentCommunities::joinedBy(qint64 userId, const QList<qint64> &after,
                                                      int limit) const
{
    auto rows = m_db.prepare("SELECT " COMMUNITY_COLUMNS " FROM content_communities c JOIN "
                             "content_community_members m ON m.community_id = c.id WHERE "
                             "m.user_id = ?1 AND (?2 IS NULL OR c.id > ?2) ORDER BY c.id LIMIT ?3");
    rows.bindAll(userId, afterId(after), limit + 1);
    return pageOf(rows, limit);
}

// Goes by owner_user_id of the community, not by the "owner" role in the member table that
// joinedBy uses.
ContentCommunities::Page ContentCommunities::ownedBy(qint64 userId, const QList<qint64> &after,
                                                     int limit) const
{
    auto rows = m_db.prepare("SELECT " COMMUNITY_COLUMNS " FROM content_communities c WHERE "
                             "c.owner_user_id = ?1 AND (?2 IS NULL OR c.id > ?2) "
                             "ORDER BY c.id LIMIT ?3");
    rows.bindAll(userId, afterId(after), limit + 1);
    return pageOf(rows, limit);
}

// Returns the whole list at once, without a limit, in the same id order as the pages.
QList<CommunityRecord> ContentCommunities::ofCreator(qint64 creatorId) const
{
    auto rows = m_db.prepare("SELECT " COMMUNITY_COLUMNS " FROM content_communities c WHERE "
                             "c.creator_id = ?1 ORDER BY c.id");
    rows.bind(1, creatorId);
    QList<CommunityRecord> communities;
    while (rows.next())
        communities.append(communityOf(rows));
    return communities;
}

// Looks for a single row instead of counting them all.
bool ContentCommunities::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM content_communities LIMIT 1");
    return !row.next();
}

} // namespace orvat::standin
