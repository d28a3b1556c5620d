/*
 * Stores posts with their pictures and topics, reads them back as single records or keyset pages,
 * and keeps likes, bookmarks and counters. Each list query binds the position as ?1 and ?2 and the
 * limit as ?3, and hands its rows to pageOf, which builds the records and then loads their parts.
 * The lists show published posts only, while find returns a post of any status. Publishing and
 * deletion also move the post counts of the creator and the community, in the same transaction as
 * the post itself.
 */
#include "content_posts.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// postOf reads these by index, so order and number have to agree with it and with kPostColumns.
// The prefix requires the table to be aliased as p in each query.
#define POST_COLUMNS                                                                               \
    "p.id, p.post_type, p.author_user_id, p.creator_id, p.community_id, p.activity_id, p.title, "  \
    "p.content, p.location_text, p.show_location, p.featured, p.view_count, p.like_count, "        \
    "p.comment_count, p.status, p.published_at"
// Also the index of the first column after these, where bookmarked and the hot list put their sort
// value.
constexpr int kPostColumns = 16;

PostRecord postOf(const Statement &row)
{
    PostRecord post;
    post.id = row.integer(0);
    post.postType = row.text(1);
    post.authorUserId = row.integer(2);
    post.creatorId = row.optionalInteger(3);
    post.communityId = row.optionalInteger(4);
    post.activityId = row.optionalInteger(5);
    post.title = row.text(6);
    post.content = row.text(7);
    post.locationText = row.optionalText(8);
    post.showLocation = row.flag(9);
    post.featured = row.flag(10);
    post.viewCount = row.integer(11);
    post.likeCount = row.integer(12);
    post.commentCount = row.integer(13);
    post.status = row.text(14);
    post.publishedAt = row.integer(15);
    return post;
}

// The keyset condition "after {a, b}" of a list ordered by (a DESC, b DESC);
// ?1 and ?2 are the position, both NULL at the top.
#define AFTER(a, b) "(?1 IS NULL OR " a " < ?1 OR (" a " = ?1 AND " b " < ?2))"

// Unless the position holds exactly two values, both helpers give NULL and the list starts at its
// top.
std::optional<qint64> first(const QList<qint64> &position)
{
    return position.size() == 2 ? std::optional(position[0]) : std::nullopt;
}
std::optional<qint64> second(const QList<qint64> &position)
{
    return position.size() == 2 ? std::optional(position[1]) : std::nullopt;
}
} // namespace

ContentPosts::ContentPosts(Database &db)
    : m_db(db)
{}

