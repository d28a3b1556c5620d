/*
 * Keeps bookmark groups in SQL tables: the groups, the group of each bookmark, a revision per
 * account and the answers recorded per operation. Bookmarks and posts are rows of
 * content_bookmarks and content_posts, which the queries here join, so a membership row without
 * its bookmark is neither counted nor listed. The commands' changes commit together with a raised
 * revision, while addGroup, dropBookmark and recordAnswer touch no revision and open no
 * transaction. One-shot flags per account live in memory, apart from the database.
 */
#include "bookmark_groups.h"

#include "world/database.h"

namespace orvat::standin {

// The key of bookmark_group_members is account and post, so a bookmark is in one group at most;
// being in none is the absence of a row. No foreign keys tie these tables together, so whatever
// removes a group or a bookmark must remove the membership rows itself.
BookmarkGroups::BookmarkGroups(Database &db)
    : m_db(db)
{
    // Its own tables, so a world made before bookmark groups gains them on start.
    m_db.exec(R"sql(
CREATE TABLE IF NOT EXISTS bookmark_groups (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    position INTEGER NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS bookmark_groups_user ON bookmark_groups(user_id, position);
CREATE TABLE IF NOT EXISTS bookmark_group_members (
    user_id INTEGER NOT NULL,
    post_id INTEGER NOT NULL,
    group_id TEXT NOT NULL,
    PRIMARY KEY (user_id, post_id)
);
CREATE TABLE IF NOT EXISTS bookmark_group_revisions (
    user_id INTEGER PRIMARY KEY,
    revision INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS bookmark_group_operations (
    user_id INTEGER NOT NULL,
    operation_id TEXT NOT NULL,
    answer TEXT NOT NULL,
    recorded_at INTEGER NOT NULL,
    PRIMARY KEY (user_id, operation_id)
))sql");
}

// Looks across all accounts: a single group of anyone makes this false.
bool BookmarkGroups::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM bookmark_groups LIMIT 1");
    return !row.next();
}

// An account without a row has revision 0, which is also what it has after addGroup alone.
qint64 BookmarkGroups::revision(qint64 userId) const
{
    auto row = m_db.prepare("SELECT revision FROM bookmark_group_revisions WHERE user_id = ?1");
    row.bindAll(userId);
    return row.next() ? row.integer(0) : 0;
}

// The counts ignore the post's status, so a bookmark of a deleted post is counted here although a
// Viewable page leaves it out. Groups that share a position come in the order they were added.
BookmarkGroupsView BookmarkGroups::view(qint64 userId) const
{
    BookmarkGroupsView view;
    view.revision = revision(userId);
    // Only bookmarks that still exist count.
    auto rows =
        m_db.prepare("SELECT g.id, g.name, (SELECT COUNT(*) FROM bookmark_group_members m "
                     "JOIN content_bookmarks b ON b.post_id = m.post_id AND b.user_id = m.user_id "
                     "WHERE m.user_id = g.user_id AND m.group_id = g.id) "
                     "FROM bookmark_groups g WHERE g.user_id = ?1 ORDER BY g.position, g.seq");
    rows.bindAll(userId);
    while (rows.next())
        view.groups.append({rows.text(0), rows.text(1), rows.integer(2)});
    // Ungrouped means no membership row at all, whatever group such a row names.
    auto ungrouped =
        m_db.prepare("SELECT COUNT(*) FROM content_bookmarks b WHERE b.user_id = ?1 AND NOT EXISTS "
                     "(SELECT 1 FROM bookmark_group_members m WHERE m.user_id = b.user_id "
                     "AND m.post_id = b.post_id)");
    ungrouped.bindAll(userId);
    if (ungrouped.next())
        view.ungroupedCount = ungrouped.integer(0);
    return view;
}

bool BookmarkGroups::hasGroup(qint64 userId, const QString &groupId) const
{
    auto row = m_db.prepare("SELECT 1 FROM bookmark_groups WHERE user_id = ?1 AND id = ?2");
    row.bindAll(userId, groupId);
    return row.next();
}

QString BookmarkGroups::addGroup(qint64 userId, const QString &name, qint64 now)
{
    // One past the account's highest position; with no groups, MAX is null and -1 + 1 gives 0.
    auto last = m_db.prepare(
        "SELECT COALESCE(MAX(position), -1) + 1 FROM bookmark_groups WHERE user_id = ?1");
    last.bindAll(userId);
    last.next();
    const qint64 position = last.integer(0);
    // The id must be known before the insert, so it is built from the highest seq in the table
    // over all accounts: 7 gives "bkg-8", an empty table "bkg-1".
    auto seq = m_db.prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM bookmark_groups");
    seq.next();
    const QString id = QStringLiteral("bkg-") + QString::number(seq.integer(0));
    m_db.prepare("INSERT INTO bookmark_groups (id, user_id, name, position, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(id, userId, name, position, now)
        .run();
    return id;
}

// The first change inserts revision 1, later ones add 1 to the stored value. It opens no
// transaction, so callers run it inside the one that holds their change.
void BookmarkGroups::raiseRevision(qint64 userId)
{
    m_db.prepare("INSERT INTO bookmark_group_revisions (user_id, revision) VALUES (?1, 1) "
                 "ON CONFLICT (user_id) DO UPDATE SET revision = revision + 1")
        .bindAll(userId)
        .run();
}

QString BookmarkGroups::createGroup(qint64 userId, const QString &name, qint64 now)
{
    // Holds the new group and the raised revision together, so neither is committed without the
    // other.
    Database::Transaction transaction(m_db);
    const QString id = addGroup(userId, name, now);
    raiseRevision(userId);
    transaction.commit();
    return id;
}

// The revision rises even when no group matches the account and id.
void BookmarkGroups::renameGroup(qint64 userId, const QString &groupId, const QString &name)
{
    Database::Transaction transaction(m_db);
    m_db.prepare("UPDATE bookmark_groups SET name = ?3 WHERE user_id = ?1 AND id = ?2")
        .bindAll(userId, groupId, name)
        .run();
    raiseRevision(userId);
    transaction.commit();
}

void BookmarkGroups::deleteGroup(qint64 userId, const QString &groupId)
{
    Database::Transaction transaction(m_db);
    // Without this, the bookmarks would keep the id of a group that is gone and be counted neither
    // in a group nor as ungrouped. The positions of the other groups keep a gap, which does not
    // affect their order.
    m_db.prepare("DELETE FROM bookmark_group_members WHERE user_id = ?1 AND group_id = ?2")
        .bindAll(userId, groupId)
        .run();
    m_db.prepare("DELETE FROM bookmark_groups WHERE user_id = ?1 AND id = ?2")
        .bindAll(userId, groupId)
        .run();
    raiseRevision(userId);
    transaction.commit();
}

void BookmarkGroups::reorderGroups(qint64 userId, const QStringList &orderedIds)
{
    Database::Transaction transaction(m_db);
    // The index becomes the position: {c, a, b} stores c as 0, a as 1 and b as 2. An id of another
    // account matches no row, and a group left out would keep its old position and could tie with
    // a new one.
    for (qsizetype i = 0; i < orderedIds.size(); ++i) {
        m_db.prepare("UPDATE bookmark_groups SET position = ?3 WHERE user_id = ?1 AND id = ?2")
            .bindAll(userId, orderedIds.at(i), qint64(i))
            .run();
    }
    raiseRevision(userId);
    transaction.commit();
}

BookmarkGroups::BookmarkPage BookmarkGroups::bookmarks(qint64 userId,
                                                       const std::optional<QString> &groupId,
                                                       Availability availability,
                                                       const QList<qint64> &after, int limit) const
{
    // ?2 is the group filter: null for all, "ungrouped", or a group id.
    auto rows = m_db.prepare(
        "SELECT b.post_id, b.created_at, m.group_id FROM content_bookmarks b "
        "JOIN content_posts p ON p.id = b.post_id "
        "LEFT JOIN bookmark_group_members m ON m.user_id = b.user_id AND m.post_id = b.post_id "
        "WHERE b.user_id = ?1 AND ((?3 = 1) = (p.status = 'published')) AND "
        "(?2 IS NULL OR (?2 = 'ungrouped' AND m.group_id IS NULL) OR m.group_id = ?2) AND "
        "(?4 IS NULL OR b.created_at < ?4 OR (b.created_at = ?4 AND b.post_id < ?5)) "
        "ORDER BY b.created_at DESC, b.post_id DESC LIMIT ?6");
    // Any other size, such as an empty list, starts at the newest bookmark. With {500, 7} the page
    // goes on with bookmarks made before 500, or at 500 with a post id below 7, so equal times
    // neither repeat nor skip a row.
    const bool positioned = after.size() == 2;
    // One row more than the page holds is requested, to learn whether another page follows: a
    // limit of 20 reads up to 21 rows.
    rows.bindAll(userId, groupId, availability == Availability::Viewable ? 1 : 0,
                 positioned ? std::optional<qint64>(after.at(0)) : std::nullopt,
                 positioned ? after.at(1) : 0, limit + 1);
    BookmarkPage page;
    qint64 lastTime = 0;
    while (rows.next()) {
        // The extra row only sets the flag; leaving before it is read keeps lastTime on the last
        // bookmark of the page.
        if (page.postIds.size() == limit) {
            page.hasMore = true;
            break;
        }
        page.postIds.append(rows.integer(0));
        lastTime = rows.integer(1);
        page.groupIds.append(rows.optionalText(2));
    }
    // The position pairs the time and post id of the last kept row, the same two values the query
    // sorts by. It needs at least one kept row, so `limit` must be 1 or more.
    if (page.hasMore)
        page.next = {lastTime, page.postIds.last()};
    return page;
}

std::optional<QString> BookmarkGroups::groupOf(qint64 userId, qint64 postId) const
{
    auto row = m_db.prepare(
        "SELECT group_id FROM bookmark_group_members WHERE user_id = ?1 AND post_id = ?2");
    row.bindAll(userId, postId);
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

void BookmarkGroups::moveBookmark(qint64 userId, qint64 postId,
                                  const std::optional<QString> &groupId)
{
    Database::Transaction transaction(m_db);
    if (groupId) {
        // The upsert makes a move between groups a single step: the old group is overwritten, so
        // no row has to be removed first. Neither the bookmark nor the group is looked up here.
        m_db.prepare("INSERT INTO bookmark_group_members (user_id, post_id, group_id) "
                     "VALUES (?1, ?2, ?3) ON CONFLICT (user_id, post_id) "
                     "DO UPDATE SET group_id = excluded.group_id")
            .bindAll(userId, postId, *groupId)
            .run();
    } else {
        dropBookmark(userId, postId);
    }
    raiseRevision(userId);
    transaction.commit();
}

// Leaves the revision as it is; moveBookmark raises it after calling this. A bookmark in no group
// has no row, and nothing happens.
void BookmarkGroups::dropBookmark(qint64 userId, qint64 postId)
{
    m_db.prepare("DELETE FROM bookmark_group_members WHERE user_id = ?1 AND post_id = ?2")
        .bindAll(userId, postId)
        .run();
}

// Looked up by account and operation id together, so two accounts may use the same id without
// seeing each other's answer.
std::optional<QByteArray> BookmarkGroups::recordedAnswer(qint64 userId,
                                                         const QString &operationId) const
{
    auto row = m_db.prepare("SELECT answer FROM bookmark_group_operations "
                            "WHERE user_id = ?1 AND operation_id = ?2");
    row.bindAll(userId, operationId);
    if (!row.next())
        return std::nullopt;
    return row.text(0).toUtf8();
}

// The first answer stays: a second one for the same account and operation is ignored, so a resent
// command reads what was first recorded.
void BookmarkGroups::recordAnswer(qint64 userId, const QString &operationId,
                                  const QByteArray &answer, qint64 now)
{
    m_db.prepare("INSERT OR IGNORE INTO bookmark_group_operations "
                 "(user_id, operation_id, answer, recorded_at) VALUES (?1, ?2, ?3, ?4)")
        .bindAll(userId, operationId, QString::fromUtf8(answer), now)
        .run();
}

void BookmarkGroups::loseNextAnswer(qint64 userId, bool lose)
{
    if (lose)
        m_loseNext.insert(userId, true);
    else
        m_loseNext.remove(userId);
}

// Reading the flag also clears it, so of two calls in a row the second returns false. Setting it
// twice beforehand still counts once.
bool BookmarkGroups::takeLostAnswer(qint64 userId)
{
    return m_loseNext.remove(userId) > 0;
}

void BookmarkGroups::forgetNextLookup(qint64 userId, bool forget)
{
    if (forget)
        m_forgetNext.insert(userId, true);
    else
        m_forgetNext.remove(userId);
}

bool BookmarkGroups::takeForgottenLookup(qint64 userId)
{
    return m_forgetNext.remove(userId) > 0;
}

// Passing false withdraws a flag that has not been taken yet.
void BookmarkGroups::keepNextRemoval(qint64 userId, bool keep)
{
    if (keep)
        m_keepNext.insert(userId, true);
    else
        m_keepNext.remove(userId);
}

bool BookmarkGroups::takeKeptRemoval(qint64 userId)
{
    return m_keepNext.remove(userId) > 0;
}

} // namespace orvat::standin
