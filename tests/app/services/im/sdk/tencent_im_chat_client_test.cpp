/*
 * Runs the chat client against a simulated IM service inside the process, on virtual time. The
 * tests go through the client's public calls and then look at three things: the calls the
 * service's script recorded, the states and events the client sent out, and the exceptions it
 * raised. The script can also fail, delay or rewrite the next reply to a named method, which is
 * how refusals, races and broken paging are staged. Except where a test wants the logged-out case,
 * login() has to come first.
 */
#include "app/api/im/chat_read_cache.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_message_list.h"
#include "app/services/im/sdk/tencent_im_chat_client.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kAppId = 1400000001;

// The SDK client on one in-process device of the simulated IM service, as
// user "me" with peers "peer" and "other".
class SdkClientTest : public ::testing::Test
{
protected:
    // Each of these members is built from the ones above it: the service refers to the clock, the
    // SDK to both, and the client holds the SDK. The two subscriptions come after the lists they
    // append to, so on destruction they go first.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ImSimService service{*clock, ImSimConfig{kAppId, QByteArray(32, 's')}};
    std::shared_ptr<V2TIMManager> sdk{createInProcessImSdk(service, *clock, QStringLiteral("me"))};
    TencentImChatClient client{sdk, std::make_shared<EmptyImMessagePayloadReader>(),
                               std::make_shared<EmptyImMessagePayloadWriter>(), clock};
    QList<ImConnectionState> states;
    QList<ImEvent> events;
    StreamSubscription stateSub =
        client.connectionStates().listen([this](const ImConnectionState &s) { states.append(s); });
    StreamSubscription eventSub =
        client.events().listen([this](const ImEvent &e) { events.append(e); });
    const ImConversationKey peerChat{ImConversationKind::c2c, QStringLiteral("peer")};

    SdkClientTest()
    {
        for (const char *user : {"me", "peer", "other"})
            service.registerAccount(QString::fromLatin1(user));
    }

    ImSession session(const QString &user = QStringLiteral("me"))
    {
        ImSession s;
        s.sdkAppId = kAppId;
        s.imUserId = user;
        s.userSig = service.issueUserSig(user, std::chrono::hours(1));
        // Matches the one hour given to the signature above, measured on the virtual clock, so the
        // session does not run out unless a test moves time that far.
        s.expiresAt = clock->nowUtc().addSecs(3600);
        s.accountStatus = QStringLiteral("active");
        return s;
    }

