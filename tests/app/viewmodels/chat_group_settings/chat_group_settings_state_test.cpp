// A group's settings state on a loopback REST service: what a load reads and
// publishes, the groups it refuses, the order of the members, refresh
// requests, failures and the guard every write of the page runs through.

#include "app/core/errors/api_exception.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/services/messages/group_access_store.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/conversation_pins.h"
#include "app/stores/messages/group_member_nickname_preference.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using Screen = ChatGroupSettingsState::Screen;

// Keeps the order and any duplicates, so one comparison of ids checks both the sorting and the
// merging of members.
QList<qint64> idsOf(const QList<ChatGroupMember> &members)
{
    QList<qint64> ids;
    for (const ChatGroupMember &m : members)
        ids.append(m.userId);
    return ids;
}

// The tests set up the replies of a loopback server, load the state through SettingsWorld and then
// check two places: the state itself, and the providers in the container that it publishes to,
// such as titles, remarks, pins and access ends. Replies put in with enqueue() go out before the
// regular ones, and held replies stay open until release(), which lets a test place a second load
// or a sign-out in the middle of a request. The static coroutines are the actions handed to
// guard().
class ChatGroupSettingsStateTest : public ::testing::Test
{
protected:
    SettingsWorld world;

    int detailReads() { return world.server.count("GET", SettingsWorld::kDetailPath); }
    // A group without a recorded end gives a null reference, so tests use the result as a
    // condition before they read from it.
    GroupAccessEndRef accessRecord()
    {
        return world.container().read(groupAccessProvider).value(SettingsWorld::kImGroupId);
    }
    static QCoro::Task<> succeed() { co_return; }
    // The co_return is never reached, but it makes this function a coroutine. The exception is
    // therefore stored in the task and thrown where the task is awaited; without it, the call
    // itself would throw before any task existed.
    static QCoro::Task<> failWithApi()
    {
        throw ApiException::business(40001, QStringLiteral("群名称不能为空"), 400, std::nullopt);
        co_return;
    }
    static QCoro::Task<> failWithIm()
    {
        throw ImClientException(QStringLiteral("聊天服务尚未就绪"));
        co_return;
    }
    static QCoro::Task<> failOtherwise()
    {
        throw std::runtime_error("disk");
        co_return;
    }
    // The gate is taken by value, so the coroutine's frame holds its own copy for as long as it is
    // suspended.
    static QCoro::Task<> waitFor(SharedTask<> gate) { co_await gate; }
};

TEST_F(ChatGroupSettingsStateTest, ALoadShowsTheGroupAndPublishesTitleRemarkAndPin)
{
    // The version is served along with the switches because the published pin carries it: pinned
    // with version 4 becomes ConversationPin{true, 4} below.
    world.preference = {{"mute_notifications", true},
                        {"pinned", true},
                        {"conversation_remark", "书友"},
                        {"version", 4}};
    ChatGroupSettingsState &s = world.open("member");

    ASSERT_EQ(s.screen(), Screen::content);
    EXPECT_EQ(s.detail()->name, QStringLiteral("读书会"));
    EXPECT_TRUE(s.preference()->muteNotifications);
    EXPECT_EQ(s.imGroupId(), SettingsWorld::kImGroupId);
    EXPECT_EQ(world.container()
                  .read(chatGroupConversationRemarksProvider)
                  .remarks.value(SettingsWorld::kImGroupId),
              QStringLiteral("书友"));
    // Pins are stored under the IM group id with the prefix "group:", remarks under the bare IM
    // group id, and titles under a key made from the group's own id. A lookup with the wrong kind
    // of key finds nothing.
    EXPECT_EQ(world.container()
                  .read(conversationPinsProvider)
                  .value(QStringLiteral("group:") + SettingsWorld::kImGroupId),
              (ConversationPin{true, 4}));
    EXPECT_EQ(world.container()
                  .read(chatGroupTitleOverridesProvider)
                  .value(chatGroupLocalKey(SettingsWorld::kGroupId)),
              QStringLiteral("读书会"));
    // No choice was stored for this group, so this is the default. The next test stores false and
    // sees it arrive.
    EXPECT_TRUE(s.showMemberNickname());
}

