/*
 * Tests the local socket by which a later start passes its share link to the instance already
 * running. The running end lives on the test's thread and answers in its event loop, while the
 * later start blocks on a worker thread. The test's thread therefore has to keep its loop going
 * until the worker is done, which runToEnd sees to. Accepted links come out as linkReceived and
 * anything else as linkRefused, and signal spies count both.
 */
#include "runner/app_instance_channel.h"
#include "runner/share_link_argument.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using orvat::test::waitUntil;

namespace {

const QString kOrigin = QStringLiteral("https://api.sorvane.example");
const QString kLink = kOrigin + QStringLiteral("/s/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");

// Binds the check to kOrigin. Both ends are given this parser, so a link of another host is
// refused.
AppInstanceChannel::LinkParser parser()
{
    return [](const QString &text) { return parseShareLink(text, kOrigin); };
}

// Both ends in this process: the running instance here, the later start's
// blocking hand-off on a thread of its own.
class AppInstanceChannelTest : public ::testing::Test
{
protected:
    // A path in the temporary directory, so that the socket file goes away with it. Only 12 of the
    // 32 hex digits are kept, because the system allows socket paths of little more than 100
    // bytes.
    QString uniqueName() const
    {
        return dir.filePath(QUuid::createUuid().toString(QUuid::Id128).left(12));
    }

    // Returns whether the later start's hand-off succeeded. The thread uses this function's locals
    // by reference, which holds only because runToEnd waits for the thread before returning.
    bool handOffFromAnotherStart(const QString &name, const QString &link)
    {
        // Starts at -1, so a thread that never came to an answer counts as a failed hand-off too.
        std::atomic<int> answer{-1};
        std::unique_ptr<QThread> start(QThread::create([&] {
            const AppInstanceChannel later(name, parser());
            answer = later.handOff(link) ? 1 : 0;
        }));
        runToEnd(*start);
        return answer.load() == 1;
    }

    // What the running instance answers a raw connection that sends `bytes`.
    QByteArray rawExchange(const QString &name, const QByteArray &bytes)
    {
        // Needs no lock: only the worker writes it, and it is read here after runToEnd has waited
        // for the thread.
        QByteArray received;
        std::atomic<bool> done{false};
        std::unique_ptr<QThread> start(QThread::create([&] {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (socket.waitForConnected(3000)) {
                socket.write(bytes);
                socket.waitForBytesWritten(3000);
                // Reads until the running instance closes the connection or sends nothing for 3
                // seconds. The readAll after the loop picks up bytes that came in together with
                // the disconnect.
                while (socket.state() == QLocalSocket::ConnectedState &&
                       socket.waitForReadyRead(3000))
                    received += socket.readAll();
                received += socket.readAll();
            }
            done = true;
        }));
        runToEnd(*start);
        EXPECT_TRUE(done.load());
        return received;
    }

    // Runs the event loop here (the running instance answers in it) until
    // the thread is done; its end is an event, so the loop wakes for it.
    static void runToEnd(QThread &thread)
    {
        // Belongs to this thread, so the finished signal from the worker is queued to this loop
        // and the plain bool is set and read on one thread. The connection is made before the
        // start, so a thread that ends at once is not missed.
        QObject here;
        bool finished = false;
        QObject::connect(&thread, &QThread::finished, &here, [&finished] { finished = true; });
        thread.start();
        EXPECT_TRUE(waitUntil([&] { return finished; }));
        // The finished signal comes shortly before the thread has really ended, and a QThread must
        // not be deleted while it still runs.
        thread.wait();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AppInstanceChannelTest, ALaterStartHandsItsLinkToTheRunningOne)
{
    const QString name = uniqueName();
    AppInstanceChannel running(name, parser());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &AppInstanceChannel::linkReceived);

    EXPECT_TRUE(handOffFromAnotherStart(name, kLink));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toString(), kLink);

    // And again: the instance keeps listening.
    EXPECT_TRUE(handOffFromAnotherStart(name, kLink));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
}

