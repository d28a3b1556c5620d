/*
 * Sells service coupons for points and takes them back. Offers and redemptions sit in two tables;
 * the coupons go through CompanionBenefits and the points through the ledger. redeem checks the
 * offer, the account and its balance first, then writes the coupon, a redemption row, the lowered
 * stock and the points charge. refund starts from that redemption row and reverses the stock and
 * the points, but leaves the coupon's own state alone. Both open no transaction of their own, so
 * whether their writes land together depends on the caller.
 */
#include "companion_mall.h"

#include "companion_benefits.h"
#include "companion_ledger.h"
#include "companion_machine.h"
#include "world/database.h"
#include "http/api_error.h"
#include "account/user_json.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

// position fixes the display order by first insertion, while the unique id is what saveItem's
// upsert conflicts on. A redemption keeps its own points_cost, so a later price change does not
// alter what a refund returns. A refund sets the refunded flag and keeps the row, which pointsCost
// still needs.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_mall_items (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    rules TEXT NOT NULL,
    discount_minor INTEGER NOT NULL,
    min_order_minor INTEGER NOT NULL,
    points_cost INTEGER NOT NULL,
    stock INTEGER NOT NULL,
    valid_days INTEGER NOT NULL,
    per_user_limit INTEGER NOT NULL,
    version INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_mall_redemptions (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    coupon_id TEXT NOT NULL,
    item_id TEXT NOT NULL,
    points_cost INTEGER NOT NULL,
    refunded INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    UNIQUE (user_id, coupon_id)
);
)sql";

// itemFrom reads these columns by index, so a change of order or number here has to be made there
// too.
constexpr const char *kColumns = "id, title, rules, discount_minor, min_order_minor, points_cost, "
                                 "stock, valid_days, per_user_limit, version";

// Milliseconds in a day, 86,400,000. The 64-bit type matters once it is multiplied: 30 days make
// 2,592,000,000, more than a 32-bit int holds.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;

// The statement must already stand on a row, after a next() that returned true.
CompanionMallItem itemFrom(const Statement &row)
{
    CompanionMallItem item;
    item.id = row.text(0);
    item.title = row.text(1);
    item.rules = row.text(2);
    item.discountMinor = row.integer(3);
    item.minOrderMinor = row.integer(4);
    item.pointsCost = row.integer(5);
    item.stock = row.integer(6);
    item.validDays = row.integer(7);
    item.perUserLimit = row.integer(8);
    item.version = row.integer(9);
    return item;
}

// Sold out, per-user limit and too few points share this one code, so only the message tells them
// apart.
ApiError refused(const QString &message)
{
    return ApiError(409, 40925, message);
}

} // namespace

CompanionMall::CompanionMall(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

// On a known id every column but position is overwritten, so an edited item keeps its place in the
// list. The version is stored as given: raising it is up to the caller, as redeem and refund do.
void CompanionMall::saveItem(const CompanionMallItem &i)
{
    m_db.prepare("INSERT INTO companion_mall_items (id, title, rules, discount_minor, "
                 "min_order_minor, points_cost, stock, valid_days, per_user_limit, version) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
                 "ON CONFLICT(id) DO UPDATE SET title = excluded.title, rules = excluded.rules, "
                 "discount_minor = excluded.discount_minor, "
                 "min_order_minor = excluded.min_order_minor, "
                 "points_cost = excluded.points_cost, stock = excluded.stock, "
                 "valid_days = excluded.valid_days, per_user_limit = excluded.per_user_limit, "
                 "version = excluded.version")
        .bindAll(i.id, i.title, i.rules, i.discountMinor, i.minOrderMinor, i.pointsCost, i.stock,
                 i.validDays, i.perUserLimit, i.version)
        .run();
}

std::optional<CompanionMallItem> CompanionMall::item(const QString &id) const
{
    const QByteArray sql =
        QByteArray("SELECT ") + kColumns + " FROM companion_mall_items WHERE id = ?1";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(id);
    if (!row.next())
        return std::nullopt;
    return itemFrom(row);
}

QList<CompanionMallItem> CompanionMall::items() const
{
    const QByteArray sql =
        QByteArray("SELECT ") + kColumns + " FROM companion_mall_items ORDER BY position";
    auto row = m_db.prepare(sql.constData());
    QList<CompanionMallItem> all;
    while (row.next())
        all.append(itemFrom(row));
    return all;
}

// The version goes out with the item because redeem wants it back as expectedVersion.
OrderedJson CompanionMall::itemJson(const CompanionMallItem &i)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = toStdString(i.id);
    json["version"] = i.version;
    json["title"] = toStdString(i.title);
    json["rules"] = toStdString(i.rules);
    json["discount_minor"] = i.discountMinor;
    json["min_order_minor"] = i.minOrderMinor;
    json["points_cost"] = i.pointsCost;
    json["stock"] = i.stock;
    json["valid_days"] = i.validDays;
    json["per_user_limit"] = i.perUserLimit;
    return json;
}

