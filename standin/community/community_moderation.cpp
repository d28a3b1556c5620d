/*
 * Keeps the state of community moderation in SQL: a table of its own for capability overrides, and
 * status changes on cases, posts and comments. submit moves a case to platform_pending and decide
 * gives it its outcome, and both touch the case alone. Hiding, restoring or removing the content
 * is a separate call that the endpoints make beside them. For posts, hideContent and
 * restoreContent also move the post counts, in one transaction with the status.
 */
#include "community_moderation.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS community_moderation_capabilities (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    enabled_json TEXT,
    can_hide_json TEXT
);
)sql";

} // namespace

CommunityModeration::CommunityModeration(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

CommunityModeration::CapabilityOverride CommunityModeration::capabilityOverride(qint64 userId) const
{
    auto row = m_db.prepare("SELECT enabled_json, can_hide_json FROM "
                            "community_moderation_capabilities WHERE user_id = ?1");
    row.bind(1, userId);
    // No row reads the same as a row with both columns NULL: two empty optionals, for which the
    // caller uses its own default.
    if (!row.next())
        return {};
    return {row.optionalText(0), row.optionalText(1)};
}

void CommunityModeration::setCapabilityOverride(qint64 userId, const CapabilityOverride &value)
{
    // REPLACE writes the whole row anew, so a field left empty in value clears the override stored
    // before instead of keeping it.
    m_db.prepare("INSERT OR REPLACE INTO community_moderation_capabilities (user_id, "
                 "enabled_json, can_hide_json) VALUES (?1, ?2, ?3)")
        .bindAll(userId, value.enabled, value.canHide)
        .run();
}

CommunityModeration::Page CommunityModeration::ofCommunity(qint64 communityId,
                                                           const QString &status,
                                                           const QList<qint64> &after,
                                                           int limit) const
{
    const bool completed = status == QLatin1String("completed");
    // A position is the pair {created_at, id}. The empty list of a first page adds no condition
    // and starts at the newest case.
    const bool paged = after.size() == 2;
    // The placeholders carry fixed numbers, so leaving out the status or the position does not
    // shift the others: the limit is ?5 in all four forms of the query.
    QByteArray sql = QByteArray("SELECT ") + ContentModerationCases::columns +
                     " FROM content_moderation_cases WHERE community_id = ?1";
    sql += completed ? " AND status IN ('confirmed', 'rejected')" : " AND status = ?2";
    // After {1000, 7} the page goes on with created_at 1000 and ids below 7, then with older
    // cases. By time alone, cases made at the same moment as the last one shown would be skipped.
    if (paged)
        sql += " AND (created_at < ?3 OR (created_at = ?3 AND id < ?4))";
    sql += " ORDER BY created_at DESC, id DESC LIMIT ?5";
    auto rows = m_db.prepare(sql.constData());
    rows.bind(1, communityId);
    if (!completed)
        rows.bind(2, status);
    if (paged) {
        rows.bind(3, after[0]);
        rows.bind(4, after[1]);
    }
    // One row more than asked for shows whether another page follows. With limit 20 and 21 rows
    // found, the last is cut off first, so next names the 20th; taken from the 21st, it would skip
    // that case.
    rows.bind(5, qint64(limit) + 1);
    Page page;
    while (rows.next())
        page.items.append(ContentModerationCases::recordOf(rows));
    if (page.items.size() > limit) {
        page.items.resize(limit);
        page.hasMore = true;
        page.next = {page.items.last().createdAt, page.items.last().id};
    }
    return page;
}

void CommunityModeration::submit(qint64 caseId, const QString &action, qint64 now)
{
    m_db.prepare("UPDATE content_moderation_cases SET status = 'platform_pending', "
                 "submission_action = ?2, submitted_at = ?3 WHERE id = ?1")
        .bindAll(caseId, action, now)
        .run();
}

void CommunityModeration::decide(qint64 caseId, const QString &status, bool restored,
                                 const QString &reason, qint64 now)
{
    m_db.prepare("UPDATE content_moderation_cases SET status = ?2, restored = ?3, "
                 "decision_reason = ?4, decided_at = ?5 WHERE id = ?1")
        .bindAll(caseId, status, restored, reason, now)
        .run();
}

void CommunityModeration::movePostCounts(qint64 postId, int delta)
{
    // Either id may be NULL, so a post can move one count, both or none. The callers hold the
    // transaction that keeps counts and status in step.
    auto row = m_db.prepare("SELECT creator_id, community_id FROM content_posts WHERE id = ?1");
    row.bind(1, postId);
    if (!row.next())
        return;
    const std::optional<qint64> creatorId = row.optionalInteger(0);
    const std::optional<qint64> communityId = row.optionalInteger(1);
    // MAX keeps the count from going negative: 0 with a delta of -1 stays 0.
    if (creatorId)
        m_db.prepare("UPDATE content_creators SET post_count = MAX(0, post_count + ?2) "
                     "WHERE id = ?1")
            .bindAll(*creatorId, qint64(delta))
            .run();
    if (communityId)
        m_db.prepare("UPDATE content_communities SET post_count = MAX(0, post_count + ?2) "
                     "WHERE id = ?1")
            .bindAll(*communityId, qint64(delta))
            .run();
}

bool CommunityModeration::hideContent(const QString &targetType, qint64 targetId)
{
    Database::Transaction transaction(m_db);
    bool changed = false;
    if (targetType == QLatin1String("post")) {
        auto row = m_db.prepare("SELECT status FROM content_posts WHERE id = ?1");
        row.bind(1, targetId);
        // Only a published post changes, so a repeated call leaves the counts alone: a post_count
        // of 5 goes to 4 once, not on to 3.
        if (row.next() && row.text(0) == QLatin1String("published")) {
            m_db.prepare("UPDATE content_posts SET status = 'held' WHERE id = ?1")
                .bind(1, targetId)
                .run();
            movePostCounts(targetId, -1);
            changed = true;
        }
    } else {
        auto row = m_db.prepare("SELECT presentation_state FROM content_comments WHERE id = ?1");
        row.bind(1, targetId);
        if (row.next() && row.text(0) == QLatin1String("published")) {
            m_db.prepare("UPDATE content_comments SET presentation_state = 'temporarily_hidden' "
                         "WHERE id = ?1")
                .bind(1, targetId)
                .run();
            changed = true;
        }
    }
    transaction.commit();
    return changed;
}

void CommunityModeration::restoreContent(const QString &targetType, qint64 targetId)
{
    Database::Transaction transaction(m_db);
    if (targetType == QLatin1String("post")) {
        auto row = m_db.prepare("SELECT status FROM content_posts WHERE id = ?1");
        row.bind(1, targetId);
        // Only a held post comes back and is counted again, the mirror of hideContent. One that
        // removeContent has made hidden stays hidden.
        if (row.next() && row.text(0) == QLatin1String("held")) {
            m_db.prepare("UPDATE content_posts SET status = 'published' WHERE id = ?1")
                .bind(1, targetId)
                .run();
            movePostCounts(targetId, 1);
        }
    } else {
        // Comments move no counts here, so no read is needed first: the WHERE clause alone
        // decides, and a removed comment stays removed.
        m_db.prepare("UPDATE content_comments SET presentation_state = 'published' "
                     "WHERE id = ?1 AND presentation_state = 'temporarily_hidden'")
            .bind(1, targetId)
            .run();
    }
    transaction.commit();
}

void CommunityModeration::removeContent(const QString &targetType, qint64 targetId)
{
    // No counts move here, as hideContent already took the held post out of them.
    if (targetType == QLatin1String("post")) {
        // Still its author's, hidden from everyone else.
        m_db.prepare("UPDATE content_posts SET status = 'hidden' WHERE id = ?1 AND status = 'held'")
            .bind(1, targetId)
            .run();
    } else {
        m_db.prepare("UPDATE content_comments SET presentation_state = 'platform_removed' "
                     "WHERE id = ?1")
            .bind(1, targetId)
            .run();
    }
}

} // namespace orvat::standin
