/*
 * Exercises HttpClient over real local connections to FakeRestServer, with time supplied by a
 * VirtualClock shared by client and server. A test registers replies, starts a request as a
 * coroutine, and either runs it to its end or leaves it open while it moves the clock, feeds
 * bytes, cancels or closes the client. Network events still run in real time, so a test waits with
 * waitUntil for the server or client to reach a state before it advances the clock. The cases
 * cover building requests, time and size limits, cancelling, multipart encoding, interceptors,
 * redirects and cookies.
 */
#include "app/api/client/http_client.h"
#include "framework/async/virtual_clock.h"
#include "network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Records the order in which hooks run and can be told to act differently.
class Probe : public Interceptor
{
public:
    // The trail belongs to the test and has to outlive the probe. Several probes write to the same
    // one, which makes the order between them visible.
    Probe(QString name, QStringList *trail)
        : m_name(std::move(name))
        , m_trail(trail)
    {}

    // An unset hook, or one that returns nullopt, lets the call move on to the next interceptor.
    // The hook gets a reference, so it can also change the request that is passed on.
    std::function<std::optional<RequestAction>(HttpRequest &)> requestHook;
    std::function<std::optional<ErrorAction>(HttpError &)> errorHook;

    QCoro::Task<RequestAction> onRequest(HttpRequest request) override
    {
        m_trail->append(m_name + QStringLiteral(":request"));
        if (requestHook) {
            if (auto action = requestHook(request))
                co_return std::move(*action);
        }
        co_return RequestAction::next(std::move(request));
    }
    QCoro::Task<ResponseAction> onResponse(HttpResponse response) override
    {
        m_trail->append(m_name + QStringLiteral(":response"));
        co_return ResponseAction::next(std::move(response));
    }
    QCoro::Task<ErrorAction> onError(HttpError error) override
    {
        m_trail->append(m_name + QStringLiteral(":error"));
        if (errorHook) {
            if (auto action = errorHook(error))
                co_return std::move(*action);
        }
        co_return ErrorAction::next(std::move(error));
    }

private:
    QString m_name;
    QStringList *m_trail;
};

class HttpClientTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared: the server needs the clock, and the client
    // needs both the clock and the server's address.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<HttpClient> client = makeClient(server.baseUrl());

    std::shared_ptr<HttpClient> makeClient(const QString &base)
    {
        HttpClientOptions options;
        options.baseUrl = base;
        // The tests on silence below count on these 15 s.
        options.timeouts = {15000ms, 15000ms, 15000ms};
        options.headers = {{"Accept", "application/json"}, {"X-Platform", "macos"}};
        return HttpClient::create(options, clock);
    }
};

} // namespace

TEST_F(HttpClientTest, JoinsPathToBaseAndEncodesQueryAndBody)
{
    server.on("POST", "/api/v1/things", FakeReply::json({{"ok", true}}));
    HttpCallArgs args;
    args.options.method = "POST";
    // An ordered_json keeps "z" before "a"; plain json would sort the keys and change the body
    // that is sent.
    args.data = nlohmann::ordered_json{{"z", 1}, {"a", "中文"}};
    // An array becomes one item per element, as in ids=1&ids=2, and a null value leaves its
    // parameter out.
    args.queryParameters = {
        {"plus", "a+b&c=d"}, {"ids", {1, 2}}, {"flag", true}, {"none", nullptr}, {"text", "空 格"}};
    // Written in lower case, while the client's own default is "Accept". The two must count as one
    // header, with this value replacing the default.
    args.options.headers = {{"accept", "text/plain"}, {"X-Extra", "1"}};

    const HttpResponse response = runTask(client->request(QStringLiteral("/things"), args));

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.data, json({{"ok", true}}));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &sent = server.requests().first();
    EXPECT_EQ(sent.query.queryItemValue("plus", QUrl::FullyDecoded), QStringLiteral("a+b&c=d"));
    // The raw text is checked too: an unescaped "&" would end the value, and a bare "+" is read as
    // a blank by many form decoders.
    EXPECT_TRUE(sent.rawQuery.contains(QStringLiteral("a%2Bb%26c%3Dd")))
        << sent.rawQuery.toStdString();
    EXPECT_EQ(sent.query.allQueryItemValues("ids"), QStringList({"1", "2"}));
    EXPECT_EQ(sent.query.queryItemValue("flag"), QStringLiteral("true"));
    EXPECT_FALSE(sent.query.hasQueryItem("none"));
    EXPECT_EQ(sent.query.queryItemValue("text", QUrl::FullyDecoded), QStringLiteral("空 格"));
    EXPECT_EQ(sent.body, QByteArray(R"({"z":1,"a":"中文"})")) << "key order of the body is kept";
    EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(sent.header("accept"), QByteArray("text/plain")) << "call headers win, any case";
    EXPECT_EQ(sent.header("x-platform"), QByteArray("macos"));
    EXPECT_EQ(sent.header("x-extra"), QByteArray("1"));
}

