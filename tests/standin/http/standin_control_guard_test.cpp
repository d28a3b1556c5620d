// What a web page open in the developer's browser could send to the stand-in:
// every control route refuses it through the one check before any route is
// looked for, and the service answers only its own loopback names.
#include "tests/standin/standin_fixture.h"

#include <QRegularExpression>
#include <QSet>

using namespace orvat;
using namespace orvat::test;

namespace {

using Route = std::pair<QByteArray, QString>;

class StandinControlGuard : public StandinFixture
{
protected:
    void SetUp() override
    {
        testMode = true; // the test-only control routes too
        StandinFixture::SetUp();
    }

    QList<Route> controlRoutes() const
    {
        QList<Route> control;
        for (const Route &route : server->routes()) {
            if (route.second.startsWith(QLatin1String("/control/")))
                control.append(route);
        }
        return control;
    }

    // A path of the pattern, every "{…}" segment filled.
    static QString pathOf(const QString &pattern)
    {
        static const QRegularExpression parameter(QStringLiteral("\\{[^/}]*\\}"));
        QString path = pattern;
        return path.replace(parameter, QStringLiteral("1"));
    }

    // The status line's code of a request written byte for byte.
    int rawStatus(const QByteArray &request)
    {
        const auto socket = rawSend(server->port(), request);
        QByteArray answer;
        runUntil([&] {
            answer += socket->readAll();
            return answer.contains("\r\n") || socket->state() != QAbstractSocket::ConnectedState;
        });
        return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
    }
};

TEST_F(StandinControlGuard, EveryControlRouteRefusesWhatAWebPageCouldSend)
{
    const QList<Route> routes = controlRoutes();
    ASSERT_GT(routes.size(), 40);
    const StandinHttp::Headers json{{"Content-Type", "application/json"}};
    struct Attempt
    {
        const char *what;
        QByteArray body;
        StandinHttp::Headers headers;
        bool writesOnly; // a read without a body needs no content type
        int status;
        qint64 code;
    };
    const QByteArray body = R"({"phone":"13800000001","count":1})";
    const Attempt attempts[] = {
        {"a page's Origin", body, json + StandinHttp::Headers{{"Origin", "https://evil.example"}},
         false, 403, 40301},
        {"a null Origin", body, json + StandinHttp::Headers{{"Origin", "null"}}, false, 403, 40301},
        {"a browser's Sec-Fetch-Site", body,
         json + StandinHttp::Headers{{"Sec-Fetch-Site", "cross-site"}}, false, 403, 40301},
        {"the address bar's Sec-Fetch-Site", {}, {{"Sec-Fetch-Site", "none"}}, false, 403, 40301},
        {"a JSON body without a content type", body, {}, true, 415, 41500},
        {"a form post",
         "phone=13800000001",
         {{"Content-Type", "application/x-www-form-urlencoded"}},
         true,
         415,
         41500},
        {"a multipart form",
         "--x--",
         {{"Content-Type", "multipart/form-data; boundary=x"}},
         true,
         415,
         41500},
        {"text/plain", body, {{"Content-Type", "text/plain;charset=UTF-8"}}, true, 415, 41500},
    };
    for (const auto &[method, pattern] : routes) {
        for (const Attempt &attempt : attempts) {
            if (attempt.writesOnly && method == "GET")
                continue;
            SCOPED_TRACE(
                QStringLiteral("%1 %2: %3")
                    .arg(QString::fromLatin1(method), pattern, QString::fromLatin1(attempt.what))
                    .toStdString());
            requestLog.clear();
            const HttpResult result =
                http->send(method, pathOf(pattern), attempt.body, attempt.headers);
            EXPECT_EQ(result.status, attempt.status);
            EXPECT_EQ(result.code(), attempt.code);
            // Refused before any route was looked for: no handler ran.
            EXPECT_EQ(requestLog.size(), 1);
            EXPECT_TRUE(requestLog.value(0).contains(QLatin1String("route=/control/-")))
                << requestLog.value(0).toStdString();
        }
    }

    // Unregistered paths under /control/ are refused the same way.
    EXPECT_EQ(http->send("GET", QStringLiteral("/control/not-there"), {},
                         {{"Origin", "https://evil.example"}})
                  .status,
              403);
    // A tool on this machine still gets through.
    EXPECT_EQ(http->json("PUT", QStringLiteral("/control/me/read-faults"),
                         {{"phone", "13800000001"}, {"count", 0}, {"status", 503}})
                  .status,
              200);
}

TEST_F(StandinControlGuard, EveryRouteOnlyTheControlAddsLivesUnderControl)
{
    // So the check, which looks at the path, sees every one of them.
    const QList<Route> withControl = server->routes();
    controlEnabled = false;
    testMode = false;
    restart();
    const QList<Route> without = server->routes();
    const QSet<Route> plain(without.cbegin(), without.cend());
    int added = 0;
    for (const Route &route : withControl) {
        if (plain.contains(route))
            continue;
        ++added;
        EXPECT_TRUE(route.second.startsWith(QLatin1String("/control/")))
            << route.first.constData() << ' ' << route.second.toStdString();
    }
    EXPECT_GT(added, 40);
    for (const Route &route : without)
        EXPECT_FALSE(route.second.startsWith(QLatin1String("/control")))
            << route.second.toStdString();
}

TEST_F(StandinControlGuard, OnlyTheLoopbackNamesOfItsOwnPortAreAnswered)
{
    const QByteArray port = QByteArray::number(server->port());
    struct Case
    {
        QByteArray host;
        int status;
    };
    const Case cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LOCALHOST:" + port, 200},
        {"[::1]:" + port, 200},
        // A page on a domain that resolves to 127.0.0.1 sends its own name.
        {"evil.example:" + port, 421},
        {"127.0.0.1.evil.example:" + port, 421},
        {"127.0.0.1:" + QByteArray::number(server->port() + 1), 421},
        {"127.0.0.1", 421},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.constData());
        EXPECT_EQ(
            rawStatus("GET /api/v1/interest-categories HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n"),
            c.status);
        // The control's reads too, before anything else is looked at.
        EXPECT_EQ(rawStatus("GET /control/reports?phone=13800000001 HTTP/1.1\r\nHost: " + c.host +
                            "\r\n\r\n"),
                  c.status);
    }
}

} // namespace
