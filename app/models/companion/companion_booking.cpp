#include "companion_booking.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"

#include <QHash>

namespace orvat {

namespace {

const Json &field(const Json &object, const char *key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QString text(const Json &object, const char *key)
{
    return jsonValueText(field(object, key));
}

// An integer as it is, else its text read as a decimal integer, else 0
// (so 12.5 and "abc" read 0).
qint64 integer(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    if (value.is_null() || value.is_number_float())
        return 0;
    bool ok = false;
    const qint64 parsed = jsonValueText(value).toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

std::optional<QDateTime> instant(const Json &object, const char *key)
{
    const QString raw = text(object, key);
    if (raw.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(raw, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

} // namespace

QString companionStatusLabel(const QString &status)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("MATCHING"), QStringLiteral("等待人员接单")},
        {QStringLiteral("CANDIDATE_HELD"), QStringLiteral("待确认人员")},
        {QStringLiteral("AWAITING_PAYMENT"), QStringLiteral("待付款")},
        {QStringLiteral("BOOKED"), QStringLiteral("待出行")},
        {QStringLiteral("IN_SERVICE"), QStringLiteral("服务中")},
        {QStringLiteral("AWAITING_COMPLETION"), QStringLiteral("待确认完成")},
        {QStringLiteral("COMPLETED"), QStringLiteral("已完成")},
        {QStringLiteral("CANCELLED"), QStringLiteral("已取消")},
        {QStringLiteral("CLOSED"), QStringLiteral("已关闭")},
        {QStringLiteral("PAYMENT_PENDING"), QStringLiteral("付款结果确认中")},
        {QStringLiteral("pending"), QStringLiteral("待审核")},
        {QStringLiteral("approved"), QStringLiteral("已通过")},
        {QStringLiteral("rejected"), QStringLiteral("未通过")},
        {QStringLiteral("suspended"), QStringLiteral("已暂停")},
        {QStringLiteral("none"), QStringLiteral("尚未申请")},
    };
    return labels.value(status, QStringLiteral("状态更新中"));
}

QString CompanionBooking::statusLabel() const
{
    if (status == QStringLiteral("BOOKED") && serviceType != QStringLiteral("shanghai_disney"))
        return QStringLiteral("待服务");
    return companionStatusLabel(status);
}

CompanionBooking CompanionBooking::fromJson(const Json &object)
{
    CompanionBooking booking;
    booking.id = text(object, "id");
    if (booking.id.isEmpty())
        throw FormatException(QStringLiteral("服务数据缺少标识"));
    booking.serviceType = text(object, "service_type");
    if (booking.serviceType.isEmpty())
        booking.serviceType = QStringLiteral("shanghai_disney");
    booking.serviceLabel = text(object, "service_label");
    booking.status = text(object, "status");
    booking.productTitle = text(object, "product_title");
    booking.coverImageUrl = text(object, "cover_image_url");
    booking.version = integer(object, "version");
    booking.startAt = instant(object, "start_at");
    return booking;
}

CompanionBookingPage CompanionBookingPage::fromJson(const Json &object)
{
    const Json &items = field(object, "items");
    if (!items.is_array())
        throw FormatException(QStringLiteral("服务列表格式异常"));
    CompanionBookingPage page;
    page.items.reserve(qsizetype(items.size()));
    for (const Json &item : items) {
        page.items.append(CompanionBooking::fromJson(ApiDecoders::object(item)));
    }
    const Json &next = field(object, "next_cursor");
    if (!next.is_null())
        page.nextCursor = jsonValueText(next);
    return page;
}

} // namespace orvat
