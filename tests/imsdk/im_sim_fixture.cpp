/*
 * Runs the SDK in process for the tests: it builds devices whose listeners write what they hear
 * into a shared Heard record, and wraps asynchronous calls so that they return plain values. A
 * test usually starts at loggedIn, which makes a device, registers its listeners, logs in and
 * settles; it then sends and reads through the helpers and compares the recorded events. Devices
 * of one test share the fixture's service and clock, which is how one hears what another did.
 * Callbacks can arrive after the call that caused them has answered, so settle before looking at
 * the record.
 */
#include "im_sim_fixture.h"

#include <gtest/gtest.h>

namespace orvat::test {

// Matches by prefix, so "message:" counts new messages whatever their ids, and an empty prefix
// counts every event. A short prefix can catch more than one kind: "progress:1" also matches
// "progress:10" and "progress:100".
int Heard::count(const QString &prefix) const
{
    int n = 0;
    for (const auto &event : events) {
        if (event.startsWith(prefix))
            ++n;
    }
    return n;
}

void initialiseDevice(Device &device, qint64 appId)
{
    // The lambdas hold this shared pointer, not the Device, so a callback that comes after the
    // Device is gone still writes to a live record. Tests should clear the record's lists in
    // place: a new Heard put into the device would not be seen by these lambdas.
    auto heard = device.heard;
    device.sdkListener = std::make_shared<V2TimSDKListener>();
    device.sdkListener->onConnecting = [heard] { heard->events << QStringLiteral("connecting"); };
    device.sdkListener->onConnectSuccess = [heard] {
        heard->events << QStringLiteral("connectSuccess");
    };
    // The description is left out of the event, so tests compare the code alone, as in
    // "connectFailed:6200".
    device.sdkListener->onConnectFailed = [heard](int code, const QString &) {
        heard->events << QStringLiteral("connectFailed:%1").arg(code);
    };
    device.sdkListener->onKickedOffline = [heard] { heard->events << QStringLiteral("kicked"); };
    device.sdkListener->onUserSigExpired = [heard] {
        heard->events << QStringLiteral("sigExpired");
    };
    device.sdkListener->onUserStatusChanged = [heard](const QList<V2TimUserStatus> &list) {
        // One callback may carry several users; each gets an event of its own, with -1 standing
        // for an absent status type.
        for (const auto &status : list) {
            heard->statuses << status;
            heard->events << QStringLiteral("status:%1=%2")
                                 .arg(status.userID().value_or(QString()))
                                 .arg(status.statusType().value_or(-1));
        }
    };
    device.messageListener = std::make_shared<V2TimAdvancedMsgListener>();
    device.messageListener->onRecvNewMessage = [heard](const V2TimMessage &message) {
        heard->received << message;
        heard->events << QStringLiteral("message:%1").arg(message.msgID().value_or(QString()));
    };
    device.messageListener->onRecvMessageRevoked = [heard](const QString &msgId) {
        heard->revoked << msgId;
        heard->events << QStringLiteral("revoked:%1").arg(msgId);
    };
    device.messageListener->onRecvC2CReadReceipt = [heard](const QList<V2TimMessageReceipt> &l) {
        // Appending a list to a list adds its elements, so three receipts in one callback become
        // three entries here but a single event.
        heard->c2cReceipts << l;
        heard->events << QStringLiteral("c2cReceipt");
    };
    device.messageListener->onRecvMessageReadReceipts =
        [heard](const QList<V2TimMessageReceipt> &l) {
            heard->groupReceipts << l;
            heard->events << QStringLiteral("groupReceipt");
        };
    device.messageListener->onSendMessageProgress = [heard](const V2TimMessage &m, int progress) {
        heard->progress << std::make_pair(m.msgID().value_or(QString()), progress);
        heard->events << QStringLiteral("progress:%1").arg(progress);
    };
    device.conversationListener = std::make_shared<V2TimConversationListener>();
    device.conversationListener->onNewConversation = [heard](const QList<V2TimConversation> &l) {
        // New and changed conversations go into the same list, so one conversation can be there
        // several times, with its latest reported state last.
        heard->conversations << l;
        for (const auto &c : l)
            heard->events
                << QStringLiteral("newConversation:%1").arg(c.conversationID().value_or(QString()));
    };
    device.conversationListener->onConversationChanged =
        [heard](const QList<V2TimConversation> &l) {
            heard->conversations << l;
            for (const auto &c : l)
                heard->events << QStringLiteral("conversationChanged:%1")
                                     .arg(c.conversationID().value_or(QString()));
        };
    device.conversationListener->onConversationDeleted = [heard](const QStringList &ids) {
        heard->deletedConversations << ids;
        // One event covers the whole call, however many ids it has: "conversationDeleted:a,b" for
        // two.
        heard->events << QStringLiteral("conversationDeleted:%1").arg(ids.join(QLatin1Char(',')));
    };
    device.groupListener = std::make_shared<V2TimGroupListener>();
    // Makes the handler for the callbacks that report a list of members. The name is kept as a
    // bare pointer and read only when the callback fires, so pass a string literal. The acting
    // member is ignored: Bob and Carol invited to g1 give "invited:g1:bob,carol".
    auto group = [heard](const char *name) {
        return [heard, name](const QString &groupId, const V2TimGroupMemberInfo &,
                             const QList<V2TimGroupMemberInfo> &members) {
            QStringList ids;
            for (const auto &m : members)
                ids << m.userID().value_or(QString());
            // All three values go into one arg call, which fills the places in a single pass, so a
            // percent sign in an id is not taken for a place.
            heard->events << QStringLiteral("%1:%2:%3")
                                 .arg(QLatin1String(name), groupId, ids.join(QLatin1Char(',')));
        };
    };
    device.groupListener->onMemberInvited = group("invited");
    // This event starts with the same word as the one for being kicked offline, so count("kicked")
    // adds up both; use "kicked:" to count group removals alone.
    device.groupListener->onMemberKicked = group("kicked");
    device.groupListener->onGrantAdministrator = group("grantAdmin");
    device.groupListener->onRevokeAdministrator = group("revokeAdmin");
    device.groupListener->onMemberLeave = [heard](const QString &groupId,
                                                  const V2TimGroupMemberInfo &member) {
        heard->events
            << QStringLiteral("left:%1:%2").arg(groupId, member.userID().value_or(QString()));
    };
    device.groupListener->onGroupInfoChanged = [heard](const QString &groupId,
                                                       const QList<V2TimGroupChangeInfo> &changes) {
        // Each change becomes "type=value", so two changes in one callback give one event such as
        // "infoChanged:g1:1=x,2=y".
        QStringList parts;
        for (const auto &c : changes)
            parts << QStringLiteral("%1=%2")
                         .arg(c.type().value_or(-1))
                         .arg(c.value().value_or(QString()));
        heard->events
            << QStringLiteral("infoChanged:%1:%2").arg(groupId, parts.join(QLatin1Char(',')));
    };
    device.groupListener->onGroupDismissed = [heard](const QString &groupId,
                                                     const V2TimGroupMemberInfo &) {
        heard->events << QStringLiteral("dismissed:%1").arg(groupId);
    };
    device.groupListener->onQuitFromGroup = [heard](const QString &groupId) {
        heard->events << QStringLiteral("quit:%1").arg(groupId);
    };
    device.groupListener->onGroupCreated = [heard](const QString &groupId) {
        heard->events << QStringLiteral("created:%1").arg(groupId);
    };

    // The SDK listener is passed to initSDK itself, so it is in place for the connecting events
    // that initialising sets off.
    auto init = runTask(device.sdk->initSDK(appId, device.sdkListener));
    // A failed assertion returns from this function only: the other three listeners stay
    // unregistered and the caller carries on.
    ASSERT_EQ(init.code, 0);
    runTask(device.messages().addAdvancedMsgListener(device.messageListener));
    runTask(device.conversations().addConversationListener(device.conversationListener));
    runTask(device.sdk->addGroupListener(device.groupListener));
}

ImSimConfig ImSimTest::testConfig()
{
    ImSimConfig config;
    config.sdkAppId = kTestAppId;
    // The service's constructor throws on a secret that is too short, so keep a replacement about
    // this long.
    config.userSigSecret = QByteArrayLiteral("test-secret-0123456789abcdef");
    // The history tests count on this number: with 25 messages, two pages of ten come from the
    // device and the third has to ask the service.
    config.firstSyncMessagesPerConversation = 20;
    return config;
}

std::unique_ptr<Device> ImSimTest::device(const QString &label)
{
    // Alice stands for all three accounts, which are registered together by the test's first
    // device. A test that registers alice itself beforehand must add bob and carol too.
    if (!service.hasAccount(QStringLiteral("alice"))) {
        service.registerAccount(QStringLiteral("alice"), QStringLiteral("Alice"),
                                QStringLiteral("https://img.example/alice.png"));
        service.registerAccount(QStringLiteral("bob"), QStringLiteral("Bob"));
        service.registerAccount(QStringLiteral("carol"), QStringLiteral("Carol"));
    }
    auto d = std::make_unique<Device>();
    d->sdk = createInProcessImSdk(service, clock, label);
    initialiseDevice(*d);
    // Delivers the callbacks of initialising, so a caller finds "connecting" and "connectSuccess"
    // already recorded.
    settle();
    return d;
}

// Signs for any user id, with or without an account; a login test uses this to reach the unknown
// account error.
QString ImSimTest::sig(const QString &user, std::chrono::seconds lifetime)
{
    return service.issueUserSig(user, lifetime);
}

std::unique_ptr<Device> ImSimTest::loggedIn(const QString &user, const QString &label)
{
    // The user name is the label only when an empty one is passed; leaving the argument out gives
    // the default "device".
    auto d = device(label.isEmpty() ? user : label);
    const auto result = runTask(d->sdk->login(user, sig(user)));
    // A refused login marks the test as failed but still returns the device, since an ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_EQ(result.code, 0) << result.desc.toStdString();
    // News from the service follows the login's answer, so it is let in here before the test goes
    // on.
    settle();
    return d;
}

// Sending takes two steps: the SDK first creates the message, then sends the created message to
// the receiver given in the parameters.
V2TimMessage ImSimTest::sendText(Device &from, const QString &to, const QString &text)
{
    const auto created = await(from.messages().createTextMessage(text));
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.receiver = to;
    const auto sent = await(from.messages().sendMessage(params));
    EXPECT_EQ(sent.code, 0) << sent.desc.toStdString();
    return sent.data.value_or(V2TimMessage());
}

V2TimMessage ImSimTest::sendGroupText(Device &from, const QString &groupId, const QString &text,
                                      bool needReadReceipt)
{
    const auto created = await(from.messages().createTextMessage(text));
    V2TimSendMessageParams params;
    params.message = *created.data->messageInfo();
    params.groupID = groupId;
    params.needReadReceipt = needReadReceipt;
    const auto sent = await(from.messages().sendMessage(params));
    EXPECT_EQ(sent.code, 0) << sent.desc.toStdString();
    return sent.data.value_or(V2TimMessage());
}

// Expects the read to succeed; a test that wants an error code calls getHistoryMessageList itself.
QList<V2TimMessage> ImSimTest::history(Device &device, V2TimHistoryMessageParams params)
{
    const auto result = await(device.messages().getHistoryMessageList(params));
    EXPECT_EQ(result.code, 0) << result.desc.toStdString();
    return result.data.value_or(QList<V2TimMessage>());
}

V2TimConversation ImSimTest::conversation(Device &device, const QString &conversationId)
{
    const auto result = await(device.conversations().getConversationList(QStringLiteral("0")));
    EXPECT_EQ(result.code, 0);
    // An answer without data or without a list counts as an empty list, and so ends in the failure
    // below.
    const auto list = result.data
                          ? result.data->conversationList().value_or(QList<V2TimConversation>())
                          : QList<V2TimConversation>();
    for (const auto &c : list) {
        if (c.conversationID() == conversationId)
            return c;
    }
    ADD_FAILURE() << "no conversation " << conversationId.toStdString();
    return V2TimConversation();
}

} // namespace orvat::test
