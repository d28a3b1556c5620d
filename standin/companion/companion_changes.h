#pragma once

#include "companion_machine.h"

namespace orvat::standin {

// The decisions a party may take on a trip change now: the party that has not
// agreed to a pending change accepts or rejects it; once both agreed
// ("ready") the buyer confirms it, or pays the difference when it costs more.
// Nothing on an order that is no longer booked or in service.
QStringList companionChangeActions(const Json &booking, const Json &change, CompanionRole role,
                                   qint64 now);

// The trip changes of the marketplace after they were proposed: one read by
// its id, the parties' decisions and the buyer's confirmation. Each decision
// raises the change's version (which `expected_version` must name) and the
// order's. A change with extra cost stays "ready" until the difference is
// paid in the phone app (the control plays that); it then takes effect.
class CompanionChanges
{
public:
    explicit CompanionChanges(CompanionMachine &machine);

    // 404 for anyone but the order's buyer and service person.
    OrderedJson change(qint64 changeId, qint64 userId);
    // {expected_version, decision: "accept" | "reject"}
    OrderedJson decide(qint64 changeId, qint64 userId, const Json &body);
    // {expected_version}: a ready change without extra cost takes effect.
    OrderedJson confirm(qint64 changeId, qint64 userId, const Json &body);

    // The control: the buyer paid the difference of a ready change.
    OrderedJson payDifference(qint64 changeId);
    // The control: the current version of a change, for acting on it.
    qint64 versionOf(qint64 changeId);
    // The control: the booking a change belongs to.
    qint64 bookingOf(qint64 changeId);

private:
    // The stored order holding the change, and the change's index in it.
    std::pair<Json, qsizetype> find(qint64 changeId) const;
    // The change taking effect on the order.
    void commit(Json &booking, Json &change, qint64 actorId);

    CompanionMachine &m_machine;
};

} // namespace orvat::standin
