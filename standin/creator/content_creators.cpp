/*
 * Keeps creators in the database, along with their ordered interests, categories and pinned works
 * and the accounts that follow them. Lookups share one column list and one row reader, then fill
 * in the taxonomy with further queries. Follower counts are stored on the creator row, so
 * setFollowing changes them in the same transaction as the follow itself. Lists keep their order
 * through a position column.
 */
#include "content_creators.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// A macro, so that the literal joins the SQL text around it. creatorOf reads these columns by
// index, 0 to 17, and followedBy reads its extra column as 18, so a change here must be carried
// into both. The queries have to name the table `c`.
#define CREATOR_COLUMNS                                                                            \
    "c.id, c.user_id, c.display_name, c.avatar_asset_id, c.intro, c.cover_asset_id, c.weibo, "     \
    "c.xiaohongshu, c.bilibili, c.follower_count, c.like_count, c.post_count, "                    \
    "c.community_count, c.featured, c.featured_count, c.entry_community_id, c.started_at, "        \
    "c.last_active_at"

// Leaves interestIds and categoryCodes empty; loadTaxonomy fills them.
CreatorRecord creatorOf(const Statement &row)
{
    CreatorRecord c;
    c.id = row.integer(0);
    c.userId = row.integer(1);
    c.displayName = row.text(2);
    c.avatarAssetId = row.optionalText(3);
    c.intro = row.text(4);
    c.coverAssetId = row.optionalText(5);
    c.weibo = row.text(6);
    c.xiaohongshu = row.text(7);
    c.bilibili = row.text(8);
    c.followerCount = row.integer(9);
    c.likeCount = row.integer(10);
    c.postCount = row.integer(11);
    c.communityCount = row.integer(12);
    c.featured = row.flag(13);
    c.featuredCount = row.integer(14);
    c.entryCommunityId = row.optionalInteger(15);
    c.startedAt = row.integer(16);
    c.lastActiveAt = row.integer(17);
    return c;
}
} // namespace

ContentCreators::ContentCreators(Database &db)
    : m_db(db)
{}

// Stores the creator and its taxonomy together or not at all, and returns the id in use.
qint64 ContentCreators::add(const CreatorRecord &c)
{
    Database::Transaction transaction(m_db);
    // An id of 0 or less is bound as NULL, which leaves the choice of id to the database.
    m_db.prepare("INSERT INTO content_creators (id, user_id, display_name, avatar_asset_id, "
                 "intro, cover_asset_id, weibo, xiaohongshu, bilibili, follower_count, "
                 "like_count, post_count, community_count, featured, featured_count, "
                 "entry_community_id, started_at, last_active_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                 "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)")
        .bindAll(c.id > 0 ? std::optional(c.id) : std::nullopt, c.userId, c.displayName,
                 c.avatarAssetId, c.intro, c.coverAssetId, c.weibo, c.xiaohongshu, c.bilibili,
                 c.followerCount, c.likeCount, c.postCount, c.communityCount, c.featured,
                 c.featuredCount, c.entryCommunityId, c.startedAt, c.lastActiveAt)
        .run();
    // Read before the inserts below, which can change the last insert id.
    const qint64 id = m_db.lastInsertId();
    // The list index becomes the position that interests() sorts by. A row that breaks a
    // uniqueness rule is skipped without an error, which may leave a gap in the positions but does
    // not disturb the order.
    for (qsizetype i = 0; i < c.interestIds.size(); ++i)
        m_db.prepare("INSERT OR IGNORE INTO content_creator_interests (creator_id, interest_id, "
                     "position) VALUES (?1, ?2, ?3)")
            .bindAll(id, c.interestIds[i], static_cast<qint64>(i))
            .run();
    for (qsizetype i = 0; i < c.categoryCodes.size(); ++i)
        m_db.prepare("INSERT OR IGNORE INTO content_creator_categories (creator_id, "
                     "category_code, position) VALUES (?1, ?2, ?3)")
            .bindAll(id, c.categoryCodes[i], static_cast<qint64>(i))
            .run();
    transaction.commit();
    return id;
}

