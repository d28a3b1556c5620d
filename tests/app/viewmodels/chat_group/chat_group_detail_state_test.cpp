/*
 * Drives the chat group detail page for group 7: loading, the timed access checks, entering the
 * chat, joining, leaving and reacting to a group change. open() loads the page from one queued
 * reply, while a standing reply set with server.on serves the later reads. Time moves only when a
 * test calls advance(), so a check comes due at a known point; its answer still has to be waited
 * for. What the page asks of its surroundings, toasts and chat paths, is collected in one journal,
 * and reads() tells how often the detail was fetched.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/session/session_store.h"
#include "app/viewmodels/chat_group/chat_group_detail_state.h"
#include "framework/async/spawn.h"
#include "tests/app/api/chat_group/group_rest_test.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kDetail = QStringLiteral("/api/v1/chat-groups/7");
const QString kMembership = QStringLiteral("/api/v1/chat-groups/7/membership");

// The defaults describe a joined member of a synced group who has no provider id and no access
// yet. `changes` overwrites top-level keys and `membership` only the keys inside that object; a
// "membership" key in `changes` would replace the whole object.
Json detailJson(Json changes = Json::object(), Json membership = Json::object())
{
    Json m = {{"role", "member"}, {"status", "active"}};
    m.update(membership);
    Json d = {{"id", 7},
              {"name", "读书会"},
              {"status", "active"},
              {"sync_status", "synced"},
              {"can_enter_chat", false},
              {"provider_group_id", nullptr},
              {"join_policy", "open"},
              {"membership", m}};
    d.update(changes);
    return d;
}

const Json kEnterable = {{"can_enter_chat", true}, {"provider_group_id", "@tg7"}};

class ChatGroupDetailStateTest : public GroupRestTest
{
protected:
    // Opens the page over the server's first answer.
    void open(FakeReply first)
    {
        // A queued reply is served before a standing one. The page therefore opens on `first` even
        // if server.on has already been set for the reads that follow.
        server.enqueue("GET", kDetail, std::move(first));
        state = std::make_unique<ChatGroupDetailState>(container, 7);
        // The signals are connected before the first load, so nothing sent during it is lost.
        // Opening again destroys the previous state and its connections but keeps the journal,
        // which looping tests clear themselves.
        QObject::connect(state.get(), &ChatGroupDetailState::toast,
                         [this](const QString &text) { journal.append("toast:" + text); });
        QObject::connect(state.get(), &ChatGroupDetailState::chatRequested,
                         [this](const QString &path) { journal.append("chat:" + path); });
        state->reload();
        ASSERT_TRUE(
            waitUntil([this] { return state->screen() != ChatGroupDetailState::Screen::loading; }));
    }
    // Counts the reads since the server started, including the one made by open(), so tests that
    // open the page repeatedly compare against an earlier value.
    int reads() const { return server.count("GET", kDetail); }
    void run(QCoro::Task<> task) { runTask(std::move(task)); }

    std::unique_ptr<ChatGroupDetailState> state;
    QStringList journal;
};

TEST_F(ChatGroupDetailStateTest, AMemberWithAccessGetsNoCheckAndEntersOnlyAfterAFreshRead)
{
    open(FakeReply::envelope(detailJson(kEnterable)));
    EXPECT_FALSE(state->checking());
    // Moving straight to the last check's time would set off any check that had been scheduled;
    // the count of 1 shows there was none.
    advance(ChatGroupDetailState::kLastCheck);
    drainEvents();
    EXPECT_EQ(reads(), 1) << "no automatic check for a member who can enter";

    server.enqueue("GET", kDetail, FakeReply::envelope(detailJson(kEnterable)));
    run(state->openChat());
    EXPECT_EQ(reads(), 2);
    EXPECT_EQ(journal,
              QStringList{"chat:" + AppRoutes::groupConversationPath(QStringLiteral("@tg7"), 7,
                                                                     QStringLiteral("读书会"))});
    EXPECT_FALSE(state->busy());
}

TEST_F(ChatGroupDetailStateTest, EnteringAfterTheImIdDisappearedSaysTheStateChanged)
{
    open(FakeReply::envelope(detailJson(kEnterable)));
    // The fresh read still allows access, but detailJson's default null provider id comes back, so
    // there is no conversation to open.
    server.enqueue("GET", kDetail, FakeReply::envelope(detailJson({{"can_enter_chat", true}})));
    run(state->openChat());
    EXPECT_EQ(journal, QStringList{"toast:聊天状态已变化，请重新检查"});
    ASSERT_TRUE(state->shownDetail());
    EXPECT_FALSE(state->shownDetail()->providerGroupId) << "the fresh read is shown";
}

TEST_F(ChatGroupDetailStateTest, AMemberWithoutAnImIdIsCheckedAtOneAndAHalfAndTwoAndAHalfSeconds)
{
    server.on("GET", kDetail, FakeReply::envelope(detailJson()));
    open(FakeReply::envelope(detailJson()));
    EXPECT_TRUE(state->checking()) << "shown as checking at once";
    EXPECT_TRUE(state->problemText().isEmpty());

    // The first check is due at 1200 ms: 1199 must not trigger it and one more must. Adding 1300
    // reaches 2500 ms, where the second check makes the third read.
    advance(std::chrono::milliseconds(1199));
    drainEvents();
    EXPECT_EQ(reads(), 1);
    advance(std::chrono::milliseconds(1));
    // The first check has to be finished, not only seen by the server, before time moves on to the
    // second.
    ASSERT_TRUE(waitUntil([&] { return reads() == 2 && !state->checkRunning(); }));
    advance(std::chrono::milliseconds(1300));
    ASSERT_TRUE(waitUntil([&] { return !state->checking(); }));
    EXPECT_EQ(reads(), 3);
    EXPECT_TRUE(state->checksDone());
    EXPECT_EQ(state->problemText(), QStringLiteral("聊天绑定未就绪，请重新检查或反馈"));
}

TEST_F(ChatGroupDetailStateTest, TheProblemTextFollowsTheSyncState)
{
    struct Case
    {
        Json changes;
        const char *text;
    };
    // The last two rows differ only in the provider id. With "synced" and no id the binding is not
    // ready; with an id but no access it is the access that is unconfirmed.
    const QList<Case> cases = {
        {{{"sync_status", "failed"}}, "聊天同步失败，暂时无法进入聊天"},
        {{{"sync_status", "pending"}}, "聊天同步尚未完成，请稍后重新检查"},
        {{{"sync_status", "synced"}}, "聊天绑定未就绪，请重新检查或反馈"},
        {{{"provider_group_id", "@tg7"}}, "聊天访问状态未确认，请重新检查或反馈"},
    };
    for (const Case &c : cases) {
        server.on("GET", kDetail, FakeReply::envelope(detailJson(c.changes)));
        journal.clear();
        open(FakeReply::envelope(detailJson(c.changes)));
        // A single step to the last check is enough to run the checks to their end. Both
        // conditions are needed, since the problem text is not shown while checking.
        advance(ChatGroupDetailState::kLastCheck);
        ASSERT_TRUE(waitUntil([&] { return state->checksDone() && !state->checking(); }));
        EXPECT_EQ(state->problemText(), QString::fromUtf8(c.text)) << c.changes.dump();
    }
}

TEST_F(ChatGroupDetailStateTest, AFailedCheckTellsANetworkFailureFromAnyOther)
{
    // The service's own refusal.
    server.on("GET", kDetail, FakeReply::envelope(nullptr, 50000, QStringLiteral("内部错误"), 500));
    open(FakeReply::envelope(detailJson()));
    advance(ChatGroupDetailState::kLastCheck);
    ASSERT_TRUE(waitUntil([&] { return !state->checking(); }));
    EXPECT_EQ(state->problemText(), QStringLiteral("暂时无法确认聊天状态，请稍后重试"));

    // No answer within the time limit.
    server.on("GET", kDetail, FakeReply::held());
    // The check cannot finish until the clock is moved below, so it is started in the background.
    // Waiting for it here would block the test.
    spawn(state->checkAgain(), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The server may see the request before the client's time limit is armed
    // (a loaded machine): then the limit passes once more.
    for (int round = 0; round < 3 && state->busy(); ++round) {
        advance(std::chrono::seconds(16));
        waitUntil([&] { return !state->busy(); }, 5000);
    }
    ASSERT_FALSE(state->busy());
    EXPECT_EQ(state->problemText(), QStringLiteral("网络连接异常，请检查网络后重试"));
    // A failed check speaks through the problem text alone and never through a toast.
    EXPECT_TRUE(journal.isEmpty()) << journal.join('|').toStdString();
}

TEST_F(ChatGroupDetailStateTest, ACheckThatFindsAccessOpensTheChat)
{
    server.on("GET", kDetail, FakeReply::envelope(detailJson()));
    open(FakeReply::envelope(detailJson()));
    // The automatic checks are used up first, so the read that finds access is the one made by
    // checkAgain.
    advance(ChatGroupDetailState::kLastCheck);
    ASSERT_TRUE(waitUntil([&] { return !state->checking(); }));

    server.on("GET", kDetail, FakeReply::envelope(detailJson(kEnterable)));
    run(state->checkAgain());
    ASSERT_EQ(journal.size(), 1);
    // The "@" of the provider id is percent-encoded in the path. Only the beginning is compared,
    // so what follows the group id is left open.
    EXPECT_TRUE(journal[0].startsWith("chat:/conversations/group/%40tg7?chat_group_id=7"))
        << journal[0].toStdString();
    EXPECT_FALSE(state->checking());
}

TEST_F(ChatGroupDetailStateTest, JoiningAnOpenGroupToastsAndStartsNoCheck)
{
    open(FakeReply::envelope(detailJson(Json::object(), {{"status", "none"}, {"role", nullptr}})));
    server.on("PUT", kMembership, FakeReply::envelope({{"membership_status", "active"}}));
    server.on("GET", kDetail, FakeReply::envelope(detailJson()));
    // The join answer only reports the membership. The joined state comes from the reload after
    // it, which is why the next line waits for isJoined.
    run(state->join(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return state->shownDetail()->isJoined(); }));
    EXPECT_EQ(journal, QStringList{"toast:已加入社群"});
    EXPECT_FALSE(state->checking());
    // Joining counts the checks as done without running one, so the page shows the binding problem
    // at once instead of a checking state.
    EXPECT_TRUE(state->checksDone());
    const int readsAfterJoin = reads();
    advance(ChatGroupDetailState::kLastCheck);
    drainEvents();
    EXPECT_EQ(reads(), readsAfterJoin) << "no check follows a join";
    EXPECT_EQ(state->problemText(), QStringLiteral("聊天绑定未就绪，请重新检查或反馈"));
}

TEST_F(ChatGroupDetailStateTest, MembershipAnswersPickTheToast)
{
    struct Case
    {
        bool joining;
        const char *status;
        const char *toast;
    };
    const QList<Case> cases = {
        {true, "pending", "入群申请已提交"},
        {true, "active", "已加入社群"},
        {false, "canceled", "已撤回申请"},
    };
    for (const Case &c : cases) {
        journal.clear();
        // The page must open as an outsider for a join and as a pending applicant for a
        // withdrawal. The answer's status then decides the toast: under the same approval policy
        // "active" says joined and "pending" says submitted.
        open(FakeReply::envelope(detailJson({{"join_policy", "approval"}},
                                            {{"status", c.joining ? "none" : "pending"}})));
        server.on(c.joining ? "PUT" : "DELETE", kMembership,
                  FakeReply::envelope({{"membership_status", c.status}}));
        server.on("GET", kDetail, FakeReply::envelope(detailJson()));
        const int readsBefore = reads();
        if (c.joining) {
            run(state->join(QString()));
        } else {
            run(state->leave());
        }
        // The reload after the action is served before the next case queues its answer.
        ASSERT_TRUE(waitUntil([&] { return reads() > readsBefore; }));
        EXPECT_EQ(journal, QStringList{QStringLiteral("toast:") + QString::fromUtf8(c.toast)});
    }
    // An empty application text sends the application without a message.
    const QList<RecordedRequest> puts = server.requestsTo("PUT", kMembership);
    ASSERT_FALSE(puts.isEmpty());
    // The first PUT is from the first case, which passed an empty QString; the field must be left
    // out and not sent empty.
    EXPECT_FALSE(puts[0].jsonBody().contains("application_message"));
}

TEST_F(ChatGroupDetailStateTest, AnOwnerCannotLeave)
{
    open(FakeReply::envelope(detailJson(kEnterable, {{"role", "owner"}})));
    EXPECT_FALSE(state->mayLeave());
    run(state->leave());
    // Two entries are right: mayLeave() shows the text itself when it refuses, and the call to
    // leave() refuses and shows it again. No DELETE may be sent.
    EXPECT_EQ(journal, (QStringList{"toast:群主不能退出自己创建的社群",
                                    "toast:群主不能退出自己创建的社群"}));
    EXPECT_EQ(server.count("DELETE", kMembership), 0);
}

TEST_F(ChatGroupDetailStateTest, AFailedActionToastsTheServiceMessage)
{
    open(FakeReply::envelope(detailJson(Json::object(), {{"status", "none"}})));
    server.on("PUT", kMembership, FakeReply::envelope(nullptr, 40901, QStringLiteral("社群已满")));
    run(state->join(std::nullopt));
    // The toast is the service's own message taken from the envelope, not a general text. The page
    // must also stop being busy, so that the user can try again.
    EXPECT_EQ(journal, QStringList{"toast:社群已满"});
    EXPECT_FALSE(state->busy());
}

TEST_F(ChatGroupDetailStateTest, AChangeOfTheGroupsRevisionReloadsAndEndsTheChecks)
{
    // The standing reply has the new name, while open() is served the old one from the queue.
    // Seeing the new name therefore proves that a second read was made.
    server.on("GET", kDetail, FakeReply::envelope(detailJson({{"name", "新名字"}})));
    open(FakeReply::envelope(detailJson()));
    ASSERT_TRUE(state->checking());
    container.read(chatGroupMembershipRefreshProvider.notifier()).markGroupChanged(7);
    ASSERT_TRUE(waitUntil([&] { return state->shownDetail()->name == QStringLiteral("新名字"); }));
    EXPECT_FALSE(state->checking());
    EXPECT_TRUE(state->checksDone());
    const int readsNow = reads();
    // The jump covers both check times, so a timer that outlived the change would show up as
    // another read.
    advance(ChatGroupDetailState::kLastCheck);
    drainEvents();
    EXPECT_EQ(reads(), readsNow) << "the scheduled checks were cancelled";
}

TEST(ChatGroupDetailLabels, LabelsFollowTheValues)
{
    EXPECT_EQ(ChatGroupDetailState::statusLabel("removed"), QStringLiteral("已移出"));
    // A status without a label of its own is shown as it came, and an empty role below reads as
    // not joined.
    EXPECT_EQ(ChatGroupDetailState::statusLabel("weird"), QStringLiteral("weird"));
    EXPECT_EQ(ChatGroupDetailState::roleLabel("admin"), QStringLiteral("群管"));
    EXPECT_EQ(ChatGroupDetailState::roleLabel(""), QStringLiteral("未加入"));
    EXPECT_EQ(ChatGroupDetailState::policyLabel("approval"), QStringLiteral("申请审核"));
    ChatGroupDetail outsider =
        ChatGroupDetail::fromJson(detailJson(Json::object(), {{"status", "none"}}));
    // Both details have the same synced group without a provider id and differ only in membership.
    // The outsider is told the plain sync state, while the member is told that the chat binding is
    // not ready.
    EXPECT_EQ(ChatGroupDetailState::syncLabel(outsider), QStringLiteral("已同步"));
    ChatGroupDetail member = ChatGroupDetail::fromJson(detailJson());
    EXPECT_EQ(ChatGroupDetailState::syncLabel(member), QStringLiteral("聊天绑定未就绪"));
}

} // namespace
