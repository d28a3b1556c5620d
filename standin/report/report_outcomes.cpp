/*
 * Keeps the platform's answers to reports, and the list refusals set for tests, in two tables
 * beside the reports themselves. Reads join a report with its outcome, and a report without an
 * outcome row reads as pending. The writers replace whole rows, so the latest call wins and no
 * earlier state survives. The seeding at the end goes through the same calls to give a demo
 * account a history, and needs its accounts and posts to exist first.
 */
#include "report_outcomes.h"

#include "community/community_moderation.h"
#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

// The primary keys allow one outcome per report and one refusal per account, which the INSERT OR
// REPLACE statements below depend on.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS report_outcomes (
    report_id INTEGER PRIMARY KEY REFERENCES reports(id) ON DELETE CASCADE,
    status TEXT NOT NULL,
    decision_reason_note TEXT,
    handled_at INTEGER
);
CREATE TABLE IF NOT EXISTS report_list_refusals (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    http_status INTEGER NOT NULL
);
)sql";

// The LEFT JOIN keeps reports that have no outcome row, and COALESCE gives them their status.
// recordOf reads these columns by position, so both must change together. The closing space
// matters because callers append their WHERE directly.
constexpr const char *kColumns =
    "SELECT r.id, r.reason_code, r.reason_note, r.created_at, COALESCE(o.status, 'pending'), "
    "o.decision_reason_note, o.handled_at, r.target_type, r.target_id FROM reports r "
    "LEFT JOIN report_outcomes o ON o.report_id = r.id ";

ReportStatusRecord recordOf(const Statement &row)
{
    ReportStatusRecord record;
    record.id = row.integer(0);
    record.reasonCode = row.text(1);
    record.reasonNote = row.optionalText(2);
    record.createdAt = row.integer(3);
    record.status = row.text(4);
    record.decisionNote = row.optionalText(5);
    record.handledAt = row.optionalInteger(6);
    record.targetType = row.text(7);
    record.targetId = row.integer(8);
    return record;
}

} // namespace

ReportOutcomes::ReportOutcomes(Database &db)
    : m_db(db)
{
    // Runs for every instance, and handlers build one per request, so each statement must stay
    // harmless when repeated. IF NOT EXISTS sees to that, but it also means a changed column here
    // does not reach a table that already exists.
    m_db.exec(kSchema);
}

ReportOutcomes::Page ReportOutcomes::ofReporter(qint64 reporterUserId,
                                                std::optional<qint64> beforeId, int limit) const
{
    // A null ?2 switches the cursor off. With 42 the page starts at the highest id below 42, so
    // that report itself is not repeated. The order is by id, not by created_at.
    const QByteArray sql = QByteArray(kColumns) +
                           "WHERE r.reporter_user_id = ?1 AND (?2 IS NULL OR r.id < ?2) "
                           "ORDER BY r.id DESC LIMIT ?3";
    auto rows = m_db.prepare(sql.constData());
    // One row more than asked for shows whether another page follows. With a limit of 20, 21 rows
    // set hasMore and the last is dropped, while exactly 20 mean the end. Widening before the + 1
    // keeps the largest int from overflowing.
    rows.bindAll(reporterUserId, beforeId, qint64(limit) + 1);
    Page page;
    while (rows.next())
        page.items.append(recordOf(rows));
    page.hasMore = page.items.size() > limit;
    if (page.hasMore)
        page.items.removeLast();
    return page;
}

std::optional<ReportStatusRecord> ReportOutcomes::find(qint64 reporterUserId,
                                                       qint64 reportId) const
{
    // The reporter is part of the condition, so another account's report looks the same as one
    // that does not exist.
    const QByteArray sql = QByteArray(kColumns) + "WHERE r.id = ?1 AND r.reporter_user_id = ?2";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(reportId, reporterUserId);
    if (!row.next())
        return std::nullopt;
    return recordOf(row);
}

std::optional<qint64> ReportOutcomes::reporterOf(qint64 reportId) const
{
    auto row = m_db.prepare("SELECT reporter_user_id FROM reports WHERE id = ?1");
    row.bind(1, reportId);
    if (!row.next())
        return std::nullopt;
    return row.integer(0);
}

