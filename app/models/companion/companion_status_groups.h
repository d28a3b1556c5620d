#pragma once

#include <QSet>
#include <QString>

namespace orvat {

// The booking statuses the pages group by, as named sets.
struct CompanionStatusGroups
{
    // MATCHING, CANDIDATE_HELD, AWAITING_PAYMENT: before a booking holds.
    static const QSet<QString> &preService();
    // CANDIDATE_HELD, AWAITING_PAYMENT: a service person is held for the order.
    static const QSet<QString> &candidate();
    // BOOKED, IN_SERVICE, AWAITING_COMPLETION: the service is due or under way.
    static const QSet<QString> &service();
    // COMPLETED, CANCELLED, CLOSED: nothing moves any more.
    static const QSet<QString> &terminal();
};

// The step of the order's step strip: 0 for MATCHING, 1 for the candidate
// group, 2 for the service group, -1 (no step current) for any other status.
int companionStatusStep(const QString &status);

} // namespace orvat
