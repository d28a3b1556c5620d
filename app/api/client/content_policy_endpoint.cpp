/*
 * Rewrites the version suffix of the API base to `/api/v2` and appends `path`, keeping the base's
 * path when it has no such suffix.
 */
#include "content_policy_endpoint.h"

#include "network_client.h"

#include <QRegularExpression>
#include <QUrl>

namespace orvat {

QString contentPolicyEndpoint(const NetworkClient &client, const QString &path)
{
    return contentPolicyEndpoint(client.apiBaseUrl(), path);
}

QString contentPolicyEndpoint(const QString &baseUrl, const QString &path)
{
    QUrl url(baseUrl);
    QString basePath = url.path(QUrl::FullyEncoded);
    // Anchored at the true end ("$" would also allow a trailing line break).
    static const QRegularExpression version(QStringLiteral("/api/v[0-9]+/?\\z"));
    basePath.replace(version, QStringLiteral("/api/v2"));
    // Needed for a base without a version suffix: `/` shrinks to nothing, so `/x` is not joined as
    // `//x`.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace orvat
