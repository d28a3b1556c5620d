#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// A share link the service handed out for a post, creator or community.
struct ShareRecord
{
    QString token;      // 43 characters of [A-Za-z0-9_-]
    QString targetType; // "post", "creator" or "community"
    qint64 targetId = 0;
    QString status;         // "available", "expired", "revoked", ...
    QString disclosureMode; // "public_summary" or "restricted_placeholder"
    QString title;
    QString summary;
    QString imageUrl;
    QString avatarUrl;
    QString authorName;
    QString metricsJson = QStringLiteral("{}"); // counts by name, as a JSON object
};

// A link an account created: its number and who asked for it.
struct CreatedShareLink
{
    qint64 shareId = 0;
    QString token;
    qint64 userId = 0;
    QString targetType;
    qint64 targetId = 0;
    qint64 createdAt = 0;
};

// One share event an account reported for its link.
struct ShareEventRecord
{
    qint64 shareId = 0;
    qint64 userId = 0;
    QString eventType;
    QString shareMode;
    QString clientEventId;
    qint64 recordedAt = 0;
};

// The share links of the world, by token; the links accounts created, by
// number, with the events reported for them.
class Shares
{
public:
    explicit Shares(Database &db);

    void add(const ShareRecord &share, qint64 now);
    std::optional<ShareRecord> byToken(const QString &token) const;
    bool isEmpty() const;

    // Stores the share and numbers it as `userId`'s link; returns the number.
    qint64 create(const ShareRecord &share, qint64 userId, qint64 now);
    std::optional<CreatedShareLink> created(qint64 shareId) const;
    // Oldest first.
    QList<CreatedShareLink> allCreated() const;
    // False when the link already has an event with this client event id:
    // a retried report is recorded once.
    bool recordEvent(const ShareEventRecord &event);
    // Oldest first.
    QList<ShareEventRecord> events() const;

private:
    Database &m_db;
};

} // namespace orvat::standin
