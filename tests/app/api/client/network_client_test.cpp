/*
 * Drives NetworkClient against a scripted server and checks what callers get back: decoded data,
 * or an ApiException with an exact type, code and user-facing text. The fixture joins a virtual
 * clock, a fake server and a fake session to the HTTP client built by the app's factory, so
 * requests pass its interceptors before the envelope is read. Timeouts come from moving the clock
 * by hand, which works only once the server holds the request, so those tests wait for the held
 * count first. Recording helpers, a display cache and two interceptors, note what passes through
 * them for later assertions. A few tests leave NetworkClient out and look at error mapping or log
 * text alone.
 */
#include "app/api/client/api_exception_mapper.h"
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/post/comment_presentation_interceptor.h"
#include "app/core/json/api_decoders.h"
#include "fake_session.h"
#include "framework/async/virtual_clock.h"
#include "network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The identity decoder: tests that use it compare the envelope's `data` as it arrived, with no
// decoding rule of their own in the way.
const auto asJson = [](const json &data) { return data; };

// A display cache that is simply active and fetches every time, recording calls.
class RecordingCache final : public DisplayCacheLoader
{
public:
    struct Call
    {
        QString key;
        QString section;
        QString view;
        FailureNotice notice;
        StoredCopies stored;
    };
    // Tests flip this between calls to show that the client asks again on each get.
    bool active = true;
    QList<Call> calls;
    Fetch kept; // the last fetch, kept as the display cache keeps it to refresh later

    bool isActive() const override { return active; }
    // Records the arguments first, so a call is counted even if its fetch then fails. `fetch` is
    // copied into `kept` before it is moved on; the other way round `kept` would hold an emptied
    // function.
    QCoro::Task<json> load(QString key, QString section, Fetch fetch, Check check, QString view,
                           FailureNotice notice, StoredCopies stored) override
    {
        calls.append({key, section, view, notice, stored});
        kept = fetch;
        return fetchAndCheck(std::move(fetch), std::move(check));
    }

private:
    // Static with by-value parameters, so the coroutine frame owns both functions and doesn't
    // depend on the cache object while it is suspended.
    static QCoro::Task<json> fetchAndCheck(Fetch fetch, Check check)
    {
        json data = co_await fetch();
        // Runs the check before the data is handed back: if it throws, the exception leaves
        // through the task and the caller gets no data.
        check(data);
        co_return data;
    }
};

// What a test demands of an exception. The optional fields aren't all treated alike when left out;
// see expectApiException.
struct Expected
{
    ApiExceptionType type;
    QString message;
    std::optional<qint64> code = std::nullopt;
    std::optional<int> status = std::nullopt;
    std::optional<QString> traceId = std::nullopt;
};

// An omitted `status` is not compared, but an omitted `code` or `traceId` must really be absent
// from the exception. A case that expects only a type and a message therefore also proves that no
// code was invented.
void expectApiException(const ApiException &e, const Expected &x)
{
    EXPECT_EQ(e.type(), x.type) << e.toString().toStdString();
    EXPECT_EQ(e.message(), x.message);
    EXPECT_EQ(e.code(), x.code) << e.toString().toStdString();
    if (x.status) {
        EXPECT_EQ(e.statusCode(), x.status);
    }
    EXPECT_EQ(e.traceId(), x.traceId);
}

// Member order matters here, because members are initialised from top to bottom: build() reads
// `clock`, `server` and `session`, and `client` takes the finished `http`. Moving `http` above one
// of them would make build() use an object that isn't constructed yet.
class NetworkClientTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("t", "r")};
    std::shared_ptr<RecordingCache> cache = std::make_shared<RecordingCache>();
    std::shared_ptr<HttpClient> http = build();
    // Without a display cache; tests that need one build a second client over the same `http` and
    // pass `cache`.
    NetworkClient client{http, nullptr};

    // As the app's client, with the comment presentation that keys the display cache.
    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        options.interceptors = {
            {InterceptorStage::Reply, std::make_shared<CommentPresentationInterceptor>()}};
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

} // namespace

