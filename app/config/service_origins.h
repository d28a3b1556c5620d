#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace orvat {

// Where the service lives, as fixed when the application is built.
class ServiceOrigins
{
public:
    // The API host's origin: scheme and host (and a port only when the API
    // base URL names one), no path. Share links and detail links live here.
    static QString apiOrigin();
    // The public web site: share pages, legal pages, invitations.
    static QString publicWebBaseUrl();
    // The public web base followed by "/invite.html".
    static QString invitationPageUrl();
    // The production hosts the service runs its web pages on: the API host,
    // the public web host and the domain both belong to. Nothing else.
    static QStringList officialHosts();

    // The one rule for addresses that stand for our own service (the share
    // origin, saved images, banner and chat links): https with a host on port
    // 443, or http or https on a loopback host (127.0.0.0/8, ::1, localhost)
    // on any port, which is where local builds run the stand-in. An address
    // carrying user information is never accepted.
    static bool isAcceptedOrigin(const QUrl &address);
    // 127.0.0.0/8, ::1 or "localhost" (any case).
    static bool isLoopbackHost(const QString &host);

    // scheme://host[:port] of an address; "" when it has no host.
    static QString originOf(const QString &address);
    // The hosts of `apiOrigin` and `webBase` and their common domain (the
    // host after a leading "api." or "www."), lower case, without repeats.
    static QStringList officialHostsFor(const QString &apiOrigin, const QString &webBase);
};

} // namespace orvat
