#pragma once

#include "companion_benefit.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// A coupon the buyer may apply to a reservation: the benefit row plus the
// product it is bound to.
struct CompanionSelectableCoupon
{
    CompanionBenefitItem item;
    // Empty: valid for any product.
    QString productId;

    // Why the coupon cannot pay towards `orderMinor` of `productId` at `now`,
    // the first that applies: its status, no expiry, expired, another
    // product, below the threshold. None when it can be used.
    std::optional<QString> unavailableReason(const QString &productId, qint64 orderMinor,
                                             const QDateTime &now) const;

    static CompanionSelectableCoupon fromJson(const Json &object);
    friend bool operator==(const CompanionSelectableCoupon &,
                           const CompanionSelectableCoupon &) = default;
};

// What the coupon picker answers: a coupon, or none for "no coupon". Closing
// the picker without a choice answers no selection at all.
struct CompanionCouponSelection
{
    std::optional<CompanionSelectableCoupon> coupon;

    friend bool operator==(const CompanionCouponSelection &,
                           const CompanionCouponSelection &) = default;
};

} // namespace orvat
