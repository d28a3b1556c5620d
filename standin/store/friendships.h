#pragma once

#include <QList>
#include <QtGlobal>

namespace orvat::standin {

class Database;

// Who is friends with whom. A friendship is kept once per side, so each
// account lists its own friends.
class Friendships
{
public:
    explicit Friendships(Database &db);

    // Makes the two accounts friends of each other (again, keeping the first date).
    void befriend(qint64 userId, qint64 otherUserId, qint64 now);
    bool isEmpty() const;

    struct Friend
    {
        qint64 userId = 0;
        qint64 acceptedAt = 0;
    };
    struct Page
    {
        QList<Friend> items;
        bool hasMore = false;
    };
    // The account's friends with ids above `afterUserId`, in id order.
    Page after(qint64 userId, qint64 afterUserId, int limit) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
