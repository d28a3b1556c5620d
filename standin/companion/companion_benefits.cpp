/*
 * Keeps each account's coupons, decides whether and by how much a coupon lowers an order, and
 * builds the JSON of coupons and of the benefits account. An order first asks refusal for a reason
 * against the coupon and then takes the amount from discountFor; setCouponStatus records a change
 * of status afterwards. The account JSON combines the coupon count with figures from the ledger,
 * the wallet and the withdrawals, which read the same database. Amounts are in minor units and
 * times in milliseconds.
 */
#include "companion_benefits.h"

#include "companion_ledger.h"
#include "companion_wallet.h"
#include "companion_withdrawals.h"
#include "world/database.h"
#include "account/user_json.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

// `position` preserves the order in which coupons were first saved, which is the order they are
// listed in. Coupon ids are unique per account only, so lookups and updates need the user id too;
// the UNIQUE constraint is also what the upsert in saveCoupon conflicts on.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_coupons (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL,
    user_id INTEGER NOT NULL,
    title TEXT NOT NULL,
    status TEXT NOT NULL,
    rules TEXT NOT NULL,
    discount_minor INTEGER NOT NULL,
    min_order_minor INTEGER NOT NULL,
    expires_at INTEGER,
    product_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    version INTEGER NOT NULL,
    UNIQUE (user_id, id)
);
)sql";

// couponFrom reads these by position, so both must change together.
constexpr const char *kColumns = "id, user_id, title, status, rules, discount_minor, "
                                 "min_order_minor, expires_at, product_id, created_at, version";

constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kDay = 24 * 60 * kMinute;

CompanionCouponRecord couponFrom(const Statement &row)
{
    CompanionCouponRecord c;
    c.id = row.text(0);
    c.userId = row.integer(1);
    c.title = row.text(2);
    c.status = row.text(3);
    c.rules = row.text(4);
    c.discountMinor = row.integer(5);
    c.minOrderMinor = row.integer(6);
    c.expiresAt = row.optionalInteger(7);
    c.productId = row.text(8);
    c.createdAt = row.integer(9);
    c.version = row.integer(10);
    return c;
}

} // namespace

// Creating the table here means that any instance can query it at once; IF NOT EXISTS makes
// repeated construction harmless to stored coupons.
CompanionBenefits::CompanionBenefits(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

bool CompanionBenefits::hasCoupons(qint64 userId) const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM companion_coupons WHERE user_id = ?1");
    row.bindAll(userId);
    return row.next() && row.integer(0) > 0;
}

// Saving a known coupon again overwrites its contents but keeps its place in the list and its
// created_at. The version is taken from the record, not raised, unlike in setCouponStatus.
void CompanionBenefits::saveCoupon(const CompanionCouponRecord &c)
{
    m_db.prepare("INSERT INTO companion_coupons (id, user_id, title, status, rules, "
                 "discount_minor, min_order_minor, expires_at, product_id, created_at, version) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
                 "ON CONFLICT(user_id, id) DO UPDATE SET title = excluded.title, "
                 "status = excluded.status, rules = excluded.rules, "
                 "discount_minor = excluded.discount_minor, "
                 "min_order_minor = excluded.min_order_minor, expires_at = excluded.expires_at, "
                 "product_id = excluded.product_id, version = excluded.version")
        .bindAll(c.id, c.userId, c.title, c.status, c.rules, c.discountMinor, c.minOrderMinor,
                 c.expiresAt, c.productId, c.createdAt, c.version)
        .run();
}

std::optional<CompanionCouponRecord> CompanionBenefits::coupon(qint64 userId,
                                                               const QString &id) const
{
    const QByteArray sql =
        QByteArray("SELECT ") + kColumns + " FROM companion_coupons WHERE user_id = ?1 AND id = ?2";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(userId, id);
    if (!row.next())
        return std::nullopt;
    return couponFrom(row);
}

