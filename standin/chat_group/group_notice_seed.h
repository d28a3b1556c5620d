#pragma once

#include <QList>
#include <QtGlobal>

namespace orvat::standin {

class World;

// The notice history of a managed group: decided applications, members who
// left or were removed, administrator changes (the oldest read by `ownerId`).
struct ManagedGroupHistory
{
    qint64 groupId = 0;
    qint64 ownerId = 0;
    qint64 administratorId = 0; // made administrator when the group began
    qint64 approvedId = 0;      // approved, a member since
    qint64 secondApprovedId = 0;
    qint64 rejectedId = 0;
    qint64 removedId = 0; // removed by a manager
    qint64 leftId = 0;    // left on their own
    qint64 promotedThenDemotedId = 0;
};

void seedManagedGroupHistory(World &world, const ManagedGroupHistory &history, qint64 now);

// Pending applications to one group, one per applicant, the last the newest.
void seedPendingApplications(World &world, qint64 groupId, const QList<qint64> &applicantIds,
                             qint64 now);

} // namespace orvat::standin
