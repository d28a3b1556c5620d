#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>

namespace orvat::standin {

class Database;
class World;

// The invitations side of the benefits wallet: the campaigns, the codes the
// accounts hand out, the invitations bound to them (one per installation) and
// the appeals on benefit records.
class CompanionWallet
{
public:
    // Makes its tables when missing.
    explicit CompanionWallet(Database &db);

    void saveCampaign(const QString &id, const QString &title, const QString &rules,
                      qint64 rewardMinor, qint64 expiresAt);
    QList<OrderedJson> campaigns(qint64 now) const;

    // A fresh code of `userId` for a running campaign (404 for another one).
    OrderedJson createCode(qint64 userId, const QString &campaignId, qint64 now);

    // The invitations `userId` made, newest first.
    QList<OrderedJson> invitations(qint64 userId) const;
    void saveInvitation(const QString &id, qint64 inviterId, const QString &campaignId,
                        const QString &status, qint64 rewardMinor, const QString &reason,
                        const QString &installationId, qint64 createdAt);
    // Binds this installation (and `userId`) to the inviter of `code`: once per
    // installation and per invitee, never to one's own code; an unknown or
    // lapsed code is refused.
    void bind(qint64 userId, const QString &code, const QString &installationId, qint64 firstOpenAt,
              qint64 now);
    // The rewards of the inviter's invitations still under review.
    qint64 pendingReward(qint64 userId) const;

    QList<OrderedJson> appeals(qint64 userId) const;
    // An appeal on an own invitation; one open appeal per record.
    void appeal(qint64 userId, const QString &resourceType, const QString &resourceId,
                const QString &reason, qint64 now);
    void saveAppeal(qint64 userId, const QString &resourceType, const QString &resourceId,
                    const QString &status, const QString &reason, const QString &resolution,
                    qint64 createdAt);

private:
    Database &m_db;
};

// Two running campaigns, and the demo buyer's invitations in each state with
// one settled appeal.
void seedCompanionWallet(World &world, qint64 now);

} // namespace orvat::standin
