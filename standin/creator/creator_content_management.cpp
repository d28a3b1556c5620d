/*
 * Keeps one row per processed post or comment and reads a creator's management lists with the help
 * of it. posts() and comments() run queries of the same shape: bindListing() fills their shared
 * parameters, readAction() adds the action columns to each item, and finish() cuts the rows to a
 * page. Both queries join the actions table, so the constructor makes it before either can run.
 * Recording an action leaves the post or comment itself as it is; hiding or deleting it is a
 * separate step.
 */
#include "creator_content_management.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

// The primary key allows one row per item. recordAction() relies on that to replace an earlier
// action, and the joins below rely on it to list an item once.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS content_management_actions (
    target_type TEXT NOT NULL,
    target_id INTEGER NOT NULL,
    actor_user_id INTEGER NOT NULL,
    processed_at INTEGER NOT NULL,
    reason_code TEXT NOT NULL,
    reason_note TEXT,
    PRIMARY KEY (target_type, target_id)
);
)sql";

// The scope, community, filter and cursor parameters shared by both lists
// (?1 to ?7), then the limit (?8).
void bindListing(Statement &rows, const CreatorContentManagement::Scope &scope, qint64 communityId,
                 bool processedOnly, const QList<qint64> &after, int limit)
{
    // A cursor holds the time and id of the last item shown. A list of another length counts as no
    // cursor: ?5 is then 0, which switches the cursor condition off, so the zeros in ?6 and ?7
    // have no effect.
    const bool paged = after.size() == 2;
    // Both queries must give these numbers the same meaning. One row more than the page is asked
    // for: with a limit of 20, a 21st row tells finish() that another page follows.
    rows.bind(1, scope.creatorId)
        .bind(2, scope.creatorUserId)
        .bind(3, communityId)
        .bind(4, processedOnly)
        .bind(5, paged)
        .bind(6, paged ? after[0] : qint64(0))
        .bind(7, paged ? after[1] : qint64(0))
        .bind(8, limit + 1);
}

void readAction(const Statement &rows, int from, ManagedItemRecord &item)
{
    // `from` is the column of processed_at; the actor's name, reason code and note must follow it
    // in that order. The table refuses a null time, so null here means that the left join found no
    // action.
    item.processedAt = rows.optionalInteger(from);
    if (!item.processedAt)
        return;
    item.actorName = rows.optionalText(from + 1);
    item.reasonCode = rows.optionalText(from + 2);
    item.reasonNote = rows.optionalText(from + 3);
}

CreatorContentManagement::Page finish(QList<ManagedItemRecord> items, int limit)
{
    CreatorContentManagement::Page page;
    // With a limit of 20 and 21 rows, the last row is dropped and the cursor is taken from the
    // 20th, so the dropped row opens the next page.
    page.hasMore = items.size() > limit;
    if (page.hasMore)
        items.resize(limit);
    // A limit of 0 can leave a further page but no items, and last() must not be called on an
    // empty list.
    if (page.hasMore && !items.isEmpty())
        page.next = {items.last().createdAt, items.last().id};
    page.items = std::move(items);
    return page;
}

} // namespace

