#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// The answers of writes sent with an "Idempotency-Key", per account, so that
// a retry of the same request gets the same answer and does nothing twice.
class IdempotentWrites
{
public:
    explicit IdempotentWrites(Database &db);

    struct Entry
    {
        QString requestHash; // what the key was first used for
        QByteArray response; // the answer's data, JSON
    };
    std::optional<Entry> find(qint64 userId, const QString &key) const;
    void remember(qint64 userId, const QString &key, const QString &requestHash,
                  const QByteArray &response, qint64 now);

private:
    Database &m_db;
};

} // namespace orvat::standin