TEST_F(NetworkClientTest, ReadsTheEnvelope)
{
    struct Case
    {
        FakeReply reply;
        // Empty means the case must fail. A JSON null is a value here: a reply of just {"code":0}
        // succeeds with null data, which json() stands for in the table.
        std::optional<json> data; // success
        std::optional<Expected> failure;
    };
    const QString malformed = QStringLiteral("服务器返回数据格式异常");
    const QString failed = QStringLiteral("请求失败，请稍后重试");
    // The code may be a number or numeric text: 0, "0" and 0.0 all succeed, "-5" reads as -5 and
    // 1.9 is cut to 1. With no code, or with "abc", the reply counts as malformed instead of as a
    // business failure. A message of 12 becomes the text "12" and a blank one is kept as it is;
    // only an absent message gets the fallback text. Codes 40101 and 40102 give `unauthorized`
    // even though the HTTP status is 200.
    const Case cases[] = {
        {FakeReply::json({{"code", 0}, {"data", {{"a", 1}}}}), json{{"a", 1}}, {}},
        {FakeReply::json({{"code", "0"}, {"data", {{"a", 1}}}}), json{{"a", 1}}, {}},
        {FakeReply::json({{"code", 0.0}, {"data", 1}}), json(1), {}},
        {FakeReply::json({{"code", 0}}), json(), {}},
        {FakeReply::json({{"data", json::object()}}),
         {},
         Expected{ApiExceptionType::invalidResponse, malformed}},
        {FakeReply::json({{"code", "abc"}}),
         {},
         Expected{ApiExceptionType::invalidResponse, malformed}},
        {FakeReply::json({1, 2}), {}, Expected{ApiExceptionType::invalidResponse, malformed}},
        {FakeReply::raw(200, "plain text", "text/plain"),
         {},
         Expected{ApiExceptionType::invalidResponse, malformed}},
        {FakeReply::raw(200), {}, Expected{ApiExceptionType::invalidResponse, malformed}},
        {FakeReply::json({{"code", 40001}}),
         {},
         Expected{ApiExceptionType::business, failed, 40001, 200}},
        {FakeReply::json({{"code", 40001}, {"message", "  "}}),
         {},
         Expected{ApiExceptionType::business, QStringLiteral("  "), 40001}},
        {FakeReply::json({{"code", 40001}, {"message", "余额不足"}, {"trace_id", "t-1"}}),
         {},
         Expected{ApiExceptionType::business, QStringLiteral("余额不足"), 40001, 200,
                  QStringLiteral("t-1")}},
        {FakeReply::json({{"code", 40101}, {"message", "过期"}}),
         {},
         Expected{ApiExceptionType::unauthorized, QStringLiteral("过期"), 40101}},
        {FakeReply::json({{"code", 40102}, {"traceId", 77}}),
         {},
         Expected{ApiExceptionType::unauthorized, failed, 40102, {}, QStringLiteral("77")}},
        {FakeReply::json({{"code", 1.9}}), {}, Expected{ApiExceptionType::business, failed, 1}},
        {FakeReply::json({{"code", "-5"}, {"message", 12}}),
         {},
         Expected{ApiExceptionType::business, QStringLiteral("12"), -5}},
    };
    // A reader taking `data` from the bytes must see what a decoder sees.
    const auto readWhole = [](JsonReader &data) {
        return parseJson(data.skipValue().toByteArray());
    };
    // Both passes run the same table, so the parsed path and the byte-reading path can't drift
    // apart on what counts as success or on the error reported.
    for (const bool reading : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.reply.body.toStdString() + (reading ? " (reader)" : ""));
            server.enqueue("GET", "/api/v1/envelope", c.reply);
            // The two branches can share one variable because both decoders return json, which
            // gives both calls the same task type.
            auto task = reading ? client.getWithReader(QStringLiteral("/envelope"), readWhole)
                                : client.get(QStringLiteral("/envelope"), asJson);
            if (c.data) {
                EXPECT_EQ(runTask(std::move(task)), *c.data);
            } else {
                // Dereferenced unchecked, so a table row without data has to carry a failure.
                expectApiException(failureOf<ApiException>(std::move(task)), *c.failure);
            }
        }
    }
}

namespace {
// Notes the parsed body each reply shows the interceptors.
class BodyWitness final : public Interceptor
{
public:
    // Borrows the list; the test declares it before the client that holds this interceptor, so it
    // outlives the interceptor's last write.
    explicit BodyWitness(QList<json> *seen)
        : m_seen(seen)
    {}

    QCoro::Task<ResponseAction> onResponse(HttpResponse response) override
    {
        // Copied before the response is moved on; after the move there might be nothing left to
        // note.
        m_seen->append(response.data);
        co_return ResponseAction::next(std::move(response));
    }

    QCoro::Task<ErrorAction> onError(HttpError error) override
    {
        // Appends null when the error carries no response, so the list still grows by one entry
        // per error.
        m_seen->append(error.response() ? error.response()->data : json());
        co_return ErrorAction::next(std::move(error));
    }

private:
    QList<json> *m_seen;
};
} // namespace

