/*
 * Runs the attachment downloader against a local HTTPS server and checks bodies, limits,
 * redirects, address checks, cancellation and time-outs. Two kinds of time are at work: socket
 * traffic is awaited in real time, while the downloader's timers run on a virtual clock that moves
 * when a test advances it. The time-out tests therefore first confirm that the connection or the
 * data has arrived, then step the clock. Held requests are answered by hand, and their index keeps
 * counting across the requests of one test.
 */
#include "app/services/media/attachment_downloader.h"
#include "app/services/media/attachment_errors.h"
#include "app/services/media/attachment_limits.h"
#include "loopback_https_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;
using Server = test::LoopbackHttpsServer;

namespace {

class AttachmentDownloaderTest : public test::VirtualClockTest
{
protected:
    QCoro::Task<QByteArray> download(const QString &path, AttachmentDownloadOptions options = {})
    {
        return downloader.downloadChatAttachment(server.url(path), std::move(options));
    }

    // Waits (in real time, for the network) until the download has ended.
    template <typename T> bool waitDone(const test::TaskProbe<T> &probe)
    {
        return test::waitUntil([&] { return probe.done(); });
    }

    // Returns a copy of the error the download ended with. An empty result means that it did not
    // end in time or that it delivered a body. An error of another type passes through to the test
    // framework, so a wrong exception is not mistaken for a missing one.
    template <typename E, typename T> std::optional<E> failure(const test::TaskProbe<T> &probe)
    {
        if (!waitDone(probe))
            return std::nullopt;
        try {
            probe.value();
        } catch (const E &e) {
            return e;
        }
        return std::nullopt;
    }

    // Declared before the downloader, whose initializer takes the client TLS settings from it;
    // members are built in this order and destroyed in reverse.
    Server server;
    AttachmentDownloader downloader{clock, server.clientTls()};
};

// The placeholder turns a missing error into a readable mismatch rather than a read of an empty
// optional.
QString stateMessage(const std::optional<AttachmentStateException> &e)
{
    return e ? e->message() : QStringLiteral("<no state error>");
}

} // namespace

TEST_F(AttachmentDownloaderTest, ReturnsTheBodyWithOrWithoutABound)
{
    const QByteArray body(5000, 'x');
    // The three framings differ in how the client learns where the body ends: a length up front, a
    // final chunk, or the closing of the connection.
    server.serve("/length", Server::response(200, body));
    server.serve("/chunked", Server::response(200, body, Server::Framing::Chunked));
    server.serve("/close", Server::response(200, body, Server::Framing::UntilClose));
    for (const char *path : {"/length", "/chunked", "/close"}) {
        test::TaskProbe<QByteArray> unbounded(download(path));
        ASSERT_TRUE(waitDone(unbounded)) << path;
        EXPECT_EQ(unbounded.value(), body) << path;

        AttachmentDownloadOptions exact;
        exact.maxBytes = body.size();
        test::TaskProbe<QByteArray> bounded(download(path, exact));
        ASSERT_TRUE(waitDone(bounded)) << path;
        EXPECT_EQ(bounded.value(), body) << path << ": a body of exactly the bound is accepted";
    }
    EXPECT_EQ(clock.pendingTimers(), 0) << "every timer of a finished download is gone";
}

