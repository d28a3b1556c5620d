#pragma once

#include <QList>
#include <QString>

namespace orvat {

struct CompanionBooking;

// The sections of the booking page, in the order they show.
enum class CompanionBookingSection {
    Status,
    CandidateProvider, // who claimed, before the buyer decides
    Summary,
    CostBeforeService,
    Provider,
    Contact,
    Lifecycle,
    Cancellation,
    Actions,
    CostAfterService,
    Rules,
    Disputes,
    Payments,
    Refunds,
    Replacements,
    Changes,
    Review,
    Timeline,
    Help,
};

// The sections one booking shows, by its status, the viewer's role and what
// it carries. `Actions` is listed when the in-page panel has something.
QList<CompanionBookingSection> companionBookingSections(const CompanionBooking &booking);

// One row of the cost panel "费用明细".
struct CompanionCostRow
{
    QString label;
    QString amount; // empty for the service person's one line, which carries it in `label`
    bool emphasised = false;

    friend bool operator==(const CompanionCostRow &, const CompanionCostRow &) = default;
};

// The service person sees only the agreed income; everyone else the buyer's
// amounts.
QList<CompanionCostRow> companionCostRows(const CompanionBooking &booking);

} // namespace orvat