    // Runs `task` to its end, moving virtual time as timers fall due.
    template <typename T> T await(QCoro::Task<T> task, std::chrono::milliseconds time = 0ms)
    {
        // A task still pending after the clock has moved becomes an exception, not a hang. With
        // the default of 0 ms only work that is already due can run, so a reply delayed by the
        // script needs an explicit time.
        TaskProbe<T> probe(std::move(task));
        advanceClock(*clock, time);
        if (!probe.done())
            throw std::runtime_error("the task did not finish");
        // value() is called for void tasks too, because it is what rethrows the task's exception.
        // Without that call failure() would report a refused initialize as a success.
        if constexpr (std::is_void_v<T>)
            probe.value();
        else
            return probe.value();
    }
    template <typename T> QString failure(QCoro::Task<T> task)
    {
        // Only ImClientException is turned into text. Other exceptions pass through and fail the
        // test, and a task that succeeds gives a marker that matches none of the expected
        // messages.
        try {
            await(std::move(task));
        } catch (const ImClientException &e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    void login() { await(client.initialize(session())); }

    const SimCallRecord &lastCall(const QString &method)
    {
        // Searches from the newest call back, so after repeated calls the caller sees the latest
        // parameters. A method that was not called throws, as there is no record to refer to.
        const auto &calls = service.script().calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->method == method)
                return *it;
        throw std::runtime_error("no such call");
    }
};

TEST_F(SdkClientTest, LogsInReportingTheConnectionAndLogsOut)
{
    login();
    EXPECT_EQ(states.first(), ImConnectionState::connecting);
    EXPECT_EQ(states.last(), ImConnectionState::connected);
    const QStringList calls = service.script().calledMethods();
    EXPECT_EQ(calls.first(), QStringLiteral("initSDK"));
    EXPECT_EQ(calls.last(), QStringLiteral("login"));
    EXPECT_EQ(await(client.getLoginStatus()), ImSdkLoginStatus::loggedIn);

    await(client.logout());
    EXPECT_EQ(states.last(), ImConnectionState::disconnected);
    // After logout the client answers with its own "not connected" error, so callers can tell this
    // from a load that the service refused.
    EXPECT_EQ(failure(client.loadConversations()), QStringLiteral("聊天服务尚未连接"));
    // A second logout has nobody to log out: no state.
    const auto seen = states.size();
    await(client.logout());
    EXPECT_EQ(states.size(), seen);
}

TEST_F(SdkClientTest, RefusesMockAndIncompleteSessionsBeforeTheSdk)
{
    ImSession mock = session();
    mock.userSig = QStringLiteral("mock_usersig_abc");
    EXPECT_EQ(failure(client.initialize(mock)),
              QStringLiteral("当前测试环境只提供 Mock UserSig，尚未配置真实腾讯 IM 测试应用"));
    ImSession incomplete = session();
    incomplete.sdkAppId = 0;
    EXPECT_EQ(failure(client.initialize(incomplete)),
              QStringLiteral("聊天会话信息不完整，请重新获取会话"));
    // No recorded call and no state change: both sessions were turned down before the client
    // touched the SDK or reported that it was connecting.
    EXPECT_TRUE(service.script().calls().isEmpty());
    EXPECT_TRUE(states.isEmpty());

    // A login refused by the service: its code decides the kind.
    service.script().failNext(QStringLiteral("login"), 70001);
    try {
        await(client.initialize(session()));
        FAIL();
    } catch (const ImClientException &e) {
        // The number goes into the text for the user, and the kind is what code can act on: 70001
        // has to come out as an expired credential. The state ends as failed, not as disconnected.
        EXPECT_EQ(e.message(), QStringLiteral("登录聊天服务失败（错误码：70001）"));
        EXPECT_EQ(e.kind(), ImFailureKind::credentialExpired);
    }
    EXPECT_EQ(states.last(), ImConnectionState::failed);
}

TEST_F(SdkClientTest, AnInitializeOvertakenByAResetReturnsQuietly)
{
    // Only the first initSDK is held back, so the reset starts while the first initialize is still
    // waiting for it.
    service.script().delayNext(QStringLiteral("initSDK"), 5s);
    TaskProbe<void> first(client.initialize(session()));
    TaskProbe<void> reset(client.resetAndLogin(session()));
    advanceClock(*clock, 5s);
    ASSERT_TRUE(first.done());
    EXPECT_FALSE(first.failed());
    ASSERT_TRUE(reset.done());
    EXPECT_FALSE(reset.failed());
    // One login for two requests: the overtaken initialize has to notice that it is out of date
    // and stop. It finishes without an error, since the newer request now looks after the session.
    EXPECT_EQ(service.script().calledMethods().count(QStringLiteral("login")), 1);
    EXPECT_EQ(await(client.getLoginStatus()), ImSdkLoginStatus::loggedIn);
}

TEST_F(SdkClientTest, HistoryClampsTheCountAndRefusesAPageThatDoesNotMove)
{
    login();
    for (int i = 0; i < 3; ++i) {
        service.script().injectText(QStringLiteral("peer"), QStringLiteral("me"),
                                    QStringLiteral("m%1").arg(i));
        clock->advance(1s);
    }
    advanceClock(*clock, 0ms);

    struct Case
    {
        int limit;
        int asked;
    };
    // The limit is brought into the range 1 to 100 before the SDK is asked, so 0 asks for 1 and
    // 500 asks for 100. Only three messages exist, so the sizes returned are 1, 3 and 3.
    for (const Case c : {Case{0, 1}, Case{500, 100}, Case{30, 30}}) {
        const auto messages = await(client.loadMessages(peerChat, c.limit));
        EXPECT_EQ(lastCall(QStringLiteral("getHistoryMessageList")).params["count"], c.asked);
        EXPECT_EQ(messages.size(), std::min(c.asked, 3));
    }
    const auto all = await(client.loadMessages(peerChat, 30));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.first()->text, QStringLiteral("m0")); // oldest first