// A positive id is kept, which lets seeds use fixed ids; otherwise NULL is bound and the database
// assigns one. View, like and comment counts are stored as given.
qint64 ContentPosts::add(const PostRecord &p)
{
    Database::Transaction transaction(m_db);
    m_db.prepare("INSERT INTO content_posts (id, post_type, author_user_id, creator_id, "
                 "community_id, activity_id, title, content, location_text, show_location, "
                 "featured, view_count, like_count, comment_count, status, published_at) VALUES "
                 "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)")
        .bindAll(p.id > 0 ? std::optional(p.id) : std::nullopt, p.postType, p.authorUserId,
                 p.creatorId, p.communityId, p.activityId, p.title, p.content, p.locationText,
                 p.showLocation, p.featured, p.viewCount, p.likeCount, p.commentCount, p.status,
                 p.publishedAt)
        .run();
    // Read before the pictures and topics are inserted, as those inserts can change the last
    // insert id.
    const qint64 id = m_db.lastInsertId();
    for (qsizetype i = 0; i < p.assets.size(); ++i) {
        auto insert = m_db.prepare("INSERT INTO content_post_assets (post_id, position, asset_id, "
                                   "width, height) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.bindAll(id, static_cast<qint64>(i), p.assets[i].assetId, p.assets[i].width,
                       p.assets[i].height);
        insert.run();
    }
    for (qsizetype i = 0; i < p.topicIds.size(); ++i) {
        // A topic that is already linked to the post is skipped instead of failing the insert and
        // with it the post.
        m_db.prepare("INSERT OR IGNORE INTO content_post_topics (post_id, topic_id, position) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(id, p.topicIds[i], static_cast<qint64>(i))
            .run();
    }
    // A post stored in another state is not counted; deleteByAuthor applies the same test before
    // it counts down.
    if (p.isPublished()) {
        // MAX keeps an older post from moving the activity time back: with 900 stored, a post
        // published at 700 leaves 900.
        if (p.creatorId)
            m_db.prepare("UPDATE content_creators SET post_count = post_count + 1, "
                         "last_active_at = MAX(last_active_at, ?2) WHERE id = ?1")
                .bindAll(*p.creatorId, p.publishedAt)
                .run();
        if (p.communityId)
            m_db.prepare("UPDATE content_communities SET post_count = post_count + 1 WHERE id = ?1")
                .bind(1, *p.communityId)
                .run();
    }
    transaction.commit();
    return id;
}

// Appends to the lists without clearing them, so the record must come straight from postOf, which
// leaves both empty. The order by position restores the order in which add received them.
void ContentPosts::loadParts(PostRecord &post) const
{
    auto assets = m_db.prepare("SELECT asset_id, width, height FROM content_post_assets "
                               "WHERE post_id = ?1 ORDER BY position");
    assets.bind(1, post.id);
    while (assets.next())
        post.assets.append({assets.text(0), static_cast<int>(assets.integer(1)),
                            static_cast<int>(assets.integer(2))});
    auto topics = m_db.prepare(
        "SELECT topic_id FROM content_post_topics WHERE post_id = ?1 ORDER BY position");
    topics.bind(1, post.id);
    while (topics.next())
        post.topicIds.append(topics.integer(0));
}

std::optional<PostRecord> ContentPosts::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT " POST_COLUMNS " FROM content_posts p WHERE p.id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    PostRecord post = postOf(row);
    loadParts(post);
    return post;
}

// `bookmarkPosition` means that the first value of the position is the extra column after the
// post's own, not the publication time. The hot list uses it for its score too. It must match the
// query's ORDER BY, or the next page would start at the wrong place.
ContentPosts::Page ContentPosts::pageOf(Statement &rows, int limit, bool bookmarkPosition) const
{
    Page page = readRowPage<Page>(
        rows, limit, postOf, [bookmarkPosition](const Statement &row, const PostRecord &post) {
            return QList<qint64>{bookmarkPosition ? row.integer(kPostColumns) : post.publishedAt,
                                 post.id};
        });
    // Parts are loaded once the page is built, at two queries for each post on it.
    for (PostRecord &post : page.items)
        loadParts(post);
    return page;
}

// Newest first, with the id settling equal times: after {500, 7} comes post 6 of time 500, then
// older ones. Without the id, posts sharing a time could be lost between pages.
ContentPosts::Page ContentPosts::discovery(const QList<qint64> &after, int limit) const
{
    auto rows = m_db.prepare(
        "SELECT " POST_COLUMNS " FROM content_posts p "
        "WHERE p.status = 'published' AND " AFTER(
            "p.published_at", "p.id") " ORDER BY p.published_at DESC, p.id DESC LIMIT ?3");
    // One row more than the page holds is requested, so with a limit of 20 a 21st row shows that
    // another page follows.
    rows.bindAll(first(after), second(after), limit + 1);
    return pageOf(rows, limit, false);
}

// Posts without a creator never match the IN, and the account's own posts are left out even if it
// follows its own creator.
ContentPosts::Page ContentPosts::following(qint64 userId, const QList<qint64> &after,
                                           int limit) const
{
    auto rows = m_db.prepare(
        "SELECT " POST_COLUMNS " FROM content_posts p WHERE p.status = 'published' "
        "AND p.author_user_id <> ?4 AND p.creator_id IN (SELECT creator_id FROM "
        "content_creator_follows WHERE user_id = ?4) AND " AFTER(
            "p.published_at", "p.id") " ORDER BY p.published_at DESC, p.id DESC LIMIT ?3");
    rows.bindAll(first(after), second(after), limit + 1, userId);
    return pageOf(rows, limit, false);
}

