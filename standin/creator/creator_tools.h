#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;

// What the creator tools keep per creator beside the creator record: the
// versions of the three documents, the cover's crop ratio, the creator
// settings and the main-interest change under review.
struct CreatorToolState
{
    qint64 homepageVersion = 1;
    qint64 homepageSettingsVersion = 1;
    QString coverCropRatio = QStringLiteral("39:19");
    qint64 settingsVersion = 1;
    qint64 interestVersion = 1;
    bool watermarkEnabled = false;
    QString watermarkPosition = QStringLiteral("bottom_right");
    QString watermarkContent = QStringLiteral("user_nickname");
    QString directMessagePolicy = QStringLiteral("everyone");
    bool autoReplyEnabled = false;
    std::optional<QString> autoReplyContent;
    // The change under review (or the last decided one): status "pending",
    // "approved" or "rejected".
    struct InterestChange
    {
        qint64 id = 0;
        QString status;
        QStringList interestIds;
        std::optional<QString> reviewReasonNote;
    };
    std::optional<InterestChange> interestChange;
};

struct CreatorApplicationRecord
{
    qint64 id = 0;
    qint64 userId = 0;
    QString status; // "pending", "approved", "rejected"
    QString intro;
    QStringList interestIds;
    QStringList portfolioAssetIds;
    std::optional<QString> reviewReasonNote;
    qint64 createdAt = 0;
    qint64 version = 1;
};

// The creator tools' tables.
class CreatorTools
{
public:
    explicit CreatorTools(Database &db);

    CreatorToolState state(qint64 creatorId) const;
    void save(qint64 creatorId, const CreatorToolState &state);

    // The creator record's editable texts.
    void setIntro(qint64 creatorId, const QString &intro);
    void setCover(qint64 creatorId, const QString &assetId);
    void setLinks(qint64 creatorId, const QString &xiaohongshu, const QString &weibo,
                  const QString &bilibili);

    std::optional<CreatorApplicationRecord> latestApplication(qint64 userId) const;
    std::optional<CreatorApplicationRecord> application(qint64 id) const;
    CreatorApplicationRecord file(CreatorApplicationRecord application, qint64 now);
    void decide(qint64 id, const QString &status, const std::optional<QString> &note);

private:
    Database &m_db;
};

} // namespace orvat::standin