    // With a page size of 2 the first page is m1 and m2, and its cursor is the id of m1, the
    // oldest one shown. The second page holds only m0; being short, it ends the paging with no
    // cursor.
    const ImHistoryPage page = await(client.loadHistoryPage(peerChat, std::nullopt, 2));
    ASSERT_EQ(page.messages.size(), 2);
    ASSERT_TRUE(page.nextBeforeMessageId);
    EXPECT_EQ(*page.nextBeforeMessageId, page.messages.first()->providerMessageId);
    const ImHistoryPage rest = await(client.loadHistoryPage(peerChat, page.nextBeforeMessageId, 2));
    EXPECT_EQ(rest.messages.size(), 1);
    EXPECT_FALSE(rest.nextBeforeMessageId);

    // A full page whose oldest message is the one asked from.
    const QString before = *page.nextBeforeMessageId;
    // The SDK lists newest first, so back() is the oldest message. The page before m1 holds m0
    // alone; the copy fills it up to 2 and takes the id of m1. The next cursor would equal the one
    // just used, and a caller would load the same page for ever, so the client has to raise an
    // error.
    service.script().overrideNext(QStringLiteral("getHistoryMessageList"), [before](Json &data) {
        auto &list = data["message_list"];
        list.push_back(list.back());
        list.back()["message_msg_id"] = before.toStdString();
    });
    EXPECT_EQ(failure(client.loadHistoryPage(peerChat, before, 2)),
              QStringLiteral("历史消息分页未推进，请重试"));
}

TEST_F(SdkClientTest, OneSecondsMessagesPageBackInSendOrderOnce)
{
    login();
    QStringList sent;
    // The clock does not move in this loop, so all 250 messages carry the same time and sorting by
    // time alone could not restore their order. Every third one is sent by "me", which mixes both
    // directions within that one second.
    for (int i = 0; i < 250; ++i) {
        sent.append(QStringLiteral("第%1条").arg(i));
        service.script().injectText(i % 3 ? QStringLiteral("peer") : QStringLiteral("me"),
                                    i % 3 ? QStringLiteral("me") : QStringLiteral("peer"),
                                    sent.last());
    }
    advanceClock(*clock, 0ms);

    const auto textsOf = [](const QList<ImMessagePtr> &messages) {
        QStringList texts;
        for (const ImMessagePtr &m : messages)
            texts.append(m->text);
        return texts;
    };
    EXPECT_EQ(textsOf(await(client.loadMessages(peerChat, 30))), sent.mid(220));

    ImHistoryPage page = await(client.loadHistoryPage(peerChat, std::nullopt, 30));
    QList<ImMessagePtr> shown = page.messages;
    EXPECT_EQ(textsOf(shown), sent.mid(220));
    while (page.nextBeforeMessageId) {
        page = await(client.loadHistoryPage(peerChat, page.nextBeforeMessageId, 30));
        // Works out which slice the page should hold, before shown grows. With 30 shown it starts
        // at 250 - 30 - 30 = 190 and covers 190 to 219. With 240 shown the start would be -20, so
        // it is held at 0 and the last page has 10 messages.
        const qsizetype from = std::max<qsizetype>(0, 250 - shown.size() - 30);
        EXPECT_EQ(textsOf(page.messages), sent.mid(from, 250 - shown.size() - from));
        shown = mergeImMessages(shown, page.messages);
    }
    EXPECT_EQ(textsOf(shown), sent);
}

TEST_F(SdkClientTest, AContentReviewRefusalReachesTheCallerWithItsCode)
{
    login();
    // Starts empty, so a send that wrongly succeeds also fails the comparison with 80001.
    std::optional<int> code;
    try {
        await(client.sendTrackedText(peerChat, QStringLiteral("这句有违禁词"), {}, {}));
    } catch (const ImClientException &e) {
        code = e.code();
    }
    EXPECT_EQ(code, std::optional<int>(80001));
    // With the word list emptied the same text goes through, which shows that the refusal came
    // from its content and not from the chat or the session.
    service.setRefusedWords({});
    EXPECT_NO_THROW(
        await(client.sendTrackedText(peerChat, QStringLiteral("这句有违禁词"), {}, {})));
}

