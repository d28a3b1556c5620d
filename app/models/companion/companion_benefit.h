#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One row of any benefits list (coupon, mall item, points or cash ledger row,
// invitation, campaign, withdrawal, recipient, appeal): the lists share one
// record and each screen reads the members its rows have.
struct CompanionBenefitItem
{
    QString id;
    qint64 version = 0;
    QString title;
    QString status;
    QString rules;
    QString reason;
    QString resolution;
    qint64 pointsCost = 0;
    qint64 stock = 0;
    qint64 discountMinor = 0;
    qint64 minOrderMinor = 0;
    qint64 rewardMinor = 0;
    qint64 amountMinor = 0;
    qint64 delta = 0;
    QString asset;
    // `recipient_label`, or `masked_label` when the former is missing or null.
    QString recipientLabel;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> expiresAt;
    qint64 validDays = 0;
    qint64 perUserLimit = 0;

    // A row without its id fails ("服务数据缺少标识"), and with it the page.
    static CompanionBenefitItem fromJson(const Json &object);
    friend bool operator==(const CompanionBenefitItem &, const CompanionBenefitItem &) = default;
};

// The benefits account summary.
struct CompanionAccount
{
    qint64 version = 0;
    qint64 availablePoints = 0;
    qint64 frozenPoints = 0;
    qint64 pointsDebt = 0;
    qint64 availableCashMinor = 0;
    qint64 frozenCashMinor = 0;
    qint64 cashDebtMinor = 0;
    bool cashChannelEnabled = false;
    bool withdrawalRestricted = false;
    bool withdrawalUsedToday = false;
    // Absent when the service did not report them, which screens tell from 0.
    std::optional<qint64> pendingInvitationRewardMinor;
    std::optional<qint64> availableCouponCount;

    static CompanionAccount fromJson(const Json &object);
    friend bool operator==(const CompanionAccount &, const CompanionAccount &) = default;
};

// A freshly made invitation code.
struct CompanionInvitationCode
{
    QString code;
    QString rules;
    std::optional<QDateTime> expiresAt;

    static CompanionInvitationCode fromJson(const Json &object);
    friend bool operator==(const CompanionInvitationCode &,
                           const CompanionInvitationCode &) = default;
};

// The label of a benefit row's status; "状态待核验" for a code it does not know.
QString companionBenefitStatus(const QString &status);

} // namespace orvat
