/*
 * Stores moderation cases and reads them back, either by id or by the content they concern. One
 * column list ties everything together: the insert, the selects here and the queries of other
 * stores use it, and recordOf turns a row of it into a record. The status and the times are stored
 * as given; no transition between states is enforced here.
 */
#include "content_moderation_cases.h"

#include "world/database.h"

namespace orvat::standin {

namespace {

// A macro, so that it can be joined with the SQL literals at compile time. Its order is shared by
// the placeholders and bindAll in add and by the indexes in recordOf; a new column has to be added
// in all three, best at the end.
#define CASE_COLUMNS                                                                               \
    "id, author_user_id, community_id, target_type, target_id, status, title, content_preview, "   \
    "reason_code, reason_note, decision_reason, rule_basis, restored, hold_moderation_id, "        \
    "submission_action, created_at, submitted_at, decided_at"

} // namespace

const char *const ContentModerationCases::columns = CASE_COLUMNS;

// Works on any row whose first 18 columns are those of `columns` in that order; a query may select
// more after them.
ModerationCaseRecord ContentModerationCases::recordOf(const Statement &row)
{
    ModerationCaseRecord c;
    c.id = row.integer(0);
    c.authorUserId = row.integer(1);
    c.communityId = row.optionalInteger(2);
    c.targetType = row.text(3);
    c.targetId = row.integer(4);
    c.status = row.text(5);
    c.title = row.text(6);
    c.contentPreview = row.text(7);
    c.reasonCode = row.text(8);
    c.reasonNote = row.text(9);
    c.decisionReason = row.text(10);
    c.ruleBasis = row.text(11);
    c.restored = row.flag(12);
    c.holdModerationId = row.optionalInteger(13);
    c.submissionAction = row.optionalText(14);
    c.createdAt = row.integer(15);
    c.submittedAt = row.optionalInteger(16);
    c.decidedAt = row.optionalInteger(17);
    return c;
}

ContentModerationCases::ContentModerationCases(Database &db)
    : m_db(db)
{}

// An id of 0 or less is bound as NULL and assigned by the database. Unset optionals are stored as
// NULL, which recordOf reads back as unset.
qint64 ContentModerationCases::add(const ModerationCaseRecord &c)
{
    m_db.prepare("INSERT INTO content_moderation_cases (" CASE_COLUMNS ") VALUES (?1, ?2, ?3, ?4, "
                 "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)")
        .bindAll(c.id > 0 ? std::optional(c.id) : std::nullopt, c.authorUserId, c.communityId,
                 c.targetType, c.targetId, c.status, c.title, c.contentPreview, c.reasonCode,
                 c.reasonNote, c.decisionReason, c.ruleBasis, c.restored, c.holdModerationId,
                 c.submissionAction, c.createdAt, c.submittedAt, c.decidedAt)
        .run();
    return m_db.lastInsertId();
}

std::optional<ModerationCaseRecord> ContentModerationCases::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT " CASE_COLUMNS " FROM content_moderation_cases WHERE id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return recordOf(row);
}

// Another account's id gives an empty list, even if the content has cases. Cases created at the
// same millisecond are ordered by id, which keeps the result stable.
QList<ModerationCaseRecord> ContentModerationCases::ofTarget(qint64 authorUserId,
                                                             const QString &targetType,
                                                             qint64 targetId) const
{
    auto rows = m_db.prepare("SELECT " CASE_COLUMNS " FROM content_moderation_cases WHERE "
                             "author_user_id = ?1 AND target_type = ?2 AND target_id = ?3 "
                             "ORDER BY created_at DESC, id DESC");
    rows.bindAll(authorUserId, targetType, targetId);
    QList<ModerationCaseRecord> cases;
    while (rows.next())
        cases.append(recordOf(rows));
    return cases;
}

} // namespace orvat::standin
