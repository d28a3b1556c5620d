#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// The service's official announcements and who has read which.
struct Announcement
{
    qint64 id = 0;
    QString title;
    QString summary;
    QString content;
    qint64 publishedAt = 0;
    QString announcementType = QStringLiteral("platform");
    QString lifecycleState = QStringLiteral("active");
    // false once withdrawn, expired or over: the body is no longer shown.
    bool isAvailable = true;
};

class Announcements
{
public:
    explicit Announcements(Database &db);

    qint64 add(const QString &title, const QString &summary, const QString &content,
               qint64 publishedAt);
    // The kind and lifecycle of an announcement other than a plain, active
    // platform one.
    void setState(qint64 announcementId, const QString &announcementType,
                  const QString &lifecycleState, bool isAvailable);
    // Whether any announcement has a kind or lifecycle of its own.
    bool hasStates() const;
    void markRead(qint64 userId, qint64 announcementId, qint64 now);
    // Available announcements published by `now` that the account has not
    // read: nobody can read the body of one that is not.
    int unreadCount(qint64 userId, qint64 now) const;

    // Published by `now`; nothing for one still to come.
    std::optional<Announcement> find(qint64 id, qint64 now) const;
    bool isRead(qint64 userId, qint64 announcementId) const;

    struct Page
    {
        QList<Announcement> items;
        bool hasMore = false;
    };
    // Published by `now`, newest first, older than `beforeId` when given.
    Page page(std::optional<qint64> beforeId, int limit, qint64 now) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
