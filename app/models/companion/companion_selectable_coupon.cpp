/*
 * Decodes a coupon and explains why it cannot be used for a given order. The checks run in a fixed
 * order and the first that fails supplies the text; nullopt means that none failed.
 */
#include "companion_selectable_coupon.h"

#include "companion_json.h"

namespace orvat {

std::optional<QString> CompanionSelectableCoupon::unavailableReason(const QString &product,
                                                                    qint64 orderMinor,
                                                                    const QDateTime &now) const
{
    if (item.status != QLatin1String("available"))
        return companionBenefitStatus(item.status);
    if (!item.expiresAt)
        return QStringLiteral("有效期待核验");
    // Needs the null check above. A coupon ending exactly at `now` is already expired.
    if (*item.expiresAt <= now)
        return QStringLiteral("已过期");
    // An empty productId sets no product limit.
    if (!productId.isEmpty() && productId != product)
        return QStringLiteral("不适用于当前套餐");
    // The threshold is inclusive: with a minimum of 10000, 9999 fails and 10000 passes.
    if (orderMinor < item.minOrderMinor)
        return QStringLiteral("未达到使用门槛");
    return std::nullopt;
}

CompanionSelectableCoupon CompanionSelectableCoupon::fromJson(const Json &object)
{
    CompanionSelectableCoupon c;
    c.item = CompanionBenefitItem::fromJson(object);
    c.productId = companionTextAt(object, "product_id");
    return c;
}

} // namespace orvat
