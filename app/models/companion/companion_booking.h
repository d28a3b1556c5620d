#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// The label of a booking status or of a service-person application status
// (one table for both); "状态更新中" for a value it does not know.
QString companionStatusLabel(const QString &status);

// One companion order, as the lists that show the newest order read it.
struct CompanionBooking
{
    QString id;
    QString serviceType;
    QString serviceLabel;
    QString status;
    QString productTitle;
    QString coverImageUrl;
    qint64 version = 0;
    std::optional<QDateTime> startAt;

    // "待服务" for a booked order of any service but "shanghai_disney",
    // otherwise the status's label.
    QString statusLabel() const;

    // Lenient about values, strict about identity: a missing, null or empty
    // `id` throws FormatException ("服务数据缺少标识").
    static CompanionBooking fromJson(const Json &object);

    friend bool operator==(const CompanionBooking &, const CompanionBooking &) = default;
};

// A cursor page of bookings; no `nextCursor` on the last page.
struct CompanionBookingPage
{
    QList<CompanionBooking> items;
    std::optional<QString> nextCursor;

    // A non-array `items` throws FormatException ("服务列表格式异常"); one bad
    // booking fails the whole page.
    static CompanionBookingPage fromJson(const Json &object);

    friend bool operator==(const CompanionBookingPage &, const CompanionBookingPage &) = default;
};

} // namespace orvat
