#include "app/config/service_origins.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(ServiceOrigins, OriginsDropThePathAndKeepAWrittenPort)
{
    EXPECT_EQ(ServiceOrigins::originOf(QStringLiteral("https://api.sorvane.example/api/v1")),
              QStringLiteral("https://api.sorvane.example"));
    EXPECT_EQ(ServiceOrigins::originOf(QStringLiteral("http://127.0.0.1:48620/api/v1")),
              QStringLiteral("http://127.0.0.1:48620"));
    EXPECT_EQ(ServiceOrigins::originOf(QStringLiteral("/api/v1")), QString());
    EXPECT_TRUE(ServiceOrigins::invitationPageUrl().endsWith(QLatin1String("/invite.html")));
    EXPECT_FALSE(ServiceOrigins::invitationPageUrl().contains(QLatin1String("//invite")));
}

TEST(ServiceOrigins, OfficialHostsAreTheProductionHostsOnly)
{
    EXPECT_EQ(ServiceOrigins::officialHostsFor(QStringLiteral("https://api.sorvane.example"),
                                               QStringLiteral("https://www.sorvane.example")),
              (QStringList{QStringLiteral("sorvane.example"), QStringLiteral("www.sorvane.example"),
                           QStringLiteral("api.sorvane.example")}));
    EXPECT_EQ(ServiceOrigins::officialHostsFor(QStringLiteral("http://127.0.0.1:48620"),
                                               QStringLiteral("http://127.0.0.1:48620")),
              QStringList{QStringLiteral("127.0.0.1")});
    // The build's own list holds no test host.
    for (const QString &host : ServiceOrigins::officialHosts()) {
        EXPECT_FALSE(host.contains(QLatin1String("test"))) << host.toStdString();
        EXPECT_FALSE(host.contains(QLatin1String("staging"))) << host.toStdString();
    }
}
