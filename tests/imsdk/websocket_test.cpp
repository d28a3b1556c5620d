/*
 * Runs the IM SDK against the simulated service over real loopback WebSockets. Devices connect to
 * a host that wraps the fixture's service, so a test can act through the SDK and then look at
 * either the device's recorded events or the service's own state. Other tests bypass the SDK with
 * raw sockets to see how the host treats bad frames, origins and Host headers, and one replaces
 * the host with a misbehaving server. Socket traffic arrives asynchronously, so effects are
 * awaited with waitUntil, while SDK delays are driven by advancing the fixture's clock.
 */
#include "im_sim_fixture.h"
#include "imsdk/sim/im_sim_websocket_host.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Puts a listening host in front of the base fixture's service. As a member of the derived class,
// the host is destroyed before the base fixture is.
class WebSocketTest : public ImSimTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running against a host that has no port.
        ASSERT_TRUE(host.listen()) << host.errorString().toStdString();
        device(); // registers the accounts
    }

    // Builds a device with its own SDK and connection, and returns it once it is connected and
    // logged in. The checks are EXPECT because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    std::unique_ptr<Device> remoteDevice(const QString &user)
    {
        auto d = std::make_unique<Device>();
        d->sdk = createWebSocketImSdk(host.url(), clock);
        initialiseDevice(*d);
        // Login is sent only after the connection is reported up.
        EXPECT_TRUE(
            waitUntil([&] { return d->heard->count(QStringLiteral("connectSuccess")) > 0; }));
        const auto login = await(d->sdk->login(user, sig(user)));
        EXPECT_EQ(login.code, 0) << login.desc.toStdString();
        return d;
    }

    // Port 0 lets the system pick a free port, so tests must ask the host for its url or port
    // after listen().
    ImSimWebSocketHost host{service, QHostAddress::LocalHost, 0};
};

TEST_F(WebSocketTest, TwoDevicesExchangeAMessageReceiptsAndARecall)
{
    auto alice = remoteDevice(QStringLiteral("alice"));
    auto bob = remoteDevice(QStringLiteral("bob"));
    EXPECT_EQ(host.connectionCount(), 2);

    const V2TimMessage sent = sendText(*alice, QStringLiteral("bob"), QStringLiteral("你好 bob"));
    ASSERT_TRUE(sent.msgID());
    ASSERT_TRUE(waitUntil([&] { return !bob->heard->received.isEmpty(); }));
    const V2TimMessage received = bob->heard->received.first();
    EXPECT_EQ(received.msgID(), sent.msgID());
    EXPECT_EQ(received.textElem()->text(), QStringLiteral("你好 bob"));
    EXPECT_EQ(received.sender(), QStringLiteral("alice"));

    // Bob clearing his unread count is what produces the read receipt Alice waits for next.
    ASSERT_EQ(
        await(bob->conversations().cleanConversationUnreadMessageCount(QStringLiteral("c2c_alice")))
            .code,
        0);
    ASSERT_TRUE(waitUntil([&] { return !alice->heard->c2cReceipts.isEmpty(); }));
    EXPECT_EQ(alice->heard->c2cReceipts.first().userID(), QStringLiteral("bob"));

    ASSERT_EQ(await(alice->messages().revokeMessage(sent)).code, 0);
    ASSERT_TRUE(waitUntil([&] { return !bob->heard->revoked.isEmpty(); }));
    EXPECT_EQ(bob->heard->revoked.first(), *sent.msgID());

    // A group with read receipts, over the same wire.
    const QString group =
        script.createGroup(QStringLiteral("alice"), QStringLiteral("g1"), {QStringLiteral("bob")});
    const V2TimMessage asked = sendGroupText(*alice, group, QStringLiteral("all read?"), true);
    // Bob already holds the first direct message, so a count of 3 means two more have arrived
    // since, not just the group text.
    ASSERT_TRUE(waitUntil([&] { return bob->heard->received.size() >= 3; }));
    ASSERT_EQ(await(bob->messages().sendMessageReadReceipts({*asked.msgID()})).code, 0);
    ASSERT_TRUE(waitUntil([&] { return !alice->heard->groupReceipts.isEmpty(); }));
    EXPECT_EQ(alice->heard->groupReceipts.first().readCount(), 1);
}

