/*
 * Tests the companion repository at the level of single requests: the URL it builds, how ids are
 * escaped, the body and key it sends, and which failures it reports. Most tests are tables whose
 * rows hold a lambda that starts one operation; a loop gives each row a fresh CompanionWorld with
 * the gate open, runs the task and inspects what the server recorded. The later tests cover the
 * tie between a repository and its session, and the providers that read through it.
 */
#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_repository.h"
#include "companion_world.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/wait_until.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

using Repo = std::shared_ptr<CompanionRepository>;

// Turns a task of any result type into a plain one, so operations with different results fit the
// one std::function signature used by the tables. A failure still passes through the co_await to
// the caller; only the value is lost.
template <typename T> QCoro::Task<> dropResult(QCoro::Task<T> task)
{
    // The task was taken by value, so it lives in this coroutine's frame until it has finished.
    co_await std::move(task);
}

// Without an argument this is an empty page, enough for a test that looks only at the request. The
// cursor is null in either case.
FakeReply pageReply(const json &items = json::array())
{
    return FakeReply::envelope({{"items", items}, {"next_cursor", nullptr}});
}

// The smallest body for a write that needs only the expected version.
OrderedJson versionBody(qint64 version)
{
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = version;
    return body;
}

TEST(CompanionRepository, TheV2BaseIsResolvedFromTheClientsBase)
{
    struct Case
    {
        const char *base;
        const char *url;
    };
    // Only the closing v1 becomes v2. Slashes after it are dropped, and a prefix such as /gateway
    // stays in front.
    const Case cases[] = {
        {"https://api.example.cn/api/v1", "https://api.example.cn/api/v2/companion/bookings/7"},
        {"https://api.example.cn/api/v1///", "https://api.example.cn/api/v2/companion/bookings/7"},
        {"http://127.0.0.1:8080/api/v1/", "http://127.0.0.1:8080/api/v2/companion/bookings/7"},
        {"https://api.example.cn/gateway/api/v1",
         "https://api.example.cn/gateway/api/v2/companion/bookings/7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(NetworkCompanionRepository::companionV2Url(QString::fromLatin1(c.base),
                                                             QStringLiteral("/bookings/7")),
                  QString::fromLatin1(c.url));
    }

    // Over the wire, from a base with three trailing slashes: same host, v2 path.
    CompanionWorld w(companionUser(), QStringLiteral("///"));
    // The status path keeps the three slashes, because v1 paths are appended to the base as it
    // stands. The v2 path scripted next has none, which shows that it is resolved separately.
    w.allowCompanion(QStringLiteral("/api/v1///companion/status"));
    w.server.on("GET", kCompanionV2 + QStringLiteral("/bookings/101"),
                FakeReply::envelope(companionBookingJson("101")));
    const CompanionBooking booking = runTask(w.repository()->booking(QStringLiteral("101")));
    EXPECT_EQ(booking.id, QStringLiteral("101"));
    EXPECT_EQ(booking.allowedActions,
              (QStringList{QStringLiteral("accept"), QStringLiteral("reject")}));
    const auto sent = w.server.requestsTo("GET", kCompanionV2 + QStringLiteral("/bookings/101"));
    // Stops the test here when the count is wrong, as the next check indexes the first request.
    ASSERT_EQ(sent.size(), 1);
    // The token goes along: the v2 URL is on the API's own origin.
    EXPECT_EQ(sent[0].header("authorization"), QByteArray("Bearer t-42"));
}

