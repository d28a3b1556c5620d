#pragma once

#include "content_moderation_cases.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// The managers' side of community moderation: the capability answers per
// account (what a test made them), the report tasks of a community and the
// hiding and restoring of the content a case is about.
class CommunityModeration
{
public:
    // Makes its tables when missing.
    explicit CommunityModeration(Database &db);

    // The JSON texts a test set for an account's `enabled` and `can_hide`;
    // nothing where none was set.
    struct CapabilityOverride
    {
        std::optional<QString> enabled;
        std::optional<QString> canHide;
    };
    CapabilityOverride capabilityOverride(qint64 userId) const;
    void setCapabilityOverride(qint64 userId, const CapabilityOverride &value);

    struct Page
    {
        QList<ModerationCaseRecord> items;
        bool hasMore = false;
        QList<qint64> next; // {created_at, id} of the last item
    };
    // The community's cases of one status ("completed" is confirmed and
    // rejected together), newest first.
    Page ofCommunity(qint64 communityId, const QString &status, const QList<qint64> &after,
                     int limit) const;

    // Moves a case on: the new status, what the managers did and when.
    void submit(qint64 caseId, const QString &action, qint64 now);
    // The platform's decision on a case.
    void decide(qint64 caseId, const QString &status, bool restored, const QString &reason,
                qint64 now);

    // Hides a post (held: no list or reader shows it) or a comment
    // (temporarily hidden); whether it was shown before.
    bool hideContent(const QString &targetType, qint64 targetId);
    // Shows held content again.
    void restoreContent(const QString &targetType, qint64 targetId);
    // The platform took it down for good.
    void removeContent(const QString &targetType, qint64 targetId);

private:
    void movePostCounts(qint64 postId, int delta);

    Database &m_db;
};

} // namespace orvat::standin
