#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A service person of the marketplace: the name and card buyers see.
struct CompanionProviderRecord
{
    qint64 userId = 0;
    QString displayName;
    QString introduction;
    QStringList languages;
    bool acceptingOrders = true;
};

// What the control arranged for an account's next companion write.
struct CompanionWriteFault
{
    enum class Kind {
        Drop,        // carried out, then the connection closes without an answer
        Hold,        // carried out, answered only after `holdMillis`
        Unavailable, // refused with 50304, nothing done
    };
    Kind kind = Kind::Drop;
    qint64 holdMillis = 0;
};

// The companion marketplace's tables. Each order is kept as one document (the
// machine in companion_machine.h owns its shape) beside the columns lists
// search by; every id of the marketplace (orders, payment attempts, refunds,
// grants, requests, changes) comes from one sequence, so each is a positive
// integer the message centre can target.
class CompanionMarket
{
public:
    // Makes its tables when missing.
    explicit CompanionMarket(Database &db);

    bool isEmpty() const;
    qint64 nextId();

    std::optional<Json> booking(qint64 id) const;
    // Every order, oldest first.
    QList<Json> bookings() const;
    // Inserts or replaces the order document (its "id" decides).
    void save(const Json &booking);

    std::optional<CompanionProviderRecord> provider(qint64 userId) const;
    void saveProvider(const CompanionProviderRecord &provider);

    void setWriteFault(qint64 userId, const std::optional<CompanionWriteFault> &fault);
    // The account's arranged fault, cleared by taking it.
    std::optional<CompanionWriteFault> takeWriteFault(qint64 userId);

    // An answer dropped on purpose stays lost until `until` for every resend
    // of its key, so the network stack's own quick resend gets no answer
    // either and only a later retry learns the first result.
    void loseAnswer(qint64 userId, const QString &key, qint64 until);
    bool isAnswerLost(qint64 userId, const QString &key, qint64 now) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
