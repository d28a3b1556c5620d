/*
 * Checks that the payment launcher derives its universal link from the API base URL, and that it
 * reports it cannot launch where these tests run.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/companion/companion_payment_launcher.h"
#include "framework/state/provider_container.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(CompanionPaymentLauncher, TheUniversalLinkIsAppOnTheApiHost)
{
    // Scheme, host and port are kept and the whole path is replaced by /app/, so port 29721
    // survives. A base without a host gives an empty link.
    const std::pair<const char *, const char *> cases[] = {
        {"https://api.example.com/api/v1", "https://api.example.com/app/"},
        {"http://127.0.0.1:29721/api/v1", "http://127.0.0.1:29721/app/"},
        {"https://api.example.com", "https://api.example.com/app/"},
        {"/api/v1", ""},
        {"", ""},
    };
    for (const auto &[base, link] : cases)
        EXPECT_EQ(CompanionPaymentLauncher::universalLinkFor(QString::fromLatin1(base)),
                  QString::fromLatin1(link))
            << base;
}

TEST(CompanionPaymentLauncher, HoldsItsConfigurationAndNeverLaunchesHere)
{
    // The base URL is overridden before the launcher is first read, because the link is built from
    // it.
    ProviderContainer container({apiBaseUrlProvider.overrideWithValue(
        QStringLiteral("https://api.example.com:8443/api/v1"))});
    const auto launcher = container.read(companionPaymentLauncherProvider);
    EXPECT_EQ(launcher->universalLink, QStringLiteral("https://api.example.com:8443/app/"));
    EXPECT_FALSE(launcher->canLaunch());
}

} // namespace
} // namespace orvat
