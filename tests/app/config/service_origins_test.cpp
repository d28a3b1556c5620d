/*
 * Checks how service addresses are reduced to origins, which host names count as official and
 * which addresses are accepted as an origin. Most checks pass in fixed strings, but
 * invitationPageUrl and officialHosts read the build's own values, so their outcome depends on its
 * configuration. The last test sends a table of addresses through isAcceptedOrigin, grouped into
 * standard https, loopback and look-alike hosts.
 */
#include "app/config/service_origins.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace orvat;

// A relative address such as /api/v1 has no scheme or host, so its origin is the empty string.
TEST(ServiceOrigins, OriginsDropThePathAndKeepAWrittenPort)
{
    EXPECT_EQ(ServiceOrigins::originOf(QStringLiteral("https://api.sorvane.example/api/v1")),
              QStringLiteral("https://api.sorvane.example"));
    EXPECT_EQ(ServiceOrigins::originOf(QStringLiteral("http://127.0.0.1:48620/api/v1")),
              QStringLiteral("http://127.0.0.1:48620"));
    EXPECT_EQ(ServiceOrigins::originOf(QStringLiteral("/api/v1")), QString());
    // Together these two checks ask for exactly one slash before invite.html.
    EXPECT_TRUE(ServiceOrigins::invitationPageUrl().endsWith(QLatin1String("/invite.html")));
    EXPECT_FALSE(ServiceOrigins::invitationPageUrl().contains(QLatin1String("//invite")));
}

// The lists are compared in order. The bare domain sorvane.example comes first although neither
// argument names it.
TEST(ServiceOrigins, OfficialHostsAreTheProductionHostsOnly)
{
    EXPECT_EQ(ServiceOrigins::officialHostsFor(QStringLiteral("https://api.sorvane.example"),
                                               QStringLiteral("https://www.sorvane.example")),
              (QStringList{QStringLiteral("sorvane.example"), QStringLiteral("www.sorvane.example"),
                           QStringLiteral("api.sorvane.example")}));
    // Two equal addresses give one entry without its port, and an IP address gets no shortened
    // form.
    EXPECT_EQ(ServiceOrigins::officialHostsFor(QStringLiteral("http://127.0.0.1:48620"),
                                               QStringLiteral("http://127.0.0.1:48620")),
              QStringList{QStringLiteral("127.0.0.1")});
    // The build's own list holds no test host.
    for (const QString &host : ServiceOrigins::officialHosts()) {
        // contains matches anywhere in the name, so even a host with "latest" in it would fail.
        EXPECT_FALSE(host.contains(QLatin1String("test"))) << host.toStdString();
        EXPECT_FALSE(host.contains(QLatin1String("staging"))) << host.toStdString();
    }
}

// Scheme, user part, host and port all count: a written :443 passes with https but not with http,
// and a user name is refused even on a loopback host.
TEST(ServiceOrigins, OneRuleAcceptsHttpsOn443AndLoopbackAsItIs)
{
    struct Case
    {
        const char *address;
        bool accepted;
    };
    const Case cases[] = {
        // Production: https on the standard port only.
        {"https://api.sorvane.example", true},
        {"https://api.sorvane.example:443/api/v1", true},
        {"HTTPS://www.sorvane.example/assets/x.png", true},
        {"https://api.sorvane.example:8443", false},
        {"http://api.sorvane.example", false},
        {"http://api.sorvane.example:443", false},
        {"https://me@api.sorvane.example", false},
        {"https://", false},
        {"wss://api.sorvane.example", false},
        // Local builds: a loopback host, http or https, on any port.
        {"http://127.0.0.1:28631", true},
        {"http://127.8.9.10:1", true},
        {"https://127.0.0.1:8443/s/x", true},
        {"http://localhost:28631", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:28631", true},
        {"ftp://127.0.0.1", false},
        {"ws://127.0.0.1:28632", false},
        {"http://user@127.0.0.1:28631", false},
        // Not loopback, whatever the name suggests.
        {"http://128.0.0.1:28631", false},
        {"http://192.168.1.10:28631", false},
        {"http://localhost.evil.example", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://[::2]:28631", false},
        {"http://0.0.0.0:28631", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServiceOrigins::isAcceptedOrigin(QUrl(QString::fromLatin1(c.address))),
                  c.accepted)
            << c.address;
}