TEST_F(HttpClientTest, SendsAbsoluteUrlsAsTheyAre)
{
    // Listens on a port of its own, which makes it another origin than the client's base.
    FakeRestServer other(clock);
    other.on("GET", "/elsewhere", FakeReply::json({{"here", 1}}));
    const HttpResponse response = runTask(client->request(other.origin() + "/elsewhere?x=1"));
    EXPECT_EQ(response.data["here"], 1);
    EXPECT_EQ(other.count("GET", "/elsewhere"), 1);
    EXPECT_EQ(other.requests().first().query.queryItemValue("x"), QStringLiteral("1"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, TellsWhetherARequestStaysOnTheBaseOrigin)
{
    struct Case
    {
        QString base;
        QString path;
        bool sameOrigin;
    };
    // Scheme, host and port have to agree, ignoring the case of the host and a port that is the
    // scheme's default. A host that merely begins with the base host is another one. The last path
    // has no scheme and so counts as a path on the base, though joined as plain text its "@" would
    // turn the base host into user info.
    const Case cases[] = {
        {"https://api.example.com/api/v1", "/me", true},
        {"https://api.example.com/api/v1", "https://api.example.com/api/v2/x", true},
        {"https://api.example.com/api/v1", "https://API.example.com:443/x", true},
        {"https://api.example.com/api/v1", "http://api.example.com/x", false},
        {"https://api.example.com/api/v1", "https://api.example.com:8443/x", false},
        {"https://api.example.com/api/v1", "https://evil.example.com/x", false},
        {"https://api.example.com/api/v1", "https://api.example.com.evil.net/x", false},
        {"https://api.example.com", "@evil.example.com/x", true},
    };
    for (const auto &c : cases) {
        HttpRequest r;
        r.baseUrl = c.base;
        r.path = c.path;
        EXPECT_EQ(r.targetsBaseOrigin(), c.sameOrigin) << c.path.toStdString();
    }
}

TEST_F(HttpClientTest, ReportsNon2xxRepliesAsBadResponseWithTheBody)
{
    // The failure has to keep the parsed body, since the service's own code is in it and not in
    // the status.
    server.on("GET", "/api/v1/missing",
              FakeReply::json({{"code", 40400}, {"message", "没有"}}, 404));
    const auto error = failureOf<HttpError>(client->request(QStringLiteral("/missing")));
    EXPECT_EQ(error.kind(), HttpErrorKind::BadResponse);
    ASSERT_NE(error.response(), nullptr);
    EXPECT_EQ(error.statusCode(), 404);
    EXPECT_EQ(error.response()->data["code"], 40400);
}

TEST_F(HttpClientTest, KeepsANonJsonBodyAsText)
{
    server.on("GET", "/api/v1/text", FakeReply::raw(200, "hello", "text/plain"));
    const HttpResponse response = runTask(client->request(QStringLiteral("/text")));
    EXPECT_EQ(response.data, json("hello"));
}

TEST_F(HttpClientTest, TimesOutOnTheInjectedClockAfterFifteenSecondsOfSilence)
{
    // The server takes the request but does not answer it.
    server.on("GET", "/api/v1/slow", FakeReply::held());
    auto task = client->request(QStringLiteral("/slow"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The transfer's own events may reach this thread a moment after the
    // server saw the request; either way nothing gives up before 15 s.
    clock->advance(14s);
    drainEvents();
    EXPECT_EQ(client->inFlightCount(), 1) << "still waiting before the limit";
    // This step alone is longer than 15 s, so the limit passes even if the client began to count
    // only after the first 14 s.
    clock->advance(16s);
    const auto error = failureOf<HttpError>(std::move(task));
    // Which of the two is reported depends on how far the client's own events had come when the
    // clock moved.
    EXPECT_TRUE(error.kind() == HttpErrorKind::ReceiveTimeout ||
                error.kind() == HttpErrorKind::ConnectionTimeout)
        << httpErrorKindName(error.kind()).toStdString();
    EXPECT_EQ(client->inFlightCount(), 0);
}

TEST_F(HttpClientTest, ARequestHeldBackBehindSixLongTransfersStartsItsTimeWhenSent)
{
    // Six long transfers fill every connection Qt opens to one origin. The
    // server seeing a request is not yet the client hearing it went out: the
    // finished upload is, and only then do the six run on their long limit.
    server.on("POST", "/api/v1/download", FakeReply::held());
    int uploaded = 0;
    HttpCallArgs slow;
    slow.options.method = "POST";
    // Long enough that the 40 s and 16 s below, 56 s together, do not end these six.
    slow.options.receiveTimeout = 600s;
    slow.data = json{{"part", "next"}};
    // Adds one when a transfer reports its whole body as sent.
    slow.onSendProgress = [&](qint64 sent, qint64 total) { uploaded += sent == total; };
    std::vector<QCoro::Task<HttpResponse>> downloads;
    for (int i = 0; i < 6; ++i)
        downloads.push_back(client->request(QStringLiteral("/download"), slow));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 6 && uploaded >= 6; }));

    server.on("GET", "/api/v1/me", FakeReply::json({{"id", 7}}));
    auto seventh = client->request(QStringLiteral("/me"));
    drainEvents();
    // Well past 15 s, so a request timed from the moment it was made would have ended here.
    advanceClock(*clock, 40s);
    EXPECT_EQ(server.count("GET", "/api/v1/me"), 0) << "Qt still holds it back";
    // The six downloads and the one that waits.
    EXPECT_EQ(client->inFlightCount(), 7) << "no time-out for a request never sent";

    // Answers one held download, which frees a connection for the waiting request.
    server.release(FakeReply::json({{"part", 1}}));
    EXPECT_EQ(runTask(std::move(seventh)).data["id"], 7);
    EXPECT_EQ(runTask(std::move(downloads[0])).data["part"], 1);

    // Once sent, the request is timed as any other.
    server.on("GET", "/api/v1/stalled", FakeReply::held());
    auto eighth = client->request(QStringLiteral("/stalled"));
    // Five downloads are still held, and the stalled request makes six.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 6; }));
    advanceClock(*clock, 16s);
    const auto error = failureOf<HttpError>(std::move(eighth));
    EXPECT_TRUE(error.kind() == HttpErrorKind::ReceiveTimeout ||
                error.kind() == HttpErrorKind::ConnectionTimeout)
        << httpErrorKindName(error.kind()).toStdString();

    client->close(CloseMode::Force);
    // Starts at 1 because the first download has already been awaited and moved from.
    for (std::size_t i = 1; i < downloads.size(); ++i)
        EXPECT_EQ(failureOf<HttpError>(std::move(downloads[i])).kind(), HttpErrorKind::Cancelled);
}

TEST_F(HttpClientTest, AReplyBodyPastTheRequestsByteLimitEndsAsTooLarge)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        bool tooLarge;
    };
    // The limit itself still passes: 1000 bytes arrive, 1001 do not. It also holds for failures,
    // where a 500 with too long a body is reported as ReplyTooLarge and not as BadResponse.
    const Case cases[] = {
        {"exactly the limit", FakeReply::raw(200, QByteArray(1000, 'a'), "text/plain"), false},
        {"one byte past it", FakeReply::raw(200, QByteArray(1001, 'a'), "text/plain"), true},
        {"a failure's body past it", FakeReply::raw(500, QByteArray(5000, 'a'), "text/plain"),
         true},
        // Refused by its headers, before the body is waited for.
        {"a declared length past it",
         FakeReply::streamed(200).withHeader("Content-Length", "1073741824"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue("GET", "/api/v1/sized", c.reply);
        HttpCallArgs args;
        args.options.maxReplyBytes = 1000;
        auto task = client->request(QStringLiteral("/sized"), args);
        if (c.tooLarge) {
            EXPECT_EQ(failureOf<HttpError>(std::move(task)).kind(), HttpErrorKind::ReplyTooLarge);
        } else {
            EXPECT_EQ(runTask(std::move(task)).body.size(), 1000);
        }
        // The streamed case leaves its reply open on the server; this ends it.
        server.endStream();
    }
}

TEST_F(HttpClientTest, AnEndlessReplyIsCutOffSoonAfterTheDefaultLimit)
{
    server.on("GET", "/api/v1/endless", FakeReply::streamed());
    qint64 received = 0;
    HttpCallArgs args;
    args.onReceiveProgress = [&received](qint64 bytes, qint64) { received = bytes; };
    // The probe lets the test ask whether the request has ended while it is still feeding it.
    // value() then returns the result or throws the failure.
    TaskProbe<HttpResponse> probe(client->request(QStringLiteral("/endless"), args));
    ASSERT_TRUE(waitUntil([&] { return server.streamingCount() == 1; }));

    // Megabytes of '[' for as long as the client takes them.
    const QByteArray chunk(256 * 1024, '[');
    qint64 fed = 0;
    // The cap of 64 MiB ends the loop if the client never gives up.
    while (!probe.done() && fed < 64 * 1024 * 1024) {
        ASSERT_TRUE(server.feed(chunk));
        fed += chunk.size();
        // Waits until the client has read the chunk before sending another. Otherwise `fed` would
        // also count bytes still waiting in socket buffers, and the upper bound below would mean
        // nothing.
        ASSERT_TRUE(waitUntil([&] { return probe.done() || received >= fed; }));
    }
    ASSERT_TRUE(probe.done());
    try {
        probe.value();
        ADD_FAILURE() << "an endless reply was taken";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::ReplyTooLarge);
    }
    EXPECT_GT(fed, HttpClientOptions::kDefaultMaxReplyBytes);
    // Two chunks are 512 KiB, the most that may go out beyond the limit.
    EXPECT_LE(fed, HttpClientOptions::kDefaultMaxReplyBytes + 2 * chunk.size())
        << "given up on the first chunk past the limit";
    EXPECT_EQ(client->inFlightCount(), 0);
}