void ReportOutcomes::decide(qint64 reportId, const QString &status,
                            const std::optional<QString> &note, std::optional<qint64> handledAt)
{
    // Replacing writes every column, so an empty note or time wipes what an earlier decision
    // stored. The status text is taken as given; the control handler checks it before calling.
    m_db.prepare("INSERT OR REPLACE INTO report_outcomes (report_id, status, "
                 "decision_reason_note, handled_at) VALUES (?1, ?2, ?3, ?4)")
        .bindAll(reportId, status, note, handledAt)
        .run();
}

std::optional<int> ReportOutcomes::listRefusal(qint64 reporterUserId) const
{
    auto row = m_db.prepare("SELECT http_status FROM report_list_refusals WHERE user_id = ?1");
    row.bind(1, reporterUserId);
    if (!row.next())
        return std::nullopt;
    return int(row.integer(0));
}

void ReportOutcomes::setListRefusal(qint64 reporterUserId, std::optional<int> status)
{
    // No refusal is expressed by having no row, since http_status cannot be null. Deleting a row
    // that is not there does no harm.
    if (!status) {
        m_db.prepare("DELETE FROM report_list_refusals WHERE user_id = ?1")
            .bind(1, reporterUserId)
            .run();
        return;
    }
    m_db.prepare("INSERT OR REPLACE INTO report_list_refusals (user_id, http_status) "
                 "VALUES (?1, ?2)")
        .bindAll(reporterUserId, qint64(*status))
        .run();
}

void seedReportOutcomes(World &world, qint64 now)
{
    // Without the reporter's account, or without a post to report, seeding ends quietly and
    // changes nothing.
    const auto reporter = world.users.byPhone(QStringLiteral("13800000001"));
    if (!reporter)
        return;
    const ContentPosts::Page posts = world.content.posts.discovery({}, 5);
    if (posts.items.isEmpty())
        return;
    // Times are in milliseconds, so an hour is 3,600,000.
    constexpr qint64 hour = 60LL * 60 * 1000;
    // Empty strings in note and decision stand for no text, and are turned into unset optionals
    // below.
    struct Seed
    {
        const char *reason;
        const char *note;
        const char *status;
        const char *decision;
        qint64 filedHoursAgo;
        qint64 handledHoursAgo; // 0: not handled
    };
    // Oldest first, so the newest report gets the highest id.
    const Seed seeds[] = {
        {"copyright", "未经授权转载我的照片", "closed", "", 240, 200},
        {"fraud", "", "rejected", "经核查，该内容未违反平台规则", 120, 96},
        {"spam", "评论区反复发广告", "accepted", "已删除违规内容并警告发布者", 72, 48},
        {"harassment", "", "processing", "", 20, 0},
        {"privacy_violation", "图片里有我的门牌号", "pending", "", 2, 0},
    };
    // Both demo accounts look back at their reports: moderation reads enabled.
    CommunityModeration moderation(world.db());
    // An account that is missing is skipped without stopping the rest.
    for (const char *phone : {"13800000001", "13800000002"}) {
        if (const auto user = world.users.byPhone(QString::fromLatin1(phone)))
            moderation.setCapabilityOverride(user->id, {QStringLiteral("true"), std::nullopt});
    }
    ReportOutcomes outcomes(world.db());
    int index = 0;
    for (const Seed &seed : seeds) {
        ReportRecord report;
        report.reporterUserId = reporter->id;
        report.targetType = QStringLiteral("post");
        // Wraps around when there are fewer posts than seeds: with two posts the five reports name
        // posts 0, 1, 0, 1, 0. The early return on an empty page keeps the divisor from being
        // zero.
        report.targetId = posts.items.at(index++ % posts.items.size()).id;
        report.reasonCode = QString::fromUtf8(seed.reason);
        if (*seed.note)
            report.reasonNote = QString::fromUtf8(seed.note);
        // add() inserts a new row on every call, so a second seeding of the same database would
        // add the five again.
        const qint64 id = world.social.reports.add(report, now - seed.filedHoursAgo * hour);
        // A pending report needs no outcome row, because the read query supplies that status.
        if (QLatin1String(seed.status) == QLatin1String("pending"))
            continue;
        const QString decision = QString::fromUtf8(seed.decision);
        // The "processing" seed gets a row with neither note nor handled time; the "spam" one was
        // filed 72 hours ago and handled 48 hours ago.
        outcomes.decide(id, QString::fromUtf8(seed.status),
                        decision.isEmpty() ? std::nullopt : std::optional(decision),
                        seed.handledHoursAgo ? std::optional(now - seed.handledHoursAgo * hour)
                                             : std::nullopt);
    }
}

} // namespace orvat::standin
