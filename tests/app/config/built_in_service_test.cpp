#include "app/api/client/http_client.h"
#include "app/config/app_config.h"
#include "framework/async/virtual_clock.h"
#include "imsdk/sdk/delivery_queue.h"
#include "imsdk/transport/websocket_transport.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

// A stand-in may listen on the addresses this build is configured with while
// the unit tests run (make run, the end-to-end tests). Whatever opens a
// connection there from a unit test fails that test, naming the address, and
// the attempt itself fails at once: on a clock that never moves, so no
// time-out can end it, and with nothing answered.

namespace {

// Each opener tries its address the way the client does and answers whether
// the attempt failed without an answer.
using Opener = bool (*)(const QString &url);

bool restRequestFails(const QString &base)
{
    HttpClientOptions options;
    options.baseUrl = base;
    options.timeouts = {15000ms, 15000ms, 15000ms};
    auto client = HttpClient::create(options, std::make_shared<VirtualClock>());
    try {
        runTask(client->request(QStringLiteral("/me")));
    } catch (const HttpError &error) {
        return error.kind() == HttpErrorKind::ConnectionError && !error.response();
    }
    return false;
}

bool pageDownloadFails(const QString &base)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(
        network.get(QNetworkRequest(QUrl(base + QStringLiteral("/legal/privacy")))));
    return waitUntil([&] { return reply->isFinished(); }) &&
           reply->error() != QNetworkReply::NoError &&
           !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

bool imSocketFails(const QString &url)
{
    VirtualClock clock;
    DeliveryQueue queue;
    WebSocketImTransport transport(QUrl(url), clock);
    bool connected = false;
    bool failed = false;
    ImTransportEvents events;
    events.onConnected = [&connected] { connected = true; };
    events.onConnectFailed = [&failed](int, const QString &) { failed = true; };
    transport.start(queue, std::move(events));
    waitUntil([&] { return failed || connected; });
    transport.stop();
    return failed && !connected;
}

struct Case
{
    const char *name;
    QString (*url)();
    Opener open;
};

// Where the guard says the attempt went: the address and port for an IP
// address, the name for a host name (refused before it is looked up).
QString whereOf(const QString &url)
{
    const QUrl parsed(url);
    if (QHostAddress(parsed.host()).isNull())
        return parsed.host();
    const int port = parsed.port(parsed.scheme().endsWith(QLatin1Char('s')) ? 443 : 80);
    return QStringLiteral("%1:%2").arg(parsed.host()).arg(port);
}

} // namespace

TEST(BuiltInService, ReachingItFailsTheTestNamingTheAddressAndSendsNothing)
{
    const Case cases[] = {
        {"REST request to the API base", &AppConfig::apiBaseUrl, &restRequestFails},
        {"page from the public web base", &AppConfig::publicWebBaseUrl, &pageDownloadFails},
        {"IM service socket", &AppConfig::imServiceUrl, &imSocketFails},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString url = c.url();
        if (url.isEmpty())
            continue; // a build without an IM service
        ::testing::TestPartResultArray failures;
        bool failedWithoutAnswer = false;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            failedWithoutAnswer = c.open(url);
        }
        EXPECT_TRUE(failedWithoutAnswer);
        ASSERT_GE(failures.size(), 1);
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
        EXPECT_NE(message.find("a unit test reached the service this build is configured with: " +
                               whereOf(url).toStdString()),
                  std::string::npos)
            << message;
    }
}
