/*
 * Turns the typed values of a demand form into the JSON body for a price quote, or into nothing
 * when a value breaks a limit. pricingBody leads: it parses counts with companionWholeNumber and
 * the price with companionOfferMinor, then tests the start with companionDirectDemandTimeAllowed.
 * The current instant is passed in, and Beijing time is UTC plus a fixed 8 hours.
 */
#include "companion_direct_demand_input.h"

#include "companion_booking_window.h"

#include <QRegularExpression>
#include <algorithm>

namespace orvat {

namespace {

constexpr qint64 kBeijingOffsetSeconds = 8 * 3600;
constexpr qint64 kNoticeSeconds = 12 * 3600;
constexpr int kEarliestHour = 6;
constexpr int kMaxLocationLength = 160;

} // namespace

std::optional<qint64> companionWholeNumber(const QString &text)
{
    // The pattern refuses signs, which toLongLong would accept. Leading zeros pass, so "007" is 7.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // More digits than an integer holds is no count anyone means.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QDateTime companionDirectDemandDateStart(QDate date)
{
    // 06:00 is first labelled UTC and then moved back 8 hours: 06:00 in Beijing is 22:00 UTC on
    // the previous date.
    return QDateTime(date, QTime(kEarliestHour, 0), Qt::UTC).addSecs(-kBeijingOffsetSeconds);
}

QDateTime companionDirectDemandEarliestDateStart(const QDateTime &now)
{
    const QDateTime threshold = now.toUTC().addSecs(kNoticeSeconds);
    // Takes the Beijing date of the threshold, not of `now`. At 15:00 the threshold is 03:00
    // tomorrow, so tomorrow's 06:00 fits; at 20:00 it is 08:00 tomorrow, so the start moves a day
    // on.
    const QDateTime start = companionDirectDemandDateStart(CompanionBookingWindow::day(threshold));
    return start < threshold ? start.addDays(1) : start;
}

bool companionDirectDemandTimeAllowed(const QDateTime &start, const QDateTime &now)
{
    if (start < now.toUTC().addSecs(kNoticeSeconds))
        return false;
    return start.toUTC().addSecs(kBeijingOffsetSeconds).time().hour() >= kEarliestHour;
}

QString companionDirectDemandInstantText(const QDateTime &instant)
{
    return instant.toUTC().toString(Qt::ISODate);
}

std::optional<OrderedJson>
CompanionDirectDemandInput::pricingBody(const CompanionDirectDemandOptions &options,
                                        const QDateTime &now) const
{
    const auto &services = options.services.items;
    const bool offered =
        std::any_of(services.cbegin(), services.cend(),
                    [this](const auto &service) { return service.serviceType == serviceType; });
    if (serviceType.isEmpty() || !offered)
        return std::nullopt;
    // The trimmed text is both measured and sent, so outer spaces do not count towards the limit.
    const QString location = locationName.trimmed();
    if (location.isEmpty() || location.size() > kMaxLocationLength)
        return std::nullopt;
    const auto duration = companionWholeNumber(durationText);
    if (!duration || *duration < options.minDurationMinutes ||
        *duration > options.maxDurationMinutes)
        return std::nullopt;
    const auto adults = companionWholeNumber(adultsText);
    const auto children = companionWholeNumber(childrenText);
    // Children need no lower bound because companionWholeNumber never returns a negative; adults
    // do, since "0" parses.
    if (!adults || *adults < 1 || *adults > options.maxAdults || !children ||
        *children > options.maxChildren)
        return std::nullopt;
    const auto offer = companionOfferMinor(offerText);
    if (!offer || !startAt || !companionDirectDemandTimeAllowed(*startAt, now))
        return std::nullopt;

    // The order of these assignments is the key order of the body, so keep it when adding a
    // member.
    OrderedJson body = OrderedJson::object();
    body["service_type"] = serviceType.toStdString();
    body["location_name"] = location.toStdString();
    body["duration_minutes"] = *duration;
    body["start_at"] = companionDirectDemandInstantText(*startAt).toStdString();
    body["adults"] = *adults;
    body["children"] = *children;
    body["offered_price_minor"] = *offer;
    body["terms_version"] = options.termsVersion;
    return body;
}

} // namespace orvat