TEST_F(WebSocketTest, ALostConnectionIsReopenedAndTheDeviceLogsInAgain)
{
    auto alice = remoteDevice(QStringLiteral("alice"));
    // The port is kept before closing because Alice's SDK was given the old URL; the new host must
    // listen at the same place to be found.
    const quint16 port = host.port();
    host.close();
    // Without this wait, the later check for a login could be satisfied by the old session that
    // the service had not yet dropped.
    ASSERT_TRUE(waitUntil([&] { return !service.isLoggedIn(QStringLiteral("alice")); }));
    ImSimWebSocketHost again(service, QHostAddress::LocalHost, port);
    ASSERT_TRUE(again.listen());
    // Drops the events of the first connection and its loss, so that the list starts with the
    // reconnection.
    alice->heard->events.clear();
    advance(1s); // the first reconnection wait
    // The test never calls login again, so this login must come from the SDK itself.
    ASSERT_TRUE(waitUntil([&] { return service.isLoggedIn(QStringLiteral("alice")); }));
    // Only the first two events are compared, as others may follow them.
    EXPECT_EQ(alice->heard->events.mid(0, 2), QStringList({"connecting", "connectSuccess"}));
    EXPECT_EQ(await(alice->conversations().getConversationList(QStringLiteral("0"))).code, 0);
}

TEST_F(WebSocketTest, TheHostAnswersBadFramesAndStaysUp)
{
    QWebSocket raw;
    QStringList answers;
    QObject::connect(&raw, &QWebSocket::textMessageReceived,
                     [&](const QString &text) { answers << text; });
    raw.open(host.url());
    ASSERT_TRUE(waitUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }));

    // Sends one frame and returns the newest answer, relying on the host to answer each frame sent
    // this way. The count taken beforehand keeps an older answer from being mistaken for the new
    // one; if none comes, the result is an empty Json.
    auto exchange = [&](const QString &frame) -> Json {
        const int before = answers.size();
        raw.sendTextMessage(frame);
        EXPECT_TRUE(waitUntil([&] { return answers.size() > before; })) << frame.toStdString();
        return answers.size() > before ? parseJson(answers.last().toUtf8()) : Json();
    };
    // Text that cannot be parsed has no id to reply to, so the answer is an "error" frame rather
    // than a "response".
    EXPECT_EQ(exchange(QStringLiteral("garbage"))["type"], "error");
    Json early =
        exchange(QStringLiteral(R"({"v":1,"type":"request","id":5,"method":"login","params":{}})"));
    EXPECT_EQ(early["id"], 5);
    EXPECT_EQ(early["code"], ERR_WIRE_PROTOCOL); // hello first
    EXPECT_EQ(exchange(QStringLiteral(R"({"v":1,"type":"hello","client":"raw"})"))["type"],
              "welcome");
    struct Case
    {
        const char *frame;
        int code;
    };
    // These run after hello but before a successful login. The attempt with id 8 fails on its
    // signature, so id 9 still finds the socket logged out. Ids 10 and 11 break the frame format
    // itself, yet their ids are readable, so they too are answered as responses.
    const Case cases[] = {
        {R"({"v":1,"type":"request","id":6,"method":"selfDestruct","params":{}})",
         ERR_INVALID_PARAMETERS},
        {R"({"v":1,"type":"request","id":7,"method":"login","params":{"user_id":5}})",
         ERR_INVALID_PARAMETERS},
        {R"({"v":1,"type":"request","id":8,"method":"login","params":{"sdk_app_id":1400000001,"user_id":"alice","user_sig":"x"}})",
         ERR_SVR_SIG_INVALID},
        {R"({"v":1,"type":"request","id":9,"method":"sendMessage","params":{}})",
         ERR_SDK_NOT_LOGGED_IN},
        {R"({"v":1,"type":"request","id":10,"method":"getUserStatus","params":[]})",
         ERR_WIRE_PROTOCOL},
        {R"({"v":3,"type":"request","id":11,"method":"getUserStatus","params":{}})",
         ERR_WIRE_PROTOCOL},
    };
    for (const auto &c : cases) {
        const Json answer = exchange(QString::fromUtf8(c.frame));
        EXPECT_EQ(answer["type"], "response") << c.frame;
        EXPECT_EQ(answer["code"], c.code) << c.frame;
    }
    // The literal macro takes its length from the array, so the leading zero byte does not cut the
    // message to nothing.
    raw.sendBinaryMessage(QByteArrayLiteral("\x00\x01"));
    // The last answer so far was a "response" to id 11, so this cannot pass before the binary
    // message is answered.
    ASSERT_TRUE(waitUntil([&] { return parseJson(answers.last().toUtf8())["type"] == "error"; }));

    // A logged-in device's calls are checked just as strictly.
    const Json login = exchange(
        QStringLiteral(
            R"({"v":1,"type":"request","id":20,"method":"login","params":{"sdk_app_id":1400000001,"user_id":"bob","user_sig":"%1"}})")
            .arg(sig("bob")));
    EXPECT_EQ(login["code"], 0);
    // Bob is logged in now and the envelopes are well formed, so the refusal comes from the
    // parameters: a conversation type of 7, for instance, a next_seq that is not a number, or blob
    // data that is not base64.
    const char *badCalls[] = {
        R"({"v":1,"type":"request","id":21,"method":"sendMessage","params":{"message":{"message_elements":[{"elem_type":1}]},"receiver":"alice"}})",
        R"({"v":1,"type":"request","id":22,"method":"sendMessage","params":{"message":{"message_elements":[{"elem_type":3,"image_list":[{"uuid":"nope","type":0,"width":1,"height":1,"size":1}]}]},"receiver":"alice"}})",
        R"({"v":1,"type":"request","id":23,"method":"getHistoryMessageList","params":{"conversation_type":7,"target":"alice","count":1}})",
        R"({"v":1,"type":"request","id":24,"method":"getConversationList","params":{"next_seq":"abc"}})",
        R"({"v":1,"type":"request","id":25,"method":"uploadBlob","params":{"name":"x","data":"***"}})",
        R"({"v":1,"type":"request","id":26,"method":"createGroup","params":{"group_type":"Work","group_name":"g","member_list":[7]}})",
    };
    for (const char *frame : badCalls)
        EXPECT_EQ(exchange(QString::fromUtf8(frame))["code"], ERR_INVALID_PARAMETERS) << frame;

    // The host still serves a proper device.
    auto alice = remoteDevice(QStringLiteral("alice"));
    // Bob counts as online through the raw socket, which shows that the bad calls did not cost it
    // its login.
    EXPECT_EQ(await(alice->sdk->getUserStatus({QStringLiteral("bob")})).data->first().statusType(),
              V2TIM_USER_STATUS_ONLINE);

    // A socket that keeps sending bad frames is closed.
    for (int i = 0; i <= ImSimWebSocketHost::MaxBadFrames; ++i)
        raw.sendTextMessage(QStringLiteral("bad"));
    ASSERT_TRUE(waitUntil([&] { return raw.state() == QAbstractSocket::UnconnectedState; }));
    // Closing the socket must also end the login made over it.
    ASSERT_TRUE(waitUntil([&] { return !service.isLoggedIn(QStringLiteral("bob")); }));
}