// Without a type the list holds the account's published posts of every type. "community" is wider
// than the other types: it also takes a post of a different type that belongs to a community.
ContentPosts::Page ContentPosts::authored(qint64 userId, const std::optional<QString> &postType,
                                          const QList<qint64> &after, int limit) const
{
    auto rows = m_db.prepare(
        "SELECT " POST_COLUMNS " FROM content_posts p WHERE "
        "p.status = 'published' AND p.author_user_id = ?4 AND "
        "(?5 IS NULL OR p.post_type = ?5 OR (?5 = 'community' AND p.community_id IS NOT NULL)) "
        "AND " AFTER("p.published_at", "p.id") " ORDER BY p.published_at DESC, p.id DESC LIMIT ?3");
    rows.bindAll(first(after), second(after), limit + 1, userId, postType);
    return pageOf(rows, limit, false);
}

// Ordered by the time of bookmarking, so removing a bookmark and setting it again brings the post
// to the top. A deleted post drops out of the list although its bookmark row remains.
ContentPosts::Page ContentPosts::bookmarked(qint64 userId, const QList<qint64> &after,
                                            int limit) const
{
    auto rows =
        m_db.prepare("SELECT " POST_COLUMNS ", b.created_at FROM content_bookmarks b "
                     "JOIN content_posts p ON p.id = b.post_id WHERE b.user_id = ?4 AND "
                     "p.status = 'published' AND " AFTER(
                         "b.created_at", "p.id") " ORDER BY b.created_at DESC, p.id DESC LIMIT ?3");
    rows.bindAll(first(after), second(after), limit + 1, userId);
    return pageOf(rows, limit, true);
}

// Matches the creator the post was published under, which is a separate column from the author's
// user id used by authored.
ContentPosts::Page ContentPosts::ofCreator(qint64 creatorId, const QList<qint64> &after,
                                           int limit) const
{
    auto rows = m_db.prepare(
        "SELECT " POST_COLUMNS " FROM content_posts p WHERE "
        "p.status = 'published' AND p.creator_id = ?4 AND " AFTER(
            "p.published_at", "p.id") " ORDER BY p.published_at DESC, p.id DESC LIMIT ?3");
    rows.bindAll(first(after), second(after), limit + 1, creatorId);
    return pageOf(rows, limit, false);
}

// A hot position starts with a score and the others with a time, so a position is only meaningful
// for the sort that produced it.
ContentPosts::Page ContentPosts::ofCommunity(qint64 communityId, CommunitySort sort,
                                             const QList<qint64> &after, int limit) const
{
    // A comment weighs as much as two likes: 5 likes and 3 comments score 11. The inner SELECT is
    // there because the WHERE clause of the same level could not rely on the name `score`.
    if (sort == CommunitySort::Hot) {
        // The score is the last column, so the page's position reads it.
        auto rows = m_db.prepare(
            "SELECT * FROM (SELECT " POST_COLUMNS ", p.like_count + 2 * p.comment_count AS score "
            "FROM content_posts p WHERE p.status = 'published' AND p.community_id = ?4) h "
            "WHERE " AFTER("h.score", "h.id") " ORDER BY h.score DESC, h.id DESC LIMIT ?3");
        rows.bindAll(first(after), second(after), limit + 1, communityId);
        return pageOf(rows, limit, true);
    }
    // The flag in ?5 is 1 for the featured sort alone; with 0 the condition holds for each post,
    // which gives the plain newest-first list.
    auto rows = m_db.prepare(
        "SELECT " POST_COLUMNS " FROM content_posts p WHERE "
        "p.status = 'published' AND p.community_id = ?4 AND "
        "(?5 = 0 OR p.featured = 1) AND " AFTER(
            "p.published_at", "p.id") " ORDER BY p.published_at DESC, p.id DESC LIMIT ?3");
    rows.bindAll(first(after), second(after), limit + 1, communityId,
                 sort == CommunitySort::Featured);
    return pageOf(rows, limit, false);
}

