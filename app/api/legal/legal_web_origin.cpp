#include "legal_web_origin.h"

namespace orvat {

QString defaultLegalWebOrigin()
{
    return QStringLiteral(SORVANE_PUBLIC_WEB_BASE_URL);
}

QString legalReleaseDocumentUrl(const QString &origin, const QString &revision)
{
    QString base = origin;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/legal/releases/") + revision + QStringLiteral(".html");
}

} // namespace orvat