TEST_F(NetworkClientTest, AReaderTakesDataFromTheBytesWhileInterceptorsSeeTheEnvelope)
{
    QList<json> seen;
    AppClientOptions options;
    options.clock = clock;
    options.baseUrl = server.baseUrl();
    options.interceptors = {{InterceptorStage::Reply, std::make_shared<BodyWitness>(&seen)}};
    NetworkClient reading(
        HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options), nullptr);
    // Pulls the elements one by one. The kind is checked before the read, so a non-text element
    // raises JsonTypeError, the one failure in this test that ends up as the wrong-type message.
    const auto texts = [](JsonReader &data) {
        QStringList names;
        data.beginArray();
        while (data.nextElement()) {
            if (data.peek() != JsonReader::Kind::String)
                throw JsonTypeError(QStringLiteral("name 必须是文本"));
            names.append(data.readString());
        }
        return names;
    };
    // Starts a new request on each call, so a reply has to be enqueued before it is used.
    const auto get = [&] { return reading.getWithReader(QStringLiteral("/names"), texts); };

    // A successful envelope: its other members for the interceptors, the
    // last of a repeated `data` for the reader, as a whole parse keeps it.
    server.enqueue("GET", "/api/v1/names",
                   FakeReply::raw(200, R"({"data":["x"],"code":0,"message":"ok","data":["甲","\u4e59"]})",
                                  "application/json"));
    EXPECT_EQ(runTask(get()), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    ASSERT_EQ(seen.size(), 1);
    // The body shown to the interceptor has no `data` at all, not even null: on success the array
    // goes to the reader alone.
    EXPECT_EQ(seen[0], (json{{"code", 0}, {"message", "ok"}}));

    // A failed envelope is parsed whole, so diagnostics keep its data.
    seen.clear();
    server.enqueue("GET", "/api/v1/names",
                   FakeReply::envelope(json{{"left", 1}}, 40001, QStringLiteral("不行")));
    const auto business = failureOf<ApiException>(get());
    expectApiException(business,
                       {ApiExceptionType::business, QStringLiteral("不行"), 40001, 200});
    // Stops the test here if no data was kept, since the next line dereferences it.
    ASSERT_TRUE(business.data());
    EXPECT_EQ((*business.data())["left"], 1);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0]["data"], (json{{"left", 1}}));

    // What the reader refuses, and text that is no JSON inside `data`.
    const QString wrongType = QStringLiteral("服务器返回数据类型异常");
    const QString malformed = QStringLiteral("服务器返回数据格式异常");
    // Only the first body gives the wrong-type text: it is valid JSON and an array, but its second
    // element is a number. The others give the format text: an object where the array should
    // begin, no `data` at all, a trailing comma, and the bytes C0 80, which are not valid UTF-8.
    const std::pair<QByteArray, QString> refused[] = {
        {R"({"code":0,"data":["甲",2]})", wrongType},
        {R"({"code":0,"data":{"a":1}})", malformed},
        {R"({"code":0})", malformed},
        {R"({"code":0,"data":["甲",]})", malformed},
        {"{\"code\":0,\"data\":[\"\xC0\x80\"]}", malformed},
    };
    for (const auto &[body, message] : refused) {
        SCOPED_TRACE(body.toStdString());
        server.enqueue("GET", "/api/v1/names", FakeReply::raw(200, body, "application/json"));
        expectApiException(failureOf<ApiException>(get()),
                           {ApiExceptionType::invalidResponse, message});
    }
}

TEST_F(NetworkClientTest, KeepsTheDataOfABusinessFailure)
{
    // The reply has HTTP status 200, so the failure comes from the envelope's code alone, and its
    // `data` must still reach the caller through the exception.
    server.on("POST", "/api/v1/orders",
              FakeReply::json({{"code", 40901}, {"data", {{"order_id", 9}}}}));
    const auto e = failureOf<ApiException>(client.post(QStringLiteral("/orders"), asJson));
    ASSERT_TRUE(e.data());
    EXPECT_EQ((*e.data())["order_id"], 9);
}