TEST_F(AttachmentDownloaderTest, ABodyOverTheBoundFails)
{
    const QByteArray body(5001, 'x');
    // Without a length up front the bound can only be found while reading.
    server.serve("/chunked", Server::response(200, body, Server::Framing::Chunked));
    server.serve("/close", Server::response(200, body, Server::Framing::UntilClose));
    for (const char *path : {"/chunked", "/close"}) {
        AttachmentDownloadOptions options;
        options.maxBytes = 5000;
        test::TaskProbe<QByteArray> probe(download(path, options));
        EXPECT_EQ(stateMessage(failure<AttachmentStateException>(probe)),
                  QStringLiteral("图片超过保存大小限制"))
            << path;
    }
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AttachmentDownloaderTest, AnAnnouncedOversizeBodyFailsBeforeItArrives)
{
    // The server announces more than the bound, sends a little and then
    // nothing: only a check of the announced length ends the download.
    server.hold("/huge");
    server.hold("/default-cap");
    AttachmentDownloadOptions options;
    // 100 against an announced 1,000,000: the three bytes sent stay under the bound and the
    // connection is left open, so neither counting bytes nor reaching the end of the body could
    // produce this error.
    options.maxBytes = 100;
    test::TaskProbe<QByteArray> bounded(download("/huge", options));
    ASSERT_TRUE(server.waitForHeld(1));
    server.held(0)->write(Server::head(200, 1'000'000) + "abc");
    EXPECT_EQ(stateMessage(failure<AttachmentStateException>(bounded)),
              QStringLiteral("图片超过保存大小限制"));

    // Without a bound of the caller's the default cap still holds.
    test::TaskProbe<QByteArray> unbounded(download("/default-cap"));
    ASSERT_TRUE(server.waitForHeld(2));
    // The second held request overall, though the first on this path. One byte above the cap is
    // the smallest length to refuse.
    server.held(1)->write(Server::head(200, kDefaultAttachmentMaxBytes + 1) + "abc");
    EXPECT_EQ(stateMessage(failure<AttachmentStateException>(unbounded)),
              QStringLiteral("图片超过保存大小限制"));
}

TEST_F(AttachmentDownloaderTest, AnEmptyBodyIsNothingReceived)
{
    server.serve("/empty", Server::response(200, {}));
    AttachmentDownloadOptions bounded;
    bounded.maxBytes = 10;
    // A 200 without any bytes is an error of its own, with or without a bound, rather than an
    // empty result.
    for (const auto &options : {AttachmentDownloadOptions{}, bounded}) {
        test::TaskProbe<QByteArray> probe(download("/empty", options));
        EXPECT_EQ(stateMessage(failure<AttachmentStateException>(probe)),
                  QStringLiteral("附件为空"));
    }
}

TEST_F(AttachmentDownloaderTest, AnErrorStatusIsNotSavedAsTheAttachment)
{
    server.serve("/gone", Server::response(404, "<html>not here</html>"));
    server.serve("/broken", Server::response(500, "oops"));
    for (const auto &[path, status] : {std::pair{"/gone", 404}, std::pair{"/broken", 500}}) {
        test::TaskProbe<QByteArray> probe(download(path));
        const auto error = failure<AttachmentDownloadException>(probe);
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->httpStatus(), status);
    }
}

TEST_F(AttachmentDownloaderTest, FollowsARedirect)
{
    server.serve("/moved", Server::response(302, "", Server::Framing::ContentLength,
                                            "Location: " + server.url("/real").toUtf8() + "\r\n"));
    server.serve("/real", Server::response(200, "image"));
    AttachmentDownloadOptions options;
    options.maxBytes = 100;
    test::TaskProbe<QByteArray> probe(download("/moved", options));
    ASSERT_TRUE(waitDone(probe));
    EXPECT_EQ(probe.value(), QByteArray("image"));
}

TEST_F(AttachmentDownloaderTest, RefusesAnythingButHttpsOrThisMachinesHttpBeforeAnyRequest)
{
    const QString port = QString::number(server.serverPort());
    // In order: plain http to another machine, a foreign scheme on this one, https without a host,
    // a bare path, text that is no address, and a null string.
    const QString addresses[] = {
        "http://192.0.2.1:" + port + "/a.png", "ftp://127.0.0.1:" + port + "/a.png",
        QStringLiteral("https:///a.png"),      QStringLiteral("/a.png"),
        QStringLiteral("not a url at all %%"), QString(),
    };
    for (const QString &address : addresses) {
        try {
            test::runTask(downloader.downloadChatAttachment(address));
            ADD_FAILURE() << qPrintable(address) << ": accepted";
        } catch (const AttachmentFormatException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("附件地址无效")) << qPrintable(address);
        }
    }
    test::drainEvents();
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