QList<CompanionCouponRecord> CompanionBenefits::coupons(qint64 userId) const
{
    const QByteArray sql = QByteArray("SELECT ") + kColumns +
                           " FROM companion_coupons WHERE user_id = ?1 ORDER BY position";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(userId);
    QList<CompanionCouponRecord> all;
    while (row.next())
        all.append(couponFrom(row));
    return all;
}

// Raises the version with each call, even when the status stays the same. Returns false when the
// account has no such coupon; the status text itself is not checked.
bool CompanionBenefits::setCouponStatus(qint64 userId, const QString &id, const QString &status)
{
    m_db.prepare("UPDATE companion_coupons SET status = ?3, version = version + 1 "
                 "WHERE user_id = ?1 AND id = ?2")
        .bindAll(userId, id, status)
        .run();
    return m_db.changes() > 0;
}

// Uses the same status and expiry rules as refusal, so a coupon without an expiry is not counted.
// Product and minimum order are left out, as they depend on the order. Of the seeded coupons this
// counts four: cpn-1003 has expired, cpn-1006 is used and cpn-1007 has no expiry.
qint64 CompanionBenefits::usableCouponCount(qint64 userId, qint64 now) const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM companion_coupons WHERE user_id = ?1 AND "
                            "status = 'available' AND expires_at IS NOT NULL AND expires_at > ?2");
    row.bindAll(userId, now);
    return row.next() ? row.integer(0) : 0;
}

// Returns the message for the first rule that fails, or nothing when the coupon can be used. The
// order decides which message is seen: a used coupon that has also expired is reported as not
// usable.
std::optional<QString> CompanionBenefits::refusal(const CompanionCouponRecord &coupon,
                                                  const QString &productId, qint64 totalMinor,
                                                  qint64 now)
{
    if (coupon.status != QLatin1String("available"))
        return QStringLiteral("优惠券当前不可使用");
    // A missing expiry counts as expired, and a coupon is already expired at the exact moment of
    // expires_at.
    if (!coupon.expiresAt || *coupon.expiresAt <= now)
        return QStringLiteral("优惠券已过期");
    // An empty product id means the coupon fits every product.
    if (!coupon.productId.isEmpty() && coupon.productId != productId)
        return QStringLiteral("优惠券不适用于当前套餐");
    // Reaching the minimum is enough: with a minimum of 30000, a total of 30000 passes and 29999
    // is refused.
    if (totalMinor < coupon.minOrderMinor)
        return QStringLiteral("未达到优惠券使用门槛");
    return std::nullopt;
}

// The discount never exceeds the total, so an order cannot go below zero: 100000 off a total of
// 68000 gives 68000. The inner max keeps the upper bound at 0 or more for a negative total, since
// std::clamp requires the lower bound not to exceed the upper. It does not check the rules of
// refusal.
qint64 CompanionBenefits::discountFor(const CompanionCouponRecord &coupon, qint64 totalMinor)
{
    return std::clamp<qint64>(coupon.discountMinor, 0, std::max<qint64>(totalMinor, 0));
}

OrderedJson CompanionBenefits::couponJson(const CompanionCouponRecord &c)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = toStdString(c.id);
    json["version"] = c.version;
    json["title"] = toStdString(c.title);
    json["status"] = toStdString(c.status);
    json["rules"] = toStdString(c.rules);
    json["discount_minor"] = c.discountMinor;
    json["min_order_minor"] = c.minOrderMinor;
    json["expires_at"] = c.expiresAt ? OrderedJson(isoUtc(*c.expiresAt)) : OrderedJson(nullptr);
    // The stored empty string, which stands for any product, is written as null.
    json["product_id"] =
        c.productId.isEmpty() ? OrderedJson(nullptr) : OrderedJson(toStdString(c.productId));
    json["created_at"] = isoUtc(c.createdAt);
    return json;
}

