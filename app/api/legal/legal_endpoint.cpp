/*
 * Reuses the scheme, host and port of the REST base, dropping its path, query and fragment.
 */
#include "legal_endpoint.h"

#include <QUrl>

namespace orvat {

QString legalEndpoint(const QString &apiBaseUrl, const QString &path)
{
    QUrl url(apiBaseUrl);
    url.setQuery(QString());
    url.setFragment(QString());
    url.setPath(QStringLiteral("/api/v2") + path);
    return url.toString();
}

} // namespace orvat
