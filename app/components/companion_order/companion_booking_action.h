#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

struct CompanionBooking;

// A life-cycle action of a booking, in the fixed order its buttons take.
enum class CompanionBookingAction {
    Revise,
    Requote,
    Delegate,
    RevokeDelegate,
    Claim,
    WithdrawClaim,
    Accept,
    Reject,
    Pay,
    ConfirmZeroPayment,
    Cancel,
    StartCode,
    EndCode,
    Start,
    End,
    ConfirmComplete,
    Change,
    Dispute,
    Review,
};

// Every action in button order.
const QList<CompanionBookingAction> &companionBookingActionOrder();
// The `allowed_actions` name ("revoke_delegate").
QString companionBookingActionName(CompanionBookingAction action);
std::optional<CompanionBookingAction> companionBookingActionFromName(const QString &name);
// The button's text; `change` reads differently for a direct demand.
QString companionBookingActionLabel(CompanionBookingAction action, bool directDemand);

// What the visibility rules look at, taken from one booking.
struct CompanionActionFacts
{
    QString status;
    QStringList allowedActions;
    bool directDemand = false;
    // `has_open_dispute` or any open dispute: hides cancel.
    bool hasOpenDispute = false;
    // An open dispute in the booking's own list: hides dispute.
    bool anyDisputeOpen = false;
    bool reviewed = false;
};

// The actions a booking shows: `main` is the first visible one of the
// priority list, `further` every other visible one in button order.
struct CompanionVisibleActions
{
    std::optional<CompanionBookingAction> main;
    QList<CompanionBookingAction> further;

    bool isEmpty() const { return !main && further.isEmpty(); }
    bool contains(CompanionBookingAction action) const
    {
        return main == action || further.contains(action);
    }
};

CompanionVisibleActions companionVisibleActions(const CompanionActionFacts &facts);

// The visibility facts of one booking.
CompanionActionFacts companionActionFacts(const CompanionBooking &booking);

// The bottom bar: the main action, with "换一位" (reject) before it when the
// main action is accept and reject is visible. Empty without a main action.
struct CompanionActionBar
{
    std::optional<CompanionBookingAction> main;
    bool rejectBeside = false;
};
CompanionActionBar companionActionBar(const CompanionVisibleActions &visible);

// The in-page panel "预约管理": the filled main button unless the bar carries
// it, then the further actions (without reject when the bar shows "换一位").
struct CompanionActionPanel
{
    std::optional<CompanionBookingAction> main;
    QList<CompanionBookingAction> further;

    bool isEmpty() const { return !main && further.isEmpty(); }
};
enum class CompanionMainActionPlace { InPanel, InBar };
CompanionActionPanel companionActionPanel(const CompanionVisibleActions &visible,
                                          CompanionMainActionPlace mainAction);

} // namespace orvat
