/*
 * Decides which life-cycle buttons a booking offers and how they split between a bottom bar and an
 * in-page panel, without building a widget or sending anything. companionActionFacts reduces a
 * booking to a few facts, companionVisibleActions filters and ranks the actions from them, and the
 * bar and panel functions each take their share of that result. Both placements have to be
 * computed from the same visible set, or an action could show twice or vanish. The table of rows
 * also translates between actions, their `allowed_actions` names and their button texts.
 */
#include "companion_booking_action.h"

#include "app/models/companion/companion_booking.h"

#include <algorithm>
#include <array>

namespace orvat {

namespace {

struct ActionRow
{
    CompanionBookingAction action;
    const char *name;
    const char *label;
};

// Button order.
const std::array<ActionRow, 19> kRows{{
    {CompanionBookingAction::Revise, "revise", "修改待匹配需求"},
    {CompanionBookingAction::Requote, "requote", "重新核算费用并预约"},
    {CompanionBookingAction::Delegate, "delegate", "指定现场联系人"},
    {CompanionBookingAction::RevokeDelegate, "revoke_delegate", "撤销现场联系人授权"},
    {CompanionBookingAction::Claim, "claim", "抢占预约"},
    {CompanionBookingAction::WithdrawClaim, "withdraw_claim", "放弃本次抢占"},
    {CompanionBookingAction::Accept, "accept", "确认此人员"},
    {CompanionBookingAction::Reject, "reject", "换一位人员"},
    {CompanionBookingAction::Pay, "pay", "前往付款"},
    {CompanionBookingAction::ConfirmZeroPayment, "confirm_zero_payment", "确认零实付预约"},
    {CompanionBookingAction::Cancel, "cancel", "申请取消"},
    {CompanionBookingAction::StartCode, "start_code", "出示开始确认码"},
    {CompanionBookingAction::EndCode, "end_code", "出示结束确认码"},
    {CompanionBookingAction::Start, "start", "验证并开始服务"},
    {CompanionBookingAction::End, "end", "验证并结束服务"},
    {CompanionBookingAction::ConfirmComplete, "confirm_complete", "确认完成服务"},
    {CompanionBookingAction::Change, "change", "申请改期或加时"},
    {CompanionBookingAction::Dispute, "dispute", "申请售后"},
    {CompanionBookingAction::Review, "review", "评价服务"},
}};

// Actions missing here, such as Cancel or Reject, can never become the main button and end up
// among the further ones. The order matters when several are visible: with Pay and Review both
// allowed, Pay wins.
const std::array<CompanionBookingAction, 11> kMainPriority{{
    CompanionBookingAction::Requote,
    CompanionBookingAction::Claim,
    CompanionBookingAction::Accept,
    CompanionBookingAction::Pay,
    CompanionBookingAction::ConfirmZeroPayment,
    CompanionBookingAction::StartCode,
    CompanionBookingAction::EndCode,
    CompanionBookingAction::Start,
    CompanionBookingAction::End,
    CompanionBookingAction::ConfirmComplete,
    CompanionBookingAction::Review,
}};

// Indexes the table by the enum's numeric value, so kRows has to list the actions in exactly the
// enum's order: Delegate has value 2 and sits in the third row. An enum value added without its
// row would read the wrong row or run past the end.
const ActionRow &rowOf(CompanionBookingAction action)
{
    return kRows[static_cast<std::size_t>(action)];
}

// Being named in allowedActions is necessary for every action; the switch can only hide an allowed
// action, never add one.
bool passes(CompanionBookingAction action, const CompanionActionFacts &facts)
{
    if (!facts.allowedActions.contains(companionBookingActionName(action)))
        return false;
    switch (action) {
    case CompanionBookingAction::Change:
        // A direct demand can be changed only while BOOKED, a condition performChange checks again
        // before it asks anything.
        return !facts.directDemand || facts.status == QLatin1String("BOOKED");
    case CompanionBookingAction::Cancel:
        if (facts.directDemand && facts.status == QLatin1String("IN_SERVICE"))
            return false;
        return !facts.hasOpenDispute;
    case CompanionBookingAction::Dispute:
        return !facts.anyDisputeOpen;
    case CompanionBookingAction::Review:
        return !facts.reviewed;
    default:
        return true;
    }
}

} // namespace

const QList<CompanionBookingAction> &companionBookingActionOrder()
{
    static const QList<CompanionBookingAction> order = [] {
        QList<CompanionBookingAction> all;
        for (const auto &row : kRows)
            all.append(row.action);
        return all;
    }();
    return order;
}

QString companionBookingActionName(CompanionBookingAction action)
{
    return QString::fromLatin1(rowOf(action).name);
}

std::optional<CompanionBookingAction> companionBookingActionFromName(const QString &name)
{
    for (const auto &row : kRows) {
        if (name == QLatin1String(row.name))
            return row.action;
    }
    return std::nullopt;
}

QString companionBookingActionLabel(CompanionBookingAction action, bool directDemand)
{
    if (action == CompanionBookingAction::Change && directDemand)
        return QStringLiteral("申请改期");
    return QString::fromUtf8(rowOf(action).label);
}

CompanionVisibleActions companionVisibleActions(const CompanionActionFacts &facts)
{
    QList<CompanionBookingAction> visible;
    for (const auto &row : kRows) {
        if (passes(row.action, facts))
            visible.append(row.action);
    }
    CompanionVisibleActions result;
    for (const auto candidate : kMainPriority) {
        if (visible.contains(candidate)) {
            result.main = candidate;
            break;
        }
    }
    for (const auto action : visible) {
        // An empty optional is unequal to every action, so without a main action all visible ones
        // land in `further`. If accept, reject and cancel are allowed and no dispute is open, main
        // is Accept and further holds Reject, then Cancel.
        if (action != result.main)
            result.further.append(action);
    }
    return result;
}

CompanionActionFacts companionActionFacts(const CompanionBooking &booking)
{
    CompanionActionFacts facts;
    facts.status = booking.status;
    facts.allowedActions = booking.allowedActions;
    facts.directDemand = booking.isDirectDemand();
    facts.hasOpenDispute = booking.hasOpenDispute();
    facts.anyDisputeOpen = std::any_of(booking.disputes.cbegin(), booking.disputes.cend(),
                                       [](const CompanionDispute &d) { return d.isOpen(); });
    facts.reviewed = booking.review.has_value();
    return facts;
}

CompanionActionBar companionActionBar(const CompanionVisibleActions &visible)
{
    CompanionActionBar bar;
    bar.main = visible.main;
    bar.rejectBeside = visible.main == CompanionBookingAction::Accept &&
                       visible.further.contains(CompanionBookingAction::Reject);
    return bar;
}

CompanionActionPanel companionActionPanel(const CompanionVisibleActions &visible,
                                          CompanionMainActionPlace mainAction)
{
    CompanionActionPanel panel;
    const bool inBar = mainAction == CompanionMainActionPlace::InBar;
    if (!inBar)
        panel.main = visible.main;
    // Reject leaves the panel only when the bar really carries it. With Pay as the main action in
    // the bar, a visible Reject stays here, as it would otherwise have no button.
    const bool rejectInBar = inBar && companionActionBar(visible).rejectBeside;
    for (const auto action : visible.further) {
        if (rejectInBar && action == CompanionBookingAction::Reject)
            continue;
        panel.further.append(action);
    }
    return panel;
}

} // namespace orvat