TEST_F(ChatGroupSettingsStateTest, TheStoredNicknameChoiceOfTheGroupIsRead)
{
    // The choice is stored before the page opens, because the test is about the value that the
    // state picks up on opening.
    runTask(setGroupShowMemberNickname(world.container().read(preferencesProvider),
                                       SettingsWorld::kGroupId, false));
    EXPECT_FALSE(world.open().showMemberNickname());
}

TEST_F(ChatGroupSettingsStateTest, TheViewerRoleDecidesOwnerManagerAndInvite)
{
    struct Case
    {
        const char *role;
        nlohmann::json changes;
        bool owner, manager, invite;
    };
    // An administrator is a manager but not an owner, and with the default group even a plain
    // member may invite.
    const Case cases[] = {
        {"owner", nlohmann::json::object(), true, true, true},
        {"admin", nlohmann::json::object(), false, true, true},
        {"member", nlohmann::json::object(), false, false, true},
    };
    for (const Case &c : cases) {
        world.detail = SettingsWorld::detailAs(c.role, c.changes);
        ChatGroupSettingsState &s = world.openAsServed();
        SCOPED_TRACE(c.role);
        EXPECT_EQ(s.isOwnerView(), c.owner);
        EXPECT_EQ(s.isManager(), c.manager);
        EXPECT_EQ(s.canInvite(), c.invite);
    }
}

TEST_F(ChatGroupSettingsStateTest, AGroupThatCannotBeUsedSaysWhyAndEndsItsAccess)
{
    struct Case
    {
        nlohmann::json changes;
        QString text;
        bool dissolved;
    };
    // Only the dissolved group is recorded as dissolved. A disabled group ends access with the
    // flag false, just like a viewer who left.
    const Case cases[] = {
        {{{"membership", {{"status", "left"}, {"role", "member"}}}},
         QStringLiteral("你已不在该群聊，无法使用群设置"),
         false},
        {{{"status", "dissolved"}}, QStringLiteral("群聊已解散，无法使用群设置"), true},
        {{{"status", "disabled"}}, QStringLiteral("群聊已停用，无法使用群设置"), false},
    };
    for (const Case &c : cases) {
        // Each case starts from a reopened app, so that it is not judged by the access end which
        // the case before it recorded.
        world.reopenApp();
        world.detail = SettingsWorld::detailAs("member", c.changes);
        ChatGroupSettingsState &s = world.openAsServed();
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(s.screen(), Screen::unavailable);
        EXPECT_EQ(s.screenText(), c.text);
        EXPECT_FALSE(s.preference());
        EXPECT_TRUE(s.members().isEmpty());
        // The record is dereferenced on the next line, so a missing one has to stop the test here.
        ASSERT_TRUE(accessRecord());
        EXPECT_EQ(accessRecord()->dissolved, c.dissolved);
        EXPECT_EQ(world.server.count("GET", SettingsWorld::kPreferencePath), 0)
            << "nothing else is read for a group that cannot be used";
    }
}

TEST_F(ChatGroupSettingsStateTest, AnAnswerOfAnOlderVersionChangesNothing)
{
    ChatGroupSettingsState &s = world.open("member");
    // The versions used below are chosen around 5: 4 and 3 are older and must be ignored, 6 is
    // newer and must be accepted.
    ASSERT_EQ(s.detail()->version, 5);
    world.detail = SettingsWorld::detailAs("member", {{"version", 4}, {"name", "旧名字"}});
    // The older answer comes with an extra member, to show that the whole load is dropped and not
    // just its detail.
    world.plainMembers.append(settingsMember(9, "member"));
    world.runReload();

    EXPECT_EQ(s.detail()->name, QStringLiteral("读书会"));
    EXPECT_FALSE(idsOf(s.members()).contains(9));
    EXPECT_EQ(s.screen(), Screen::content);

    // The version rule also holds for a detail handed in directly, not only for one read by a
    // load.
    s.replaceDetail(ChatGroupDetail::fromJson(
        SettingsWorld::detailAs("member", {{"version", 3}, {"name", "更旧"}})));
    EXPECT_EQ(s.detail()->name, QStringLiteral("读书会"));
    s.replaceDetail(ChatGroupDetail::fromJson(
        SettingsWorld::detailAs("member", {{"version", 6}, {"name", "新名字"}})));
    EXPECT_EQ(s.detail()->name, QStringLiteral("新名字"));
}

