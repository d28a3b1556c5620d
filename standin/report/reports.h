#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;

// A report an account filed about something it saw.
struct ReportRecord
{
    qint64 id = 0;
    qint64 reporterUserId = 0;
    QString targetType;
    qint64 targetId = 0;
    QString reasonCode;
    std::optional<QString> reasonNote;
    QStringList evidenceAssetIds;
    // A chat message's report names no target id (0) but carries the
    // message's description, as JSON text.
    std::optional<QString> imMessageRef;
};

class Reports
{
public:
    explicit Reports(Database &db);

    qint64 add(const ReportRecord &report, qint64 now);
    std::optional<ReportRecord> find(qint64 id) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
