#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
class World;

// A filed report as its reporter reads it back: the platform's status and
// explanation beside what was filed.
struct ReportStatusRecord
{
    qint64 id = 0;
    QString targetType;
    qint64 targetId = 0;
    QString reasonCode;
    std::optional<QString> reasonNote;
    // "pending" until the platform says otherwise.
    QString status = QStringLiteral("pending");
    std::optional<QString> decisionNote;
    qint64 createdAt = 0;
    std::optional<qint64> handledAt;
};

// What the platform made of the reports, and the reporters whose list read is
// refused on purpose (a test's 403). Its tables sit beside `reports`.
class ReportOutcomes
{
public:
    explicit ReportOutcomes(Database &db);

    struct Page
    {
        QList<ReportStatusRecord> items;
        bool hasMore = false;
    };
    // The reporter's own reports, newest first, below `beforeId` when given.
    Page ofReporter(qint64 reporterUserId, std::optional<qint64> beforeId, int limit) const;
    // Only the reporter's own report.
    std::optional<ReportStatusRecord> find(qint64 reporterUserId, qint64 reportId) const;

    // The reporter of a report, or nothing when there is no such report.
    std::optional<qint64> reporterOf(qint64 reportId) const;
    void decide(qint64 reportId, const QString &status, const std::optional<QString> &note,
                std::optional<qint64> handledAt);

    // The HTTP status the reporter's list read answers with instead (403);
    // nothing reads normally.
    std::optional<int> listRefusal(qint64 reporterUserId) const;
    void setListRefusal(qint64 reporterUserId, std::optional<int> status);

private:
    Database &m_db;
};

// Five reports of 13800000001 in every status a reporter can see: pending,
// processing, accepted with the platform's note, rejected and closed.
void seedReportOutcomes(World &world, qint64 now);

} // namespace orvat::standin