TEST_F(ChatGroupSettingsStateTest, AMemberOnSeveralPagesIsListedOnceInTheFirstPlaceWithTheLaterData)
{
    world.owners = {settingsMember(1, "owner")};
    world.admins = {settingsMember(5, "admin", {{"nickname", "管理五"}}),
                    settingsMember(2, "admin", {{"nickname", "旧名"}})};
    // The unfiltered page lists 2 before 5 and knows 2 by a newer name.
    world.plainMembers = {settingsMember(3, "member"), settingsMember(42, "member")};
    // The handler answers by the role in the query, so that the same people come back on several
    // pages, in another order and, for user 2, with another nickname.
    world.server.on("GET", SettingsWorld::kMembersPath, [this](const RecordedRequest &request) {
        const QString role = request.query.queryItemValue(QStringLiteral("role"));
        nlohmann::json items = nlohmann::json::array();
        if (role == QLatin1String("owner")) {
            items.push_back(world.owners[0]);
        } else if (role == QLatin1String("admin")) {
            items.push_back(world.admins[0]);
            items.push_back(world.admins[1]);
        } else {
            items.push_back(settingsMember(3, "member"));
            items.push_back(settingsMember(2, "admin", {{"nickname", "新名"}}));
            items.push_back(settingsMember(42, "member"));
            items.push_back(settingsMember(5, "admin", {{"nickname", "管理五"}}));
            items.push_back(settingsMember(1, "owner"));
        }
        return FakeReply::envelope(
            {{"items", items}, {"has_more", false}, {"next_cursor", nullptr}});
    });
    ChatGroupSettingsState &s = world.openAsServed();

    // The owner page gives 1, the administrator page 5 and 2, and the unfiltered page 3, 2, 42, 5,
    // 1. Members already seen keep their place, so only 3 and 42 are added at the end, but user 2
    // takes the newer nickname from the last page.
    ASSERT_EQ(idsOf(s.members()), (QList<qint64>{1, 5, 2, 3, 42}));
    EXPECT_EQ(s.members()[2].nickname, QStringLiteral("新名"));
    EXPECT_EQ(s.owner()->userId, 1);

    // The ids go in as 3, 2, 1 and come out sorted by role. Users 5 and 42 are gone because the
    // new list replaces the old one instead of being merged into it.
    s.replaceMembers({s.members()[3], s.members()[2], s.members()[0]});
    EXPECT_EQ(idsOf(s.members()), (QList<qint64>{1, 2, 3})) << "owners, administrators, the rest";
}

TEST_F(ChatGroupSettingsStateTest, TwoRefreshSignalsInOneTurnCauseOneReload)
{
    ChatGroupSettingsState &s = world.open();
    int refreshed = 0;
    QObject::connect(&s, &ChatGroupSettingsState::refreshed, [&refreshed] { ++refreshed; });
    // The count is taken after the first load, so that only reloads caused by the signals are
    // measured.
    const int before = detailReads();

    // Marking the group changed raises its counter and asks the groups tab too.
    world.container().read(chatGroupMembershipRefreshProvider.notifier()).markGroupChanged(7);
    // No events are processed between the two signals, which is what puts them in the same turn.
    world.container()
        .read(primaryTabRefreshProvider.notifier())
        .requestRefresh(2, RefreshOrigin::Background);
    // After the reload has settled, the events are drained once more, so that a second reload
    // would have its chance to start and be counted.
    ASSERT_TRUE(world.settle());
    drainEvents();

    EXPECT_EQ(detailReads(), before + 1);
    EXPECT_EQ(refreshed, 1);

    // Here the events are drained before settling, so that a reload wrongly started for group 8
    // would be under way before the count is compared.
    world.container().read(chatGroupMembershipRefreshProvider.notifier()).markGroupChanged(8);
    drainEvents();
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(detailReads(), before + 1) << "another group's change is not this page's";
}

