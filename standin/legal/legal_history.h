#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// One consent of an account as the service records it.
struct ConsentRecord
{
    qint64 id = 0;
    QString eventId;
    QString purpose; // "bootstrap", "contact_match" or "diagnostic_feedback"
    QString releaseId;
    Json documents; // [{type, revision, sha256}]
    qint64 acceptedAt = 0;
};

// The consents recorded for each account, newest first by record id.
class LegalHistory
{
public:
    static constexpr int kPageSize = 20;

    explicit LegalHistory(Database &db);

    // Records a consent once: the same event for the same purpose again is
    // accepted and changes nothing.
    void record(qint64 userId, const QString &eventId, const QString &purpose,
                const QString &releaseId, const Json &documents, qint64 acceptedAt);

    struct Page
    {
        QList<ConsentRecord> items;
        // The cursor of the next older page; nothing when this is the last one.
        std::optional<qint64> nextBefore;
    };
    // The page of records older than `before` (all records without it).
    Page page(qint64 userId, std::optional<qint64> before) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
