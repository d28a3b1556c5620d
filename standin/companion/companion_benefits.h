#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
class World;

// One service coupon of an account.
struct CompanionCouponRecord
{
    QString id;
    qint64 userId = 0;
    QString title;
    QString status; // available, locked, used, cancelled
    QString rules;
    qint64 discountMinor = 0;
    qint64 minOrderMinor = 0;
    std::optional<qint64> expiresAt; // epoch ms; none: not verified yet
    QString productId;               // empty: any product
    qint64 createdAt = 0;
    qint64 version = 1;
};

// The benefits side of the marketplace: the accounts' service coupons, in the
// order they were given.
class CompanionBenefits
{
public:
    // Makes its tables when missing.
    explicit CompanionBenefits(Database &db);

    bool hasCoupons(qint64 userId) const;
    // Inserts or replaces (the account and the id decide).
    void saveCoupon(const CompanionCouponRecord &coupon);
    std::optional<CompanionCouponRecord> coupon(qint64 userId, const QString &id) const;
    QList<CompanionCouponRecord> coupons(qint64 userId) const;
    // Sets the status and raises the version; false when there is no such coupon.
    bool setCouponStatus(qint64 userId, const QString &id, const QString &status);
    // Coupons an order could still use: available and not expired at `now`.
    qint64 usableCouponCount(qint64 userId, qint64 now) const;

    // Why `coupon` cannot pay towards `totalMinor` of `productId` at `now`
    // (the refusal text of a quote), or none when it can.
    static std::optional<QString> refusal(const CompanionCouponRecord &coupon,
                                          const QString &productId, qint64 totalMinor, qint64 now);
    // The discount it gives: never more than the total.
    static qint64 discountFor(const CompanionCouponRecord &coupon, qint64 totalMinor);

    static OrderedJson couponJson(const CompanionCouponRecord &coupon);
    // The account summary of "/benefits/account".
    OrderedJson accountJson(qint64 userId, qint64 now) const;

private:
    Database &m_db;
};

// The demo buyer's coupons, made once: usable, expired, bound to another
// product, above most orders' amount, used, one covering the city walk's
// whole price, and one without a verified expiry.
void seedCompanionBenefits(World &world, qint64 now);

} // namespace orvat::standin
