/*
 * Puts the zone file's path in TZ, after a colon, and has the C library load it.
 */
#include "local_time_zone.h"

#include <QFileInfo>
#include <QtGlobal>
#include <ctime>

namespace orvat {

void readLocalTimeZoneOnce(const QByteArray &zoneFile)
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QString::fromLocal8Bit(zoneFile)))
        return;
    qputenv("TZ", ':' + zoneFile);
    tzset();
}

} // namespace orvat
