#include "built_in_service_guard.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace orvat::test {

namespace {

// A port nothing listens on: a connection there is refused at once.
constexpr quint16 kClosedPort = 1;

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    return 80;
}

// Where a listener waits: host and port, whatever the scheme spoken there.
QString listenerOf(const QString &host, int port)
{
    return QStringLiteral("%1:%2").arg(host.toLower()).arg(port);
}

QString listenerOf(const QUrl &url)
{
    return listenerOf(url.host(), url.port(defaultPort(url.scheme())));
}

} // namespace

BuiltInServiceGuard::BuiltInServiceGuard(QStringList listeners)
    : m_listeners(std::move(listeners))
{}

QStringList BuiltInServiceGuard::builtInListeners()
{
    QStringList listeners;
    for (const char *address :
         {SORVANE_BUILT_IN_API_BASE_URL, SORVANE_BUILT_IN_PUBLIC_WEB_BASE_URL,
          SORVANE_BUILT_IN_IM_SERVICE_URL}) {
        const QUrl url(QString::fromUtf8(address).trimmed());
        if (url.isValid() && !url.host().isEmpty() && !listeners.contains(listenerOf(url)))
            listeners.append(listenerOf(url));
    }
    return listeners;
}

void BuiltInServiceGuard::install()
{
    QNetworkProxyFactory::setApplicationProxyFactory(
        new BuiltInServiceGuard(builtInListeners()));
}

bool BuiltInServiceGuard::isBuiltIn(const QNetworkProxyQuery &query) const
{
    // A request names its URL; a plain socket (the IM service's WebSocket
    // opens one) its peer.
    if (query.queryType() == QNetworkProxyQuery::UrlRequest)
        return m_listeners.contains(listenerOf(query.url()));
    return m_listeners.contains(listenerOf(query.peerHostName(), query.peerPort()));
}

QList<QNetworkProxy> BuiltInServiceGuard::queryProxy(const QNetworkProxyQuery &query)
{
    if (!isBuiltIn(query))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    const QString where =
        query.url().isValid()
            ? query.url().toString(QUrl::RemoveQuery)
            : QStringLiteral("%1:%2").arg(query.peerHostName()).arg(query.peerPort());
    ADD_FAILURE() << "a unit test reached the service this build is configured with ("
                  << where.toStdString()
                  << "); give it the loopback fake server or a base of its own";
    return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), kClosedPort)};
}

} // namespace orvat::test
