/*
 * Checks how the timeout text is parsed and that the values configured for this build have the
 * form the client expects.
 */
#include "app/config/app_config.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

TEST(AppConfig, ParsesTheNetworkTimeoutOrMeansNone)
{
    struct Case
    {
        const char *text;
        std::optional<std::chrono::milliseconds> expected;
    };
    // Surrounding spaces are ignored, but the rest must be a whole positive number: "15s" is not
    // read as 15, and zero or less means no timeout.
    const Case cases[] = {
        {"15000", 15000ms},   {" 15000 ", 15000ms},  {"0", std::nullopt},
        {"-5", std::nullopt}, {"15s", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppConfig::parseNetworkTimeout(QString::fromLatin1(c.text)), c.expected)
            << c.text;
    EXPECT_EQ(AppConfig::networkTimeout(), 15000ms);
}

TEST(AppConfig, TheApiBaseIsAnHttpUrlEndingInTheApiVersion)
{
    const QUrl base(AppConfig::apiBaseUrl());
    EXPECT_TRUE(base.isValid());
    EXPECT_TRUE(base.scheme() == QLatin1String("https") || base.scheme() == QLatin1String("http"));
    EXPECT_TRUE(AppConfig::apiBaseUrl().endsWith(QStringLiteral("/api/v1")));
}
