#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
class World;

// One service coupon on offer in the points mall.
struct CompanionMallItem
{
    QString id;
    QString title;
    QString rules;
    qint64 discountMinor = 0;
    qint64 minOrderMinor = 0;
    qint64 pointsCost = 0;
    qint64 stock = 0;
    qint64 validDays = 0;
    qint64 perUserLimit = 1;
    qint64 version = 1;
};

// The points mall: its items and the redemptions that turned points into
// service coupons (the coupons themselves live with the account's coupons).
class CompanionMall
{
public:
    // Makes its tables when missing.
    explicit CompanionMall(Database &db);

    // Inserts or replaces (the id decides).
    void saveItem(const CompanionMallItem &item);
    std::optional<CompanionMallItem> item(const QString &id) const;
    QList<CompanionMallItem> items() const;
    static OrderedJson itemJson(const CompanionMallItem &item);

    // Buys `itemId` for `userId` with points: the version must be the one
    // shown, the item in stock, the account under the per-user limit and
    // holding the points. Answers the new coupon.
    OrderedJson redeem(qint64 userId, const QString &itemId, qint64 expectedVersion, qint64 now);
    // The points a coupon cost (0 for one not bought in the mall).
    qint64 pointsCost(qint64 userId, const QString &couponId) const;
    // A bought coupon was cancelled: its points go back and the item's stock
    // grows again. Nothing for a coupon not bought in the mall.
    void refund(qint64 userId, const QString &couponId, qint64 now);

private:
    Database &m_db;
};

// The mall's items, made once: several in stock, one sold out, one without an
// order threshold.
void seedCompanionMall(World &world, qint64 now);

} // namespace orvat::standin