TEST_F(ChatGroupSettingsStateTest, AFailedLoadSaysWhetherTheGroupCouldBeConfirmed)
{
    struct Case
    {
        const char *name;
        FakeReply first;
        nlohmann::json reread; // null: the second read fails too
        Screen screen;
        QString text;
    };
    // After a 404 or 403 the detail is read a second time. If that fails too, the text says that
    // the group's state could not be confirmed; if it succeeds, its answer decides the screen. A
    // server error gives the general failure text.
    const Case cases[] = {
        {"404, still unknown",
         FakeReply::envelope(nullptr, 40400, QStringLiteral("群聊不存在"), 404), nullptr,
         Screen::failed, QStringLiteral("暂时无法确认群聊状态，请稍后重试")},
        {"403, still unknown", FakeReply::envelope(nullptr, 40300, QStringLiteral("无权查看"), 403),
         nullptr, Screen::failed, QStringLiteral("暂时无法确认群聊状态，请稍后重试")},
        {"404, then dissolved",
         FakeReply::envelope(nullptr, 40400, QStringLiteral("群聊不存在"), 404),
         SettingsWorld::detailAs("member", {{"status", "dissolved"}}), Screen::unavailable,
         QStringLiteral("群聊已解散，无法使用群设置")},
        {"server error", FakeReply::envelope(nullptr, 50000, QStringLiteral("服务异常"), 500),
         nullptr, Screen::failed, QStringLiteral("群设置加载失败")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.reopenApp();
        world.server.enqueue("GET", SettingsWorld::kDetailPath, c.first);
        // A queued reply is used once. Without a reread the same failure is queued again for the
        // second read; otherwise that read gets the regular answer built from world.detail.
        if (c.reread.is_null())
            world.server.enqueue("GET", SettingsWorld::kDetailPath, c.first);
        else
            world.detail = c.reread;
        ChatGroupSettingsState &s = world.openAsServed();
        EXPECT_EQ(s.screen(), c.screen);
        EXPECT_EQ(s.screenText(), c.text);
        // Puts back an active group, so that the dissolved one does not carry over to the next
        // case.
        world.detail = SettingsWorld::detailAs("member");
    }
}

TEST_F(ChatGroupSettingsStateTest, AFailedReadIsLoggedWithItsStepAndTheLoadCanBeRetried)
{
    // Only the preference read fails, and only once. The detail is served normally, which is why
    // the log must name conversation_preference as the failed step.
    world.server.enqueue("GET", SettingsWorld::kPreferencePath,
                         FakeReply::envelope(nullptr, 50010, QStringLiteral("忙"), 503));
    ChatGroupSettingsState &s = world.open();

    EXPECT_EQ(s.screen(), Screen::failed);
    EXPECT_TRUE(world.engine.logMessages(QStringLiteral("chat_group_settings"))
                    .contains(QStringLiteral(
                        "Chat group settings load failed: step=conversation_preference, "
                        "error=ApiException, type=ApiExceptionType.server, code=50010, "
                        "status=503")))
        << world.engine.logLines().join(QLatin1Char('\n')).toStdString();

    // The single failure is used up, so the same state object recovers with a plain reload.
    world.runReload();
    EXPECT_EQ(s.screen(), Screen::content);
}

TEST_F(ChatGroupSettingsStateTest, AReloadKeepsTheShownContentAndALateOneIsDropped)
{
    ChatGroupSettingsState &s = world.open();
    world.server.enqueue("GET", SettingsWorld::kDetailPath, FakeReply::held());
    TaskProbe<void> first(s.reload());
    // The second reload may start only when the server really holds the first request; otherwise
    // the held reply could go to the wrong load.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    EXPECT_TRUE(s.loading());
    EXPECT_EQ(s.screen(), Screen::content) << "a reload keeps what is shown";

    world.detail = SettingsWorld::detailAs("member", {{"name", "新的"}, {"version", 6}});
    world.runReload();
    EXPECT_EQ(s.detail()->name, QStringLiteral("新的"));

    // The late answer has version 7, higher than the 6 now shown, so the version rule would let it
    // through. It is dropped only because a newer load was started after it.
    world.server.release(
        FakeReply::envelope(SettingsWorld::detailAs("member", {{"name", "迟到"}, {"version", 7}})));
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    drainEvents();
    EXPECT_EQ(s.detail()->name, QStringLiteral("新的")) << "only the newest load writes";
    EXPECT_FALSE(s.loading());
}

TEST_F(ChatGroupSettingsStateTest, ALoadOverlappingASignOutWritesNothing)
{
    ChatGroupSettingsState &s = world.open();
    world.server.enqueue("GET", SettingsWorld::kDetailPath, FakeReply::held());
    TaskProbe<void> load(s.reload());
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // The sign-out happens while the detail request is still open, so the answer arrives for a
    // session that no longer exists.
    world.signOut();
    EXPECT_FALSE(s.isCurrent());
    // A dissolved group would normally change the screen and record an ended access, so this
    // answer would leave traces in both places checked below if it were applied.
    world.server.release(
        FakeReply::envelope(SettingsWorld::detailAs("member", {{"status", "dissolved"}})));
    ASSERT_TRUE(waitUntil([&] { return load.done(); }));
    drainEvents();
    EXPECT_EQ(s.detail()->status, QStringLiteral("active"));
    EXPECT_FALSE(accessRecord());
}

TEST_F(ChatGroupSettingsStateTest, AnEndedAccessRecordTakesThePageOver)
{
    ChatGroupSettingsState &s = world.open();
    // The end is recorded after the load, and the screen follows without a reload. Its text speaks
    // of reading and sending messages, unlike the text for a group that the load itself finds
    // unusable.
    world.container().read(groupAccessProvider.notifier()).end(SettingsWorld::kImGroupId, true);
    EXPECT_EQ(s.screen(), Screen::accessEnded);
    EXPECT_EQ(s.screenText(), QStringLiteral("群聊已解散，无法继续查看或发送消息"));

    world.reopenApp();
    ChatGroupSettingsState &again = world.open();
    world.container().read(groupAccessProvider.notifier()).end(SettingsWorld::kImGroupId, false);
    EXPECT_EQ(again.screenText(), QStringLiteral("你已不在该群聊，无法继续查看或发送消息"));
}

TEST_F(ChatGroupSettingsStateTest, AnActiveDetailLiftsAnEndThatWasRecordedBeforeTheLoad)
{
    // The order matters: an end recorded before the load is removed when the load finds the group
    // active, while one recorded after the load takes over the page, as in the test above.
    world.container().read(groupAccessProvider.notifier()).end(SettingsWorld::kImGroupId, false);
    ChatGroupSettingsState &s = world.open();
    EXPECT_FALSE(accessRecord());
    EXPECT_EQ(s.screen(), Screen::content);
}

TEST_F(ChatGroupSettingsStateTest, TheGuardRunsOneWriteAtATimeAndToastsItsOutcome)
{
    ChatGroupSettingsState &s = world.open();
    struct Case
    {
        const char *name;
        ChatGroupSettingsState::Action action;
        std::optional<QString> success;
        bool ran;
        QStringList toasts;
    };
    // guard() returns true only when the action finishes. The success text is not shown after a
    // failure, the messages of the two known exception types are shown as they are, and any other
    // error gives a general text, so "disk" never reaches the user.
    const Case cases[] = {
        {"success with text", succeed, QStringLiteral("已保存"), true, {"success:已保存"}},
        {"success without text", succeed, std::nullopt, true, {}},
        {"service error", failWithApi, QStringLiteral("已保存"), false, {"error:群名称不能为空"}},
        {"IM error", failWithIm, std::nullopt, false, {"error:聊天服务尚未就绪"}},
        {"other error", failOtherwise, std::nullopt, false, {"error:操作失败，请稍后重试"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.toasts.clear();
        EXPECT_EQ(runTask(s.guard(c.action, c.success)), c.ran);
        EXPECT_EQ(world.toasts, c.toasts);
        // Busy must be released after a failure as well, or every later write would be ignored.
        EXPECT_FALSE(s.busy());
    }

    SharedTaskSource<> gate;
    // The lambda is not a coroutine itself. It passes its captured task by value to waitFor(), so
    // the suspended write does not depend on the lambda staying alive.
    TaskProbe<bool> held(s.guard([task = gate.task()] { return waitFor(task); }));
    EXPECT_TRUE(s.busy());
    int second = 0;
    // The first write is still waiting at the gate, so this call returns false at once and its
    // action is never started.
    EXPECT_FALSE(runTask(s.guard([&second] {
        ++second;
        return succeed();
    })));
    EXPECT_EQ(second, 0) << "a second write waits for nothing: it is ignored";
    gate.setDone();
    ASSERT_TRUE(waitUntil([&] { return held.done(); }));
    EXPECT_TRUE(held.value());
}

TEST_F(ChatGroupSettingsStateTest,
       TheGuardRefusesAfterTheAccessEndedAndStillReportsAFailureAfterSignOut)
{
    ChatGroupSettingsState &s = world.open();
    SharedTaskSource<> gate;
    TaskProbe<bool> running(s.guard([task = gate.task()] { return waitFor(task); }));
    world.signOut();
    // The write fails only after the sign-out. Its error is still shown and busy is still
    // released, although a load in the same position writes nothing.
    gate.setError(std::make_exception_ptr(std::runtime_error("late")));
    ASSERT_TRUE(waitUntil([&] { return running.done(); }));
    EXPECT_EQ(world.toasts, QStringList{QStringLiteral("error:操作失败，请稍后重试")});
    EXPECT_FALSE(s.busy());

    world.reopenApp();
    world.toasts.clear();
    ChatGroupSettingsState &again = world.open();
    // Once the access has ended, guard() returns false without calling the action, which the
    // counter proves.
    world.container().read(groupAccessProvider.notifier()).end(SettingsWorld::kImGroupId, false);
    int ran = 0;
    EXPECT_FALSE(runTask(again.guard([&ran] {
        ++ran;
        return succeed();
    })));
    EXPECT_EQ(ran, 0);
}

TEST_F(ChatGroupSettingsStateTest, QuestionsGoToTheAskerAndWithoutOneTheAnswerIsNo)
{
    ChatGroupSettingsState &s = world.open();
    // There is one scripted answer for two questions. The second question still reaches the asker,
    // as the count of recorded questions shows, but gets false.
    world.answers = {true};
    ChatGroupSettingsQuestion question{QStringLiteral("解散群聊"), QStringLiteral("确定解散？")};
    question.destructive = true;
    EXPECT_TRUE(runTask(s.ask(question)));
    EXPECT_FALSE(runTask(s.ask(question))) << "the script ran out";
    ASSERT_EQ(world.questions.size(), 2);
    EXPECT_EQ(world.questions[0], question);

    // With the asker removed, a question is answered with no, so a step that needs confirmation
    // does not go ahead.
    s.setAsk({});
    EXPECT_FALSE(runTask(s.ask(question)));
}

TEST_F(ChatGroupSettingsStateTest, APendingChangeIsPendingOnlyWhileOpen)
{
    ChatGroupSettingsState &s = world.open();
    // needs_attention still counts as pending, because such a change is waiting for a retry. A
    // completed one does not, even though it has an id.
    const std::pair<nlohmann::json, bool> cases[] = {
        {{{"status", "pending"}, {"id", "c1"}}, true},
        {{{"status", "needs_attention"}, {"id", "c1"}}, true},
        {{{"status", "completed"}, {"id", "c1"}}, false},
        {{{"status", "idle"}}, false},
    };
    for (const auto &[change, pending] : cases) {
        s.setPendingChange(change);
        EXPECT_EQ(s.managementChangePending(), pending) << change.dump();
    }
}

TEST_F(ChatGroupSettingsStateTest, AFlowCannotStartTwice)
{
    ChatGroupSettingsState &s = world.open();
    using Flow = ChatGroupSettingsState::Flow;
    // beginFlow() returns whether the flow may start, so a caller has to stop on false. The same
    // kind can start again only after endFlow(), and ending it is up to whoever began it.
    EXPECT_TRUE(s.beginFlow(Flow::allMembers));
    EXPECT_FALSE(s.beginFlow(Flow::allMembers));
    EXPECT_TRUE(s.beginFlow(Flow::avatar)) << "flows of other kinds are independent";
    s.endFlow(Flow::allMembers);
    EXPECT_TRUE(s.beginFlow(Flow::allMembers));
}

} // namespace