// Every identifier becomes exactly one segment, whichever operation sends it,
// and a dot segment or an empty id is refused before anything is sent.
TEST(CompanionRepository, IdentifiersAreOneSegmentAndDotSegmentsAreRefused)
{
    // One row for each operation that puts an id in its path. The same prefix and suffix serve
    // twice: around the plain id to script the reply, and around the escaped one to check the raw
    // path.
    struct Operation
    {
        const char *name;
        QByteArray method;
        QString prefix; // the path before the id
        QString suffix; // the path after it
        std::function<QCoro::Task<>(Repo, QString)> send;
    };
    const Operation operations[] = {
        {"booking read",
         "GET",
         kCompanionV2 + QStringLiteral("/bookings/"),
         {},
         [](Repo r, QString id) { return dropResult(r->booking(id)); }},
        {"booking action", "POST", kCompanionV1 + QStringLiteral("/bookings/"),
         QStringLiteral("/cancel"),
         [](Repo r, QString id) {
             return r->bookingAction(id, QStringLiteral("cancel"), versionBody(4),
                                     QStringLiteral("k-1"));
         }},
        {"grant revocation", "POST", kCompanionV1 + QStringLiteral("/delegate-grants/"),
         QStringLiteral("/revoke"),
         [](Repo r, QString id) {
             // The path is put together in steps: a fixed start, the id as one escaped segment,
             // then a fixed tail. It is moved into command and not used afterwards.
             CompanionPath path("/delegate-grants");
             path.id(id).then(QStringLiteral("/revoke"));
             return r->command(std::move(path), versionBody(2), QStringLiteral("k-2"));
         }},
    };
    struct Id
    {
        QString id;
        const char *segment; // nullptr: refused
    };
    // Slash and space are escaped, and Chinese text goes out as its UTF-8 bytes, three for each
    // character here. A percent sign is escaped too: "%2e%2e" becomes "%252e%252e", which decodes
    // back to the id itself and not to "..". Letters, digits, dot, tilde, underscore and hyphen
    // pass unchanged.
    const Id ids[] = {
        {QStringLiteral("a/b c"), "a%2Fb%20c"},
        {QStringLiteral("订单"), "%E8%AE%A2%E5%8D%95"},
        {QStringLiteral("%2e%2e"), "%252e%252e"},
        {QStringLiteral("a.b~c_d-1"), "a.b~c_d-1"},
        {QStringLiteral(".."), nullptr},
        {QStringLiteral("."), nullptr},
        {QString(), nullptr},
    };
    for (const Operation &op : operations) {
        for (const Id &id : ids) {
            SCOPED_TRACE(std::string(op.name) + " " + id.id.toStdString());
            CompanionWorld w;
            w.allowCompanion();
            // Counted in the handler, so the test knows that the scripted reply was the one used,
            // and used once. The capture by reference is sound because the counter is declared
            // before the task.
            int answered = 0;
            const FakeRestServer::Handler handler = [&answered](const RecordedRequest &) {
                ++answered;
                return FakeReply::envelope(companionBookingJson("x"));
            };
            if (id.segment) {
                // Replies are matched on the decoded path, where the id "a/b c" looks like two
                // segments. Matching alone can't prove that it was sent as one; the raw path below
                // does.
                const QString decoded = op.prefix + id.id + op.suffix;
                w.server.on(op.method, decoded, handler);
            }
            // The operation starts outside failureOf, so a refusal has to arrive through the task.
            // If building the path threw straight from the lambda, the exception would end the
            // test here.
            auto task = op.send(w.repository(), id.id);
            if (!id.segment) {
                // An id of ".", ".." or nothing fails with the same text as a record that lacks
                // its id.
                const auto error = failureOf<ApiException>(std::move(task));
                EXPECT_EQ(error.message(), QStringLiteral("服务数据缺少标识"));
                EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
                // Only the gate's status read went out.
                EXPECT_EQ(w.server.requests().size(), w.server.count("GET", kCompanionStatus));
                continue;
            }
            runTask(std::move(task));
            ASSERT_EQ(answered, 1);
            // The gate's status read goes out first, so the last request is the operation under
            // test.
            const RecordedRequest &sent = w.server.requests().last();
            EXPECT_EQ(sent.rawPath, op.prefix + QString::fromLatin1(id.segment) + op.suffix);
        }
    }
    // A booking action named by the server is one segment as well.
    for (const QString &action : {QStringLiteral(".."), QStringLiteral(".")}) {
        // The id is valid in this case; the action alone is what gets refused.
        CompanionWorld w;
        w.allowCompanion();
        const auto error = failureOf<ApiException>(w.repository()->bookingAction(
            QStringLiteral("101"), action, versionBody(4), QStringLiteral("k")));
        EXPECT_EQ(error.message(), QStringLiteral("服务数据缺少标识"));
        EXPECT_EQ(w.server.requests().size(), w.server.count("GET", kCompanionStatus));
    }
    {
        CompanionWorld w;
        w.allowCompanion();
        // An action with a slash is sent, not refused: the decoded path ends in x/y, the raw one
        // in x%2Fy.
        w.server.on("POST", kCompanionV1 + QStringLiteral("/bookings/101/x/y"),
                    FakeReply::envelope(nullptr));
        runTask(w.repository()->bookingAction(QStringLiteral("101"), QStringLiteral("x/y"),
                                              versionBody(4), QStringLiteral("k")));
        // last() needs a non-empty list, so the test stops here if nothing was sent.
        ASSERT_FALSE(w.server.requests().isEmpty());
        EXPECT_EQ(w.server.requests().last().rawPath,
                  kCompanionV1 + QStringLiteral("/bookings/101/x%2Fy"));
    }
    // The helper called directly: it returns the escaped segment, and for a dot segment it throws
    // at once, with no task involved.
    EXPECT_EQ(companionPathSegment(QStringLiteral("a/b")), QStringLiteral("a%2Fb"));
    EXPECT_THROW(companionPathSegment(QStringLiteral("..")), ApiException);
}