TEST_F(HttpClientTest, ATrickledReplyEndsAtItsDeadlineThoughItIsNeverSilentForLong)
{
    // A byte every 10 s never lets the 15 s of silence pass; the whole
    // reply's minute does.
    HttpClientOptions options = client->options();
    // Set on a copy, so the fixture's client keeps no deadline and can serve for the comparison
    // further down.
    options.timeouts.reply = 60s;
    auto deadlined = HttpClient::create(options, clock);
    server.on("GET", "/api/v1/trickle", FakeReply::streamed());
    qint64 received = 0;
    HttpCallArgs args;
    args.onReceiveProgress = [&received](qint64 bytes, qint64) { received = bytes; };
    TaskProbe<HttpResponse> probe(deadlined->request(QStringLiteral("/trickle"), args));
    ASSERT_TRUE(waitUntil([&] { return server.streamingCount() == 1; }));

    const auto started = clock->monotonic();
    std::optional<std::chrono::nanoseconds> endedAfter;
    // The byte has to arrive before the clock moves; otherwise the client could see 20 s between
    // two bytes and end for silence instead. Thirty rounds of 10 s make five minutes.
    for (qint64 fed = 1; fed <= 30 && !probe.done(); ++fed) {
        ASSERT_TRUE(server.feed("["));
        ASSERT_TRUE(waitUntil([&] { return probe.done() || received >= fed; }));
        advanceClock(*clock, 10s);
        drainEvents();
        if (probe.done())
            endedAfter = clock->monotonic() - started;
    }
    ASSERT_TRUE(endedAfter) << "a trickled reply ran on for five minutes";
    // The clock moves in steps of 10 s, so the end is noticed at 60 s or one step later.
    EXPECT_GE(*endedAfter, 60s);
    EXPECT_LE(*endedAfter, 70s);
    try {
        probe.value();
        ADD_FAILURE() << "a trickled reply was taken";
    } catch (const HttpError &error) {
        // A missed deadline is reported with the same kind as a reply that falls silent.
        EXPECT_EQ(error.kind(), HttpErrorKind::ReceiveTimeout);
    }
    server.endStream();

    // Without a deadline the same reply is only ever bounded by its silence.
    TaskProbe<HttpResponse> patient(client->request(QStringLiteral("/trickle"), args));
    ASSERT_TRUE(waitUntil([&] { return server.streamingCount() == 1; }));
    // Still holds the count of the first run. Without the reset, the waits for the first bytes
    // would pass before those bytes had arrived.
    received = 0;
    // 12 rounds of 10 s are 120 s, twice the deadline of the first client.
    for (qint64 fed = 1; fed <= 12; ++fed) {
        ASSERT_TRUE(server.feed("["));
        ASSERT_TRUE(waitUntil([&] { return patient.done() || received >= fed; }));
        advanceClock(*clock, 10s);
    }
    EXPECT_FALSE(patient.done()) << "two minutes of trickle, never 15 s of silence";
    server.endStream();
    ASSERT_TRUE(waitUntil([&] { return patient.done(); }));
    EXPECT_EQ(patient.value().body, QByteArray(12, '['));
}

