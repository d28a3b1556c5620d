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
    static const QRegularExpression version(QStringLiteral("/api/v[0-9]+/?"));
    // Only a version at the very end of the path counts ("$" would also allow a newline).
    auto it = version.globalMatch(basePath);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedEnd() == basePath.size()) {
            basePath.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("/api/v2"));
            break;
        }
    }
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace orvat
