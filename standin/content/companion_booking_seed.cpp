/*
 * Builds the demo account's one booked trip as JSON, with start and end worked out from the clock
 * passed in; another account or scope gets an empty list.
 */
#include "companion_booking_seed.h"

#include "store/user_store.h"

#include <QDateTime>
#include <QTimeZone>

namespace orvat::standin {

namespace {

// `hour`:00 Beijing time, `days` after the day of `nowMillis`, in UTC.
std::string beijingHourAfter(qint64 nowMillis, int days, int hour)
{
    // Days are counted at this fixed UTC+8 offset, not in UTC. Monday 20:00 UTC is already Tuesday
    // 04:00 here, so three days on at hour 9 is Friday 09:00, written as Friday 01:00 UTC.
    const QTimeZone beijing(8 * 3600);
    QDateTime at = QDateTime::fromMSecsSinceEpoch(nowMillis, beijing).addDays(days);
    at.setTime(QTime(hour, 0));
    return toStdString(at.toUTC().toString(Qt::ISODate));
}

} // namespace

QList<OrderedJson> seededCompanionBookings(const UserRecord &user, const QString &scope,
                                           qint64 nowMillis)
{
    if (user.phone != QLatin1String("13800000001") || scope != QLatin1String("buyer"))
        return {};
    OrderedJson booking = OrderedJson::object();
    booking["id"] = "cb-20001";
    booking["source_kind"] = "catalogue";
    booking["pricing_mode"] = "fixed";
    booking["service_type"] = "shanghai_disney";
    booking["service_label"] = "上海迪士尼乐园";
    booking["location_name"] = "上海迪士尼度假区";
    booking["timezone"] = "Asia/Shanghai";
    booking["cover_image_url"] = "";
    booking["workflow"] = "scheduled_service_v1";
    booking["version"] = 3;
    booking["status"] = "BOOKED";
    booking["product_title"] = "迪士尼乐园一日同游";
    booking["product_id"] = "cp-101";
    booking["viewer_role"] = "buyer";
    booking["provider_name"] = "小林";
    // Both ends use the same day offset, so 09:00 to 17:00 matches the 480 minutes given below;
    // the three values have to change together.
    booking["start_at"] = beijingHourAfter(nowMillis, 3, 9);
    booking["end_at"] = beijingHourAfter(nowMillis, 3, 17);
    booking["adults"] = 2;
    booking["children"] = 0;
    booking["total_minor"] = 68000;
    booking["payable_minor"] = 68000;
    booking["paid_minor"] = 68000;
    booking["duration_minutes"] = 480;
    booking["allowed_actions"] = OrderedJson::array();
    return {booking};
}

} // namespace orvat::standin