TEST_F(HttpClientTest, ADelayedReplyWithinTheLimitArrives)
{
    server.on("GET", "/api/v1/later", FakeReply::json({{"v", 2}}).after(10s));
    auto task = client->request(QStringLiteral("/later"));
    // The server's delay runs on the same virtual clock. Moving it before the request has arrived
    // would use up the 10 s before the delay had begun.
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", "/api/v1/later") == 1; }));
    clock->advance(10s);
    EXPECT_EQ(runTask(std::move(task)).data["v"], 2);
}

TEST_F(HttpClientTest, CancellationIsToldApartFromTimeOut)
{
    server.on("GET", "/api/v1/slow", FakeReply::held());
    CancellationToken token;
    HttpCallArgs args;
    // The request gets a copy of the token, and cancelling the test's own copy still reaches it.
    args.cancelToken = token;
    auto task = client->request(QStringLiteral("/slow"), args);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    token.cancel();
    const auto error = failureOf<HttpError>(std::move(task));
    EXPECT_EQ(error.kind(), HttpErrorKind::Cancelled);
    clock->advance(20s); // the watchdog is gone with the transfer
    // A timer left behind would show up here, as the clock counts those still waiting.
    EXPECT_EQ(clock->pendingTimers(), 0);
}

TEST_F(HttpClientTest, AnAlreadyCancelledTokenSendsNothing)
{
    CancellationToken token;
    token.cancel();
    HttpCallArgs args;
    args.cancelToken = token;
    const auto error = failureOf<HttpError>(client->request(QStringLiteral("/x"), args));
    EXPECT_EQ(error.kind(), HttpErrorKind::Cancelled);
    // Gives a request sent by mistake the chance to arrive before the check that there is none.
    drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, ForcedCloseAbortsRunningRequestsAndRefusesNewOnes)
{
    server.on("GET", "/api/v1/slow", FakeReply::held());
    auto first = client->request(QStringLiteral("/slow"));
    auto second = client->request(QStringLiteral("/slow"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2; }));
    client->close(CloseMode::Force);
    EXPECT_EQ(failureOf<HttpError>(std::move(first)).kind(), HttpErrorKind::Cancelled);
    EXPECT_EQ(failureOf<HttpError>(std::move(second)).kind(), HttpErrorKind::Cancelled);
    EXPECT_EQ(failureOf<HttpError>(client->request(QStringLiteral("/slow"))).kind(),
              HttpErrorKind::Cancelled);
    // The third call is refused by the client itself, so the server has seen only the first two.
    EXPECT_EQ(server.count("GET", "/api/v1/slow"), 2);
}

