#pragma once

#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A feedback the service took, as the operations team sees it.
struct FeedbackTicket
{
    qint64 id = 0;
    qint64 userId = 0;
    QString idempotencyKey;
    QString fingerprint; // SHA-256 of the request that opened it
    QString feedbackType;
    QString content;
    std::optional<QString> contactPhone;
    QString evidenceJson; // the asset ids, as a JSON array
    bool withDiagnostics = false;
    QString status;
    qint64 createdAt = 0;
};

// The feedback tickets of the world, one per account and idempotency key.
class FeedbackTickets
{
public:
    explicit FeedbackTickets(Database &db);

    // The ticket `key` of `userId` opened, if any.
    std::optional<FeedbackTicket> byKey(qint64 userId, const QString &key) const;
    // Opens a ticket (id, status "pending" and created at `now` are set here).
    FeedbackTicket open(FeedbackTicket ticket, qint64 now);
    int countFor(qint64 userId) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