TEST_F(SdkClientTest, SendsTextUntrimmedAndRefusesBlankAndOversizedAttachments)
{
    login();
    EXPECT_EQ(failure(client.sendTrackedText(peerChat, QStringLiteral("   "), {}, {})),
              QStringLiteral("不能发送空消息"));
    QList<ImMediaSendUpdate> updates;
    const ImMessagePtr sent = await(
        client.sendTrackedText(peerChat, QStringLiteral(" hi "),
                               [&updates](const ImMediaSendUpdate &u) { updates.append(u); }, {}));
    // The SDK gets the text as typed; the app's copy is the trimmed one.
    EXPECT_EQ(lastCall(QStringLiteral("createTextMessage")).params["text"], " hi ");
    EXPECT_EQ(sent->text, QStringLiteral("hi"));
    EXPECT_TRUE(sent->mine);
    // The caller follows a send through several updates, not just the final message. The exact
    // number is left open; only a minimum of three is required.
    EXPECT_GE(updates.size(), 3);
    // The send carried the offline push description.
    const auto &push = lastCall(QStringLiteral("sendMessage")).params["offline_push_info"];
    EXPECT_EQ(push["title"], "Sorv");
    EXPECT_EQ(push["desc"], "你收到一条新消息");

    const auto before = service.script().calls().size();
    // The size is 28 x 1024 x 1024 + 1 bytes. The path does not exist either, yet the size error
    // is the one reported, so the declared size is judged before the file is looked for. The empty
    // file below shows the same order.
    ImBinarySource big{QStringLiteral("a.png"), 29360129, QStringLiteral("/nowhere/a.png")};
    EXPECT_EQ(failure(client.sendImage(peerChat, big)),
              QStringLiteral("图片文件超过腾讯 IM 支持的大小上限"));
    ImBinarySource missing{QStringLiteral("b.txt"), 10, QStringLiteral("/nowhere/b.txt")};
    EXPECT_EQ(failure(client.sendFile(peerChat, missing)),
              QStringLiteral("文件文件不存在或已被删除"));
    ImBinarySource empty{QStringLiteral("c.txt"), 0, QStringLiteral("/nowhere/c.txt")};
    EXPECT_EQ(failure(client.sendFile(peerChat, empty)), QStringLiteral("文件文件不能为空"));
    EXPECT_EQ(service.script().calls().size(), before); // nothing was created
    EXPECT_EQ(failure(client.sendVoice(peerChat, {})),
              QStringLiteral("当前平台不支持发送语音消息"));
}

TEST_F(SdkClientTest, ARefusedSendIsARejection)
{
    login();
    service.script().failNext(QStringLiteral("sendMessage"), 20003);
    try {
        await(client.sendTrackedText(peerChat, QStringLiteral("hello"), {}, {}));
        FAIL();
    } catch (const ImSendRejectedException &e) {
        // For a text this code has a sentence of its own. The attachment at the end of the test
        // fails with the same 20003 but gets the general wording with the number in it, so the two
        // paths must not be assumed to share their messages.
        EXPECT_EQ(e.message(), QStringLiteral("对方聊天账号尚未启用，请稍后再试"));
        EXPECT_EQ(e.code(), 20003);
    }

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closing writes the buffered bytes to disk. The SDK opens the file by its path, and the size
    // of 5 passed below has to match what it finds there.
    file.close();
    // The SDK reads the file off the UI thread: these run the event loop.
    QList<ImMediaSendUpdate> updates;
    const ImMessagePtr sent =
        runTask(client.sendFile(peerChat, {QStringLiteral("note.txt"), 5, file.fileName()},
                                [&updates](const ImMediaSendUpdate &u) { updates.append(u); }));
    EXPECT_EQ(sent->kind, ImMessageKind::file);
    EXPECT_FALSE(updates.isEmpty());

    service.script().failNext(QStringLiteral("sendMessage"), 20003);
    try {
        runTask(client.sendFile(peerChat, {QStringLiteral("note.txt"), 5, file.fileName()}));
        FAIL();
    } catch (const ImSendRejectedException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("发送消息失败（错误码：20003）"));
    }
}

TEST_F(SdkClientTest, ASendWhoseAccountChangesInFlightFails)
{
    login();
    service.script().delayNext(QStringLiteral("sendMessage"), 2s);
    QList<ImMediaSendUpdate> updates;
    TaskProbe<ImMessagePtr> send(
        client.sendTrackedText(peerChat, QStringLiteral("hello"),
                               [&updates](const ImMediaSendUpdate &u) { updates.append(u); }, {}));
    // The send is held for 2 s and the logout comes after 1 s. When the clock reaches 3 s the
    // reply is due, but the account that sent the message is gone, so the caller must get an error
    // and not a message belonging to an old session.
    advanceClock(*clock, 1s);
    await(client.logout());
    advanceClock(*clock, 2s);
    ASSERT_TRUE(send.failed());
    try {
        std::rethrow_exception(send.error());
    } catch (const ImClientException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("聊天账号已切换，请重试"));
    }
}