TEST_F(NetworkClientTest, MapsHttpFailuresToTheTextsUsersSee)
{
    struct Case
    {
        FakeReply reply;
        Expected expected;
    };
    const QString failed = QStringLiteral("请求失败，请稍后重试");
    const QString server5xx = QStringLiteral("服务器暂时不可用，请稍后重试");
    // A 5xx hides the server's message behind a fixed text but keeps its code and trace id. A 401
    // is `unauthorized` only when the body says so: with code 40102 it is, while an empty 401 is
    // reported as a server problem. Code 0 in a failed reply counts as no code. Messages are
    // trimmed here, so " 不存在 " loses its spaces and a blank one yields the fallback, unlike an
    // envelope that arrives with status 200.
    const Case cases[] = {
        {FakeReply::json({{"code", 40001}, {"message", "m"}, {"trace_id", "x"}}, 503),
         {ApiExceptionType::server, server5xx, 40001, 503, QStringLiteral("x")}},
        {FakeReply::raw(500), {ApiExceptionType::server, server5xx, {}, 500}},
        {FakeReply::json({{"code", 40102}, {"message", "过期了"}}, 401),
         {ApiExceptionType::unauthorized, QStringLiteral("过期了"), 40102, 401}},
        {FakeReply::raw(401),
         {ApiExceptionType::server, QStringLiteral("暂时无法确认登录状态，请稍后重试"), {}, 401}},
        {FakeReply::json({{"code", 0}, {"message", "  "}}, 404),
         {ApiExceptionType::business, failed, {}, 404}},
        {FakeReply::json({{"code", 40400}, {"message", "  "}}, 404),
         {ApiExceptionType::business, failed, 40400, 404}},
        {FakeReply::json({{"code", 40400}, {"message", " 不存在 "}}, 404),
         {ApiExceptionType::business, QStringLiteral("不存在"), 40400, 404}},
        {FakeReply::json({{"code", 0}, {"message", "参数错误"}}, 400),
         {ApiExceptionType::business, QStringLiteral("参数错误"), {}, 400}},
        {FakeReply::raw(409, "<html>"), {ApiExceptionType::business, failed, {}, 409}},
        {FakeReply::raw(302), {ApiExceptionType::unknown, failed, {}, 302}},
    };
    // A bare client: the mapper alone, no token recovery.
    HttpClientOptions options;
    options.baseUrl = server.baseUrl();
    auto bare = HttpClient::create(options, clock);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.status);
        server.enqueue("GET", "/api/v1/fail", c.reply);
        // Without NetworkClient in between, the failure arrives as a raw HttpError, and the next
        // line maps it by hand.
        const auto error = failureOf<HttpError>(bare->request(QStringLiteral("/fail")));
        const ApiException mapped = ApiExceptionMapper::fromHttpError(error);
        expectApiException(mapped, c.expected);
        // Rows without a business code must still give access to the HttpError behind them. For
        // rows with a code, nothing is claimed about the cause.
        if (!c.expected.code) {
            EXPECT_TRUE(mapped.causeAs<HttpError>()) << "transport failures keep their cause";
        }
    }
}

TEST_F(NetworkClientTest, TellsTimeOutCancellationAndConnectionFailureApart)
{
    server.on("GET", "/api/v1/slow", FakeReply::held());
    auto timingOut = client.get(QStringLiteral("/slow"), asJson);
    // The request has to reach the server before the clock moves. If the clock were advanced
    // first, the time would pass before the request was under way, and its own timeout would not
    // be what is tested.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    clock->advance(15s);
    expectApiException(failureOf<ApiException>(std::move(timingOut)),
                       {ApiExceptionType::timeout, QStringLiteral("网络请求超时，请稍后重试")});

    CancellationToken token;
    RequestArgs args;
    // The test keeps its own handle to the token, so cancelling through it later reaches the
    // request already in flight.
    args.cancelToken = token;
    auto cancelled = client.get(QStringLiteral("/slow"), asJson, args);
    // Waits for two, not one, because the request that timed out above still counts as held.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2; }));
    token.cancel();
    expectApiException(failureOf<ApiException>(std::move(cancelled)),
                       {ApiExceptionType::cancelled, QStringLiteral("请求已取消")});

    AppClientOptions options;
    options.clock = clock;
    // Nothing listens on this port, so the connection itself fails and no HTTP reply exists to
    // map.
    options.baseUrl = FakeRestServer::closedPortOrigin() + "/api/v1";
    NetworkClient offline(HttpClientFactory::buildAppClient({}, session.store(), options), nullptr);
    expectApiException(
        failureOf<ApiException>(offline.get(QStringLiteral("/x"), asJson)),
        {ApiExceptionType::connection, QStringLiteral("网络连接失败，请检查网络设置")});
}