// Local builds serve their pictures from the stand-in over plain http.
TEST_F(AttachmentDownloaderTest, PlainHttpFromThisMachineIsDownloaded)
{
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        QTcpSocket *socket = plain.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            // The length matches the five letters of the body. Closing right after write() loses
            // nothing, since disconnectFromHost() first sends what is still buffered.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nimage");
            socket->disconnectFromHost();
        });
    });
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/a.png").arg(plain.serverPort());
    test::TaskProbe<QByteArray> probe(downloader.downloadChatAttachment(address));
    ASSERT_TRUE(waitDone(probe));
    EXPECT_EQ(probe.value(), QByteArray("image"));
}

TEST_F(AttachmentDownloaderTest, AnInactiveCallerStopsIt)
{
    bool active = false;
    AttachmentDownloadOptions options;
    // Captured by reference, so changing the variable steers downloads that already hold a copy of
    // these options.
    options.isActive = [&] { return active; };
    server.hold("/slow");

    test::TaskProbe<QByteArray> before(download("/slow", options));
    EXPECT_EQ(stateMessage(failure<AttachmentStateException>(before)),
              QStringLiteral("保存已取消"));
    test::drainEvents();
    EXPECT_TRUE(server.requestedPaths().isEmpty()) << "no request once the caller is gone";

    active = true;
    test::TaskProbe<QByteArray> during(download("/slow", options));
    ASSERT_TRUE(server.waitForHeld(1));
    server.held(0)->write(Server::openEndedHead(200) + "part");
    advance(1s);
    EXPECT_FALSE(during.done());
    active = false;
    // One step of 100 ms must be enough for the periodic check to notice.
    advance(100ms);
    EXPECT_EQ(stateMessage(failure<AttachmentStateException>(during)),
              QStringLiteral("保存已取消"));
    EXPECT_EQ(clock.pendingTimers(), 0) << "the check stops with the download";

    // The next piece to arrive is not taken either, even before the periodic check.
    active = true;
    test::TaskProbe<QByteArray> nextPiece(download("/slow", options));
    ASSERT_TRUE(server.waitForHeld(2));
    active = false;
    // The clock is not advanced from here on, so the periodic check cannot fire; the error has to
    // come from the check made when this piece arrives.
    server.held(1)->write(Server::openEndedHead(200) + "part");
    EXPECT_EQ(stateMessage(failure<AttachmentStateException>(nextPiece)),
              QStringLiteral("保存已取消"));
}

TEST_F(AttachmentDownloaderTest, CancellingStopsIt)
{
    server.hold("/slow");
    AttachmentDownloadOptions options;
    test::TaskProbe<QByteArray> probe(download("/slow", options));
    ASSERT_TRUE(server.waitForHeld(1));
    server.held(0)->write(Server::openEndedHead(200) + "part");
    settle();
    EXPECT_FALSE(probe.done());

    // The download holds its own copy of the options, so this works only because copies of the
    // token share one state.
    options.cancellation.cancel();
    const auto error = failure<CancelledException>(probe);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), CancellationReason::Cancelled);
    EXPECT_EQ(clock.pendingTimers(), 0);

    // A token that is already cancelled sends nothing.
    test::TaskProbe<QByteArray> late(download("/slow", options));
    EXPECT_TRUE(failure<CancelledException>(late));
    test::drainEvents();
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