bool ContentPosts::isLiked(qint64 postId, qint64 userId) const
{
    auto row = m_db.prepare("SELECT 1 FROM content_post_likes WHERE post_id = ?1 AND user_id = ?2");
    row.bindAll(postId, userId);
    return row.next();
}

bool ContentPosts::isBookmarked(qint64 postId, qint64 userId) const
{
    auto row = m_db.prepare("SELECT 1 FROM content_bookmarks WHERE post_id = ?1 AND user_id = ?2");
    row.bindAll(postId, userId);
    return row.next();
}

// The like row and the count are written together, and the count moves only when a row was really
// added or removed, so repeated calls do not inflate it.
bool ContentPosts::setLiked(qint64 postId, qint64 userId, bool liked, qint64 now)
{
    Database::Transaction transaction(m_db);
    if (liked)
        m_db.prepare("INSERT OR IGNORE INTO content_post_likes (post_id, user_id, created_at) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(postId, userId, now)
            .run();
    else
        m_db.prepare("DELETE FROM content_post_likes WHERE post_id = ?1 AND user_id = ?2")
            .bindAll(postId, userId)
            .run();
    // Belongs to the insert or delete above; after the next UPDATE it would report that statement
    // instead.
    const bool changed = m_db.changes() > 0;
    if (changed)
        m_db.prepare("UPDATE content_posts SET like_count = MAX(0, like_count + ?2) WHERE id = ?1")
            .bindAll(postId, liked ? 1 : -1)
            .run();
    transaction.commit();
    return changed;
}

// Posts carry no bookmark count, so a single statement is enough and no transaction is opened.
// Bookmarking again keeps the first time, and with it the place in the list.
bool ContentPosts::setBookmarked(qint64 postId, qint64 userId, bool bookmarked, qint64 now)
{
    if (bookmarked)
        m_db.prepare("INSERT OR IGNORE INTO content_bookmarks (post_id, user_id, created_at) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(postId, userId, now)
            .run();
    else
        m_db.prepare("DELETE FROM content_bookmarks WHERE post_id = ?1 AND user_id = ?2")
            .bindAll(postId, userId)
            .run();
    return m_db.changes() > 0;
}

// Each call counts, including repeated views by one account; an unknown id updates no row.
void ContentPosts::recordView(qint64 postId)
{
    m_db.prepare("UPDATE content_posts SET view_count = view_count + 1 WHERE id = ?1")
        .bind(1, postId)
        .run();
}

// A negative delta stops at zero: a count of 1 with a delta of -3 becomes 0.
void ContentPosts::addToCommentCount(qint64 postId, qint64 delta)
{
    m_db.prepare("UPDATE content_posts SET comment_count = MAX(0, comment_count + ?2) "
                 "WHERE id = ?1")
        .bindAll(postId, delta)
        .run();
}

// Only the status changes: pictures, topics, likes, bookmarks and comments keep their rows.
// Deleting twice returns false, so the counts drop once.
bool ContentPosts::deleteByAuthor(qint64 postId)
{
    const auto post = find(postId);
    if (!post || post->status == QLatin1String("deleted"))
        return false;
    Database::Transaction transaction(m_db);
    m_db.prepare("UPDATE content_posts SET status = 'deleted' WHERE id = ?1").bind(1, postId).run();
    // Uses the record read before the update, which still holds the old status. The creator's
    // last_active_at is not turned back.
    if (post->isPublished()) {
        if (post->creatorId)
            m_db.prepare("UPDATE content_creators SET post_count = MAX(0, post_count - 1) "
                         "WHERE id = ?1")
                .bind(1, *post->creatorId)
                .run();
        if (post->communityId)
            m_db.prepare("UPDATE content_communities SET post_count = MAX(0, post_count - 1) "
                         "WHERE id = ?1")
                .bind(1, *post->communityId)
                .run();
    }
    transaction.commit();
    return true;
}

// Looks for a row of any status, so a world whose posts have all been deleted is still not empty.
bool ContentPosts::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM content_posts LIMIT 1");
    return !row.next();
}

} // namespace orvat::standin