TEST_F(WebSocketTest, ABrowserOriginIsRefused)
{
    // The constructor argument is sent as the Origin header, which is how a web page's connection
    // differs from a device's.
    QWebSocket page(QStringLiteral("https://evil.example"));
    bool closed = false;
    QObject::connect(&page, &QWebSocket::disconnected, [&] { closed = true; });
    page.open(host.url());
    // Waits for the end of the connection, not for a failed opening, since a refusal may follow a
    // completed handshake.
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(host.connectionCount(), 0);
}

TEST_F(WebSocketTest, OnlyTheLoopbackNamesWithTheHostsPortAreServed)
{
    // A page on a domain that resolves to 127.0.0.1 sends its own name as Host.
    const QByteArray port = QByteArray::number(host.port());
    struct Case
    {
        QByteArray host;
        bool served;
    };
    // The last two cases have the right address but the wrong port: one is off by one, and the
    // other names none, which in HTTP means 80 and not the port the system picked.
    const Case cases[] = {
        {"127.0.0.1:" + port, true},
        {"localhost:" + port, true},
        {"evil.example:" + port, false},
        {"127.0.0.1:" + QByteArray::number(host.port() + 1), false},
        {"127.0.0.1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host.constData());
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, host.port());
        ASSERT_TRUE(raw.waitForConnected(5000));
        // The handshake is written by hand so that the Host header can differ from the address
        // really connected to.
        raw.write("GET / HTTP/1.1\r\nHost: " + c.host +
                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  "Sec-WebSocket-Version: 13\r\n\r\n");
        QByteArray answer;
        bool closed = false;
        QObject::connect(&raw, &QTcpSocket::disconnected, [&closed] { closed = true; });
        // Served: the host keeps the connection. Refused: a close frame
        // follows the handshake's answer, or the connection ends.
        ASSERT_TRUE(waitUntil([&] {
            answer += raw.readAll();
            const qsizetype end = answer.indexOf("\r\n\r\n");
            // The header block ends at a blank line, and "end + 4" skips those four characters.
            // Bytes beyond that point are WebSocket data, here the close frame of a refusal.
            return closed || host.connectionCount() > 0 || (end >= 0 && answer.size() > end + 4);
        }));
        EXPECT_EQ(host.connectionCount(), c.served ? 1 : 0);
        raw.abort();
        // The next case decides by the same connection count, so it must start from zero.
        ASSERT_TRUE(waitUntil([&] { return host.connectionCount() == 0; }));
    }
}