TEST_F(NetworkClientTest, AReplyPastTheByteLimitIsTheUsualFormatError)
{
    // The app's client has both bounds: a few megabytes, and a whole-reply deadline.
    EXPECT_EQ(http->options().maxReplyBytes, HttpClientOptions::kDefaultMaxReplyBytes);
    EXPECT_TRUE(http->options().timeouts.reply.has_value());

    QByteArray huge = R"({"code":0,"data":")";
    // The text alone fills the limit exactly, and the 20 bytes of envelope around it push the
    // reply over.
    huge += QByteArray(HttpClientOptions::kDefaultMaxReplyBytes, 'x') + R"("})";
    server.on("GET", "/api/v1/huge", FakeReply::raw(200, huge, "application/json"));
    expectApiException(
        failureOf<ApiException>(client.get(QStringLiteral("/huge"), asJson)),
        {ApiExceptionType::invalidResponse, QStringLiteral("服务器返回数据格式异常")});

    // A call that needs more says so.
    RequestArgs roomy;
    // Raises the limit for this one request; the client's own options stay as they were.
    roomy.options.maxReplyBytes = 2 * HttpClientOptions::kDefaultMaxReplyBytes;
    // The same reply now gets through, and its text has exactly the default limit's length, which
    // shows that nothing was cut off.
    EXPECT_EQ(runTask(client.get(QStringLiteral("/huge"), asJson, roomy)).get<std::string>().size(),
              std::size_t(HttpClientOptions::kDefaultMaxReplyBytes));
}

TEST_F(NetworkClientTest, TheExceptionTextNamesTypeCodeAndTraceButNeverTheMessage)
{
    // Holds a phone number and a user name, the sort of detail a server message can carry and a
    // log line must not.
    const QString serverText = QStringLiteral("手机号 13812345678 已被 user-42 绑定");
    EXPECT_EQ(ApiException::business(40001, serverText, 200, std::nullopt).toString(),
              QStringLiteral(
                  "ApiException(ApiExceptionType.business, code: 40001, message: [redacted])"));
    // business() chooses the type from the code, so 40102 prints as `unauthorized`. A plain trace
    // id such as t-1_a is printed, while the one below, with a space and a mail address in it, is
    // redacted like the message.
    EXPECT_EQ(ApiException::business(40102, serverText, 401, QStringLiteral("t-1_a")).toString(),
              QStringLiteral("ApiException(ApiExceptionType.unauthorized, code: 40102, "
                             "traceId: t-1_a, message: [redacted])"));
    EXPECT_EQ(ApiException::business(1, serverText, 200, QStringLiteral("mail a@b.cn")).toString(),
              QStringLiteral("ApiException(ApiExceptionType.business, code: 1, "
                             "traceId: [redacted], message: [redacted])"));
    const ApiException timeout(ApiExceptionType::timeout, QStringLiteral("x"));
    EXPECT_EQ(
        timeout.toString(),
        QStringLiteral("ApiException(ApiExceptionType.timeout, code: null, message: [redacted])"));
    // what() and the log helper must give the same redacted text, so no route to a log prints more
    // than toString() does.
    EXPECT_EQ(QString::fromUtf8(timeout.what()), timeout.toString());
    EXPECT_EQ(exceptionLogText(timeout), timeout.toString());
    // Pins the number, so inserting or reordering enumerators ahead of this one fails here instead
    // of shifting the value silently.
    EXPECT_EQ(static_cast<int>(ApiExceptionType::invalidResponse), 7);
}

TEST_F(NetworkClientTest, AFailedRequestDescribesItselfWithoutQueryOrShareToken)
{
    HttpRequest request;
    request.method = "GET";
    request.baseUrl = QStringLiteral("https://api.example.com/api/v1");
    // A full URL in the path, although a base URL is set as well. The description keeps only its
    // path part and replaces the last segment, which is the share token.
    request.path = QStringLiteral(
        "https://api.example.com/api/public/v1/shares/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcd");
    request.queryParameters = {{"phone", "13812345678"}};
    // The transport's text repeats the URL with the phone number, so what() must be built from the
    // request and not from this message. No response is given, which is why the status reads 0.
    const HttpError error(HttpErrorKind::BadResponse, request, std::nullopt,
                          QStringLiteral("Error transferring https://api.example.com/api/public/"
                                         "v1/shares/AbCdEf?phone=13812345678 - server replied"));
    const QString text = QString::fromUtf8(error.what());
    EXPECT_EQ(text, QStringLiteral(
                        "HttpError(badResponse, GET /api/public/v1/shares/[已隐藏], status: 0)"));
    EXPECT_EQ(exceptionLogText(error), text);
    EXPECT_FALSE(error.message().isEmpty()) << "kept for diagnostics, out of what()";
}