TEST_F(SdkClientTest, ReadsPinStatesAndRefusesAPagingThatRepeatsItself)
{
    login();
    // The message creates the conversation, so that there is something to pin and to find again in
    // the list.
    service.script().injectText(QStringLiteral("peer"), QStringLiteral("me"), QStringLiteral("x"));
    advanceClock(*clock, 0ms);
    await(client.setConversationPinned(peerChat, true));
    const auto pins = await(client.loadConversationPinStates());
    EXPECT_EQ(pins.value(QStringLiteral("c2c:peer")), true);
    EXPECT_EQ(
        failure(client.setConversationPinned({ImConversationKind::c2c, QStringLiteral(" ")}, true)),
        QStringLiteral("置顶聊天缺少会话目标"));

    // Both replies claim that more pages follow and give the same next position. Moving from the
    // start to 5 is still progress; being sent from 5 to 5 is not, so two overrides are needed
    // before the client can see the repetition and give up.
    auto unfinished = [](Json &data) {
        data["is_finished"] = false;
        data["next_seq"] = "5";
    };
    service.script().overrideNext(QStringLiteral("getConversationList"), unfinished);
    service.script().overrideNext(QStringLiteral("getConversationList"), unfinished);
    EXPECT_EQ(failure(client.loadConversationPinStates()),
              QStringLiteral("聊天置顶状态分页异常，请稍后重试"));
}

TEST_F(SdkClientTest, SwitchesPrivateChatNotificationsForTheTrimmedPeer)
{
    login();
    await(client.setC2cNotificationsEnabled(false, QStringLiteral("  peer  ")));
    const auto &params = lastCall(QStringLiteral("setC2CReceiveMessageOpt")).params;
    // The service must get the bare id: with the spaces left in, the setting would be made for a
    // user who does not exist. An id that is blank after trimming is refused below.
    EXPECT_EQ(params["user_id_list"], Json::array({"peer"}));
    EXPECT_EQ(params["opt"], V2TIM_RECEIVE_NOT_NOTIFY_MESSAGE);
    EXPECT_EQ(failure(client.setC2cNotificationsEnabled(true, QStringLiteral(" "))),
              QStringLiteral("好友消息提醒同步缺少 UserID"));
}

TEST_F(SdkClientTest, CleansLocalHistoryPageByPageWithACursorOfThisChat)
{
    login();
    for (int i = 0; i < 100; ++i) {
        service.script().injectText(QStringLiteral("peer"), QStringLiteral("me"),
                                    QStringLiteral("old %1").arg(i));
        clock->advance(1s);
    }
    advanceClock(*clock, 0ms);
    // The cutoff is the current time and the last message is a second older, so all 100 qualify.
    // The first call deletes them and still reports itself incomplete, because it cannot yet tell
    // that nothing is left; that takes the second call.
    const ImLocalC2cCleanupResult first =
        await(client.cleanLocalC2cBefore(peerChat, clock->nowUtc(), std::nullopt));
    EXPECT_FALSE(first.complete);
    ASSERT_TRUE(first.nextCursor);
    // The cursor is a message written out as JSON, so the next call can continue from it although
    // the message itself has been deleted. Its message_conv_id ties it to this chat, which is how
    // the cursor is refused for "other" below.
    const Json cursor = Json::parse(first.nextCursor->toStdString());
    EXPECT_EQ(cursor.size(), 13u);
    EXPECT_EQ(cursor["message_conv_id"], "peer");
    EXPECT_EQ(service.script().callCount(QStringLiteral("deleteMessageFromLocalStorage")), 100);

    const ImLocalC2cCleanupResult second =
        await(client.cleanLocalC2cBefore(peerChat, clock->nowUtc(), first.nextCursor));
    EXPECT_TRUE(second.complete);
    EXPECT_FALSE(second.nextCursor);

    const auto calls = service.script().calls().size();
    EXPECT_EQ(failure(client.cleanLocalC2cBefore({ImConversationKind::c2c, QStringLiteral("other")},
                                                 clock->nowUtc(), first.nextCursor)),
              QStringLiteral("本地清理游标不属于当前会话"));
    // The foreign cursor is caught before any SDK call, so nothing in the other chat can be
    // deleted with it.
    EXPECT_EQ(service.script().calls().size(), calls);
    EXPECT_EQ(failure(client.cleanLocalC2cBefore({ImConversationKind::group, QStringLiteral("g")},
                                                 clock->nowUtc(), std::nullopt)),
              QStringLiteral("仅限私聊本地清理"));
}

