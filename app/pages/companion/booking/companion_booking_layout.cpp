/*
 * Works out, from the booking alone, which sections its page shows and which rows its cost panel
 * lists. Sections are appended in display order, so moving a statement moves the section on the
 * page. Both functions return fresh lists and change nothing, and both use the pre-service status
 * group, one to place costs, the other to judge a zero payment.
 */
#include "companion_booking_layout.h"

#include "app/components/companion_order/companion_booking_action.h"
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_status_groups.h"

namespace orvat {

QList<CompanionBookingSection> companionBookingSections(const CompanionBooking &booking)
{
    using S = CompanionBookingSection;
    const QString &status = booking.status;
    const QString &role = booking.viewerRole;
    // A role matching none of these three is treated as neither provider nor delegate: it can
    // still get the cost sections, but not cancellation, payments, refunds or replacements.
    const bool provider = role == QLatin1String("provider");
    const bool delegate = role == QLatin1String("delegate");
    const bool buyer = role == QLatin1String("buyer");
    const bool preService = CompanionStatusGroups::preService().contains(status);
    const bool candidateHeld = status == QLatin1String("CANDIDATE_HELD");

    QList<S> sections{S::Status};
    if (candidateHeld && !provider && booking.providerProfile)
        sections << S::CandidateProvider;
    sections << S::Summary;
    if (CompanionStatusGroups::candidate().contains(status) && !delegate)
        sections << S::CostBeforeService;
    // The opposite status test to the candidate section above, so one profile never appears twice.
    if (!candidateHeld && !provider && booking.providerProfile)
        sections << S::Provider;
    // Either a name or a phone is enough, but this only counts in a service status; the "messages"
    // permission shows the section without both.
    const bool contactKnown = !booking.contactName.isEmpty() || !booking.contactPhone.isEmpty();
    if (booking.can(QStringLiteral("messages")) ||
        (CompanionStatusGroups::service().contains(status) && contactKnown))
        sections << S::Contact;
    sections << S::Lifecycle;
    if (!booking.isDirectDemand() && (buyer || provider))
        sections << S::Cancellation;
    // Uses the panel as computed with the main action in the bar; an empty result drops the
    // section.
    if (!companionActionPanel(companionVisibleActions(companionActionFacts(booking)),
                              CompanionMainActionPlace::InBar)
             .isEmpty())
        sections << S::Actions;
    if (!preService && !delegate)
        sections << S::CostAfterService;
    sections << S::Rules;
    if (!booking.disputes.isEmpty())
        sections << S::Disputes;
    if (buyer && !booking.paymentAttempts.isEmpty())
        sections << S::Payments;
    if (buyer && !booking.refunds.isEmpty())
        sections << S::Refunds;
    if (booking.can(QStringLiteral("replacements")) && buyer &&
        booking.workflow == QLatin1String("scheduled_service_v1"))
        sections << S::Replacements;
    if (booking.can(QStringLiteral("view_changes")) || booking.can(QStringLiteral("change")))
        sections << S::Changes;
    if (booking.review)
        sections << S::Review;
    if (!booking.events.isEmpty())
        sections << S::Timeline;
    sections << S::Help;
    return sections;
}

QList<CompanionCostRow> companionCostRows(const CompanionBooking &booking)
{
    if (booking.viewerRole == QLatin1String("provider"))
        return {
            {QStringLiteral("约定服务报酬 ") + companionMoney(booking.providerIncomeMinor), {}}};
    QList<CompanionCostRow> rows;
    rows.append({QStringLiteral("服务费用"), companionMoney(booking.totalMinor)});
    // With a total of 10000 and 8000 payable, the row shows a minus sign and the formatted 2000;
    // equal amounts add no row.
    if (booking.payableMinor != booking.totalMinor) {
        rows.append(
            {QStringLiteral("优惠抵扣"),
             QStringLiteral("-") + companionMoney(booking.totalMinor - booking.payableMinor)});
    }
    rows.append({companionOrderIsTerminal(booking) ? QStringLiteral("订单约定金额")
                                                   : QStringLiteral("订单应付合计"),
                 companionMoney(booking.payableMinor), true});
    const bool preService = CompanionStatusGroups::preService().contains(booking.status);
    // A recorded payment of 0 is left out before service but listed afterwards; an absent amount
    // never gets a row.
    if (booking.paidMinor && (*booking.paidMinor > 0 || !preService))
        rows.append({QStringLiteral("累计支付"), companionMoney(*booking.paidMinor)});
    // Absent counts as 0, so the dereference is reached only when a value exists.
    if (booking.refundedMinor.value_or(0) > 0)
        rows.append({QStringLiteral("已退金额"), companionMoney(*booking.refundedMinor)});
    if (booking.pendingRefundMinor.value_or(0) > 0)
        rows.append({QStringLiteral("退款处理中"), companionMoney(*booking.pendingRefundMinor)});
    return rows;
}

} // namespace orvat