// A service that answers in broken ways, to see the SDK keep its footing.
class BrokenService : public QObject
{
public:
    BrokenService()
    {
        // Listens on a port chosen by the system, which url() then reads back.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *socket = server.nextPendingConnection();
            socket->setParent(this); // the server does not own what it hands out
            QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                             [this, socket](const QString &text) { answer(socket, text); });
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())); }

    // Counts login requests received, so a test can tell when one has reached the server.
    int logins = 0;

private:
    // Greets with a valid welcome placed between unparsable text and two pushes whose data is
    // wrong, then spoils the first login's response.
    void answer(QWebSocket *socket, const QString &text)
    {
        const Json frame = parseJson(text.toUtf8());
        if (frame["type"] == "hello") {
            socket->sendTextMessage(QStringLiteral("{not json"));
            socket->sendTextMessage(QStringLiteral(R"({"v":1,"type":"welcome","server_time":1})"));
            socket->sendTextMessage(
                QStringLiteral(R"({"v":1,"type":"push","event":"newMessage","data":"oops"})"));
            socket->sendTextMessage(
                QStringLiteral(R"({"v":1,"type":"push","event":"newMessage","data":{}})"));
            return;
        }
        // The short circuit means that only login frames raise the counter.
        if (frame["method"] == "login" && ++logins == 1) {
            // The id is echoed so that the SDK can match the response to its call; only the code,
            // a string instead of a number, is wrong.
            const qint64 id = frame["id"].get<qint64>();
            socket->sendTextMessage(
                QStringLiteral(R"({"v":1,"type":"response","id":%1,"code":"zero"})").arg(id));
        }
        // Later logins are never answered.
    }

    QWebSocketServer server{QStringLiteral("broken"), QWebSocketServer::NonSecureMode};
};

TEST_F(WebSocketTest, TheSdkDropsBrokenFramesAndTimesOutSilence)
{
    BrokenService broken;
    Device d;
    d.sdk = createWebSocketImSdk(broken.url(), clock);
    initialiseDevice(d);
    // Reaching connectSuccess shows that the unparsable text sent ahead of the welcome did not end
    // the connection.
    ASSERT_TRUE(waitUntil([&] { return d.heard->count(QStringLiteral("connectSuccess")) > 0; }));
    EXPECT_TRUE(d.heard->received.isEmpty());

    // The first login is answered with code "zero", which must end the call with an error instead
    // of leaving it pending.
    EXPECT_EQ(await(d.sdk->login(QStringLiteral("alice"), QStringLiteral("sig"))).code,
              ERR_WIRE_PROTOCOL);
    // The probe holds the unfinished call, so the test can move the clock while it is pending;
    // await would block here.
    TaskProbe<V2TimCallback> silent(d.sdk->login(QStringLiteral("alice"), QStringLiteral("sig")));
    // The request must have been sent before the clock moves, so that the time advanced counts
    // against it.
    ASSERT_TRUE(waitUntil([&] { return broken.logins == 2; }));
    // Brackets the timeout: still pending after 29 seconds, finished at 30.
    advance(29s);
    EXPECT_FALSE(silent.done());
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return silent.done(); }));
    EXPECT_EQ(silent.value().code, ERR_SDK_TIMEOUT);
}

} // namespace