TEST_F(SdkClientTest, CreatesAGroupOnlyWhenTheServiceAnswersItsId)
{
    // The member list names peer twice, once with spaces. The client has to cope with such a list,
    // and peer must end up as an ordinary member.
    ImGroupCreationRequest request{
        QStringLiteral("grp_1"), QStringLiteral("Work"),
        QStringLiteral("队伍"),  {QStringLiteral(" peer "), QStringLiteral("peer")},
        QStringLiteral("c1"),    std::nullopt};
    try {
        await(client.createGroup(request));
        FAIL();
    } catch (const ImGroupCreationException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("聊天服务尚未连接"));
        // The kind tells the caller whether a group may exist. Without a login nothing was sent,
        // so this is notStarted, and the stage says how far the attempt got.
        EXPECT_EQ(e.failureKind(), ImGroupCreationFailureKind::notStarted);
        EXPECT_EQ(e.stage(), QStringLiteral("client_state"));
    }
    login();
    EXPECT_EQ(await(client.createGroup(request)).providerGroupId, QStringLiteral("grp_1"));
    EXPECT_EQ(service.groupMemberRole(QStringLiteral("grp_1"), QStringLiteral("peer")),
              V2TIM_GROUP_MEMBER_ROLE_MEMBER);

    request.providerGroupId = QStringLiteral("grp_2");
    // The service reports success but with an id that differs in case. Ids are compared exactly,
    // so this is an error, yet the kind is unknown and the code is 0: the creation itself was not
    // refused and a group may well exist.
    service.script().overrideNext(QStringLiteral("createGroup"),
                                  [](Json &data) { data["group_id"] = "GRP_2"; });
    try {
        await(client.createGroup(request));
        FAIL();
    } catch (const ImGroupCreationException &e) {
        EXPECT_EQ(e.stage(), QStringLiteral("group_id_validation"));
        EXPECT_EQ(e.failureKind(), ImGroupCreationFailureKind::unknown);
        EXPECT_EQ(e.code(), 0);
    }
}

TEST_F(SdkClientTest, ReportsReceivedMessagesKicksAndExpiries)
{
    login();
    service.script().injectText(QStringLiteral("peer"), QStringLiteral("me"), QStringLiteral("yo"));
    advanceClock(*clock, 0ms);
    bool received = false;
    // Each received message overwrites the flag, so the last one decides: it must have the right
    // text and must not be marked as the user's own.
    for (const auto &event : events)
        if (const auto *r = std::get_if<ImMessageReceived>(&event))
            received = r->message->text == QStringLiteral("yo") && !r->message->mine;
    EXPECT_TRUE(received);

    service.script().expireUserSig(QStringLiteral("me"));
    advanceClock(*clock, 0ms);
    // An expired signature is announced twice, as an event that asks for a new session and as the
    // failed state. Listeners to either stream learn of it.
    EXPECT_TRUE(std::holds_alternative<ImSessionExpired>(events.last()));
    EXPECT_EQ(states.last(), ImConnectionState::failed);
}

// Counts what reaches the cache: messages stored directly and received
// messages it stores from the event.
class CountingReadCache final : public ChatReadCache
{
public:
    QStringList stored;

    qint64 generation() const override { return 1; }
    void put(const QList<ImMessagePtr> &messages) override
    {
        for (const ImMessagePtr &message : messages)
            stored.append(message->providerMessageId);
    }
    // Appends to the same list as put(), so a message that arrives both ways is counted twice and
    // the test below can see it.
    void event(const ImEvent &event) override
    {
        if (const auto *received = std::get_if<ImMessageReceived>(&event))
            stored.append(received->message->providerMessageId);
    }
    QCoro::Task<> clearBefore(ImConversationKey, QDateTime) override { co_return; }
    bool isReadyToBind() const override { return true; }
    QCoro::Task<> bind(ImSession) override { co_return; }
    bool isAvailable() const override { return true; }
    // Reads give nothing back, so what the client reports cannot have come from this cache.
    QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey, ImMessagePtr, int) override
    {
        co_return {};
    }
    QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey) override { co_return {}; }
    QCoro::Task<> clear(ImConversationKey) override { co_return; }
    QCoro::Task<> deleteMessage(ImConversationKey, QString) override { co_return; }
    Stream<ImConversationKey> changes() const override { return {}; }
};