TEST_F(AttachmentDownloaderTest, AServerThatGoesQuietTimesOutAfterTwoMinutes)
{
    // The isActive check before each piece read tells the test the piece arrived.
    server.hold("/quiet");
    int checks = 0;
    AttachmentDownloadOptions options;
    options.isActive = [&] { return ++checks > 0; };
    test::TaskProbe<QByteArray> probe(download("/quiet", options));
    ASSERT_TRUE(server.waitForHeld(1));
    // Taken once the request is held, so checks made before sending do not count as the piece.
    // With the clock standing still, no periodic check can raise the number either.
    const int checksBefore = checks;
    server.held(0)->write(Server::openEndedHead(200) + "start");
    ASSERT_TRUE(test::waitUntil([&] { return checks > checksBefore; }));
    // 119 s and then 1 s more make exactly 120 s since the piece, which pins the limit from both
    // sides.
    advance(119s);
    EXPECT_FALSE(probe.done());
    advance(1s);
    const auto error = failure<CancelledException>(probe);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), CancellationReason::TimedOut);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(AttachmentDownloaderTest, AServerThatNeverAnswersTheConnectionTimesOutAfterThirtySeconds)
{
    // Accepts TCP connections but never takes part in the TLS handshake.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("https://127.0.0.1:%1/a.png").arg(mute.serverPort());
    test::TaskProbe<QByteArray> probe(downloader.downloadChatAttachment(url));
    // The clock stands still during this wait, so the steps below add up to 30 s from the start of
    // the download, all spent with TCP connected and the handshake open.
    ASSERT_TRUE(test::waitUntil([&] { return mute.hasPendingConnections(); }));
    advance(29s);
    EXPECT_FALSE(probe.done());
    advance(1s);
    const auto error = failure<CancelledException>(probe);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), CancellationReason::TimedOut);
}

TEST_F(AttachmentDownloaderTest, ABoundedDownloadHasATwoMinuteDeadlineAndDataKeepsOthersAlive)
{
    // The server sends a piece at 0 s and at 61 s, so the client never waits two
    // minutes for data. Each piece is read after an isActive check, which tells
    // the test that the piece has reached the client.
    server.hold("/trickle");
    int checks = 0;
    AttachmentDownloadOptions bounded;
    bounded.maxBytes = 1000;
    bounded.isActive = [&] { return ++checks > 0; };
    AttachmentDownloadOptions unbounded;
    // Both downloads share one counter, so a piece read by both raises it by two.
    unbounded.isActive = bounded.isActive;

    test::TaskProbe<QByteArray> withBound(download("/trickle", bounded));
    test::TaskProbe<QByteArray> withoutBound(download("/trickle", unbounded));
    ASSERT_TRUE(server.waitForHeld(2));
    // Which connection is whose is not known; both get every piece.
    const auto sendToBoth = [&](const QByteArray &piece) {
        for (int i = 0; i < 2; ++i)
            if (QSslSocket *socket = server.held(i))
                socket->write(piece);
    };
    const auto sendPiece = [&](const QByteArray &piece) {
        // Read before sending, so earlier checks, periodic ones included, are not taken for this
        // piece.
        const int seen = checks;
        sendToBoth(piece);
        // Both clients check once per piece read.
        return test::waitUntil([&] { return checks >= seen + 2; });
    };
    ASSERT_TRUE(sendPiece(Server::openEndedHead(200) + "first"));
    advance(61s);
    ASSERT_TRUE(sendPiece("second"));
    // 61 s + 58 s = 119 s, one second before the deadline. At 120 s the last piece is only 59 s
    // old, so the time-out that follows cannot be the one for a quiet server.
    advance(58s);
    EXPECT_FALSE(withBound.done());
    advance(1s);
    const auto error = failure<CancelledException>(withBound);
    ASSERT_TRUE(error) << "the bounded download passed its deadline";
    EXPECT_EQ(error->reason(), CancellationReason::TimedOut);

    // This brings the clock to 180 s, 119 s after the second piece: past the bounded deadline, yet
    // still inside the two minutes allowed between pieces.
    advance(60s);
    EXPECT_FALSE(withoutBound.done()) << "59 s without data is no time-out";
    // Not sendPiece, which waits for two checks: with the bounded download over, one client is
    // left to make them.
    sendToBoth("third");
    // The body was sent without a length, so closing the connection is what marks its end.
    for (int i = 0; i < 2; ++i)
        if (QSslSocket *socket = server.held(i))
            socket->disconnectFromHost();
    ASSERT_TRUE(waitDone(withoutBound));
    EXPECT_EQ(withoutBound.value(), QByteArray("firstsecondthird"));
    EXPECT_EQ(clock.pendingTimers(), 0);
}
