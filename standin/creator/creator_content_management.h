#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// One post or comment of a creator's communities as its managers see it,
// with what was done to it (actor, time, reason) once it was processed.
struct ManagedItemRecord
{
    QString targetType; // "post" or "comment"
    qint64 id = 0;
    qint64 userId = 0;
    qint64 postId = 0;
    qint64 communityId = 0;
    QString authorName;
    QString content;
    std::optional<QString> replyContent;
    QString communityName;
    QString postTitle;
    bool live = true; // still shown publicly
    qint64 createdAt = 0;
    std::optional<qint64> processedAt;
    std::optional<QString> actorName;
    std::optional<QString> reasonCode;
    std::optional<QString> reasonNote;
};

struct ManagedCommunityRecord
{
    qint64 id = 0;
    QString name;
};

// What the creators' content management reads: the communities of a creator
// (its own and those its account owns), their posts and comments newest
// first, and the record of every hold and author deletion, which marks an
// item processed.
class CreatorContentManagement
{
public:
    // Makes its table when missing.
    explicit CreatorContentManagement(Database &db);

    // Marks an item processed (a later action replaces an earlier one).
    void recordAction(const QString &targetType, qint64 targetId, qint64 actorUserId, qint64 at,
                      const QString &reasonCode, const std::optional<QString> &reasonNote);

    struct Scope
    {
        qint64 creatorId = 0;
        qint64 creatorUserId = 0;
    };

    // By id; `afterId` 0 for the first page.
    QList<ManagedCommunityRecord> communities(const Scope &scope, qint64 afterId, int limit) const;
    bool ownsCommunity(const Scope &scope, qint64 communityId) const;

    struct Page
    {
        QList<ManagedItemRecord> items;
        bool hasMore = false;
        QList<qint64> next; // {created_at, id} of the last item
    };
    // `communityId` 0 for all of the scope's communities.
    Page posts(const Scope &scope, qint64 communityId, bool processedOnly,
               const QList<qint64> &after, int limit) const;
    Page comments(const Scope &scope, qint64 communityId, bool processedOnly,
                  const QList<qint64> &after, int limit) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