// Computed anew on each call, not stored. `now` affects the withdrawals used today and the coupon
// count, while the version is that of the ledger account and does not follow coupon changes.
OrderedJson CompanionBenefits::accountJson(qint64 userId, qint64 now) const
{
    const CompanionLedger ledger(m_db);
    const CompanionLedgerAccount figures = ledger.account(userId);
    OrderedJson json = OrderedJson::object();
    json["version"] = figures.version;
    json["available_points"] = ledger.balance(userId, QString::fromLatin1(kLedgerPoints));
    json["frozen_points"] = figures.frozenPoints;
    json["points_debt"] = figures.pointsDebt;
    json["available_cash_minor"] = ledger.balance(userId, QString::fromLatin1(kLedgerCash));
    json["frozen_cash_minor"] = figures.frozenCashMinor;
    json["cash_debt_minor"] = figures.cashDebtMinor;
    json["cash_channel_enabled"] = figures.cashChannelEnabled;
    json["withdrawal_restricted"] = figures.withdrawalRestricted;
    json["withdrawal_used_today"] = CompanionWithdrawals(m_db).usedToday(userId, now);
    json["pending_invitation_reward_minor"] = CompanionWallet(m_db).pendingReward(userId);
    json["available_coupon_count"] = usableCouponCount(userId, now);
    return json;
}

// Does nothing when the demo buyer is missing or already has a coupon, so running it again does
// not reset coupons that have been used since.
void seedCompanionBenefits(World &world, qint64 now)
{
    const auto buyer = world.users.byPhone(QStringLiteral("13800000001"));
    if (!buyer)
        return;
    CompanionBenefits benefits(world.db());
    if (benefits.hasCoupons(buyer->id))
        return;
    struct Seed
    {
        const char *id;
        const char *title;
        const char *status;
        const char *rules;
        qint64 discountMinor;
        qint64 minOrderMinor;
        std::optional<qint64> expiresIn; // from now
        const char *productId;
    };
    // Covers the outcomes of refusal and discountFor: minimum order, product limit, a discount
    // larger than the price, expired, used and without expiry.
    const Seed seeds[] = {
        {"cpn-1001", "迪士尼同游立减券", "available", "满 300 元可用，每笔订单限用一张。", 5000,
         30000, 30 * kDay, ""},
        {"cpn-1002", "城市漫步全额抵扣券", "available", "仅限外滩城市漫步，可抵扣全部服务费用。",
         100000, 0, 30 * kDay, "p-201"},
        {"cpn-1003", "新客体验券", "available", "", 3000, 0, -2 * kDay, ""},
        {"cpn-1004", "博物馆讲解专享券", "available", "仅限上海博物馆讲解陪同。", 4000, 0,
         20 * kDay, "p-301"},
        {"cpn-1005", "满千减百券", "available", "", 10000, 100000, 45 * kDay, ""},
        {"cpn-1006", "夜场烟花体验券", "used", "", 2000, 0, 10 * kDay, "p-102"},
        {"cpn-1007", "周末陪同券", "available", "", 2000, 0, std::nullopt, ""},
    };
    // Coupons are dated one minute apart from seven days ago, so the seventh is six minutes newer
    // than the first.
    qint64 created = now - 7 * kDay;
    for (const Seed &s : seeds) {
        CompanionCouponRecord c;
        c.id = QString::fromLatin1(s.id);
        c.userId = buyer->id;
        c.title = QString::fromUtf8(s.title);
        c.status = QString::fromLatin1(s.status);
        c.rules = QString::fromUtf8(s.rules);
        c.discountMinor = s.discountMinor;
        c.minOrderMinor = s.minOrderMinor;
        // The offset may be negative: cpn-1003 expired two days ago, though it was created about
        // seven days ago. Without an offset expiresAt stays unset.
        if (s.expiresIn)
            c.expiresAt = now + *s.expiresIn;
        c.productId = QString::fromLatin1(s.productId);
        c.createdAt = created;
        created += kMinute;
        benefits.saveCoupon(c);
    }
}

} // namespace orvat::standin
