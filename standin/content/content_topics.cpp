/*
 * Keeps the topic catalogue in content_topics and reads a post's choices through
 * content_post_topics, holding no rows in memory between calls.
 */
#include "content_topics.h"

#include "world/database.h"

namespace orvat::standin {

ContentTopics::ContentTopics(Database &db)
    : m_db(db)
{}

qint64 ContentTopics::add(const QString &name, int sortOrder)
{
    // The insert leaves active unset, so the column's default decides whether active() lists the
    // new topic.
    m_db.prepare("INSERT INTO content_topics (name, sort_order) VALUES (?1, ?2)")
        .bindAll(name, sortOrder)
        .run();
    return m_db.lastInsertId();
}

QList<ContentTopicRecord> ContentTopics::active() const
{
    auto rows = m_db.prepare("SELECT id, name, sort_order FROM content_topics WHERE active = 1 "
                             "ORDER BY sort_order, id");
    QList<ContentTopicRecord> topics;
    while (rows.next())
        topics.append({rows.integer(0), rows.text(1), static_cast<int>(rows.integer(2))});
    return topics;
}

bool ContentTopics::allActive(const QList<qint64> &ids) const
{
    // One query per id, stopping at the first that fails; an empty list passes, and a repeated id
    // is simply checked again.
    for (qint64 id : ids) {
        auto check = m_db.prepare("SELECT 1 FROM content_topics WHERE id = ?1 AND active = 1");
        check.bind(1, id);
        if (!check.next())
            return false;
    }
    return true;
}

QList<ContentTopicRecord> ContentTopics::ofPost(qint64 postId) const
{
    // There is no filter on active, so a post keeps showing a topic that active() no longer lists.
    auto rows = m_db.prepare("SELECT t.id, t.name, t.sort_order FROM content_post_topics p "
                             "JOIN content_topics t ON t.id = p.topic_id WHERE p.post_id = ?1 "
                             "ORDER BY p.position");
    rows.bind(1, postId);
    QList<ContentTopicRecord> topics;
    while (rows.next())
        topics.append({rows.integer(0), rows.text(1), static_cast<int>(rows.integer(2))});
    return topics;
}

} // namespace orvat::standin
