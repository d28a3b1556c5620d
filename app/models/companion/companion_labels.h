#pragma once

#include <QString>

namespace orvat {

// The label tables of the companion area. Each gives its fallback for a value
// it does not list.

// Booking statuses and service-person application statuses share one table;
// "状态更新中" otherwise.
QString companionStatusLabel(const QString &status);
// Payment attempt statuses; "状态待核验" otherwise.
QString companionPaymentStatus(const QString &status);
// True for CREATED, PENDING and UNKNOWN: the attempt's result is not known yet.
bool companionPaymentIsOpen(const QString &status);
// Refund statuses; "退款状态待核验" otherwise.
QString companionRefundStatus(const QString &status);
// After-sale case statuses; "状态待核验" otherwise.
QString companionDisputeStatusLabel(const QString &status);
// "微信支付" for wechat, "支付宝" for alipay; "支付渠道待核验" otherwise.
QString companionPaymentChannelName(const QString &channel);
// Trip change statuses; "变更状态待核验" otherwise.
QString companionChangeStatus(const QString &status);
// Timeline event types; "预约状态已更新" otherwise.
QString companionEventLabel(const QString &type);

} // namespace orvat
