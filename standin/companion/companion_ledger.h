#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>

namespace orvat::standin {

class Database;
class World;

// The two assets of a benefits account.
inline constexpr const char *kLedgerCash = "cash";     // fen
inline constexpr const char *kLedgerPoints = "points"; // whole points

// One change of an account's cash or points.
struct CompanionLedgerRow
{
    QString id;
    qint64 userId = 0;
    QString asset; // kLedgerCash or kLedgerPoints
    qint64 delta = 0;
    QString reason;
    QString event; // what caused it, e.g. "settlement_credited"; may be empty
    qint64 createdAt = 0;
};

// The parts of an account summary that no ledger row adds up to.
struct CompanionLedgerAccount
{
    qint64 version = 1;
    qint64 frozenCashMinor = 0;
    qint64 cashDebtMinor = 0;
    qint64 frozenPoints = 0;
    qint64 pointsDebt = 0;
    bool cashChannelEnabled = false; // opened per account
    bool withdrawalRestricted = false;
};

// The cash and points ledgers of the benefits accounts. The available cash and
// points are the sums of the rows, so the summary never disagrees with what the
// ledger lists; every change raises the account's version.
class CompanionLedger
{
public:
    // Makes its tables when missing.
    explicit CompanionLedger(Database &db);

    // Appends a row (a negative `delta` takes away) and raises the version.
    CompanionLedgerRow add(qint64 userId, const QString &asset, qint64 delta, const QString &reason,
                           qint64 now, const QString &event = {});
    // The sum of the rows of `asset`.
    qint64 balance(qint64 userId, const QString &asset) const;
    // Newest first.
    QList<CompanionLedgerRow> rows(qint64 userId, const QString &asset) const;
    bool hasRows(qint64 userId) const;
    // A row with this event and reason exists already (credits happen once).
    bool hasEvent(qint64 userId, const QString &event, const QString &reason) const;

    // Defaults for an account never changed.
    CompanionLedgerAccount account(qint64 userId) const;
    // Stores the figures and raises the version (whatever `account.version` holds).
    void saveAccount(qint64 userId, const CompanionLedgerAccount &account);
    // Raises the version alone, for a change kept elsewhere (a withdrawal).
    void touch(qint64 userId);

    static OrderedJson rowJson(const CompanionLedgerRow &row);

private:
    Database &m_db;
};

// A points row of a mall redemption (`delta` -cost) or of its cancellation
// (+cost), raising the account's version. Runs inside the caller's transaction.
CompanionLedgerRow addCompanionPoints(Database &db, qint64 userId, qint64 delta,
                                      const QString &reason, qint64 now);

// The income and points of 13800000004 (the service person, whose payout
// channel is open) and the points and invitation reward of 13800000001, made
// once.
void seedCompanionLedger(World &world, qint64 now);

} // namespace orvat::standin