TEST_F(AppInstanceChannelTest, WithoutARunningInstanceTheStartGoesOnByItself)
{
    const QString name = uniqueName();
    // Nobody listens under this name, so the hand-off can be called on this thread: no other end
    // needs the event loop to answer.
    const AppInstanceChannel alone(name, parser());
    EXPECT_FALSE(alone.isInstanceRunning());
    EXPECT_FALSE(alone.handOff(kLink));
}

TEST_F(AppInstanceChannelTest, WhatArrivesIsCheckedAsTheCommandLineIs)
{
    const QString name = uniqueName();
    AppInstanceChannel running(name, parser());
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &AppInstanceChannel::linkReceived);
    QSignalSpy refused(&running, &AppInstanceChannel::linkRefused);

    struct Case
    {
        const char *what;
        QByteArray bytes;
        QByteArray answer;
    };
    // A refused line is answered with "no". Input that is too long and has no line end gets no
    // answer at all, but still counts as a refusal.
    const Case cases[] = {
        {"a link of another host",
         QByteArrayLiteral("https://evil.example/s/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde\n"),
         QByteArrayLiteral("no\n")},
        {"a command", QByteArrayLiteral("rm -rf /\n"), QByteArrayLiteral("no\n")},
        {"the link with bytes outside ASCII", kLink.toUtf8() + QByteArrayLiteral("\xc3\xa9\n"),
         QByteArrayLiteral("no\n")},
        {"more than a link without a line end", QByteArray(kShareLinkMaxLength + 10, 'a'),
         QByteArray()},
    };
    int refusals = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rawExchange(name, c.bytes), c.answer);
        ++refusals;
        // Waits for each refusal before the next case, so that a missing one is reported under the
        // case it belongs to.
        ASSERT_TRUE(waitUntil([&] { return refused.size() == refusals; }));
    }
    EXPECT_TRUE(received.isEmpty());

    // Only the first line counts; what follows it is not read as a second link.
    EXPECT_EQ(rawExchange(name, kLink.toUtf8() + '\n' + kLink.toUtf8() + '\n'),
              QByteArrayLiteral("ok\n"));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toString(), kLink);
}

TEST_F(AppInstanceChannelTest, ASocketLeftByAnEndedInstanceIsReplacedALiveOneIsNot)
{
    const QString name = uniqueName();
    {
        // An ordinary file takes the place of the socket file an ended instance leaves behind. A
        // socket cannot be bound to a path that exists, so listen has to clear it first.
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    AppInstanceChannel first(name, parser());
    EXPECT_TRUE(first.listen());

    // Here the name is in live use. The failed listen must leave the first instance's socket
    // alone, which the hand-off at the end proves.
    AppInstanceChannel second(name, parser());
    EXPECT_TRUE(second.isInstanceRunning());
    EXPECT_FALSE(second.listen()) << "the running instance keeps its socket";
    QSignalSpy received(&first, &AppInstanceChannel::linkReceived);
    EXPECT_TRUE(handOffFromAnotherStart(name, kLink));
    EXPECT_TRUE(waitUntil([&] { return received.size() == 1; }));
}

TEST(AppInstanceChannelName, OnePerUserAndProfile)
{
    // The path is normalised before it is turned into a name: a trailing slash or a detour through
    // x/.. gives the same name, another directory a different one.
    const QString a =
        AppInstanceChannel::serverNameFor(QStringLiteral("/home/u/.local/share/Sorvane"));
    EXPECT_EQ(a,
              AppInstanceChannel::serverNameFor(QStringLiteral("/home/u/.local/share/Sorvane/")));
    EXPECT_EQ(
        a, AppInstanceChannel::serverNameFor(QStringLiteral("/home/u/.local/share/x/../Sorvane")));
    EXPECT_NE(
        a, AppInstanceChannel::serverNameFor(QStringLiteral("/work/second-client/data/Sorvane")));
    // Socket paths are limited to about 108 bytes on Linux, so the name has to stay short however
    // long the profile's path is.
    EXPECT_LE(a.size(), 100);
    EXPECT_FALSE(a.contains(QStringLiteral("home/u/.local")))
        << "the profile's path is hashed into the name";
}
