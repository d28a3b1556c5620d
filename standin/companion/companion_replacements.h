#pragma once

#include "companion_machine.h"

#include <optional>

namespace orvat::standin {

// Whether a confirmation-code request asks for a replacement's handover code.
bool companionHandoverCodeRequest(const Json &body);

// Service-person replacements of the marketplace: the platform proposes that
// a new service person takes over a segment of a booked or running order;
// the buyer and the new service person each accept (or reject), and once both
// accepted the buyer shows a handover code on site and the new service person
// enters it, which moves the order to them. Each step raises the
// replacement's version (which `expected_version` must name) and the order's.
class CompanionReplacements
{
public:
    CompanionReplacements(CompanionMachine &machine, World &world);

    // The offers made to `userId` as the new service person, newest first.
    QList<OrderedJson> offers(qint64 userId);
    // The replacements of one order, for its buyer, its service person and
    // anyone offered a segment of it; 404 for anyone else.
    QList<OrderedJson> ofBooking(qint64 bookingId, qint64 userId);
    // One replacement, for the same people.
    OrderedJson offer(qint64 replacementId, qint64 userId);
    // {expected_version, decision: "accept" | "reject"}
    OrderedJson decide(qint64 replacementId, qint64 userId, const Json &body);
    // The buyer's handover code: {expected_version (the order's), action:
    // "handover", replacement_id}; a fresh code replaces the last one.
    OrderedJson handoverCode(qint64 bookingId, qint64 userId, const Json &body);
    // {expected_version, code}: the new service person takes the order over.
    OrderedJson handover(qint64 replacementId, qint64 userId, const Json &body);

    // The control: proposes that `newProviderId` takes over the rest of the
    // order (pending, both still to accept).
    OrderedJson propose(qint64 bookingId, qint64 newProviderId);
    // The control: the code last issued for a replacement, if any.
    std::optional<QString> issuedCode(qint64 replacementId);

private:
    std::pair<Json, std::size_t> find(qint64 replacementId) const;
    OrderedJson view(const Json &booking, const Json &replacement, qint64 userId) const;

    CompanionMachine &m_machine;
    World &m_world;
};

} // namespace orvat::standin