// Appends to the lists, so the record must come with both of them empty; a second call would
// double the entries.
void ContentCreators::loadTaxonomy(CreatorRecord &creator) const
{
    for (const CreatorTaxonomy &interest : interests(creator.id))
        creator.interestIds.append(interest.code);
    for (const CreatorTaxonomy &category : categories(creator.id))
        creator.categoryCodes.append(category.code);
}

std::optional<CreatorRecord> ContentCreators::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT " CREATOR_COLUMNS " FROM content_creators c WHERE c.id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    CreatorRecord creator = creatorOf(row);
    loadTaxonomy(creator);
    return creator;
}

std::optional<CreatorRecord> ContentCreators::byUserId(qint64 userId) const
{
    auto row =
        m_db.prepare("SELECT " CREATOR_COLUMNS " FROM content_creators c WHERE c.user_id = ?1");
    row.bind(1, userId);
    if (!row.next())
        return std::nullopt;
    CreatorRecord creator = creatorOf(row);
    loadTaxonomy(creator);
    return creator;
}

QList<CreatorRecord> ContentCreators::all() const
{
    auto rows = m_db.prepare("SELECT " CREATOR_COLUMNS " FROM content_creators c ORDER BY c.id");
    QList<CreatorRecord> creators;
    while (rows.next())
        creators.append(creatorOf(rows));
    // Runs after all rows are read. Each creator costs two more queries, so 50 creators take 101
    // in total.
    for (CreatorRecord &creator : creators)
        loadTaxonomy(creator);
    return creators;
}

// The interest's id is returned in the `code` field, which is where loadTaxonomy takes interestIds
// from. The inner join leaves out an id that has no row in `interests`.
QList<CreatorTaxonomy> ContentCreators::interests(qint64 creatorId) const
{
    auto rows = m_db.prepare("SELECT i.id, i.name FROM content_creator_interests ci JOIN "
                             "interests i ON i.id = ci.interest_id WHERE ci.creator_id = ?1 "
                             "ORDER BY ci.position");
    rows.bind(1, creatorId);
    QList<CreatorTaxonomy> list;
    while (rows.next())
        list.append({rows.text(0), rows.text(1)});
    return list;
}

// Works like interests(), but the link is the category's code, and codes without a row in
// `interest_categories` are left out.
QList<CreatorTaxonomy> ContentCreators::categories(qint64 creatorId) const
{
    auto rows = m_db.prepare("SELECT k.code, k.name FROM content_creator_categories cc JOIN "
                             "interest_categories k ON k.code = cc.category_code WHERE "
                             "cc.creator_id = ?1 ORDER BY cc.position");
    rows.bind(1, creatorId);
    QList<CreatorTaxonomy> list;
    while (rows.next())
        list.append({rows.text(0), rows.text(1)});
    return list;
}

// Returns the ids as pinned, without looking at the posts themselves.
QList<qint64> ContentCreators::pinnedWorks(qint64 creatorId) const
{
    auto rows = m_db.prepare("SELECT post_id FROM content_creator_pinned_works WHERE "
                             "creator_id = ?1 ORDER BY position");
    rows.bind(1, creatorId);
    QList<qint64> ids;
    while (rows.next())
        ids.append(rows.integer(0));
    return ids;
}

// Replaces the whole list, with the order of `postIds` as the new order; an empty list unpins
// everything. The delete and the inserts share a transaction, so a half-written list is never
// committed.
void ContentCreators::setPinnedWorks(qint64 creatorId, const QList<qint64> &postIds)
{
    Database::Transaction transaction(m_db);
    m_db.prepare("DELETE FROM content_creator_pinned_works WHERE creator_id = ?1")
        .bind(1, creatorId)
        .run();
    for (qsizetype i = 0; i < postIds.size(); ++i)
        m_db.prepare("INSERT OR IGNORE INTO content_creator_pinned_works (creator_id, post_id, "
                     "position) VALUES (?1, ?2, ?3)")
            .bindAll(creatorId, postIds[i], static_cast<qint64>(i))
            .run();
    transaction.commit();
}

