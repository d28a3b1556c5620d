/*
 * Keeps comments and comment likes in the world's database, together with the counters stored
 * beside them: replies on the root, likes on the comment and comments on the post. Writes that
 * touch a counter run in one transaction with the row they count, so the two cannot drift apart.
 * Lists are read by keyset: the position of the last item goes in, and the next page starts
 * strictly after it.
 */
#include "content_comments.h"

#include "world/database.h"
#include "world/row_page.h"

namespace orvat::standin {

namespace {
// commentOf reads these by index, 0 to 10, so a column added or moved here has to be added or
// moved there too.
#define COMMENT_COLUMNS                                                                            \
    "id, post_id, author_user_id, parent_id, reply_to_comment_id, content, like_count, "           \
    "reply_count, status, presentation_state, created_at"

CommentRecord commentOf(const Statement &row)
{
    CommentRecord comment;
    comment.id = row.integer(0);
    comment.postId = row.integer(1);
    comment.authorUserId = row.integer(2);
    comment.parentId = row.optionalInteger(3);
    comment.replyToCommentId = row.optionalInteger(4);
    comment.content = row.text(5);
    comment.likeCount = row.integer(6);
    comment.replyCount = row.integer(7);
    comment.status = row.text(8);
    comment.presentationState = row.text(9);
    comment.createdAt = row.integer(10);
    return comment;
}

// A position without exactly two values becomes NULL in both helpers, which the list queries take
// as the top of the list.
std::optional<qint64> first(const QList<qint64> &position)
{
    return position.size() == 2 ? std::optional(position[0]) : std::nullopt;
}
std::optional<qint64> second(const QList<qint64> &position)
{
    return position.size() == 2 ? std::optional(position[1]) : std::nullopt;
}
} // namespace

ContentComments::ContentComments(Database &db)
    : m_db(db)
{}

// The counts in the record are stored as given, and its id is ignored: the database assigns one.
qint64 ContentComments::add(const CommentRecord &c)
{
    Database::Transaction transaction(m_db);
    m_db.prepare("INSERT INTO content_comments (post_id, author_user_id, parent_id, "
                 "reply_to_comment_id, content, like_count, reply_count, status, "
                 "presentation_state, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindAll(c.postId, c.authorUserId, c.parentId, c.replyToCommentId, c.content, c.likeCount,
                 c.replyCount, c.status, c.presentationState, c.createdAt)
        .run();
    const qint64 id = m_db.lastInsertId();
    // Only the root named by parentId is counted up, not the reply being answered. This happens
    // whatever the reply's visibility, unlike the post's count below: a temporarily hidden reply
    // raises reply_count but not comment_count.
    if (c.parentId)
        m_db.prepare("UPDATE content_comments SET reply_count = reply_count + 1 WHERE id = ?1")
            .bind(1, *c.parentId)
            .run();
    if (c.isVisible())
        m_db.prepare("UPDATE content_posts SET comment_count = comment_count + 1 WHERE id = ?1")
            .bind(1, c.postId)
            .run();
    transaction.commit();
    return id;
}

std::optional<CommentRecord> ContentComments::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT " COMMENT_COLUMNS " FROM content_comments WHERE id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return commentOf(row);
}

ContentComments::Page ContentComments::pageOf(Statement &rows, int limit) const
{
    return readRowPage<Page>(rows, limit, commentOf,
                             [](const Statement &, const CommentRecord &comment) {
                                 return QList<qint64>{comment.createdAt, comment.id};
                             });
}

// Deleted and hidden roots are listed too, as nothing here filters on status. The id breaks ties
// in time: after {500, 7} comes a root of time 500 with id 6, then those older than 500.
ContentComments::Page ContentComments::roots(qint64 postId, const QList<qint64> &after,
                                             int limit) const
{
    auto rows = m_db.prepare("SELECT " COMMENT_COLUMNS " FROM content_comments WHERE "
                             "post_id = ?4 AND parent_id IS NULL AND (?1 IS NULL OR "
                             "created_at < ?1 OR (created_at = ?1 AND id < ?2)) "
                             "ORDER BY created_at DESC, id DESC LIMIT ?3");
    // One row beyond the page is requested, so that a further page can be detected without a count
    // query.
    rows.bindAll(first(after), second(after), limit + 1, postId);
    return pageOf(rows, limit);
}

ContentComments::Page ContentComments::replies(qint64 rootId, const QList<qint64> &after,
                                               int limit) const
{
    // The comparisons are the mirror of those in roots because the order is ascending: after {500,
    // 7} comes id 8 of time 500, then later times.
    auto rows = m_db.prepare("SELECT " COMMENT_COLUMNS " FROM content_comments WHERE "
                             "parent_id = ?4 AND (?1 IS NULL OR created_at > ?1 OR "
                             "(created_at = ?1 AND id > ?2)) ORDER BY created_at, id LIMIT ?3");
    rows.bindAll(first(after), second(after), limit + 1, rootId);
    return pageOf(rows, limit);
}

// The row stays, so replies keep their root, and the root's reply_count is left as it is. A second
// call returns false before touching the post's count.
bool ContentComments::deleteByAuthor(qint64 commentId)
{
    const auto comment = find(commentId);
    if (!comment || comment->status == QLatin1String("deleted"))
        return false;
    Database::Transaction transaction(m_db);
    m_db.prepare("UPDATE content_comments SET status = 'deleted', "
                 "presentation_state = 'author_deleted' WHERE id = ?1")
        .bind(1, commentId)
        .run();
    // This record was read before the update, so it still tells whether the comment was visible
    // and therefore part of the post's count.
    if (comment->isVisible())
        m_db.prepare("UPDATE content_posts SET comment_count = MAX(0, comment_count - 1) "
                     "WHERE id = ?1")
            .bind(1, comment->postId)
            .run();
    transaction.commit();
    return true;
}

bool ContentComments::isLiked(qint64 commentId, qint64 userId) const
{
    auto row =
        m_db.prepare("SELECT 1 FROM content_comment_likes WHERE comment_id = ?1 AND user_id = ?2");
    row.bindAll(commentId, userId);
    return row.next();
}

// The count follows the stored like rows and not the calls: liking twice adds one, and removing a
// like that is not there takes nothing away.
bool ContentComments::setLiked(qint64 commentId, qint64 userId, bool liked, qint64 now)
{
    Database::Transaction transaction(m_db);
    if (liked)
        m_db.prepare("INSERT OR IGNORE INTO content_comment_likes (comment_id, user_id, "
                     "created_at) VALUES (?1, ?2, ?3)")
            .bindAll(commentId, userId, now)
            .run();
    else
        m_db.prepare("DELETE FROM content_comment_likes WHERE comment_id = ?1 AND user_id = ?2")
            .bindAll(commentId, userId)
            .run();
    // Has to be read before the next UPDATE, which would replace it with its own number of changed
    // rows.
    const bool changed = m_db.changes() > 0;
    if (changed)
        m_db.prepare("UPDATE content_comments SET like_count = MAX(0, like_count + ?2) "
                     "WHERE id = ?1")
            .bindAll(commentId, liked ? 1 : -1)
            .run();
    transaction.commit();
    return changed;
}

} // namespace orvat::standin
