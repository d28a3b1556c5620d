/*
 * Writes filed reports to the database and reads them back as the same record. Evidence ids travel
 * as a JSON array in a text column, and a chat message's description goes to a second table that
 * has a row only for such reports. Checking the values is left to the caller.
 */
#include "reports.h"

#include "world/database.h"
#include "framework/json/json.h"

namespace orvat::standin {

Reports::Reports(Database &db)
    : m_db(db)
{}

qint64 Reports::add(const ReportRecord &report, qint64 now)
{
    // A report without evidence stores an empty array, not null.
    Json evidence = Json::array();
    for (const QString &id : report.evidenceAssetIds)
        evidence.push_back(toStdString(id));
    m_db.prepare("INSERT INTO reports (reporter_user_id, target_type, target_id, reason_code, "
                 "reason_note, evidence_asset_ids, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(report.reporterUserId, report.targetType, report.targetId, report.reasonCode,
                 report.reasonNote, QString::fromUtf8(toJsonBytes(evidence)), now)
        .run();
    // Read before the second insert, which may change the last inserted id. Both inserts belong
    // together, so a caller that must not end up with half a report opens the transaction around
    // add().
    const qint64 id = m_db.lastInsertId();
    if (report.imMessageRef)
        m_db.prepare("INSERT INTO reported_messages (report_id, im_message_ref) VALUES (?1, ?2)")
            .bindAll(id, *report.imMessageRef)
            .run();
    return id;
}

std::optional<ReportRecord> Reports::find(qint64 id) const
{
    auto row = m_db.prepare("SELECT id, reporter_user_id, target_type, target_id, reason_code, "
                            "reason_note, evidence_asset_ids FROM reports WHERE id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    // The values follow the order of the fields in ReportRecord; a field inserted there shifts
    // them.
    ReportRecord report{row.integer(0), row.integer(1),      row.text(2), row.integer(3),
                        row.text(4),    row.optionalText(5), {}};
    // Text that does not parse as an array leaves the evidence empty, and elements that are not
    // strings are skipped, so the report can still be read.
    if (const auto evidence = tryParseJson(row.text(6).toUtf8()); evidence && evidence->is_array())
        for (const Json &id : *evidence)
            if (id.is_string())
                report.evidenceAssetIds.append(toQString(id.get<std::string>()));
    auto message =
        m_db.prepare("SELECT im_message_ref FROM reported_messages WHERE report_id = ?1");
    message.bind(1, id);
    if (message.next())
        report.imMessageRef = message.text(0);
    return report;
}

} // namespace orvat::standin
