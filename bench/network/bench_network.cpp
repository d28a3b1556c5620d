// Round trips of NetworkClient::get against a loopback server, next to bare
// QNetworkAccessManager GETs of the same request (the same headers the
// service expects) in the same run. The bare GET that parses the body and
// reads the items the way the client's caller does is the baseline: the
// client's own cost (interceptors, request ids, token, time-out watch,
// envelope, error plumbing) is the difference. The bare GET that only reads
// the bytes is shown too.
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"
#include "tests/support/fake_rest_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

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
    // One manager per kind of round trip, so each kind's network thread is
    // as warm as the client's own.
    QNetworkAccessManager bare;
    QNetworkAccessManager bareForBytes;
    NetworkClient client;
    QUrl bareUrl;
    quint64 m_sent = 0;

    World()
        : client(makeClient(server.baseUrl()), nullptr)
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

    QByteArray bareGet(QNetworkAccessManager &manager)
    {
        QNetworkRequest request(bareUrl);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("X-Platform", "macos");
        request.setRawHeader("X-App-Version", "1.0.3");
        request.setRawHeader("X-App-Channel", "prod");
        request.setRawHeader("X-Request-Id", "1767225600000000-" + QByteArray::number(m_sent++));
        request.setRawHeader("X-Device-Id", "device-1");
        request.setRawHeader("Authorization", "Bearer access-token");
        QNetworkReply *reply = manager.get(request);
        waitFor([reply] { return reply->isFinished(); });
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    void bareBytesRoundTrip() { benchmark::DoNotOptimize(bareGet(bareForBytes)); }

    void bareDecodedRoundTrip()
    {
        const Json body = parseJson(bareGet(bare));
        if (decodeItems(body.at("data")).size() != 20)
            std::abort();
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

void BM_BareQnamGetBytes(benchmark::State &state)
{
    for (auto _ : state)
        world().bareBytesRoundTrip();
}
BENCHMARK(BM_BareQnamGetBytes)->Unit(benchmark::kMicrosecond);

void BM_BareQnamGetDecoded(benchmark::State &state)
{
    for (auto _ : state)
        world().bareDecodedRoundTrip();
}
BENCHMARK(BM_BareQnamGetDecoded)->Unit(benchmark::kMicrosecond);

void BM_NetworkClientGet(benchmark::State &state)
{
    for (auto _ : state)
        world().clientRoundTrip();
}
BENCHMARK(BM_NetworkClientGet)->Unit(benchmark::kMicrosecond);

double median(std::vector<qint64> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return double(v[v.size() / 2]) / 1000;
}

struct Medians
{
    double bytes;
    double decoded;
    double client;
};

// Alternates single round trips of the three kinds, so that all see the same
// machine load, and takes the median of each.
Medians interleaved()
{
    World &w = world();
    constexpr int kRounds = 3000;
    std::vector<qint64> bytes, decoded, client;
    QElapsedTimer timer;
    const auto time = [&timer](std::vector<qint64> &into, auto &&roundTrip) {
        timer.start();
        roundTrip();
        into.push_back(timer.nsecsElapsed());
    };
    // Each round runs the three in a shuffled order: a round trip pays a
    // little for whatever the previous one left behind.
    std::mt19937 rng(7);
    std::array<int, 3> order{0, 1, 2};
    for (int i = 0; i < kRounds; ++i) {
        std::shuffle(order.begin(), order.end(), rng);
        for (const int arm : order) {
            if (arm == 0)
                time(client, [&w] { w.clientRoundTrip(); });
            else if (arm == 1)
                time(decoded, [&w] { w.bareDecodedRoundTrip(); });
            else
                time(bytes, [&w] { w.bareBytesRoundTrip(); });
        }
    }
    return {median(bytes), median(decoded), median(client)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Medians m = interleaved();
    std::printf("median round trip: bare GET (bytes) %.1f us, bare GET + parse + decode %.1f us, "
                "NetworkClient.get %.1f us\n",
                m.bytes, m.decoded, m.client);
    const double ratio = m.client / m.decoded;
    std::printf("NetworkClient.get / bare GET + parse + decode: %.3f (goal <= 1.05): %s\n", ratio,
                ratio <= 1.05 ? "met" : "missed");
    std::printf("NetworkClient.get / bare GET (bytes only): %.3f\n", m.client / m.bytes);
    return 0;
}
