#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
class Statement;

// A moderation case about a post or comment.
struct ModerationCaseRecord
{
    qint64 id = 0;
    qint64 authorUserId = 0; // the author of the content, who may read the case
    std::optional<qint64> communityId;
    QString targetType = QStringLiteral("post"); // or "comment"
    qint64 targetId = 0;
    QString status = QStringLiteral("pending");
    QString title;
    QString contentPreview;
    QString reasonCode;
    QString reasonNote;
    QString decisionReason;
    QString ruleBasis;
    bool restored = false;
    std::optional<qint64> holdModerationId;
    std::optional<QString> submissionAction; // "hide" or "refer"
    qint64 createdAt = 0;
    std::optional<qint64> submittedAt;
    std::optional<qint64> decidedAt;
};

class ContentModerationCases
{
public:
    explicit ContentModerationCases(Database &db);

    // Returns the id (the record's own when not 0).
    qint64 add(const ModerationCaseRecord &record);
    std::optional<ModerationCaseRecord> find(qint64 id) const;
    // The author's cases about one post or comment, newest first.
    QList<ModerationCaseRecord> ofTarget(qint64 authorUserId, const QString &targetType,
                                         qint64 targetId) const;

    // What other stores' queries over the cases select, in the order
    // recordOf reads.
    static const char *const columns;
    static ModerationCaseRecord recordOf(const Statement &row);

private:
    Database &m_db;
};

} // namespace orvat::standin