// Every check comes before the first write, so a refused purchase leaves no trace. The order also
// decides which error wins: an unknown item, then an outdated version, then stock, limit and
// points.
OrderedJson CompanionMall::redeem(qint64 userId, const QString &itemId, qint64 expectedVersion,
                                  qint64 now)
{
    const auto found = item(itemId);
    if (!found)
        throw ApiError::notFound(QStringLiteral("该服务券已下架"));
    CompanionMallItem offer = *found;
    // Each purchase or refund raises the version. If two buyers both saw version 1, the first
    // purchase makes it 2 and the second is stale, even with stock left.
    if (offer.version != expectedVersion)
        throw companionStale();
    if (offer.stock <= 0)
        throw refused(QStringLiteral("该服务券已兑完"));
    // Refunded purchases do not count: with a limit of 2, one kept and one refunded coupon give a
    // count of 1, and another purchase passes.
    auto count = m_db.prepare("SELECT COUNT(*) FROM companion_mall_redemptions "
                              "WHERE user_id = ?1 AND item_id = ?2 AND refunded = 0");
    count.bindAll(userId, itemId);
    if (count.next() && count.integer(0) >= offer.perUserLimit)
        throw refused(QStringLiteral("已达到每人兑换次数上限"));
    if (CompanionLedger(m_db).balance(userId, QString::fromLatin1(kLedgerPoints)) <
        offer.pointsCost)
        throw refused(QStringLiteral("可用积分不足"));

    CompanionBenefits benefits(m_db);
    CompanionCouponRecord coupon;
    coupon.userId = userId;
    // Numbering starts one past the coupons the account has and moves on while the id is taken.
    // User 7 with three coupons tries cpn-m7-4 first, then cpn-m7-5.
    for (qint64 n = benefits.coupons(userId).size() + 1;; ++n) {
        coupon.id = QStringLiteral("cpn-m%1-%2").arg(userId).arg(n);
        if (!benefits.coupon(userId, coupon.id))
            break;
    }
    coupon.title = offer.title;
    coupon.status = QStringLiteral("available");
    coupon.rules = offer.rules;
    coupon.discountMinor = offer.discountMinor;
    coupon.minOrderMinor = offer.minOrderMinor;
    coupon.expiresAt = now + offer.validDays * kDay;
    coupon.createdAt = now;
    benefits.saveCoupon(coupon);
    m_db.prepare("INSERT INTO companion_mall_redemptions (user_id, coupon_id, item_id, "
                 "points_cost, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(userId, coupon.id, itemId, offer.pointsCost, now)
        .run();
    // The stock check above guarantees at least 1 here, so the stock cannot drop below zero.
    offer.stock -= 1;
    offer.version += 1;
    saveItem(offer);
    addCompanionPoints(m_db, userId, -offer.pointsCost, QStringLiteral("兑换 · ") + offer.title,
                       now);

    OrderedJson json = CompanionBenefits::couponJson(coupon);
    json["points_cost"] = offer.pointsCost;
    return json;
}

// Ignores the refunded flag, so a coupon already refunded still reports its price.
qint64 CompanionMall::pointsCost(qint64 userId, const QString &couponId) const
{
    auto row = m_db.prepare("SELECT points_cost FROM companion_mall_redemptions "
                            "WHERE user_id = ?1 AND coupon_id = ?2");
    row.bindAll(userId, couponId);
    return row.next() ? row.integer(0) : 0;
}

// Only a row with refunded = 0 is found and it is marked at once, so a second call for the same
// coupon returns without paying again. The amount is the price stored at purchase: bought for 200
// and now offered at 250, it gives back 200.
void CompanionMall::refund(qint64 userId, const QString &couponId, qint64 now)
{
    auto row = m_db.prepare("SELECT item_id, points_cost FROM companion_mall_redemptions "
                            "WHERE user_id = ?1 AND coupon_id = ?2 AND refunded = 0");
    row.bindAll(userId, couponId);
    if (!row.next())
        return;
    const QString itemId = row.text(0);
    const qint64 cost = row.integer(1);
    m_db.prepare("UPDATE companion_mall_redemptions SET refunded = 1 "
                 "WHERE user_id = ?1 AND coupon_id = ?2")
        .bindAll(userId, couponId)
        .run();
    // An item that no longer exists is skipped, yet the points still go back.
    if (auto offer = item(itemId)) {
        offer->stock += 1;
        offer->version += 1;
        saveItem(*offer);
    }
    const auto coupon = CompanionBenefits(m_db).coupon(userId, couponId);
    addCompanionPoints(m_db, userId, cost,
                       QStringLiteral("撤销兑换 · ") + (coupon ? coupon->title : couponId), now);
}

// A single existing item stops the seeding, so stock and versions changed since are not reset.
void seedCompanionMall(World &world, qint64)
{
    CompanionMall mall(world.db());
    if (!mall.items().isEmpty())
        return;
    // The numbers are, in order, discount, minimum order, points, stock, valid days, per-user
    // limit and version. The first one takes 2000 off orders from 15000 minor units (150 yuan),
    // costs 200 points, has 20 in stock, lasts 30 days and allows two per account.
    const CompanionMallItem seeds[] = {
        {QStringLiteral("mall-101"), QStringLiteral("城市漫步立减券"),
         QStringLiteral("满 150 元可用，每笔订单限用一张，兑换后 30 天内有效。"), 2000, 15000, 200,
         20, 30, 2, 1},
        {QStringLiteral("mall-102"), QStringLiteral("陪同服务通用抵扣券"),
         QStringLiteral("可抵扣任意陪同服务费用，不设最低订单金额。"), 1000, 0, 120, 50, 15, 3, 1},
        {QStringLiteral("mall-103"), QStringLiteral("迪士尼同游满减券"),
         QStringLiteral("满 500 元可用，仅限迪士尼同游类服务。"), 6000, 50000, 500, 10, 60, 1, 1},
        {QStringLiteral("mall-104"), QStringLiteral("限量夜游体验券"),
         QStringLiteral("限量发放，兑完即止。"), 3000, 20000, 300, 0, 30, 1, 1},
    };
    for (const CompanionMallItem &seed : seeds)
        mall.saveItem(seed);
}

} // namespace orvat::standin
