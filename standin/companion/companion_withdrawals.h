#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
class World;

// A payout account the platform verified (or still checks) offline.
struct CompanionRecipientRecord
{
    QString id;
    qint64 userId = 0;
    QString status; // verified, pending_review
    QString label;
};

// One application to pay available cash out to a recipient.
struct CompanionWithdrawalRecord
{
    QString id;
    qint64 userId = 0;
    qint64 amountMinor = 0;
    QString recipientId;
    QString recipientLabel;
    QString status; // requested, paid, failed
    QString reason;
    qint64 createdAt = 0;
    qint64 version = 1;
};

// The withdrawals of the benefits wallet. Applying moves the cash from
// available (a ledger row) to frozen; a payout settles it, a failure gives it
// back. Nothing contacts a bank: the control decides the outcome.
class CompanionWithdrawals
{
public:
    // Makes its tables when missing.
    explicit CompanionWithdrawals(Database &db);

    void saveRecipient(const CompanionRecipientRecord &recipient);
    QList<CompanionRecipientRecord> recipients(qint64 userId) const;
    // Newest first.
    QList<CompanionWithdrawalRecord> withdrawals(qint64 userId) const;
    std::optional<CompanionWithdrawalRecord> withdrawal(const QString &id) const;
    // An application already made on `now`'s day in Beijing time.
    bool usedToday(qint64 userId, qint64 now) const;

    // Checks every rule (version, channel, restriction, debt, once a day,
    // minimum and step, available cash, own verified recipient) and applies.
    CompanionWithdrawalRecord apply(qint64 userId, qint64 amountMinor, const QString &recipientId,
                                    qint64 expectedVersion, qint64 now);
    // The payout's outcome: "paid" or "failed" (the cash comes back), once.
    // False when there is no such withdrawal still open.
    bool settle(const QString &id, const QString &status, const QString &reason, qint64 now);

    static OrderedJson withdrawalJson(const CompanionWithdrawalRecord &withdrawal);
    static OrderedJson recipientJson(const CompanionRecipientRecord &recipient);

private:
    Database &m_db;
};

// The service person's pay for a completed order, credited once to the
// provider's cash ledger (event "settlement_credited").
void creditCompanionSettlement(Database &db, const Json &booking, qint64 now);

// A verified and a pending recipient for 13800000001 and 13800000004.
void seedCompanionWithdrawals(World &world);

} // namespace orvat::standin