// Each named operation: its method, path, query and body, and the key on writes.
TEST(CompanionRepository, NamedOperationsSendWhatTheServiceExpects)
{
    // A row states the whole request expected of one operation, along with a reply that operation
    // can decode.
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        FakeReply reply;
        std::function<QCoro::Task<>(Repo)> send;
        const char *query; // sorted "k=v&..."
        const char *body;  // compact JSON, "" for none
        bool keyed;
    };
    // The rows capture this lambda, the quote body and the date by reference. All three are
    // declared before the table and outlive the loop that runs it.
    const auto drop = [](auto task) { return dropResult(std::move(task)); };
    const FakeReply quote = FakeReply::envelope({{"id", "q1"}, {"total_minor", 100}});
    const FakeReply request = FakeReply::envelope({{"id", "cr1"}, {"version", 1}});
    // Field order matters here too: the body is compared as text, with product_id before adults.
    OrderedJson quoteBody = OrderedJson::object();
    quoteBody["product_id"] = "p1";
    quoteBody["adults"] = 2;
    // Eight in the morning at +08:00 is midnight UTC on 1 March. The calendar row therefore
    // expects its from value in UTC with milliseconds, and 31 days later is midnight on 1 April.
    const QDateTime from =
        QDateTime::fromString(QStringLiteral("2026-03-01T08:00:00+08:00"), Qt::ISODate);
    // Paths are written decoded, so the product "p 1" appears with its space. The reads carry no
    // key, while the POST rows and the DELETE do; the DELETE also has a body with the expected
    // version.
    const Case cases[] = {
        {"products", "GET", kCompanionV1 + "/products", pageReply(),
         [&](Repo r) { return drop(r->products()); }, "", "", false},
        {"product", "GET", kCompanionV1 + "/products/p 1", FakeReply::envelope({{"id", "p 1"}}),
         [&](Repo r) { return drop(r->product("p 1")); }, "", "", false},
        {"demand options", "GET", kCompanionV1 + "/demand-options", pageReply(),
         [&](Repo r) { return drop(r->demandOptions()); }, "", "", false},
        {"quote", "POST", kCompanionV1 + "/quotes", quote,
         [&](Repo r) { return drop(r->quote(quoteBody, "k-q")); }, "",
         R"({"product_id":"p1","adults":2})", true},
        {"demand quote", "POST", kCompanionV1 + "/demand-quotes", quote,
         [&](Repo r) { return drop(r->demandQuote(quoteBody, "k-q")); }, "",
         R"({"product_id":"p1","adults":2})", true},
        {"direct demand quote v2", "POST", kCompanionV2 + "/direct-demand-quotes", quote,
         [&](Repo r) { return drop(r->directDemandQuoteV2(quoteBody, "k-q")); }, "",
         R"({"product_id":"p1","adults":2})", true},
        {"create booking", "POST", kCompanionV1 + "/bookings",
         FakeReply::envelope(companionBookingJson("9")),
         [&](Repo r) { return drop(r->createBooking(versionBody(0), "k-b")); }, "",
         R"({"expected_version":0})", true},
        {"payment", "GET", kCompanionV1 + "/payment-attempts/p1",
         FakeReply::envelope({{"id", "p1"}, {"status", "PENDING"}}),
         [&](Repo r) { return drop(r->payment("p1")); }, "", "", false},
        {"code", "POST", kCompanionV1 + "/bookings/101/confirmation-code",
         FakeReply::envelope({{"code", "123456"}}),
         [&](Repo r) { return drop(r->code("101", 6, "start", "k-c")); }, "",
         R"({"expected_version":6,"action":"start"})", true},
        {"changes", "GET", kCompanionV1 + "/bookings/101/changes", pageReply(),
         [&](Repo r) { return drop(r->changes("101")); }, "", "", false},
        {"messages without cursor", "GET", kCompanionV1 + "/bookings/101/messages", pageReply(),
         [&](Repo r) { return drop(r->messages("101", std::nullopt)); }, "", "", false},
        {"messages with cursor", "GET", kCompanionV1 + "/bookings/101/messages", pageReply(),
         [&](Repo r) { return drop(r->messages("101", QStringLiteral("c2"))); }, "cursor=c2", "",
         false},
        {"send message", "POST", kCompanionV1 + "/bookings/101/messages",
         FakeReply::envelope(nullptr), [&](Repo r) { return r->sendMessage("101", "到了", "k-m"); },
         "", R"({"text":"到了"})", true},
        {"cancellation requests", "GET", kCompanionV1 + "/bookings/101/cancellation-requests",
         pageReply(), [&](Repo r) { return drop(r->cancellationRequests("101")); }, "", "", false},
        {"request cancellation", "POST", kCompanionV1 + "/bookings/101/cancellation-requests",
         request,
         [&](Repo r) { return drop(r->requestCancellation("101", versionBody(5), "k-r")); }, "",
         R"({"expected_version":5})", true},
        {"decide cancellation", "POST", kCompanionV1 + "/cancellation-requests/cr1/decisions",
         request, [&](Repo r) { return drop(r->decideCancellation("cr1", versionBody(1), "k-d")); },
         "", R"({"expected_version":1})", true},
        {"provider profile", "GET", kCompanionV2 + "/provider/profile",
         FakeReply::envelope({{"status", "approved"}}), [&](Repo r) { return drop(r->provider()); },
         "", "", false},
        {"calendar", "GET", kCompanionV2 + "/provider/calendar", pageReply(),
         [&](Repo r) { return drop(r->calendar(from, from.addDays(31))); },
         "from=2026-03-01T00:00:00.000Z&to=2026-04-01T00:00:00.000Z", "", false},
        {"add date range", "POST", kCompanionV1 + "/provider/calendar/date-ranges",
         FakeReply::envelope(nullptr),
         [&](Repo r) { return r->addAvailableDateRange("2026-03-01", "2026-03-05", "k-a"); }, "",
         R"({"start_date":"2026-03-01","end_date":"2026-03-05"})", true},
        {"remove calendar entry", "DELETE", kCompanionV1 + "/provider/calendar/e1",
         FakeReply::envelope(nullptr), [&](Repo r) { return r->removeCalendar("e1", 3, "k-e"); },
         "", R"({"expected_version":3})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanionWorld w;
        w.allowCompanion();
        // The reply is scripted for exactly this method and path, and the count below confirms
        // that one request arrived there.
        w.server.on(c.method, c.path, c.reply);
        runTask(c.send(w.repository()));
        const auto sent = w.server.requestsTo(c.method, c.path);
        ASSERT_EQ(sent.size(), 1);
        QList<std::pair<QString, QString>> query = sent[0].query.queryItems(QUrl::FullyDecoded);
        // Sorted to match the order used in the table, where from comes before to. An operation
        // without parameters gives an empty string.
        std::sort(query.begin(), query.end());
        QStringList pairs;
        for (const auto &[k, v] : query)
            pairs.append(k + u'=' + v);
        EXPECT_EQ(pairs.join(u'&'), QString::fromUtf8(c.query));
        // Compared byte for byte, so a change in field order or spacing fails as well as a wrong
        // value. An empty string stands for no body at all.
        EXPECT_EQ(sent[0].body, QByteArray(c.body));
        // Only the presence of the key is compared, not its text.
        EXPECT_EQ(sent[0].header("idempotency-key").has_value(), c.keyed);
    }
}

