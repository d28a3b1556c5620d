/*
 * Strips spaces before testing for the prefix, so "+8 6 138" also comes out as "138".
 */
#include "auth_phone.h"

namespace orvat {

QString normalizeAuthPhone(const QString &phone)
{
    QString normalized = phone.trimmed();
    normalized.remove(QLatin1Char(' '));
    if (normalized.startsWith(authPhoneCountryCode()))
        normalized.remove(0, authPhoneCountryCode().size());
    return normalized;
}

} // namespace orvat
