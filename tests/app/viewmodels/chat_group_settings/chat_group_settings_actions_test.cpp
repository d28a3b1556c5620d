// The settings page's actions on a loaded state against a loopback REST
// service: the invite code, the history search and clearing, the report and
// removal pages, leaving and dissolving, each with its page-side widgets
// scripted.

#include "app/viewmodels/chat_group_settings/chat_group_settings_actions.h"
#include "framework/async/shared_task.h"
#include "settings_world.h"
#include "tests/support/task_probe.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The fake service is keyed by the exact path, and the paths differ in spelling: invite codes and
// dissolutions sit under chat_groups, the membership under chat-groups. Spelled the other way, a
// scripted reply would stay unused and a count would stay at zero.
const QString kInviteCodes = QStringLiteral("/api/v1/chat_groups/7/invite_codes");
const QString kDissolutions = QStringLiteral("/api/v1/chat_groups/7/dissolutions");
const QString kMembership = QStringLiteral("/api/v1/chat-groups/7/membership");

// Sets the process's time zone for one test.
class LocalZone
{
public:
    // Both members are read in the initialiser list, before the body overwrites TZ, so the
    // destructor has the former state to put back.
    explicit LocalZone(const char *zone)
        : m_saved(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it parsed last; tzset() makes it read the changed variable,
        // here and again after the restore.
        tzset();
    }
    ~LocalZone()
    {
        // qgetenv() gives an empty array both for an unset and for an empty TZ, so the flag
        // decides. Writing an empty value back where there was none would choose another zone than
        // the system's default.
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

// Each test opens a page with open(), which binds a fresh actions object to the world's state and
// to a scripted port. The port notes every call in `ui`, so one comparison checks both which
// widgets opened and in what order.
class ChatGroupSettingsActionsTest : public ::testing::Test
{
protected:
    SettingsWorld world;
    std::unique_ptr<ChatGroupSettingsActions> actions;
    // What the page-side widgets were asked to do, in order.
    QStringList ui;
    // The answers of the removal and report pages, given when the test says.
    SharedTaskSource<> managementClosed;
    SharedTaskSource<bool> reportClosed;
    bool clearAnswer = false;

    // Members die in reverse order, so `ui` and the two page sources would go before `actions`,
    // whose callbacks capture this fixture. The reset ends the actions while everything they refer
    // to is still alive.
    ~ChatGroupSettingsActionsTest() override { actions.reset(); }

    // Without `changes` the argument is a null json, not an empty object, and is_object() tells
    // the two ways in apart: the world's plain open for the role, or the role's detail with single
    // fields replaced and served as it stands.
    ChatGroupSettingsState &open(const char *role, nlohmann::json changes = {})
    {
        world.detail = SettingsWorld::detailAs(role);
        if (changes.is_object())
            world.detail.update(changes);
        ChatGroupSettingsState &state =
            changes.is_object() ? world.openAsServed() : world.open(role);
        actions = std::make_unique<ChatGroupSettingsActions>(&state, scriptedUi());
        return state;
    }

    // The callbacks capture `this` and read the sources and `clearAnswer` when they are called,
    // not when the port is built. A test may therefore change an answer, or put in a new source,
    // between two runs.
    ChatGroupSettingsActionsUi scriptedUi()
    {
        ChatGroupSettingsActionsUi port;
        port.showInviteCode = [this](ChatGroupDetail detail, ChatGroupInviteCode code) {
            ui.append(QStringLiteral("qr %1 %2").arg(detail.id).arg(code.inviteCode));
        };
        // The returned task stays open until the test completes the source, which keeps the flow
        // suspended as a visible page would.
        port.openManagement = [this](qint64 groupId) {
            ui.append(QStringLiteral("management %1").arg(groupId));
            return managementClosed.task().result();
        };
        port.openReport = [this](qint64 groupId) {
            ui.append(QStringLiteral("report %1").arg(groupId));
            return reportClosed.task().result();
        };
        port.openMessageSearch = [this](ImConversationKey key) {
            ui.append(QStringLiteral("search ") + key.value());
        };
        port.confirmClearHistory = [this] {
            ui.append(QStringLiteral("clear?"));
            return answer(clearAnswer);
        };
        port.returnAfterMembershipEnded = [this] { ui.append(QStringLiteral("returned")); };
        return port;
    }

    // The value is a parameter and so is copied into the coroutine's frame; the task does not
    // depend on the callback that started it.
    static QCoro::Task<bool> answer(bool value) { co_return value; }

    // For flows that can end by themselves. One that waits for a sub-page is started through a
    // TaskProbe instead, since the test must first close the page.
    void run(QCoro::Task<> task)
    {
        runTask(std::move(task));
        world.settle();
    }
    int detailReads() { return world.server.count("GET", SettingsWorld::kDetailPath); }
};

TEST_F(ChatGroupSettingsActionsTest, AnInviteCodeIsShownOnlyWhenItWasDeliveredNow)
{
    struct Case
    {
        nlohmann::json answer;
        QStringList ui;
        QStringList toasts;
    };
    // Two conditions have to hold for the dialog: delivery "initial" and a code that is not empty.
    // The second case breaks only the first condition, the third only the second, and both end in
    // the same error.
    const QList<Case> cases{
        {{{"invite_code", "JOIN-7"}, {"code_delivery", "initial"}}, {"qr 7 JOIN-7"}, {}},
        {{{"invite_code", "JOIN-7"}, {"code_delivery", "not_recoverable"}},
         {},
         {"error:邀请码无法再次显示，请撤销后重新创建"}},
        {{{"invite_code", ""}, {"code_delivery", "initial"}},
         {},
         {"error:邀请码无法再次显示，请撤销后重新创建"}},
    };
    // The page is opened once for all the cases, so each request also shows that the one before
    // left the actions ready for another; only the recorded lists are cleared in between.
    open("owner");
    for (const Case &c : cases) {
        ui.clear();
        world.toasts.clear();
        world.server.enqueue("POST", kInviteCodes, FakeReply::envelope(c.answer));
        run(actions->showInviteCode());
        EXPECT_EQ(ui, c.ui) << c.answer.dump();
        EXPECT_EQ(world.toasts, c.toasts) << c.answer.dump();
    }
    const QList<RecordedRequest> sent = world.server.requestsTo("POST", kInviteCodes);
    ASSERT_EQ(sent.size(), 3);
    // A missing header becomes an empty array, which the next check turns into a plain failure.
    const QByteArray first = sent[0].header("idempotency-key").value_or(QByteArray());
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, sent[1].header("idempotency-key").value_or(QByteArray()))
        << "every tap is a new code";
}

TEST_F(ChatGroupSettingsActionsTest, AFailedInviteCodeShowsTheServersTextAndNoDialog)
{
    open("admin");
    world.server.enqueue("POST", kInviteCodes,
                         FakeReply::envelope(nullptr, 40301, QStringLiteral("无权限"), 403));
    run(actions->showInviteCode());
    EXPECT_TRUE(ui.isEmpty());
    EXPECT_EQ(world.toasts, QStringList{"error:无权限"});
    // The busy mark has to be dropped on the failure path as well as after a success.
    EXPECT_FALSE(world.state->busy());
}

TEST(InviteExpiryText, CountsWholeDaysRoundedUpAndWritesTheLocalDate)
{
    const LocalZone zone("Asia/Shanghai");
    // 17:00 UTC on 27 February is 01:00 on the 28th in Shanghai, eight hours ahead, so the local
    // date already differs from the UTC one.
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-02-27T17:00:00Z"), Qt::ISODate);
    struct Case
    {
        std::optional<qint64> secondsLeft;
        QString text;
    };
    // The day count rounds the seconds up, while the date is that of the expiry itself. 25 hours
    // are 90000 s, a little over one day of 86400 s, hence 2 days, yet the expiry is 02:00 on 1
    // March. 30 s still count as 1 day and stay on 28 February. Zero seconds left is already
    // expired.
    const QList<Case> cases{
        {std::nullopt, QStringLiteral("二维码有效期以服务端校验为准")},
        {0, QStringLiteral("该二维码已过期")},
        {-60, QStringLiteral("该二维码已过期")},
        // 28 Feb 17:00 UTC is 1 March in Shanghai.
        {24 * 3600, QStringLiteral("该二维码1天内（3月1日前）有效")},
        {25 * 3600, QStringLiteral("该二维码2天内（3月1日前）有效")},
        {30, QStringLiteral("该二维码1天内（2月28日前）有效")},
        {7 * 24 * 3600, QStringLiteral("该二维码7天内（3月7日前）有效")},
    };
    for (const Case &c : cases) {
        // Stays empty when the case has no seconds, which stands for a code whose expiry is
        // unknown.
        std::optional<QDateTime> expires;
        if (c.secondsLeft)
            expires = now.addSecs(*c.secondsLeft);
        EXPECT_EQ(inviteExpiryText(expires, now), c.text) << c.secondsLeft.value_or(-1);
    }
}

TEST_F(ChatGroupSettingsActionsTest, WithoutAnImGroupSearchAndClearSayTheChatIsNotReady)
{
    open("member", {{"provider_group_id", nullptr}});
    run(actions->searchMessages());
    // The readiness check comes before the confirmation: no "clear?" is noted, and each of the two
    // calls gives its own error.
    run(actions->clearHistory());
    EXPECT_TRUE(ui.isEmpty()) << ui.join(',').toStdString();
    EXPECT_EQ(world.toasts, (QStringList{"error:聊天服务尚未就绪", "error:聊天服务尚未就绪"}));
    EXPECT_FALSE(actions->clearing());
}

TEST_F(ChatGroupSettingsActionsTest, SearchOpensTheGroupConversationsHistory)
{
    open("member");
    run(actions->searchMessages());
    EXPECT_EQ(ui, QStringList{"search group:@TGS#g1"});
}

TEST_F(ChatGroupSettingsActionsTest, ClearingAsksAndThenOnlySaysItIsUnsupported)
{
    open("member");
    // Counted after the page has loaded, so that the requests of the loading are not taken for
    // requests of the clearing.
    const int before = int(world.server.requests().size());
    run(actions->clearHistory());
    EXPECT_EQ(ui, QStringList{"clear?"});
    EXPECT_TRUE(world.toasts.isEmpty()) << "declined: nothing said";

    clearAnswer = true;
    run(actions->clearHistory());
    EXPECT_EQ(world.toasts, QStringList{"info:腾讯 IM Web SDK 暂不支持清空群聊天记录"});
    EXPECT_EQ(world.server.requests().size(), before) << "nothing is sent anywhere";
    EXPECT_FALSE(actions->clearing());
}

TEST_F(ChatGroupSettingsActionsTest, AReportSaysSubmittedOnlyWhenThePageAccepted)
{
    open("member");
    // The probe keeps the first report open while the test goes on; run() could not return before
    // the page is closed.
    TaskProbe<void> reporting(actions->reportGroup());
    world.settle();
    EXPECT_TRUE(actions->subPageOpen());
    // Both calls return at once without reaching the port, because the open report already holds
    // the single sub-page slot.
    run(actions->reportGroup());
    run(actions->searchMessages());
    EXPECT_EQ(ui, QStringList{"report 7"}) << "one sub-page at a time, search included";

    reportClosed.setValue(true);
    ASSERT_TRUE(waitUntil([&] { return reporting.done(); }));
    EXPECT_EQ(world.toasts, QStringList{"success:举报已提交"});
    EXPECT_FALSE(actions->subPageOpen());

    // A completed source would answer the next page with the old true, so a new one takes its
    // place before the page opens again.
    reportClosed = SharedTaskSource<bool>();
    reportClosed.setValue(false);
    run(actions->reportGroup());
    EXPECT_EQ(world.toasts.size(), 1) << "a page left without a report says nothing";
}

TEST_F(ChatGroupSettingsActionsTest, TheRemovalPageOpensForManagersOnceAndTheStateReloadsAfter)
{
    open("member");
    run(actions->openGroupManagement());
    EXPECT_TRUE(ui.isEmpty()) << "a plain member cannot manage";

    world.toasts.clear();
    open("admin");
    TaskProbe<void> managing(actions->openGroupManagement());
    world.settle();
    // This second call must end by itself while the first still waits; it adds no entry to `ui`.
    run(actions->openGroupManagement());
    EXPECT_EQ(ui, QStringList{"management 7"});
    EXPECT_TRUE(actions->managementOpen());

    // Taken while the removal page is open, so the difference of one is the read that follows its
    // closing.
    const int before = detailReads();
    managementClosed.setDone();
    ASSERT_TRUE(waitUntil([&] { return managing.done(); }));
    world.settle();
    EXPECT_EQ(detailReads(), before + 1) << "the page reloads once the removal page closed";
    EXPECT_FALSE(actions->managementOpen());
}

TEST_F(ChatGroupSettingsActionsTest, DissolvingWithoutAConfirmationTokenIsRefusedBeforeAsking)
{
    // A missing dissolution and a token of blanks count alike: the token is trimmed before it is
    // judged.
    for (const nlohmann::json &dissolution :
         {nlohmann::json(nullptr), nlohmann::json{{"confirmation_token", "  "}}}) {
        world.questions.clear();
        world.toasts.clear();
        open("owner", {{"dissolution", dissolution}});
        run(actions->dissolveGroup());
        EXPECT_TRUE(world.questions.isEmpty()) << dissolution.dump();
        EXPECT_EQ(world.toasts, QStringList{"error:群聊同步尚未完成，暂不能解散"});
    }
    EXPECT_EQ(world.server.count("POST", kDissolutions), 0);
}

TEST_F(ChatGroupSettingsActionsTest, DissolvingAsksThenSendsTheTokenAndReturns)
{
    world.server.on("POST", kDissolutions, FakeReply::envelope(nlohmann::json::object()));
    open("owner");
    // No answer is scripted yet, and an unanswered question counts as declined.
    run(actions->dissolveGroup());
    ASSERT_EQ(world.questions.size(), 1);
    EXPECT_EQ(world.questions[0].title, QStringLiteral("解散群聊"));
    EXPECT_EQ(world.questions[0].text,
              QStringLiteral("解散后所有成员都将退出，且操作无法恢复。确定解散吗？"));
    EXPECT_TRUE(world.questions[0].destructive);
    EXPECT_EQ(world.server.count("POST", kDissolutions), 0) << "declined";
    EXPECT_TRUE(ui.isEmpty());

    world.answers = {true};
    run(actions->dissolveGroup());
    const QList<RecordedRequest> sent = world.server.requestsTo("POST", kDissolutions);
    ASSERT_EQ(sent.size(), 1);
    // The token is the one from the group's loaded detail, passed on unchanged.
    EXPECT_EQ(sent[0].jsonBody().value("confirmation_token", ""), "dissolve-7");
    EXPECT_FALSE(sent[0].header("idempotency-key").value_or(QByteArray()).isEmpty());
    EXPECT_EQ(ui, QStringList{"returned"});
    EXPECT_FALSE(actions->leaving());
}

TEST_F(ChatGroupSettingsActionsTest, LeavingReturnsOnlyAfterTheServiceAnswered)
{
    // Queued for one request only; the second attempt gets the reply queued further down.
    world.server.enqueue("DELETE", kMembership,
                         FakeReply::envelope(nullptr, 50001, QStringLiteral("退出失败"), 500));
    open("member");
    world.answers = {true};
    run(actions->leaveGroup());
    ASSERT_EQ(world.questions.size(), 1);
    EXPECT_EQ(world.questions[0].title, QStringLiteral("退出群聊"));
    EXPECT_EQ(world.questions[0].text,
              QStringLiteral("退出后将无法继续查看和发送群消息，确定退出吗？"));
    EXPECT_TRUE(ui.isEmpty()) << "a failed leave stays on the page";
    ASSERT_EQ(world.toasts.size(), 1);
    EXPECT_TRUE(world.toasts[0].startsWith(QStringLiteral("error:")));
    EXPECT_FALSE(actions->leaving());

    world.server.enqueue("DELETE", kMembership,
                         FakeReply::envelope({{"membership_status", "left"}}));
    world.answers = {true};
    run(actions->leaveGroup());
    // The failed request and the successful one: the failure did not block another try.
    EXPECT_EQ(world.server.count("DELETE", kMembership), 2);
    EXPECT_EQ(ui, QStringList{"returned"});
}

TEST_F(ChatGroupSettingsActionsTest, NothingOpensOnceTheSessionEnded)
{
    open("owner");
    // The page was loaded with the owner's rights beforehand, so the ended session is the only
    // thing that can stop the calls below.
    world.signOut();
    run(actions->showInviteCode());
    run(actions->searchMessages());
    run(actions->clearHistory());
    run(actions->reportGroup());
    run(actions->openGroupManagement());
    run(actions->dissolveGroup());
    EXPECT_TRUE(ui.isEmpty()) << ui.join(',').toStdString();
    EXPECT_TRUE(world.questions.isEmpty());
    EXPECT_EQ(world.server.count("POST", kInviteCodes), 0);
}

} // namespace
