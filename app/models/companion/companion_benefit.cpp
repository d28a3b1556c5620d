/*
 * Turns service JSON into the values behind the benefits screens, namely list rows, the account
 * summary and a new invitation code, and maps a row's status to its label. Fields are read through
 * the shared companion readers, so the treatment of missing or mistyped values is settled there.
 * Status stays the raw code in the record and becomes a label when companionBenefitStatus() is
 * called, so code can still compare it.
 */
#include "companion_benefit.h"

#include "companion_json.h"

#include <QHash>

namespace orvat {

CompanionBenefitItem CompanionBenefitItem::fromJson(const Json &object)
{
    CompanionBenefitItem b;
    // Read through companionId rather than as plain text, because a row without an id has to fail
    // instead of showing up blank.
    b.id = companionId(object);
    b.version = companionIntAt(object, "version");
    b.title = companionTextAt(object, "title");
    b.status = companionTextAt(object, "status");
    b.rules = companionTextAt(object, "rules");
    b.reason = companionTextAt(object, "reason");
    b.resolution = companionTextAt(object, "resolution");
    b.pointsCost = companionIntAt(object, "points_cost");
    b.stock = companionIntAt(object, "stock");
    b.discountMinor = companionIntAt(object, "discount_minor");
    b.minOrderMinor = companionIntAt(object, "min_order_minor");
    b.rewardMinor = companionIntAt(object, "reward_minor");
    b.amountMinor = companionIntAt(object, "amount_minor");
    b.delta = companionIntAt(object, "delta");
    b.asset = companionTextAt(object, "asset");
    // The fallback argument is evaluated even when recipient_label is present, which costs a read
    // but does not change the result. With only masked_label "A**" in the row, recipientLabel
    // becomes "A**".
    b.recipientLabel = companionOptionalText(object, "recipient_label")
                           .value_or(companionTextAt(object, "masked_label"));
    b.createdAt = companionDateAt(object, "created_at");
    b.expiresAt = companionDateAt(object, "expires_at");
    b.validDays = companionIntAt(object, "valid_days");
    b.perUserLimit = companionIntAt(object, "per_user_limit");
    return b;
}

CompanionAccount CompanionAccount::fromJson(const Json &object)
{
    CompanionAccount a;
    a.version = companionIntAt(object, "version");
    a.availablePoints = companionIntAt(object, "available_points");
    a.frozenPoints = companionIntAt(object, "frozen_points");
    a.pointsDebt = companionIntAt(object, "points_debt");
    a.availableCashMinor = companionIntAt(object, "available_cash_minor");
    a.frozenCashMinor = companionIntAt(object, "frozen_cash_minor");
    a.cashDebtMinor = companionIntAt(object, "cash_debt_minor");
    a.cashChannelEnabled = companionBool(object, "cash_channel_enabled");
    a.withdrawalRestricted = companionBool(object, "withdrawal_restricted");
    a.withdrawalUsedToday = companionBool(object, "withdrawal_used_today");
    // These two use the optional reader, unlike the amounts above, so an unreported value stays
    // apart from a reported 0.
    a.pendingInvitationRewardMinor =
        companionOptionalInt(object, "pending_invitation_reward_minor");
    a.availableCouponCount = companionOptionalInt(object, "available_coupon_count");
    return a;
}

CompanionInvitationCode CompanionInvitationCode::fromJson(const Json &object)
{
    // No id is read here, so this decoder does not have the row decoder's id failure.
    CompanionInvitationCode c;
    c.code = companionTextAt(object, "code");
    c.rules = companionTextAt(object, "rules");
    c.expiresAt = companionDateAt(object, "expires_at");
    return c;
}

QString companionBenefitStatus(const QString &status)
{
    // Built once on the first call and shared by later ones. The keys are matched exactly, so a
    // new service status needs an entry here before it gets its own label.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("available"), QStringLiteral("可使用")},
        {QStringLiteral("locked"), QStringLiteral("预约锁定中")},
        {QStringLiteral("used"), QStringLiteral("已使用")},
        {QStringLiteral("cancelled"), QStringLiteral("已撤销")},
        {QStringLiteral("pending_review"), QStringLiteral("审核中")},
        {QStringLiteral("approved"), QStringLiteral("已审核")},
        {QStringLiteral("rejected"), QStringLiteral("未通过")},
        {QStringLiteral("credited"), QStringLiteral("已入账")},
        {QStringLiteral("requested"), QStringLiteral("申请中")},
        {QStringLiteral("processing"), QStringLiteral("处理中")},
        {QStringLiteral("paid"), QStringLiteral("已打款")},
        {QStringLiteral("failed"), QStringLiteral("失败")},
        {QStringLiteral("unknown"), QStringLiteral("结果核验中")},
        {QStringLiteral("verified"), QStringLiteral("已核验")},
        {QStringLiteral("pending"), QStringLiteral("待核验")},
        {QStringLiteral("active"), QStringLiteral("活动进行中")},
        {QStringLiteral("resolved"), QStringLiteral("已处理")},
    };
    // A code outside the table gets the fallback: "paid" gives "已打款", while "PAID" gives "状态待核验".
    // The code "unknown" is a listed status with a label of its own, not this fallback.
    return labels.value(status, QStringLiteral("状态待核验"));
}

} // namespace orvat