TEST(CompanionRepository, RecordFailuresKeepTheirOwnText)
{
    struct Case
    {
        const char *name;
        json data;
        ApiExceptionType type;
        const char *message; // nullptr: any
    };
    // In the second row the booking has its id and only the review inside it lacks one, so the
    // check must reach nested records. In the last row data is a list where an object is due;
    // there the type is checked but the text is left open.
    const Case cases[] = {
        {"booking without id",
         {{"status", "BOOKED"}},
         ApiExceptionType::invalidResponse,
         "服务数据缺少标识"},
        {"review without id", companionBookingJson("101", {{"review", {{"rating", 5}}}}),
         ApiExceptionType::invalidResponse, "服务数据缺少标识"},
        {"data not an object", json::array(), ApiExceptionType::invalidResponse, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanionWorld w;
        w.allowCompanion();
        w.server.on("GET", kCompanionV2 + QStringLiteral("/bookings/101"),
                    FakeReply::envelope(c.data));
        const auto error = failureOf<ApiException>(w.repository()->booking(QStringLiteral("101")));
        EXPECT_EQ(error.type(), c.type);
        if (c.message) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
    {
        CompanionWorld w;
        w.allowCompanion();
        // The second item is the number 2 and not an object. One bad record fails the whole page;
        // it is not skipped in favour of the good one.
        w.server.on("GET", kCompanionBookings,
                    FakeReply::envelope({{"items", {{{"id", "1"}}, 2}}}));
        const auto error = failureOf<ApiException>(
            w.repository()->bookings(QStringLiteral("buyer"), std::nullopt));
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
}

// Reads belong to the session that built the repository; writes, once sent,
// are never cut short by the client.
TEST(CompanionRepository, ReadsEndWithTheSessionWritesDoNot)
{
    {
        // A read whose answer comes after the sign-out.
        CompanionWorld w;
        w.allowCompanion();
        w.server.on("GET", kCompanionV2 + QStringLiteral("/bookings/101"), FakeReply::held());
        auto read = w.repository()->booking(QStringLiteral("101"));
        // Waits until the read is in flight, so the sign-out falls between request and answer.
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
        w.session().clear();
        // The answer is a complete booking, so the failure can come only from the session having
        // ended.
        w.server.release(FakeReply::envelope(companionBookingJson("101")));
        EXPECT_EQ(failureOf<ApiException>(std::move(read)).message(),
                  QStringLiteral("登录会话已结束"));
    }
    {
        // A read asked of the repository of an ended session sends nothing.
        CompanionWorld w;
        w.allowCompanion();
        // The pointer is taken before the other sign-in and kept, so the call below still goes to
        // the first session's repository.
        const Repo repository = w.repository();
        w.signIn(companionUser("43"));
        const auto error = failureOf<ApiException>(repository->booking(QStringLiteral("101")));
        EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
        // The count of zero shows that the session is checked before sending, not only when the
        // answer arrives.
        EXPECT_EQ(w.server.count("GET", kCompanionV2 + QStringLiteral("/bookings/101")), 0);
    }
    {
        // A write sent before the sign-out completes with its answer.
        CompanionWorld w;
        w.allowCompanion();
        const QString path = kCompanionV1 + QStringLiteral("/bookings/101/cancellation-requests");
        w.server.on("POST", path, FakeReply::held());
        auto write = w.repository()->requestCancellation(QStringLiteral("101"), versionBody(4),
                                                         QStringLiteral("k-w"));
        ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));
        // The same sign-out that makes the read above fail. Here the outcome must still reach the
        // caller, since the server may already have acted on the write.
        w.session().clear();
        w.server.release(
            FakeReply::envelope({{"id", "cr9"}, {"booking_id", "101"}, {"version", 1}}));
        // The answer is decoded as usual after the sign-out, not just awaited.
        const CompanionCancellationRequest request = runTask(std::move(write));
        EXPECT_EQ(request.id, QStringLiteral("cr9"));
        const auto sent = w.server.requestsTo("POST", path);
        ASSERT_EQ(sent.size(), 1);
        // The key given by the caller is sent unchanged.
        EXPECT_EQ(sent[0].header("idempotency-key"), QByteArray("k-w"));
    }
}

TEST(CompanionProviders, BookingCalendarAndFilteredListsReadThroughTheRepository)
{
    CompanionWorld w;
    w.allowCompanion();
    w.server.on("GET", kCompanionV2 + QStringLiteral("/bookings/101"),
                FakeReply::envelope(companionBookingJson("101")));
    w.server.on("GET", kCompanionV2 + QStringLiteral("/provider/calendar"), pageReply());
    w.server.on("GET", kCompanionBookings, pageReply());

    auto booking =
        w.container.listen(companionBookingProvider(QStringLiteral("101")), [](const auto &) {});
    // Version 4 comes from the booking fixture, so the value has made the whole way from server to
    // provider.
    EXPECT_EQ(
        runTask(w.container.read(companionBookingProvider(QStringLiteral("101")).future()).result())
            .version,
        4);

    const QDateTime from =
        QDateTime::fromString(QStringLiteral("2026-03-01T00:00:00Z"), Qt::ISODate);
    // The provider is given only the start of the range and works out the end itself: for 1 March
    // it asks up to 1 April, as checked below.
    auto calendar = w.container.listen(companionCalendarProvider(from), [](const auto &) {});
    runTask(w.container.read(companionCalendarProvider(from).future()).result());
    const auto sentCalendar =
        w.server.requestsTo("GET", kCompanionV2 + QStringLiteral("/provider/calendar"));
    ASSERT_EQ(sentCalendar.size(), 1);
    EXPECT_EQ(sentCalendar[0].query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded),
              QStringLiteral("2026-03-01T00:00:00.000Z"));
    EXPECT_EQ(sentCalendar[0].query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded),
              QStringLiteral("2026-04-01T00:00:00.000Z"));

    // The group is "service" and the field between scope and group is left empty. The one query
    // object serves both listen and read, so they share an entry and a single list request goes
    // out.
    const CompanionFilteredBookingQuery query{QStringLiteral("provider"), std::nullopt,
                                              QStringLiteral("service")};
    auto filtered =
        w.container.listen(companionFilteredBookingsProvider(query), [](const auto &) {});
    runTask(w.container.read(companionFilteredBookingsProvider(query).future()).result());
    const auto sentList = w.server.requestsTo("GET", kCompanionBookings);
    ASSERT_EQ(sentList.size(), 1);
    EXPECT_EQ(sentList[0].query.queryItemValue(QStringLiteral("status_group")),
              QStringLiteral("service"));
    EXPECT_EQ(sentList[0].query.queryItemValue(QStringLiteral("scope")),
              QStringLiteral("provider"));
}

} // namespace
