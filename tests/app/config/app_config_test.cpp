#include "app/config/app_config.h"
#include "tests/support/wait_until.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace std::chrono_literals;

TEST(AppConfig, ParsesTheNetworkTimeoutOrMeansNone)
{
    struct Case
    {
        const char *text;
        std::optional<std::chrono::milliseconds> expected;
    };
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

// A stand-in may listen at the built-in base while unit tests run; a request
// there fails the test that sent it and reaches nothing.
TEST(AppConfig, AUnitTestsRequestToTheBuiltInBaseFailsLoudlyAndGoesNowhere)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            reply.reset(network.get(
                QNetworkRequest(QUrl(AppConfig::apiBaseUrl() + QStringLiteral("/me")))));
            test::waitUntil([&] { return reply->isFinished(); });
        },
        "a unit test reached the service this build is configured with");
    ASSERT_TRUE(reply->isFinished());
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute), QVariant());
}