// An empty `communityId` stores NULL and so clears the entry community.
void ContentCreators::setEntryCommunity(qint64 creatorId, std::optional<qint64> communityId)
{
    m_db.prepare("UPDATE content_creators SET entry_community_id = ?2 WHERE id = ?1")
        .bindAll(creatorId, communityId)
        .run();
}

// Takes differences, not totals, and they may be negative. The result stops at zero: a count of 2
// changed by -3 becomes 0.
void ContentCreators::addToCounts(qint64 creatorId, qint64 posts, qint64 communities)
{
    m_db.prepare("UPDATE content_creators SET post_count = MAX(0, post_count + ?2), "
                 "community_count = MAX(0, community_count + ?3) WHERE id = ?1")
        .bindAll(creatorId, posts, communities)
        .run();
}

bool ContentCreators::isFollowing(qint64 creatorId, qint64 userId) const
{
    auto row = m_db.prepare(
        "SELECT 1 FROM content_creator_follows WHERE creator_id = ?1 AND user_id = ?2");
    row.bindAll(creatorId, userId);
    return row.next();
}

// Returns whether anything changed, so a caller can tell a new follow from a repeated one.
// Unfollowing someone who was not followed returns false and leaves the count alone.
bool ContentCreators::setFollowing(qint64 creatorId, qint64 userId, bool following, qint64 now)
{
    Database::Transaction transaction(m_db);
    if (following)
        m_db.prepare("INSERT OR IGNORE INTO content_creator_follows (creator_id, user_id, "
                     "created_at) VALUES (?1, ?2, ?3)")
            .bindAll(creatorId, userId, now)
            .run();
    else
        m_db.prepare("DELETE FROM content_creator_follows WHERE creator_id = ?1 AND user_id = ?2")
            .bindAll(creatorId, userId)
            .run();
    // Must be read straight after the insert or delete, before the count update replaces it. An
    // ignored insert and a delete without a match both give 0, which keeps the follower count from
    // moving twice.
    const bool changed = m_db.changes() > 0;
    if (changed)
        m_db.prepare("UPDATE content_creators SET follower_count = MAX(0, follower_count + ?2) "
                     "WHERE id = ?1")
            .bindAll(creatorId, following ? 1 : -1)
            .run();
    transaction.commit();
    return changed;
}

// Pages through the followed creators, latest follow first. `after` holds the follow time and
// creator id of the last item already seen; a list of any other size than two starts from the
// beginning.
ContentCreators::Page ContentCreators::followedBy(qint64 userId, const QList<qint64> &after,
                                                  int limit) const
{
    const auto at = after.size() == 2 ? std::optional(after[0]) : std::nullopt;
    const auto id = after.size() == 2 ? std::optional(after[1]) : std::nullopt;
    // The id breaks ties between follows of the same moment, so none is skipped or repeated. If
    // creators 9, 7 and 4 were followed at time 50, the cursor {50, 7} continues with 4 and then
    // with earlier times. The condition and the ORDER BY must keep the same order.
    auto rows = m_db.prepare(
        "SELECT " CREATOR_COLUMNS ", f.created_at FROM content_creator_follows f JOIN "
        "content_creators c ON c.id = f.creator_id WHERE f.user_id = ?4 AND (?1 IS NULL OR "
        "f.created_at < ?1 OR (f.created_at = ?1 AND c.id < ?2)) "
        "ORDER BY f.created_at DESC, c.id DESC LIMIT ?3");
    // Asks for one row beyond the page, so a limit of 20 reads up to 21 and the extra row shows
    // that more follow. The values go by parameter number, which is why the user comes last
    // although ?4 stands first in the SQL.
    rows.bindAll(at, id, limit + 1, userId);
    Page page = readRowPage<Page>(rows, limit, creatorOf,
                                  [](const Statement &row, const CreatorRecord &creator) {
                                      // Builds the cursor in the order `after` is read: follow
                                      // time, then creator id.
                                      return QList<qint64>{row.integer(18), creator.id};
                                  });
    for (CreatorRecord &creator : page.items)
        loadTaxonomy(creator);
    return page;
}

// Looks for a single row instead of counting them all.
bool ContentCreators::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM content_creators LIMIT 1");
    return !row.next();
}

} // namespace orvat::standin