namespace {
// Notes what a request carries when it reaches this interceptor.
class Witness final : public Interceptor
{
public:
    // The name tells apart two instances that write to one list. The list is borrowed and has to
    // outlive the client.
    Witness(QString name, QStringList *seen)
        : m_name(std::move(name))
        , m_seen(seen)
    {}

    QCoro::Task<RequestAction> onRequest(HttpRequest request) override
    {
        // Reads the headers before the request is moved on, and notes only whether they are
        // present, not their values.
        m_seen->append(m_name + QStringLiteral(": ") +
                       (request.headers.contains("Authorization") ? "token" : "no token") +
                       QStringLiteral(", ") +
                       (request.headers.contains("X-Request-Id") ? "id" : "no id"));
        co_return RequestAction::next(std::move(request));
    }

private:
    QString m_name;
    QStringList *m_seen;
};
} // namespace

TEST_F(NetworkClientTest, AnAreasInterceptorJoinsAtItsStage)
{
    QStringList seen;
    AppClientOptions options;
    options.clock = clock;
    options.baseUrl = server.baseUrl();
    // Listed with the later stage first on purpose: the result below shows `admission` running
    // before `reply`, so the stage sets the order and not the position in this list.
    options.interceptors = {
        {InterceptorStage::Reply, std::make_shared<Witness>(QStringLiteral("reply"), &seen)},
        {InterceptorStage::Admission,
         std::make_shared<Witness>(QStringLiteral("admission"), &seen)},
    };
    NetworkClient staged(
        HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options), nullptr);
    server.on("GET", "/api/v1/me", FakeReply::envelope({}));
    runTask(staged.get(QStringLiteral("/me"), asJson));
    EXPECT_EQ(seen, (QStringList{"admission: no token, no id", "reply: token, id"}))
        << "an admission interceptor may refuse before anything is spent on the request";
}

TEST_F(NetworkClientTest, DecoderFailuresBecomeInvalidResponses)
{
    server.on("GET", "/api/v1/item", FakeReply::envelope({{"id", 5}, {"tags", {{"a", 1}}}}));
    // Takes a decoder of whatever type, so the cases below differ only in how they read the same
    // reply.
    const auto get = [&](auto decoder) { return client.get(QStringLiteral("/item"), decoder); };

    // `tags` is an object where a list is required. ApiDecoders reports that as a FormatException,
    // which gives the format text and stays available as the cause, with the precise reason kept
    // out of the user's message.
    const auto format = failureOf<ApiException>(get([](const json &d) {
        return ApiDecoders::list(d.at("tags"), [](const json &t) { return t; });
    }));
    expectApiException(
        format, {ApiExceptionType::invalidResponse, QStringLiteral("服务器返回数据格式异常")});
    ASSERT_TRUE(format.causeAs<FormatException>());
    EXPECT_EQ(format.causeAs<FormatException>()->message(),
              QStringLiteral("响应 data 必须是 JSON 数组"));

    const QString wrongType = QStringLiteral("服务器返回数据类型异常");
    // Both cases throw from the JSON library itself, first for a number read as text, then for a
    // key that isn't there. Either one gives the wrong-type text.
    expectApiException(
        failureOf<ApiException>(get([](const json &d) { return d.at("id").get<std::string>(); })),
        {ApiExceptionType::invalidResponse, wrongType});
    expectApiException(
        failureOf<ApiException>(get([](const json &d) { return d.at("missing").get<int>(); })),
        {ApiExceptionType::invalidResponse, wrongType});

    // Anything else is no decoding problem and reaches the caller as it is.
    EXPECT_THROW(runTask(get([](const json &) -> int { throw std::logic_error("bug"); })),
                 std::logic_error);
    EXPECT_EQ(runTask(get([](const json &d) { return ApiDecoders::integer(d.at("id")); })), 5);
}

