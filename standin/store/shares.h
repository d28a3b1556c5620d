#pragma once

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

// The share links of the world, by token.
class Shares
{
public:
    explicit Shares(Database &db);

    void add(const ShareRecord &share, qint64 now);
    std::optional<ShareRecord> byToken(const QString &token) const;
    bool isEmpty() const;

private:
    Database &m_db;
};

} // namespace orvat::standin
