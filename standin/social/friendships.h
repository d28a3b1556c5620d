#pragma once

#include <QList>
#include <QString>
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
    // Ends the friendship on both sides; false when there was none.
    bool unfriend(qint64 userId, qint64 otherUserId);
    bool areFriends(qint64 userId, qint64 otherUserId) const;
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
    // The account's friends with ids above `afterUserId`, in id order; with a
    // keyword, only those whose nickname or sort key holds it (ignoring case)
    // or whose Sorv number, public code or phone number it is.
    Page after(qint64 userId, qint64 afterUserId, int limit, const QString &keyword = {}) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