TEST_F(HttpClientTest, GracefulCloseLetsRunningRequestsFinish)
{
    server.on("GET", "/api/v1/slow", FakeReply::held());
    auto running = client->request(QStringLiteral("/slow"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Without an argument the close is the gentle kind: new requests are refused at once, but the
    // held one keeps its connection and can still be answered.
    client->close();
    EXPECT_EQ(failureOf<HttpError>(client->request(QStringLiteral("/slow"))).kind(),
              HttpErrorKind::Cancelled);
    server.release(FakeReply::json({{"done", true}}));
    EXPECT_EQ(runTask(std::move(running)).data["done"], true);
}

TEST_F(HttpClientTest, ConnectionRefusedIsAConnectionError)
{
    auto closed = makeClient(FakeRestServer::closedPortOrigin());
    EXPECT_EQ(failureOf<HttpError>(closed->request(QStringLiteral("/x"))).kind(),
              HttpErrorKind::ConnectionError);
}

TEST_F(HttpClientTest, MultipartNamesCannotBreakOutOfTheirHeader)
{
    server.on("POST", "/api/v1/upload", FakeReply::json({{"ok", 1}}));
    FormData form;
    form.addField(QStringLiteral("purpose"), QStringLiteral("avatar"));
    // The file name holds a quote and line breaks. Copied as it is, the quote would end the
    // parameter and the line breaks would start a header, or even the body, of their own.
    form.addFile(
        QStringLiteral("file"),
        {QByteArray(3000, 'x'), QStringLiteral("a\"b\r\nX-Evil: 1\r\n\r\n.png"), "image/png"});
    QList<std::pair<qint64, qint64>> progress;
    HttpCallArgs args;
    args.options.method = "POST";
    args.data = form;
    args.onSendProgress = [&](qint64 sent, qint64 total) { progress.append({sent, total}); };
    runTask(client->request(QStringLiteral("/upload"), args));

    const RecordedRequest sent = server.requests().first();
    EXPECT_TRUE(sent.header("content-type")->startsWith("multipart/form-data; boundary="));
    // The quote becomes %22, CR becomes %0D and LF %0A. The colon and the blanks may stay, as they
    // cannot end a quoted value.
    EXPECT_TRUE(sent.body.contains(
        R"(Content-Disposition: form-data; name="file"; filename="a%22b%0D%0AX-Evil: 1%0D%0A%0D%0A.png")"
        "\r\nContent-Type: image/png\r\n\r\n"));
    EXPECT_FALSE(sent.body.contains("\r\nX-Evil"));
    EXPECT_TRUE(sent.body.contains("name=\"purpose\"\r\n\r\navatar\r\n"));
    ASSERT_FALSE(progress.isEmpty());
    // Progress counts the whole encoded body, with boundaries and part headers, not just the 3000
    // bytes of the file.
    EXPECT_EQ(progress.last().first, sent.body.size());
    EXPECT_EQ(progress.last().second, sent.body.size());
}

TEST(FormDataParameter, NeutralisesEveryCharacterThatCouldLeaveTheQuotedText)
{
    struct Case
    {
        QString name;
        QByteArray quoted;
    };
    // A backslash is encoded like a quote, because one at the end of a name could escape the
    // closing quote. Control characters become %00 to %1F and %7F, while blanks, semicolons and
    // UTF-8 text stay as they are.
    const Case cases[] = {
        {QStringLiteral("photo.png"), R"("photo.png")"},
        {QStringLiteral("a\\\"; x=\"y.png"), R"("a%5C%22; x=%22y.png")"},
        {QStringLiteral("ends-in\\"), R"("ends-in%5C")"},
        {QString::fromUtf8("tab\there\x01nul\x1f\x7f.png"), R"("tab%09here%01nul%1F%7F.png")"},
        {QStringLiteral("a\r\nb"), R"("a%0D%0Ab")"},
        {QString(QChar(0)) + QStringLiteral("x"), R"("%00x")"},
        {QStringLiteral("照片 1.jpg"), "\"" + QStringLiteral("照片 1.jpg").toUtf8() + "\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormData::quotedParameter(c.name), c.quoted) << c.name.toStdString();

    FormData form;
    // The content type is not a quoted value, so its control characters are dropped instead of
    // encoded. What followed the line break stays on the same line, as part of the type.
    form.addFile(QStringLiteral("file"),
                 {"x", QStringLiteral("a.png"), QByteArray("image/png\x01\t\r\nX-Evil: 1")});
    const QByteArray body = form.encode();
    EXPECT_TRUE(body.contains("Content-Type: image/pngX-Evil: 1\r\n\r\nx\r\n"));
}

TEST_F(HttpClientTest, InterceptorsSeeRequestsRepliesAndErrorsInOrder)
{
    QStringList trail;
    auto a = std::make_shared<Probe>("a", &trail);
    auto b = std::make_shared<Probe>("b", &trail);
    client->addInterceptor(a);
    client->addInterceptor(b);
    server.on("GET", "/api/v1/ok", FakeReply::json({}));
    // A 500 sends the call through the error hooks in place of the response hooks. Both kinds run
    // in the order in which the interceptors were added.
    server.on("GET", "/api/v1/bad", FakeReply::raw(500));

    runTask(client->request(QStringLiteral("/ok")));
    EXPECT_EQ(trail, QStringList({"a:request", "b:request", "a:response", "b:response"}));

    trail.clear();
    failureOf<HttpError>(client->request(QStringLiteral("/bad")));
    EXPECT_EQ(trail, QStringList({"a:request", "b:request", "a:error", "b:error"}));
}

TEST_F(HttpClientTest, AnInterceptorCanAnswerWithoutSendingOrEndAFailure)
{
    QStringList trail;
    auto a = std::make_shared<Probe>("a", &trail);
    auto b = std::make_shared<Probe>("b", &trail);
    client->addInterceptor(a);
    client->addInterceptor(b);
    // Answers one path and returns nullopt for others, which lets them go on as usual.
    a->requestHook = [](HttpRequest &r) -> std::optional<RequestAction> {
        if (r.path != QLatin1String("/cached"))
            return std::nullopt;
        HttpResponse response;
        response.statusCode = 200;
        response.data = {{"from", "cache"}};
        // Resolving here ends the call: the second probe is not asked, and no response hook runs,
        // so the trail holds a single entry.
        return RequestAction::resolve(response);
    };
    EXPECT_EQ(runTask(client->request(QStringLiteral("/cached"))).data["from"], "cache");
    EXPECT_EQ(trail, QStringList({"a:request"}));
    drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());

    trail.clear();
    // Rejecting ends the error chain at the first probe. With `next`, "b:error" would follow, as
    // in the test above.
    a->errorHook = [](HttpError &e) { return ErrorAction::reject(e); };
    failureOf<HttpError>(client->request(QStringLiteral("/nowhere")));
    EXPECT_EQ(trail, QStringList({"a:request", "b:request", "a:error"}));
}

// Repeats a failed request once through the whole chain, as token recovery does.
class RepeatOnce : public Interceptor
{
public:
    // Weak, because the client is handed this interceptor as a shared pointer; a strong pointer
    // back could keep both alive for ever.
    std::weak_ptr<HttpClient> client;
    QCoro::Task<ErrorAction> onError(HttpError error) override
    {
        HttpRequest again = error.request();
        // The mark travels with the repeated request. If that fails too, its error is passed on
        // here instead of being repeated without end.
        if (again.extras.isTrue(QStringLiteral("repeated")))
            co_return ErrorAction::next(std::move(error));
        again.extras.set(QStringLiteral("repeated"), true);
        auto owner = client.lock();
        // fetch sends the request through the interceptors again, and its reply becomes the result
        // of the original call.
        co_return ErrorAction::resolve(co_await owner->fetch(std::move(again)));
    }
};

class ExtrasEcho : public Interceptor
{
public:
    // One entry per pass of a request, listing which of the two known keys it carried.
    QList<QStringList> seen;
    QCoro::Task<RequestAction> onRequest(HttpRequest request) override
    {
        QStringList keys;
        for (const char *key : {"caller", "repeated"}) {
            if (request.extras.contains(QString::fromLatin1(key)))
                keys.append(QString::fromLatin1(key));
        }
        seen.append(keys);
        co_return RequestAction::next(std::move(request));
    }
};

TEST_F(HttpClientTest, ARepeatedRequestKeepsItsExtras)
{
    auto repeat = std::make_shared<RepeatOnce>();
    repeat->client = client;
    auto echo = std::make_shared<ExtrasEcho>();
    client->addInterceptor(repeat);
    client->addInterceptor(echo);
    server.enqueue("GET", "/api/v1/flaky", FakeReply::raw(503));
    // Replies are taken in the order they were queued: the first attempt gets the 503, the repeat
    // gets this one.
    server.enqueue("GET", "/api/v1/flaky", FakeReply::json({{"second", true}}));
    HttpCallArgs args;
    args.options.extras.set(QStringLiteral("caller"), 7);
    EXPECT_EQ(runTask(client->request(QStringLiteral("/flaky"), args)).data["second"], true);
    // The first pass has only the caller's key; the repeat still has it, along with the mark that
    // RepeatOnce added.
    EXPECT_EQ(echo->seen, (QList<QStringList>{{"caller"}, {"caller", "repeated"}}));
}

TEST_F(HttpClientTest, FollowsRedirectsOnlyWithinTheOrigin)
{
    FakeRestServer other(clock);
    other.on("GET", "/target", FakeReply::json({{"other", true}}));
    server.on("GET", "/api/v1/moved", FakeReply::raw(302).withHeader("Location", "/api/v1/new"));
    server.on("GET", "/api/v1/new", FakeReply::json({{"new", true}}));
    // Both servers run on the same machine, but their ports differ, and that is enough to make
    // another origin.
    server.on("GET", "/api/v1/away",
              FakeReply::raw(302).withHeader("Location", (other.origin() + "/target").toUtf8()));

    EXPECT_EQ(runTask(client->request(QStringLiteral("/moved"))).data["new"], true);
    const auto error = failureOf<HttpError>(client->request(QStringLiteral("/away")));
    EXPECT_EQ(error.kind(), HttpErrorKind::Unknown);
    drainEvents();
    EXPECT_TRUE(other.requests().isEmpty()) << "a redirect never leaves the origin";
}

TEST_F(HttpClientTest, KeepsNoCookies)
{
    server.on("GET", "/api/v1/cookie", FakeReply::json({}).withHeader("Set-Cookie", "s=1; Path=/"));
    runTask(client->request(QStringLiteral("/cookie")));
    // A client with a cookie jar would send the cookie from the first reply with this second
    // request.
    runTask(client->request(QStringLiteral("/cookie")));
    EXPECT_FALSE(server.requests().last().header("cookie").has_value());
}
