/*
 * Gives each booking event its wire name and its Chinese label, and builds the record stored for
 * it. Everything comes from one compile-time table in which an event's enum value is its index, so
 * lookups need no search. A compile-time check keeps table and enum in step. Events without a
 * label carry their meaning only in the description supplied when they are recorded.
 */
#include "companion_events.h"

#include <iterator>
#include <stdexcept>

namespace orvat::standin {

namespace {

// The strings are literals, so the pointers handed out by companionEventType() stay valid for the
// whole run and must not be freed.
struct Entry
{
    CompanionEvent event;
    const char *type;
    const char *label; // nullptr: described only
};

// A new event needs its row at the same position as in the enum. `Closed` has to stay last in
// both, because the size check below measures against it.
constexpr Entry kEntries[] = {
    {CompanionEvent::Created, "created", "预约已发布，等待接单"},
    {CompanionEvent::CandidateHeld, "candidate_held", "服务人员已接单，等待确认"},
    {CompanionEvent::CandidateAccepted, "candidate_accepted", "已确认服务人员"},
    {CompanionEvent::CandidateRejected, "candidate_rejected", "已申请重新匹配人员"},
    {CompanionEvent::DemandRevised, "demand_revised", "预约需求已更新"},
    {CompanionEvent::CancellationRequested, "cancellation_requested", "取消申请已提交"},
    {CompanionEvent::Cancelled, "cancelled", "预约已取消"},
    {CompanionEvent::ZeroPaymentConfirmed, "zero_payment_confirmed", "零实付预约已确认"},
    {CompanionEvent::PaymentConfirmed, "payment_confirmed", "付款已核验"},
    {CompanionEvent::ServiceStart, "service_start", "已确认开始服务"},
    {CompanionEvent::ServiceEnd, "service_end", "已确认结束服务"},
    {CompanionEvent::Completed, "completed", "服务已完成"},
    {CompanionEvent::CompletedAfterConfirmationWindow, "completed_after_confirmation_window",
     "确认期结束，服务已完成"},
    {CompanionEvent::ChangeRequested, "change_requested", "行程变更已提出"},
    {CompanionEvent::ChangeCommitted, "change_committed", "行程变更已生效"},
    {CompanionEvent::ChangeExpired, "change_expired", "行程变更已失效"},
    {CompanionEvent::ReplacementOffered, "replacement_offered", "已提出人员替换方案"},
    {CompanionEvent::ReplacementDecided, "replacement_decided", "人员替换确认已更新"},
    {CompanionEvent::ReplacementExpired, "replacement_expired", "人员替换方案已失效"},
    {CompanionEvent::ReplacementHandoverCompleted, "replacement_handover_completed",
     "人员现场交接已完成"},
    {CompanionEvent::DelegateInvited, "delegate_invited", "现场联系人授权已发出"},
    {CompanionEvent::DelegateAccepted, "delegate_accepted", "现场联系人已接受授权"},
    {CompanionEvent::DelegateRejected, "delegate_rejected", "现场联系人已拒绝授权"},
    {CompanionEvent::DelegateRevoked, "delegate_revoked", "现场联系人授权已撤销"},
    {CompanionEvent::DisputeOpened, "dispute_opened", "售后申请已受理"},
    {CompanionEvent::DisputeResolved, "dispute_resolved", "售后处理已完成，请查看裁定说明"},
    {CompanionEvent::RefundSucceeded, "refund_succeeded", "退款已成功"},
    {CompanionEvent::AdminFulfillmentVerified, "admin_fulfillment_verified", "平台已核验履约记录"},
    {CompanionEvent::SettlementCredited, "settlement_credited", "服务收入已记账"},
    {CompanionEvent::HoldExpired, "hold_expired", "人员保留期限已结束"},
    {CompanionEvent::SegmentAppeal, "segment_appeal", "服务段申诉已提交"},
    {CompanionEvent::TaskReviewed, "task_reviewed", "平台处理记录已更新"},
    {CompanionEvent::CandidateWithdrawn, "candidate_withdrawn", nullptr},
    {CompanionEvent::ChangeDecided, "change_decided", nullptr},
    {CompanionEvent::ReviewSubmitted, "review_submitted", nullptr},
    {CompanionEvent::Requoted, "requoted", nullptr},
    {CompanionEvent::Closed, "closed", nullptr},
};

// The table lists the events in their declared order, so an event is its index.
constexpr bool inDeclaredOrder()
{
    // Catches rows that were swapped, repeated or left out in the middle: from that point on,
    // index and enum value no longer agree.
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        if (std::size_t(kEntries[i].event) != i)
            return false;
    }
    // Catches rows missing at the end, which the loop can't see. `Closed` has value 36, so the
    // table must have 37 rows.
    return std::size(kEntries) == std::size_t(CompanionEvent::Closed) + 1;
}
static_assert(inDeclaredOrder());

// Indexes without a bounds check, so the argument must be a declared event and not a number cast
// to the type.
const Entry &entryOf(CompanionEvent event)
{
    return kEntries[std::size_t(event)];
}

} // namespace

const QList<CompanionEvent> &allCompanionEvents()
{
    // Filled from the table on the first call, so the list follows the enum order and needs no
    // upkeep of its own.
    static const QList<CompanionEvent> events = [] {
        QList<CompanionEvent> all;
        for (const Entry &entry : kEntries)
            all.append(entry.event);
        return all;
    }();
    return events;
}

const char *companionEventType(CompanionEvent event)
{
    return entryOf(event).type;
}

QString companionEventLabel(CompanionEvent event)
{
    const char *label = entryOf(event).label;
    // An event without a label gives an empty string, which callers must be ready for.
    return label ? QString::fromUtf8(label) : QString();
}

Json companionEventRecord(CompanionEvent event, qint64 at, const QString &description)
{
    // An event that has neither label nor description would tell a reader nothing, so this is
    // treated as a programming error and thrown before a record is built.
    if (description.isEmpty() && isDescribedOnly(event))
        throw std::logic_error(std::string("an undescribed ") + companionEventType(event) +
                               " event");
    Json recorded = Json::object();
    recorded["type"] = companionEventType(event);
    recorded["created_at"] = at;
    // The key is left out, not stored empty: `Created` without a description yields just `type`
    // and `created_at`.
    if (!description.isEmpty())
        recorded["description"] = description.toStdString();
    return recorded;
}

} // namespace orvat::standin
