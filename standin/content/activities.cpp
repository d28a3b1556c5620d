/*
 * Stores activities in three tables and puts them together again on reading. The main row carries
 * the texts and state, while topics and rules are separate rows numbered by position, so their
 * order survives. The participation topic shares the topic table with the listed ones and is told
 * apart by two flags that add() writes and find() reads back. The schema must be in place before
 * an Activities object is used, and looking up an entry post also needs the content_posts table,
 * which is not created here.
 */
#include "activities.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// The key on activity and position keeps two rows from taking the same place, but the same topic
// may appear twice. Topic names are copied in without a reference to the content topic, so a later
// rename there does not reach them. SQLite carries out the cascades only on connections with
// foreign keys switched on.
constexpr const char *kActivitySchema = R"sql(
CREATE TABLE IF NOT EXISTS activities (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    summary TEXT NOT NULL,
    content TEXT NOT NULL,
    cover_asset_id TEXT,
    starts_at TEXT NOT NULL,
    ends_at TEXT NOT NULL,
    lifecycle_state TEXT NOT NULL,
    can_participate INTEGER NOT NULL,
    participation_block_reason TEXT
);
-- listed 0: the participation topic of an activity without a topic list.
CREATE TABLE IF NOT EXISTS activity_topics (
    activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    topic_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    sort_order INTEGER NOT NULL,
    role TEXT NOT NULL,
    listed INTEGER NOT NULL,
    participation INTEGER NOT NULL,
    PRIMARY KEY (activity_id, position)
);
CREATE TABLE IF NOT EXISTS activity_rules (
    activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    content TEXT NOT NULL,
    PRIMARY KEY (activity_id, position)
);
)sql";

void addTopic(Database &db, qint64 activityId, int position, const ActivityTopicRecord &topic,
              bool listed, bool participation)
{
    db.prepare("INSERT INTO activity_topics (activity_id, position, topic_id, name, sort_order, "
               "role, listed, participation) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bindAll(activityId, position, topic.id, topic.name, topic.sortOrder, topic.role, listed,
                 participation)
        .run();
}
} // namespace

void ensureActivitySchema(Database &db)
{
    db.exec(kActivitySchema);
}

Activities::Activities(Database &db)
    : m_db(db)
{}

qint64 Activities::add(const ActivityRecord &record)
{
    // An empty id lets SQLite choose the INTEGER PRIMARY KEY. An id above 0 that is already taken
    // makes the insert fail.
    const std::optional<qint64> id =
        record.id > 0 ? std::optional<qint64>(record.id) : std::nullopt;
    m_db.prepare("INSERT INTO activities (id, title, summary, content, cover_asset_id, starts_at, "
                 "ends_at, lifecycle_state, can_participate, participation_block_reason) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindAll(id, record.title, record.summary, record.content, record.coverAssetId,
                 record.startsAt, record.endsAt, record.lifecycleState, record.canParticipate,
                 record.participationBlockReason)
        .run();
    // Must be read before the topics are inserted, since each of those inserts changes the last
    // insert id.
    const qint64 activityId = m_db.lastInsertId();
    int position = 0;
    bool participationListed = false;
    for (const ActivityTopicRecord &topic : record.topics) {
        // Only the first topic with the matching id gets the flag, so a duplicate in the list is
        // stored as an ordinary topic. With topics 5 and 7 and participation topic 7, position 0
        // is listed only and position 1 carries both flags.
        const bool participation = !participationListed && topic.id == record.participationTopic.id;
        participationListed |= participation;
        addTopic(m_db, activityId, position++, topic, true, participation);
    }
    // Reached when the list lacks the participation topic or is empty. With topics 5 and 7 and
    // participation topic 9, a third row at position 2 is written with listed 0 and participation
    // 1.
    if (!participationListed)
        addTopic(m_db, activityId, position++, record.participationTopic, false, true);
    // Rules have their own table, so their numbering starts again at 0.
    position = 0;
    for (const QString &rule : record.rules)
        m_db.prepare("INSERT INTO activity_rules (activity_id, position, content) "
                     "VALUES (?1, ?2, ?3)")
            .bindAll(activityId, position++, rule)
            .run();
    return activityId;
}

std::optional<ActivityRecord> Activities::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT id, title, summary, content, cover_asset_id, starts_at, "
                            "ends_at, lifecycle_state, can_participate, "
                            "participation_block_reason FROM activities WHERE id = ?1");
    row.bindAll(id);
    if (!row.next())
        return std::nullopt;
    ActivityRecord record;
    record.id = row.integer(0);
    record.title = row.text(1);
    record.summary = row.text(2);
    record.content = row.text(3);
    record.coverAssetId = row.optionalText(4);
    record.startsAt = row.text(5);
    record.endsAt = row.text(6);
    record.lifecycleState = row.text(7);
    record.canParticipate = row.flag(8);
    record.participationBlockReason = row.optionalText(9);

    auto topics = m_db.prepare("SELECT topic_id, name, sort_order, role, listed, participation "
                               "FROM activity_topics WHERE activity_id = ?1 ORDER BY position");
    topics.bindAll(id);
    while (topics.next()) {
        const ActivityTopicRecord topic{topics.integer(0), topics.text(1),
                                        static_cast<int>(topics.integer(2)), topics.text(3)};
        // The two flags are tested separately because one row may fill both places. An unlisted
        // row sets only participationTopic, which keeps the list as it was given. For a listed
        // one, the name, order and role come from the list entry, not from the separate record
        // handed to add().
        if (topics.flag(4))
            record.topics.append(topic);
        if (topics.flag(5))
            record.participationTopic = topic;
    }
    auto rules = m_db.prepare(
        "SELECT content FROM activity_rules WHERE activity_id = ?1 ORDER BY position");
    rules.bindAll(id);
    while (rules.next())
        record.rules.append(rules.text(0));
    return record;
}

bool Activities::isEmpty() const
{
    auto row = m_db.prepare("SELECT 1 FROM activities LIMIT 1");
    return !row.next();
}

std::optional<qint64> Activities::entryPostId(qint64 activityId, qint64 userId) const
{
    // The higher id decides between posts published at the same time. Posts in any other status
    // are passed over, so an account with only those gets no id.
    auto row = m_db.prepare("SELECT id FROM content_posts WHERE activity_id = ?1 AND "
                            "author_user_id = ?2 AND status = 'published' "
                            "ORDER BY published_at DESC, id DESC LIMIT 1");
    row.bindAll(activityId, userId);
    if (!row.next())
        return std::nullopt;
    return row.integer(0);
}

} // namespace orvat::standin
