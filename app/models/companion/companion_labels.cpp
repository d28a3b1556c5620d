/*
 * Maps status, channel and event codes of the companion records to Chinese display texts, and
 * decides which payment statuses still count as open. Apart from the channel name and the open
 * test, each public function owns a constant hash that is built on its first call and only read
 * afterwards; look() searches it and supplies that function's fallback. Matching is exact and
 * case-sensitive, so one word can read differently in another case or another table. An unlisted
 * code is not an error: the caller gets a neutral text and no sign that the code was unknown.
 */
#include "companion_labels.h"

#include <QHash>

namespace orvat {

namespace {

using Table = QHash<QString, QString>;

// Searches with constFind, which neither inserts a missing key nor detaches the table, so the
// shared statics stay unchanged. `fallback` must be zero-terminated UTF-16, because fromUtf16 gets
// no length here and reads up to the terminator; the u"" literals passed below meet this. It is
// converted only on a miss.
QString look(const Table &table, const QString &key, const char16_t *fallback)
{
    const auto it = table.constFind(key);
    return it == table.constEnd() ? QString::fromUtf16(fallback) : *it;
}

} // namespace

// The upper-case and lower-case keys are two families that can share one table because QString
// keys compare by case. "pending" gives "待审核", while "PENDING" is not a key here and falls through
// to the fallback.
QString companionStatusLabel(const QString &status)
{
    // A function-local static is initialised once even when several threads make the first call,
    // and being const it needs no lock for later lookups. The tables below rely on the same rule.
    static const Table labels = {
        {QStringLiteral("MATCHING"), QStringLiteral("等待人员接单")},
        {QStringLiteral("CANDIDATE_HELD"), QStringLiteral("待确认人员")},
        {QStringLiteral("AWAITING_PAYMENT"), QStringLiteral("待付款")},
        {QStringLiteral("BOOKED"), QStringLiteral("待出行")},
        {QStringLiteral("IN_SERVICE"), QStringLiteral("服务中")},
        {QStringLiteral("AWAITING_COMPLETION"), QStringLiteral("待确认完成")},
        {QStringLiteral("COMPLETED"), QStringLiteral("已完成")},
        {QStringLiteral("CANCELLED"), QStringLiteral("已取消")},
        {QStringLiteral("CLOSED"), QStringLiteral("已关闭")},
        {QStringLiteral("PAYMENT_PENDING"), QStringLiteral("付款结果确认中")},
        {QStringLiteral("pending"), QStringLiteral("待审核")},
        {QStringLiteral("approved"), QStringLiteral("已通过")},
        {QStringLiteral("rejected"), QStringLiteral("未通过")},
        {QStringLiteral("suspended"), QStringLiteral("已暂停")},
        {QStringLiteral("none"), QStringLiteral("尚未申请")},
    };
    return look(labels, status, u"状态更新中");
}

// Case picks the wording here: "PENDING" gives "付款结果确认中" but "pending" gives "处理中", and
// "SUCCEEDED" gives "支付已确认" but "succeeded" gives "已完成". Changing the case of a status before the
// call would therefore change the text.
QString companionPaymentStatus(const QString &status)
{
    // Several codes may share one text, as SUCCEEDED, SUCCESS and PAID do, so a label cannot be
    // mapped back to its code.
    static const Table labels = {
        {QStringLiteral("CREATED"), QStringLiteral("待付款")},
        {QStringLiteral("PENDING"), QStringLiteral("付款结果确认中")},
        {QStringLiteral("UNKNOWN"), QStringLiteral("结果核验中")},
        {QStringLiteral("SUCCEEDED"), QStringLiteral("支付已确认")},
        {QStringLiteral("SUCCESS"), QStringLiteral("支付已确认")},
        {QStringLiteral("PAID"), QStringLiteral("支付已确认")},
        {QStringLiteral("CLOSED"), QStringLiteral("支付已关闭")},
        {QStringLiteral("FAILED"), QStringLiteral("支付失败")},
        {QStringLiteral("pending"), QStringLiteral("处理中")},
        {QStringLiteral("submitted"), QStringLiteral("已提交")},
        {QStringLiteral("processing"), QStringLiteral("处理中")},
        {QStringLiteral("succeeded"), QStringLiteral("已完成")},
        {QStringLiteral("failed"), QStringLiteral("失败")},
        {QStringLiteral("unknown"), QStringLiteral("结果核验中")},
        {QStringLiteral("review"), QStringLiteral("待审核")},
    };
    return look(labels, status, u"状态待核验");
}

// Backs CompanionPayment::isOpen(). The lower-case "pending" and "unknown" have labels in the
// table above but give false here, as does a code that no table lists.
bool companionPaymentIsOpen(const QString &status)
{
    return status == QLatin1String("CREATED") || status == QLatin1String("PENDING") ||
           status == QLatin1String("UNKNOWN");
}

// The keys are all upper case, so "succeeded" would get the fallback, not "退款成功".
QString companionRefundStatus(const QString &status)
{
    static const Table labels = {
        {QStringLiteral("CREATED"), QStringLiteral("退款申请已提交")},
        {QStringLiteral("SUBMITTED"), QStringLiteral("退款申请已提交")},
        {QStringLiteral("ACCEPTED"), QStringLiteral("退款已受理")},
        {QStringLiteral("PENDING"), QStringLiteral("退款处理中")},
        {QStringLiteral("PROCESSING"), QStringLiteral("退款处理中")},
        {QStringLiteral("UNKNOWN"), QStringLiteral("退款结果核验中")},
        {QStringLiteral("SUCCEEDED"), QStringLiteral("退款成功")},
        {QStringLiteral("SUCCESS"), QStringLiteral("退款成功")},
        {QStringLiteral("FAILED"), QStringLiteral("退款失败，待平台处理")},
        {QStringLiteral("RETRIED"), QStringLiteral("已创建重试单")},
    };
    return look(labels, status, u"退款状态待核验");
}

// "open" and "review_pending" are also the two codes that CompanionDispute::isOpen() tests by
// itself; a new status for a case still in progress has to be added in both places.
QString companionDisputeStatusLabel(const QString &status)
{
    static const Table labels = {
        {QStringLiteral("open"), QStringLiteral("平台处理中")},
        {QStringLiteral("review_pending"), QStringLiteral("等待复核")},
        {QStringLiteral("resolved"), QStringLiteral("已处理")},
        {QStringLiteral("closed"), QStringLiteral("已关闭")},
    };
    return look(labels, status, u"状态待核验");
}

// Two comparisons take the place of a table. They are case-sensitive too, so "WeChat" or an empty
// channel ends at the last return.
QString companionPaymentChannelName(const QString &channel)
{
    if (channel == QLatin1String("wechat"))
        return QStringLiteral("微信支付");
    if (channel == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    return QStringLiteral("支付渠道待核验");
}

// "pending" means waiting for both sides here, but review in companionStatusLabel() and processing
// in companionPaymentStatus(), so a trip change must not be labelled through those.
QString companionChangeStatus(const QString &status)
{
    static const Table labels = {
        {QStringLiteral("pending"), QStringLiteral("等待双方确认")},
        {QStringLiteral("ready"), QStringLiteral("待购买人确认生效")},
        {QStringLiteral("committed"), QStringLiteral("变更已生效")},
        {QStringLiteral("rejected"), QStringLiteral("变更已拒绝")},
        {QStringLiteral("cancelled"), QStringLiteral("变更已取消")},
        {QStringLiteral("expired"), QStringLiteral("变更已过期")},
    };
    return look(labels, status, u"变更状态待核验");
}

// CompanionTimelineEvent::fromJson() calls this when an event has no description, and passes an
// empty type if it found no type key either; that is not listed, so the line still gets the
// general fallback text.
QString companionEventLabel(const QString &type)
{
    static const Table labels = {
        {QStringLiteral("created"), QStringLiteral("预约已发布，等待接单")},
        {QStringLiteral("candidate_held"), QStringLiteral("服务人员已接单，等待确认")},
        {QStringLiteral("candidate_accepted"), QStringLiteral("已确认服务人员")},
        {QStringLiteral("candidate_rejected"), QStringLiteral("已申请重新匹配人员")},
        {QStringLiteral("demand_revised"), QStringLiteral("预约需求已更新")},
        {QStringLiteral("cancellation_requested"), QStringLiteral("取消申请已提交")},
        {QStringLiteral("cancelled"), QStringLiteral("预约已取消")},
        {QStringLiteral("zero_payment_confirmed"), QStringLiteral("零实付预约已确认")},
        {QStringLiteral("payment_confirmed"), QStringLiteral("付款已核验")},
        {QStringLiteral("service_start"), QStringLiteral("已确认开始服务")},
        {QStringLiteral("service_end"), QStringLiteral("已确认结束服务")},
        {QStringLiteral("completed"), QStringLiteral("服务已完成")},
        {QStringLiteral("completed_after_confirmation_window"),
         QStringLiteral("确认期结束，服务已完成")},
        {QStringLiteral("change_requested"), QStringLiteral("行程变更已提出")},
        {QStringLiteral("change_committed"), QStringLiteral("行程变更已生效")},
        {QStringLiteral("change_expired"), QStringLiteral("行程变更已失效")},
        {QStringLiteral("replacement_offered"), QStringLiteral("已提出人员替换方案")},
        {QStringLiteral("replacement_decided"), QStringLiteral("人员替换确认已更新")},
        {QStringLiteral("replacement_expired"), QStringLiteral("人员替换方案已失效")},
        {QStringLiteral("replacement_handover_completed"), QStringLiteral("人员现场交接已完成")},
        {QStringLiteral("delegate_invited"), QStringLiteral("现场联系人授权已发出")},
        {QStringLiteral("delegate_accepted"), QStringLiteral("现场联系人已接受授权")},
        {QStringLiteral("delegate_rejected"), QStringLiteral("现场联系人已拒绝授权")},
        {QStringLiteral("delegate_revoked"), QStringLiteral("现场联系人授权已撤销")},
        {QStringLiteral("dispute_opened"), QStringLiteral("售后申请已受理")},
        {QStringLiteral("dispute_resolved"), QStringLiteral("售后处理已完成，请查看裁定说明")},
        {QStringLiteral("refund_succeeded"), QStringLiteral("退款已成功")},
        {QStringLiteral("admin_fulfillment_verified"), QStringLiteral("平台已核验履约记录")},
        {QStringLiteral("settlement_credited"), QStringLiteral("服务收入已记账")},
        {QStringLiteral("hold_expired"), QStringLiteral("人员保留期限已结束")},
        {QStringLiteral("segment_appeal"), QStringLiteral("服务段申诉已提交")},
        {QStringLiteral("task_reviewed"), QStringLiteral("平台处理记录已更新")},
    };
    return look(labels, type, u"预约状态已更新");
}

} // namespace orvat
