/*
 * Takes the legal site's origin from the app configuration and joins released document addresses
 * onto it.
 */
#include "legal_web_origin.h"

#include "app/config/app_config.h"

namespace orvat {

QString defaultLegalWebOrigin()
{
    return AppConfig::publicWebBaseUrl();
}

QString legalReleaseDocumentUrl(const QString &origin, const QString &revision)
{
    QString base = origin;
    // An origin ending in "/" would otherwise give "//legal".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/legal/releases/") + revision + QStringLiteral(".html");
}

} // namespace orvat
