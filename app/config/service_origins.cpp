/*
 * Derives the service's origins and host names from the build configuration and judges whether an
 * address may stand for the service. Hosts are taken in their encoded form, so international names
 * compare as ASCII. The variants with parameters do the work, and those without feed them the
 * configured addresses.
 */
#include "service_origins.h"

#include "app_config.h"

#include <QHostAddress>
#include <QUrl>

namespace orvat {

namespace {
QString hostOf(const QString &address)
{
    return QUrl(address, QUrl::StrictMode).host(QUrl::FullyEncoded).toLower();
}

// "api.example" gives "example"; a host without either prefix, or with nothing after it, gives an
// empty text.
QString domainOf(const QString &host)
{
    for (const QLatin1String prefix : {QLatin1String("api."), QLatin1String("www.")}) {
        if (host.startsWith(prefix) && host.size() > prefix.size())
            return host.mid(prefix.size());
    }
    return {};
}
} // namespace

bool ServiceOrigins::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QUrl gives an IPv6 host without its brackets.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool ServiceOrigins::isAcceptedOrigin(const QUrl &address)
{
    const QString host = address.host(QUrl::FullyEncoded);
    if (!address.isValid() || host.isEmpty() || !address.userInfo().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    // Loopback is settled first, since the port rule below would refuse a local server on another
    // port.
    if (isLoopbackHost(host))
        return scheme == QLatin1String("https") || scheme == QLatin1String("http");
    // port(443) returns 443 when the address names no port, so a missing port and an explicit 443
    // both pass, while 8443 fails.
    return scheme == QLatin1String("https") && address.port(443) == 443;
}

QString ServiceOrigins::originOf(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString host = url.host(QUrl::FullyEncoded);
    if (!url.isValid() || host.isEmpty())
        return {};
    QString origin = url.scheme() + QStringLiteral("://") + host;
    // QUrl reports -1 when no port is written.
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

QString ServiceOrigins::apiOrigin()
{
    return originOf(AppConfig::apiBaseUrl());
}

QString ServiceOrigins::publicWebBaseUrl()
{
    return AppConfig::publicWebBaseUrl();
}

QString ServiceOrigins::invitationPageUrl()
{
    QString base = publicWebBaseUrl();
    // Strips repeated slashes too, so the result has exactly one before the page name.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/invite.html");
}

QStringList ServiceOrigins::officialHosts()
{
    return officialHostsFor(apiOrigin(), publicWebBaseUrl());
}

QStringList ServiceOrigins::officialHostsFor(const QString &apiOrigin, const QString &webBase)
{
    QStringList hosts;
    const auto add = [&hosts](const QString &host) {
        if (!host.isEmpty() && !hosts.contains(host))
            hosts.append(host);
    };
    const QString apiHost = hostOf(apiOrigin);
    const QString webHost = hostOf(webBase);
    add(domainOf(apiHost).isEmpty() ? domainOf(webHost) : domainOf(apiHost));
    add(webHost);
    add(apiHost);
    return hosts;
}

} // namespace orvat
