// Round trips of NetworkClient::get against a loopback server, next to bare
// QNetworkAccessManager GETs of the same reply in the same run. The client's
// own cost (interceptors, envelope, decoding) is the difference.
#include "app/api/client/api_decoders.h"
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "framework/json/json.h"
#include "tests/support/fake_rest_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace orvat;

namespace {

class MemoryStore final : public AuthTokenStore
{
public:
    std::optional<AuthTokenSnapshot> read() const override
    {
        return AuthTokenSnapshot{QStringLiteral("access-token"), QStringLiteral("refresh-token"),
                                 AuthTokenSnapshot::defaultNextStep(), QStringLiteral("42")};
    }
    QCoro::Task<> save(AuthTokenSnapshot) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

Json itemsPayload()
{
    Json items = Json::array();
    for (int i = 0; i < 20; ++i)
        items.push_back(
            {{"id", i}, {"title", "周末城市漫步 #" + std::to_string(i)}, {"liked", i % 2 == 0}});
    return {{"items", items}, {"next_cursor", "abc"}};
}

struct Item
{
    qint64 id;
    QString title;
};

QList<Item> decodeItems(const Json &data)
{
    return ApiDecoders::list(ApiDecoders::object(data).at("items"), [](const Json &item) {
        return Item{ApiDecoders::integer(item.at("id")), item.at("title").get<QString>()};
    });
}

struct World
{
    test::FakeRestServer server;
    QNetworkAccessManager bare;
    NetworkClient client;
    QUrl bareUrl;

    World()
        : client(makeClient(server.baseUrl()), nullptr, {})
        , bareUrl(server.baseUrl() + QStringLiteral("/bench/items"))
    {
        server.on("GET", QStringLiteral("/api/v1/bench/items"),
                  test::FakeReply::envelope(itemsPayload()));
    }

    static std::shared_ptr<HttpClient> makeClient(const QString &base)
    {
        AppClientOptions options;
        options.baseUrl = base;
        return HttpClientFactory::buildAppClient(QStringLiteral("device-1"),
                                                 std::make_shared<MemoryStore>(), options);
    }

    void waitFor(const std::function<bool()> &done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    void bareRoundTrip()
    {
        QNetworkRequest request(bareUrl);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Authorization", "Bearer access-token");
        QNetworkReply *reply = bare.get(request);
        waitFor([reply] { return reply->isFinished(); });
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }

    static QCoro::Task<> fetch(NetworkClient client, bool *done, qsizetype *count)
    {
        const QList<Item> items = co_await client.get(QStringLiteral("/bench/items"), decodeItems);
        *count = items.size();
        *done = true;
    }

    void clientRoundTrip()
    {
        bool done = false;
        qsizetype count = 0;
        fetch(client, &done, &count);
        waitFor([&done] { return done; });
        if (count != 20)
            std::abort();
    }
};

World &world()
{
    static World w;
    return w;
}

void BM_BareQnamGet(benchmark::State &state)
{
    for (auto _ : state)
        world().bareRoundTrip();
}
BENCHMARK(BM_BareQnamGet)->Unit(benchmark::kMicrosecond);

void BM_NetworkClientGet(benchmark::State &state)
{
    for (auto _ : state)
        world().clientRoundTrip();
}
BENCHMARK(BM_NetworkClientGet)->Unit(benchmark::kMicrosecond);

// Alternates the two kinds of round trip so that both see the same machine
// load, and compares the medians of batches.
double interleavedRatio()
{
    World &w = world();
    constexpr int kBatches = 30;
    constexpr int kPerBatch = 100;
    std::vector<double> bare;
    std::vector<double> client;
    QElapsedTimer timer;
    for (int b = 0; b < kBatches; ++b) {
        timer.start();
        for (int i = 0; i < kPerBatch; ++i)
            w.bareRoundTrip();
        bare.push_back(double(timer.nsecsElapsed()) / kPerBatch);
        timer.start();
        for (int i = 0; i < kPerBatch; ++i)
            w.clientRoundTrip();
        client.push_back(double(timer.nsecsElapsed()) / kPerBatch);
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double bareMedian = median(bare);
    const double clientMedian = median(client);
    std::printf("bare QNAM GET: %.1f us, NetworkClient.get: %.1f us per round trip\n",
                bareMedian / 1000, clientMedian / 1000);
    return clientMedian / bareMedian;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ratio = interleavedRatio();
    std::printf("NetworkClient.get / bare QNAM GET: %.3f (limit 1.2)%s\n", ratio,
                ratio <= 1.2 ? "" : "  OVER THE LIMIT");
    return 0;
}