TEST_F(NetworkClientTest, EveryVerbSendsItsMethodBodyAndQuery)
{
    // The handler echoes the method and the parsed body, so the replies themselves show what was
    // sent.
    for (const char *method : {"POST", "PUT", "PATCH", "DELETE"})
        server.on(method, "/api/v1/thing", [](const RecordedRequest &r) {
            return FakeReply::envelope(
                {{"method", r.method.toStdString()}, {"body", r.jsonBody()}});
        });
    RequestArgs args;
    args.data = json{{"v", 1}};
    args.queryParameters = {{"q", "1"}};
    const QString p = QStringLiteral("/thing");
    EXPECT_EQ(runTask(client.post(p, asJson, args))["method"], "POST");
    EXPECT_EQ(runTask(client.put(p, asJson, args))["body"], json({{"v", 1}}));
    // patch() and postEmpty() take the body as an argument of their own, while the other verbs
    // take it from `args.data`.
    EXPECT_EQ(runTask(client.patch(p, json{{"w", 2}}, asJson))["body"], json({{"w", 2}}));
    EXPECT_EQ(runTask(client.deleteResource(p, asJson, args))["method"], "DELETE");
    runTask(client.postEmpty(p, json{{"x", 3}}));
    // The echo leaves out the query, so it is checked on the recorded request, here for DELETE.
    EXPECT_EQ(server.requestsTo("DELETE", "/api/v1/thing").first().query.queryItemValue("q"),
              QStringLiteral("1"));

    // postEmpty() hands back no data, but it still has to read the envelope: a non-zero code under
    // HTTP 200 must fail like it does elsewhere.
    server.on("POST", "/api/v1/empty-fails", FakeReply::json({{"code", 40001}}));
    EXPECT_EQ(failureOf<ApiException>(client.postEmpty(QStringLiteral("/empty-fails"), {})).code(),
              40001);
    EXPECT_EQ(client.apiBaseUrl(), server.baseUrl());
}

TEST_F(NetworkClientTest, UploadsMultipartWithProgress)
{
    server.on("POST", "/api/v1/media/images", [](const RecordedRequest &r) {
        return FakeReply::envelope(
            {{"type", r.header("content-type")->toStdString()}, {"size", r.body.size()}});
    });
    FormData form;
    form.addFile(QStringLiteral("file"),
                 {QByteArray(10000, 'p'), QStringLiteral("a.png"), "image/png"});
    qint64 lastSent = 0;
    RequestArgs args;
    // Captures `lastSent` by reference, which holds because runTask finishes the upload before the
    // variable goes away.
    args.onSendProgress = [&](qint64 sent, qint64) { lastSent = sent; };
    const json reply = runTask(client.upload(QStringLiteral("/media/images"), form, asJson, args));
    EXPECT_TRUE(QString::fromStdString(reply["type"])
                    .startsWith(QStringLiteral("multipart/form-data; boundary=")));
    // The server's size covers the whole multipart body, so progress has to count the boundaries
    // and part headers too and not just the 10000 bytes of the file.
    EXPECT_EQ(lastSent, reply["size"].get<qint64>());
}

TEST_F(NetworkClientTest, GetGoesThroughAnActiveDisplayCacheWithASortedKey)
{
    // Shares `http` with the fixture's client, so the two differ only in having a cache.
    NetworkClient cached(http, cache);
    EXPECT_TRUE(cached.mobileDisplayCacheEnabled());
    EXPECT_FALSE(client.mobileDisplayCacheEnabled());
    server.on("GET", "/api/v1/me/posts", FakeReply::envelope({{"comment_presentation", "v2"}}));

    RequestArgs first;
    first.offlineSection = QStringLiteral("mine");
    // Given out of order, and with an empty cursor. The expected key has the names sorted, keeps
    // the empty cursor, and also holds `comment_presentation`, which the caller never passed.
    first.queryParameters = {{"b", 1}, {"a", 2}, {"cursor", ""}};
    runTask(cached.get(QStringLiteral("/me/posts"), asJson, first));
    RequestArgs next = first;
    next.offlineView = QStringLiteral("mine:posts");
    next.queryParameters = {{"cursor", "c2"}};
    next.storedCopies = StoredCopies::Skip; // as a pull-to-refresh asks
    runTask(cached.get(QStringLiteral("/me/posts"), asJson, next));
    runTask(cached.get(QStringLiteral("/me/posts"), asJson)); // no section: straight to the network

    // Two calls for three requests: the one without a section went past the cache.
    ASSERT_EQ(cache->calls.size(), 2);
    EXPECT_EQ(
        cache->calls[0].key,
        QStringLiteral(R"(["/me/posts",{"a":2,"b":1,"comment_presentation":"v2","cursor":""}])"));
    // With no view given, the section's name serves as the view; the second call names its own
    // view and that one is used.
    EXPECT_EQ(cache->calls[0].view, QStringLiteral("mine"));
    EXPECT_EQ(cache->calls[0].notice, FailureNotice::Notify);
    EXPECT_EQ(cache->calls[1].view, QStringLiteral("mine:posts"));
    EXPECT_EQ(cache->calls[1].notice, FailureNotice::Silent);
    EXPECT_EQ(cache->calls[0].stored, StoredCopies::Serve);
    EXPECT_EQ(cache->calls[1].stored, StoredCopies::Skip);
    // All three requests reached the server, since this cache fetches on each load and serves
    // nothing stored.
    EXPECT_EQ(server.count("GET", "/api/v1/me/posts"), 3);

    // Switched off on a client already in use, so the client has to ask isActive() for each get
    // and not just once when it is built.
    cache->active = false;
    runTask(cached.get(QStringLiteral("/me/posts"), asJson, first));
    EXPECT_EQ(cache->calls.size(), 2) << "an inactive cache is bypassed";
}