CreatorContentManagement::CreatorContentManagement(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

void CreatorContentManagement::recordAction(const QString &targetType, qint64 targetId,
                                            qint64 actorUserId, qint64 at,
                                            const QString &reasonCode,
                                            const std::optional<QString> &reasonNote)
{
    // The new row overwrites actor, time, reason and note together, so nothing of an earlier
    // action remains.
    m_db.prepare("INSERT OR REPLACE INTO content_management_actions (target_type, target_id, "
                 "actor_user_id, processed_at, reason_code, reason_note) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(targetType, targetId, actorUserId, at, reasonCode, reasonNote)
        .run();
}

QList<ManagedCommunityRecord> CreatorContentManagement::communities(const Scope &scope,
                                                                    qint64 afterId, int limit) const
{
    // The limit is used as given here, unlike in the other two lists: a caller that wants to know
    // of a next page asks for one row more itself.
    auto rows = m_db.prepare("SELECT id, name FROM content_communities "
                             "WHERE (creator_id = ?1 OR owner_user_id = ?2) AND id > ?3 "
                             "ORDER BY id LIMIT ?4");
    rows.bindAll(scope.creatorId, scope.creatorUserId, afterId, qint64(limit));
    QList<ManagedCommunityRecord> out;
    while (rows.next())
        out.append({rows.integer(0), rows.text(1)});
    return out;
}

bool CreatorContentManagement::ownsCommunity(const Scope &scope, qint64 communityId) const
{
    // Tests the same two ways of belonging as the WHERE clauses of the lists: by creator or by
    // owning account. An unknown community gives false as well.
    auto row = m_db.prepare("SELECT 1 FROM content_communities "
                            "WHERE id = ?1 AND (creator_id = ?2 OR owner_user_id = ?3)");
    row.bindAll(communityId, scope.creatorId, scope.creatorUserId);
    return row.next();
}

CreatorContentManagement::Page
CreatorContentManagement::posts(const Scope &scope, qint64 communityId, bool processedOnly,
                                const QList<qint64> &after, int limit) const
{
    // An item with an action is listed whatever its status; one without is listed only while
    // published and when processedOnly is off. The id breaks ties in time: after the cursor {5000,
    // 12} come posts older than 5000 and those at 5000 with an id below 12. Users are left-joined,
    // so a post whose author has no row stays, with an empty name.
    auto rows = m_db.prepare(
        "SELECT p.id, p.author_user_id, p.community_id, COALESCE(u.nickname, ''), p.title, "
        "p.content, p.status, p.published_at, c.name, "
        "a.processed_at, au.nickname, a.reason_code, a.reason_note "
        "FROM content_posts p "
        "JOIN content_communities c ON c.id = p.community_id "
        "LEFT JOIN users u ON u.id = p.author_user_id "
        "LEFT JOIN content_management_actions a ON a.target_type = 'post' AND a.target_id = p.id "
        "LEFT JOIN users au ON au.id = a.actor_user_id "
        "WHERE (c.creator_id = ?1 OR c.owner_user_id = ?2) "
        "AND (?3 = 0 OR p.community_id = ?3) "
        "AND (a.target_id IS NOT NULL OR (?4 = 0 AND p.status = 'published')) "
        "AND (?5 = 0 OR p.published_at < ?6 OR (p.published_at = ?6 AND p.id < ?7)) "
        "ORDER BY p.published_at DESC, p.id DESC LIMIT ?8");
    bindListing(rows, scope, communityId, processedOnly, after, limit);
    QList<ManagedItemRecord> items;
    while (rows.next()) {
        ManagedItemRecord item;
        item.targetType = QStringLiteral("post");
        item.id = rows.integer(0);
        item.userId = rows.integer(1);
        item.postId = item.id;
        item.communityId = rows.integer(2);
        item.authorName = rows.text(3);
        item.postTitle = rows.text(4);
        item.content = rows.text(5);
        item.live = rows.text(6) == QLatin1String("published");
        item.createdAt = rows.integer(7);
        item.communityName = rows.text(8);
        readAction(rows, 9, item);
        items.append(std::move(item));
    }
    return finish(std::move(items), limit);
}

CreatorContentManagement::Page
CreatorContentManagement::comments(const Scope &scope, qint64 communityId, bool processedOnly,
                                   const QList<qint64> &after, int limit) const
{
    // Works like the query in posts(), but a comment counts as live only when both its status and
    // its presentation state are published. The community comes through the post. The quoted text
    // is that of the comment replied to, else that of the parent, else null.
    auto rows = m_db.prepare(
        "SELECT m.id, m.author_user_id, m.post_id, p.community_id, COALESCE(u.nickname, ''), "
        "m.content, m.status = 'published' AND m.presentation_state = 'published', m.created_at, "
        "c.name, p.title, COALESCE(r.content, pr.content), "
        "a.processed_at, au.nickname, a.reason_code, a.reason_note "
        "FROM content_comments m "
        "JOIN content_posts p ON p.id = m.post_id "
        "JOIN content_communities c ON c.id = p.community_id "
        "LEFT JOIN users u ON u.id = m.author_user_id "
        "LEFT JOIN content_comments r ON r.id = m.reply_to_comment_id "
        "LEFT JOIN content_comments pr ON pr.id = m.parent_id "
        "LEFT JOIN content_management_actions a ON a.target_type = 'comment' AND a.target_id = "
        "m.id "
        "LEFT JOIN users au ON au.id = a.actor_user_id "
        "WHERE (c.creator_id = ?1 OR c.owner_user_id = ?2) "
        "AND (?3 = 0 OR p.community_id = ?3) "
        "AND (a.target_id IS NOT NULL OR (?4 = 0 AND m.status = 'published' "
        "AND m.presentation_state = 'published')) "
        "AND (?5 = 0 OR m.created_at < ?6 OR (m.created_at = ?6 AND m.id < ?7)) "
        "ORDER BY m.created_at DESC, m.id DESC LIMIT ?8");
    bindListing(rows, scope, communityId, processedOnly, after, limit);
    QList<ManagedItemRecord> items;
    while (rows.next()) {
        ManagedItemRecord item;
        item.targetType = QStringLiteral("comment");
        item.id = rows.integer(0);
        item.userId = rows.integer(1);
        item.postId = rows.integer(2);
        item.communityId = rows.integer(3);
        item.authorName = rows.text(4);
        item.content = rows.text(5);
        item.live = rows.flag(6);
        item.createdAt = rows.integer(7);
        item.communityName = rows.text(8);
        item.postTitle = rows.text(9);
        item.replyContent = rows.optionalText(10);
        // The action columns start at 11 here and at 9 in posts(), so a column added before them
        // moves this number too.
        readAction(rows, 11, item);
        items.append(std::move(item));
    }
    return finish(std::move(items), limit);
}

} // namespace orvat::standin
