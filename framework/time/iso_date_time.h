#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace orvat {

// How a text without a zone designator is read.
enum class ZonelessTime {
    Local,  // the device's local time, as a bare date-time conventionally means
    Utc,    // for stores and servers that leave "Z" out
    Reject, // only texts with a designator are accepted
};

// ISO-8601 date-times as they travel on the wire and sit in stores.
//
// Parsing accepts a date ("2024-05-01" or "20240501"), optionally followed by
// "T", "t" or a blank and a time ("HH", "HH:mm", "HH:mm:ss" or the same without
// colons) with an optional fraction of any length after "." or ",", and an
// optional zone: "Z", "z", or a sign with "HH", "HHmm" or "HH:mm". A date alone
// is midnight. Years run from 0001 to 9999, in the text and in UTC (so every
// result can be formatted again); fields out of range (month 13,
// 30 February, hour 24, second 60), surrounding blanks and any other text give
// nullopt. Fractions are cut to milliseconds, never rounded up into the next
// second. The result is the instant in UTC.
class IsoDateTime
{
public:
    static std::optional<QDateTime> parse(QStringView text,
                                          ZonelessTime zoneless = ZonelessTime::Local);

    // "2024-05-01T08:30:00.000Z": UTC, always with milliseconds (all that
    // QDateTime keeps), so texts are of fixed width, sort as they compare, and a
    // reader that cuts at "." or after the first ten characters always finds
    // the seconds and the date. Throws std::invalid_argument for an invalid
    // date-time or a UTC year outside 1..9999.
    static QString formatUtc(const QDateTime &instant);

    // True when the text ends in "Z", "z" or a sign, two digits, an optional
    // colon and two digits: the check for "does this server time carry a zone".
    static bool endsWithZoneDesignator(QStringView text);
};

} // namespace orvat
