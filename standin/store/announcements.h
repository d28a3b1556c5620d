#pragma once

#include <QString>

namespace orvat::standin {

class Database;

// The service's official announcements and who has read which.
class Announcements
{
public:
    explicit Announcements(Database &db);

    qint64 add(const QString &title, const QString &summary, const QString &content,
               qint64 publishedAt);
    void markRead(qint64 userId, qint64 announcementId, qint64 now);
    // Announcements published by `now` that the account has not read.
    int unreadCount(qint64 userId, qint64 now) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
