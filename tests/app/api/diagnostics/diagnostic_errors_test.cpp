/*
 * Checks what the diagnostics recorder keeps of failed requests. A client sends to a fake server,
 * the recorder sits in the client's reply stage, and the tests read the text it leaves in the
 * shared DiagnosticErrorStore. Time-outs run on the virtual clock, and replies can be held back so
 * that a cancellation or a clear falls while a request is under way.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/diagnostics/diagnostic_errors.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const auto asJson = [](const json &data) { return data; };

class DiagnosticErrorsTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("t", "r")};
    // Declared above client, whose initialiser calls build() and passes this store to the
    // recorder; the tests read the same object.
    std::shared_ptr<DiagnosticErrorStore> store = std::make_shared<DiagnosticErrorStore>();
    NetworkClient client{build(), nullptr};

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<DiagnosticErrors>(store)}};
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    // Swallows ApiException because the failure is judged by what the store recorded; other
    // exceptions still fail the test.
    void getQuietly(const QString &path, RequestArgs args = {})
    {
        try {
            runTask(client.get(path, asJson, std::move(args)));
        } catch (const ApiException &) {
        }
    }
};

} // namespace

TEST_F(DiagnosticErrorsTest, RecordsBusinessFailuresButNotSuccesses)
{
    server.on("GET", "/api/v1/ok", FakeReply::envelope({}));
    server.on(
        "GET", "/api/v1/refused",
        FakeReply::json(
            {{"code", 40001}, {"message", "余额不足，请联系 13812345678"}, {"trace_id", "tr-1"}}));
    getQuietly(QStringLiteral("/ok"));
    EXPECT_EQ(store->summary(), QStringLiteral("无近期请求错误"));

    RequestArgs args;
    // The expected text ends the path before the query, so this value must not show up in it. The
    // phone number in the service's message is masked as well.
    args.queryParameters = {{"secret", "s3cr3t"}};
    getQuietly(QStringLiteral("/refused"), args);
    EXPECT_EQ(store->summary(),
              QStringLiteral("接口：GET /api/v1/refused\ntrace_id：tr-1\ncode：40001\n"
                             "message：余额不足，请联系 [手机号已隐藏]"));
}

TEST_F(DiagnosticErrorsTest, RecordsTimeOutsButNotCancellations)
{
    server.on("GET", "/api/v1/slow", FakeReply::held());
    CancellationToken token;
    RequestArgs args;
    args.cancelToken = token;
    auto cancelled = client.get(QStringLiteral("/slow"), asJson, args);
    auto timingOut = client.get(QStringLiteral("/slow"), asJson);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2; }));
    // Cancelled before the clock moves, since the advance would otherwise time out both requests.
    // The one entry expected belongs to the time-out and says 未返回 where no reply supplied a value.
    token.cancel();
    clock->advance(15s);
    failureOf<ApiException>(std::move(cancelled));
    failureOf<ApiException>(std::move(timingOut));
    EXPECT_EQ(
        store->entries(),
        QStringList{"接口：GET /api/v1/slow\ntrace_id：未返回\ncode：未返回\nmessage：未返回"});
}

TEST_F(DiagnosticErrorsTest, KeepsTheLastFiveAndDropsRepliesFromBeforeAClear)
{
    server.on("GET", "/api/v1/fail", [](const RecordedRequest &r) {
        return FakeReply::json(
            {{"code", 50000}, {"message", r.query.queryItemValue("n").toStdString()}}, 500);
    });
    // Six failures against room for five: the entry for n=1 is dropped and 2 to 6 stay, oldest
    // first. Five entries joined by blank lines give the four separators counted below.
    for (int i = 1; i <= 6; ++i) {
        RequestArgs args;
        args.queryParameters = {{"n", std::to_string(i)}};
        getQuietly(QStringLiteral("/fail"), args);
    }
    ASSERT_EQ(store->entries().size(), 5);
    EXPECT_TRUE(store->entries().first().endsWith(QStringLiteral("message：2")));
    EXPECT_TRUE(store->entries().last().endsWith(QStringLiteral("message：6")));
    EXPECT_EQ(store->summary().count(QStringLiteral("\n\n")), 4);

    QStringList cleared;
    store->addClearHook([&] { cleared.append(QString::number(store->epoch())); });
    server.on("GET", "/api/v1/late", FakeReply::held());
    auto late = client.get(QStringLiteral("/late"), asJson);
    // Waits until the request is at the server, so that the clear falls between sending and reply.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    store->clear();
    EXPECT_EQ(cleared, QStringList{"0"}) << "other recorders clear before the epoch rises";
    server.release(FakeReply::json({{"code", 40001}}));
    failureOf<ApiException>(std::move(late));
    EXPECT_TRUE(store->entries().isEmpty()) << "a reply to a request sent before the clear";
}
