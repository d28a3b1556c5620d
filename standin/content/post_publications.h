#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;

// An account's nickname watermark switch and the post kinds it applies to.
struct WatermarkPolicyRecord
{
    qint64 userId = 0;
    bool enabled = false;
    QStringList scopes;
    QString token; // new with every save
    qint64 version = 1;
};

// Images prepared for one post: copies of the sources, watermarked where the
// policy applied, waiting to be published once.
struct PublicationRecord
{
    QString id;
    qint64 userId = 0;
    QString prepareKey;
    QString requestHash;
    QString postType; // "personal", "creator" or "community"
    std::optional<qint64> communityId;
    QStringList imageAssetIds;
    QString state; // "processing", "ready" or "published"
    std::optional<qint64> postId;
    QString publishHash; // the body it was published with
};

// The watermark policies and the publications, in the world's database.
class PostPublications
{
public:
    explicit PostPublications(Database &db);

    std::optional<WatermarkPolicyRecord> policy(qint64 userId) const;
    // Replaces the policy with a new token and the next version; returns it.
    WatermarkPolicyRecord savePolicy(qint64 userId, bool enabled, const QStringList &scopes);

    void add(const PublicationRecord &record);
    std::optional<PublicationRecord> find(const QString &id) const;
    std::optional<PublicationRecord> byPrepareKey(qint64 userId, const QString &key) const;
    void setState(const QString &id, const QString &state);
    void markPublished(const QString &id, qint64 postId, const QString &publishHash);

private:
    Database &m_db;
};

} // namespace orvat::standin
