#pragma once

#include <QByteArray>

namespace orvat {

// With TZ unset, glibc looks at the system zone file again on every local-time
// conversion (several file-system calls per QDateTime::toLocalTime, which
// decoding a page of posts makes hundreds of). Naming that file in TZ makes
// the C library read it once for the process; Qt reads ":/etc/localtime" as
// the system zone too. A zone change made while the app runs shows from its
// next start.
//
// Leaves TZ alone when it is set (even empty, which means UTC) or when
// `zoneFile` is missing (the C library then uses UTC either way). Call first
// thing in main, before any other thread starts: the environment is shared.
void readLocalTimeZoneOnce(const QByteArray &zoneFile = QByteArrayLiteral("/etc/localtime"));

} // namespace orvat
