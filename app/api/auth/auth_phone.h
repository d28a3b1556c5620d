#pragma once

#include <QString>

namespace orvat {

// Every number goes out as a mainland number with this country code.
inline QString authPhoneCountryCode()
{
    return QStringLiteral("+86");
}

// The number as typed, trimmed, without spaces and without a leading "+86".
// Nothing else is changed: "86138…" stays as it is.
QString normalizeAuthPhone(const QString &phone);

} // namespace orvat
