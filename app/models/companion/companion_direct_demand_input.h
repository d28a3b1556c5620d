#pragma once

#include "companion_direct_demand.h"
#include "framework/json/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The trimmed text as a whole number (digits only, no sign), else none.
std::optional<qint64> companionWholeNumber(const QString &text);

// A direct demand starts at 06:00 Beijing time of its date.
QDateTime companionDirectDemandDateStart(QDate date);
// The first such start at least 12 hours after `now`.
QDateTime companionDirectDemandEarliestDateStart(const QDateTime &now);
// At least 12 hours ahead of `now` and not before 06:00 Beijing time.
bool companionDirectDemandTimeAllowed(const QDateTime &start, const QDateTime &now);

// The demand form's raw values, as typed.
struct CompanionDirectDemandInput
{
    QString serviceType;
    QString locationName;
    QString durationText;
    QString adultsText;
    QString childrenText;
    QString offerText;
    std::optional<QDateTime> startAt;

    // The body the service quotes, keys in the order it checks them; none
    // while any value is missing or outside what `options` allow.
    std::optional<OrderedJson> pricingBody(const CompanionDirectDemandOptions &options,
                                           const QDateTime &now) const;
};

// How the service wants an instant: ISO-8601 in UTC.
QString companionDirectDemandInstantText(const QDateTime &instant);

} // namespace orvat