TEST_F(SdkClientTest, AReceivedMessageReachesTheCacheOnce)
{
    const auto cache = std::make_shared<CountingReadCache>();
    client.attachReadCache(cache);
    login();
    service.script().injectText(QStringLiteral("peer"), QStringLiteral("me"), QStringLiteral("yo"));
    advanceClock(*clock, 0ms);
    // The client could hand a received message over through put() or through event(). Doing both
    // would store it twice and make the size 2.
    ASSERT_EQ(cache->stored.size(), 1);
    EXPECT_FALSE(cache->stored.first().isEmpty());
}

} // namespace

TEST_F(SdkClientTest, AGroupCreationTellsRefusedFromUnknownAndCarriesTheGrant)
{
    login();
    QStringList introductions;
    bool accept = true;
    // The gate runs for each creation that reaches the service and reads accept by reference, so
    // the test can change the answer between calls. It also keeps the introduction, the field in
    // which the client carries the creation id.
    service.setGroupCreationGate(
        [&](const QString &, const QString &, const QString &introduction) {
            introductions.append(introduction);
            return accept ? SimReply{} : SimReply{10004, QStringLiteral("refused"), Json()};
        });
    auto request = [](const QString &groupId) {
        ImGroupCreationRequest r;
        r.providerGroupId = groupId;
        r.groupType = QStringLiteral("Public");
        r.groupName = QStringLiteral("群聊(3人)");
        r.initialMemberImUserIds = {QStringLiteral(" peer "), QStringLiteral("other")};
        r.creationId = QStringLiteral(" g-1 ");
        return r;
    };
    // Joins kind and stage into one string, so that a single comparison checks both. The marker
    // "created" stands for a task that raised nothing.
    auto kindOf = [this](QCoro::Task<ImCreatedGroup> task) -> QString {
        try {
            await(std::move(task));
        } catch (const ImGroupCreationException &e) {
            return QStringLiteral("%1:%2").arg(int(e.failureKind())).arg(e.stage());
        }
        return QStringLiteral("created");
    };
    const QString rejected =
        QStringLiteral("%1:sdk_create").arg(int(ImGroupCreationFailureKind::rejected));
    const QString unknown =
        QStringLiteral("%1:sdk_create").arg(int(ImGroupCreationFailureKind::unknown));

    EXPECT_EQ(kindOf(client.createGroup(request(QStringLiteral("@cg1")))),
              QStringLiteral("created"));
    // The creation id is trimmed before it goes into the introduction: " g-1 " becomes
    // "orvat:cg:g-1".
    EXPECT_EQ(introductions, QStringList{QStringLiteral("orvat:cg:g-1")});
    ASSERT_TRUE(service.groupSnapshot(QStringLiteral("@cg1")));
    // The three are the creator and the two invited members.
    EXPECT_EQ(service.groupSnapshot(QStringLiteral("@cg1"))->members.size(), 3);

    accept = false;
    // A clear refusal from the service is final: the kind is rejected, and the check after it
    // confirms that no group was left behind.
    EXPECT_EQ(kindOf(client.createGroup(request(QStringLiteral("@cg2")))), rejected);
    EXPECT_FALSE(service.groupSnapshot(QStringLiteral("@cg2")));

    // A lost reply leaves the outcome open, whether or not the group was made.
    accept = true;
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made);
        const QString id = made ? QStringLiteral("@cg4") : QStringLiteral("@cg3");
        // The reply is lost in both rounds, once without and once with the group being made. The
        // client sees no difference, so it must answer unknown each time; only the service's
        // snapshot shows which case it was.
        service.leaveNextGroupCreationUnknown(QStringLiteral("me"), made);
        EXPECT_EQ(kindOf(client.createGroup(request(id))), unknown);
        EXPECT_EQ(service.groupSnapshot(id).has_value(), made);
    }
    // An empty group id is caught while the request is being checked, so the kind is notStarted
    // and the caller knows that no group can have come of it.
    EXPECT_EQ(
        kindOf(client.createGroup(request(QString()))),
        QStringLiteral("%1:request_validation").arg(int(ImGroupCreationFailureKind::notStarted)));
}