TEST_F(NetworkClientTest, TheCacheChecksWithTheDecoderItselfNotAMovedFromCopy)
{
    server.on("GET", "/api/v1/groups/mine", FakeReply::envelope({{"n", 2}}));
    NetworkClient cached(http, cache);
    // A shared pointer makes a stolen decoder visible: moving the lambda empties its `scale`, and
    // the next call would dereference null. With n = 2 and a scale of 10, an intact decoder gives
    // 20 both times.
    auto scale = std::make_shared<int>(10);
    int checked = 0;
    const auto decoder = [scale, &checked](const json &data) {
        ++checked;
        return data.at("n").get<int>() * *scale; // a moved-from copy has no scale
    };
    RequestArgs args;
    args.offlineSection = QStringLiteral("groups");
    EXPECT_EQ(runTask(cached.get(QStringLiteral("/groups/mine"), decoder, args)), 20);
    EXPECT_EQ(checked, 2) << "once by the cache's check, once for the answer";
}

TEST_F(NetworkClientTest, TheFetchTheCacheKeepsDoesNotKeepTheCacheAlive)
{
    server.on("GET", "/api/v1/groups/mine", FakeReply::envelope({{"items", json::array()}}));
    // Watches the cache without owning it, so it can tell when the last owner has let go.
    std::weak_ptr<RecordingCache> watched = cache;
    {
        // The client lives only in this block, which drops its reference to the cache and proves
        // that the kept fetch works after the client is gone.
        NetworkClient cached(http, cache);
        RequestArgs args;
        args.offlineSection = QStringLiteral("groups");
        runTask(cached.get(QStringLiteral("/groups/mine"), asJson, args));
    }
    ASSERT_TRUE(cache->kept);
    EXPECT_EQ(runTask(cache->kept())["items"], json::array()) << "it still refreshes";
    // Gives up the fixture's reference, the last one expected. A fetch that captured the cache
    // strongly would be owned by the cache it owns, and neither would be freed.
    cache.reset();
    EXPECT_TRUE(watched.expired()) << "no cycle through the fetch it keeps";
}

TEST_F(NetworkClientTest, AFailedWriteWithAnActiveCacheTellsUsersToCheckTheOutcome)
{
    NetworkClient cached(http, cache);
    server.on("POST", "/api/v1/slow", FakeReply::held());
    server.on("GET", "/api/v1/slow", FakeReply::held());
    // The write and the read go to the same path with the same timing, so only the kind of request
    // can explain the different texts.
    auto write = cached.post(QStringLiteral("/slow"), asJson);
    auto read = cached.get(QStringLiteral("/slow"), asJson);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2; }));
    // One step expires both requests, which is why both had to be held first.
    clock->advance(15s);
    // A write that timed out may still have taken effect on the server, so the text asks the user
    // to refresh and look. The read below changes nothing and keeps the ordinary timeout text.
    expectApiException(
        failureOf<ApiException>(std::move(write)),
        {ApiExceptionType::timeout, QStringLiteral("网络连接异常，请联网后刷新确认操作结果")});
    expectApiException(failureOf<ApiException>(std::move(read)),
                       {ApiExceptionType::timeout, QStringLiteral("网络请求超时，请稍后重试")});

    // Here the server did answer, so even with an active cache the write keeps the usual 5xx text.
    server.on("POST", "/api/v1/rejected", FakeReply::raw(500));
    expectApiException(
        failureOf<ApiException>(cached.post(QStringLiteral("/rejected"), asJson)),
        {ApiExceptionType::server, QStringLiteral("服务器暂时不可用，请稍后重试"), {}, 500});
}
