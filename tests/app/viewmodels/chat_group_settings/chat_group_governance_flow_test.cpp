/*
 * Drives administrator edits, owner transfers and retries against a scripted service and checks
 * the order of calls, the toasts and the state left behind. The service answers each change from a
 * queue of statuses, and the replaced sheet and owner page write to the same journal as the
 * requests, so one list shows dialogs and calls in order. A test opens the world in a role,
 * scripts statuses and answers, then runs a flow call to its end while the clock is moved by hand
 * from poll to poll. The script has to be in place before the call that consumes it.
 */
#include "app/api/chat_group/group_governance_repository.h"
#include "app/viewmodels/chat_group_settings/chat_group_governance_flow.h"
#include "framework/async/spawn.h"
#include "settings_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kChanges = QStringLiteral("/api/v1/chat-groups/7/management-changes");
const QString kNeedsAttentionText = QStringLiteral("群管理变更尚未同步完成，请在群设置中重试同步");
const QString kStillPendingText = QStringLiteral("群管理变更正在同步，请稍后刷新群设置查看结果");

json change(const QString &id, const QString &status)
{
    return {{"id", id.toStdString()}, {"status", status.toStdString()}};
}

// Turns the end of a task into a plain flag that a wait loop can test. The flag is set after
// `work` has returned, so a task that is still waiting leaves it false.
QCoro::Task<> markDone(QCoro::Task<> work, bool *done)
{
    co_await std::move(work);
    *done = true;
}

// The management-change service of group 7: changes "c1", "c2", ... in the
// order they are submitted, each answering the statuses scripted for it in
// turn (the last one for good), and every call noted in `journal`.
class GovernanceWorld : public SettingsWorld
{
public:
    QStringList journal;
    // Keyed by change id. An id without an entry counts as completed at once.
    QMap<QString, QStringList> statuses;
    // What the pending read answers.
    json openChange = {{"status", "idle"}};
    // Each submit of a transfer hands the group over in the service.
    bool transferHandsOver = true;

    GovernanceWorld()
    {
        server.on("POST", kChanges, [this](const RecordedRequest &request) {
            const json body = request.jsonBody();
            // Ids follow the order of submission, so a test can script "c1" before the flow has
            // sent anything.
            const QString id = QStringLiteral("c%1").arg(++m_submitted);
            journal.append(QStringLiteral("submit %1 %2")
                               .arg(QString::fromStdString(body.value("action", "")))
                               .arg(body.value("target_user_id", 0)));
            // The handover takes effect at the submit, before the change reports completed. Detail
            // reads from here on show the viewer as a plain member.
            if (body.value("action", "") == "transfer" && transferHandsOver)
                detail = detailAs("member");
            // The submit's own answer uses up the first scripted status. With {"pending",
            // "completed"} the submit answers pending and the first read completed.
            return FakeReply::envelope(change(id, next(id)));
        });
        server.on("GET", kPendingChangePath, [this](const RecordedRequest &) {
            journal.append(QStringLiteral("pending"));
            return FakeReply::envelope(openChange);
        });
        // Routes are set up ahead for c1 to c4, which bounds how many changes one world can
        // follow.
        for (int n = 1; n <= 4; ++n) {
            const QString id = QStringLiteral("c%1").arg(n);
            server.on("GET", kChanges + QLatin1Char('/') + id, [this, id](const RecordedRequest &) {
                journal.append(QStringLiteral("read ") + id);
                return FakeReply::envelope(change(id, next(id)));
            });
            // A retry draws from the same queue as the reads, so it moves the script on by one
            // status.
            server.on("POST", kChanges + QLatin1Char('/') + id + QStringLiteral("/retry"),
                      [this, id](const RecordedRequest &) {
                          journal.append(QStringLiteral("retry ") + id);
                          return FakeReply::envelope(change(id, next(id)));
                      });
        }
    }

    // Only the calls of the management changes, in order.
    QStringList changeCalls() const
    {
        QStringList calls;
        for (const QString &entry : journal) {
            // Entries for the sheet and the owner page stay in, so a test can see that a dialog
            // came before a request. How often the pending change is read does not matter to the
            // comparison.
            if (entry != QLatin1String("pending"))
                calls.append(entry);
        }
        return calls;
    }

private:
    QString next(const QString &id)
    {
        // operator[] adds an empty list for an id nobody scripted, which then answers completed.
        QStringList &queue = statuses[id];
        if (queue.isEmpty())
            return QStringLiteral("completed");
        // The last status is returned without being taken. {"pending", "completed"} gives pending,
        // completed, completed; a lone "pending" never ends.
        return queue.size() == 1 ? queue.first() : queue.takeFirst();
    }

    int m_submitted = 0;
};

class GovernanceFlowTest : public ::testing::Test
{
protected:
    // Opens the settings page in `role`, builds the flow and loads the pending change. Whatever
    // the service should answer to that first load must be set before this call.
    void open(const char *role)
    {
        world->open(role);
        ChatGroupGovernanceUi ui;
        // The lambda is no coroutine itself. It hands `this` to a static coroutine as a parameter,
        // which is kept in the coroutine's frame, whereas captures would live only as long as the
        // lambda object.
        ui.selectAdmins = [this](QList<ChatGroupMember> candidates, QSet<qint64> selected) {
            return select(this, std::move(candidates), std::move(selected));
        };
        ui.pickNewOwner = [this](qint64 groupId) { return pick(this, groupId); };
        // The flow gets a bare pointer to the world's state, so it has to go before the world
        // does.
        flow = std::make_unique<ChatGroupGovernanceFlow>(world->state.get(), ui);
        ASSERT_TRUE(finish(flow->loadGovernance()));
        // The load above has written its own entries; clearing them lets a test compare just what
        // its own call did.
        world->journal.clear();
    }

    // A new world for the next case of a table.
    void fresh()
    {
        // The flow goes first because it points into the world that the next line replaces.
        flow.reset();
        world = std::make_unique<GovernanceWorld>();
    }

    // Runs `work` to its end; whenever all it waits for is a poll of the
    // change, moves the clock on by that one second.
    bool finish(QCoro::Task<> work)
    {
        // Returns true once the task has ended, and false if neither an end nor a due poll shows
        // up in time or if 40 steps were not enough.
        bool done = false;
        spawn(markDone(std::move(work), &done), QStringLiteral("test"));
        for (int step = 0; step < 40 && !done; ++step) {
            // Events are drained inside the condition, so replies and timers are handled before
            // each look at the flag and the clock.
            if (!waitUntil([&] {
                    drainEvents();
                    return done || pollDue();
                }))
                return false;
            // The clock moves only while the task is still waiting, and by exactly one interval,
            // so no poll is skipped.
            if (!done)
                world->advance(GroupGovernanceRepository::kPollInterval);
        }
        // Lets work started by the task, such as reloads, come to rest before the caller checks
        // anything.
        world->settle();
        return done;
    }
    bool pollDue() const
    {
        // A timer further off than one poll interval does not count, so finish() will not advance
        // the clock for it. With no timer at all the answer is false.
        const auto due = world->clock->nextDue();
        return due && *due - world->clock->monotonic() <= GroupGovernanceRepository::kPollInterval;
    }
    int reads(const QString &path) const { return world->server.count("GET", path); }
    qint64 noticeRefreshes()
    {
        // A running counter, so tests compare it with a value taken earlier instead of a fixed
        // number.
        return world->container().read(groupManagementNoticeRefreshProvider);
    }
    // An empty string means that no pending change is held, which differs from a held change with
    // the status "idle".
    QString pendingStatus() const
    {
        const std::optional<Json> &change = world->state->pendingChange();
        return change ? QString::fromStdString(change->value("status", "")) : QString();
    }

    static QCoro::Task<std::optional<QSet<qint64>>>
    select(GovernanceFlowTest *self, QList<ChatGroupMember> candidates, QSet<qint64> selected)
    {
        // Records what the editor offered and preselected, then answers with `adminAnswer` right
        // away.
        QList<qint64> ids;
        for (const ChatGroupMember &m : candidates)
            ids.append(m.userId);
        self->offered = ids;
        self->initiallySelected = selected;
        self->world->journal.append(QStringLiteral("sheet"));
        co_return self->adminAnswer;
    }
    static QCoro::Task<std::optional<ChatGroupMember>> pick(GovernanceFlowTest *self, qint64)
    {
        self->world->journal.append(QStringLiteral("owner page"));
        co_return self->ownerAnswer;
    }

    std::unique_ptr<GovernanceWorld> world = std::make_unique<GovernanceWorld>();
    std::unique_ptr<ChatGroupGovernanceFlow> flow;
    // The full set of administrators wanted, not the difference; nullopt stands for a dismissed
    // sheet. With 2 preselected, {3} asks for promoting 3 and demoting 2.
    std::optional<QSet<qint64>> adminAnswer;
    std::optional<ChatGroupMember> ownerAnswer;
    QList<qint64> offered;
    QSet<qint64> initiallySelected;
};

// Wanted {3} against the present {2} makes two changes. The promotion goes first, and the demotion
// of 2 is sent only after c1 reads completed.
TEST_F(GovernanceFlowTest, PromotingAAndDemotingBSendsAsChangeWaitsForItThenBs)
{
    open("owner"); // 42 owns; 2 is an administrator; 1 and 3 are members
    // The submit takes the first pending, the two reads take the rest. c2 has no script and
    // completes in its submit, so it is never read.
    world->statuses["c1"] = {"pending", "pending", "completed"};
    adminAnswer = QSet<qint64>{3};
    const int detailReads = reads(SettingsWorld::kDetailPath);
    const qint64 notices = noticeRefreshes();

    ASSERT_TRUE(finish(flow->editGroupAdmins()));
    EXPECT_EQ(offered, (QList<qint64>{2, 1, 3})) << "the owner is no candidate";
    EXPECT_EQ(initiallySelected, QSet<qint64>{2});
    EXPECT_EQ(world->changeCalls(),
              (QStringList{"sheet", "submit admin 3", "read c1", "read c1", "submit member 2"}));
    EXPECT_EQ(world->toasts, QStringList{"success:群管理员已更新"});
    // Each completed change refreshed what shows roles.
    EXPECT_GE(noticeRefreshes(), notices + 2);
    EXPECT_GE(reads(SettingsWorld::kDetailPath), detailReads + 2);
    EXPECT_FALSE(world->state->busy());
    EXPECT_FALSE(flow->isEditingAdmins());
}

TEST_F(GovernanceFlowTest, AChangeNeedingAttentionStopsBeforeTheNextAndTheRowOffersARetry)
{
    open("owner");
    world->statuses["c1"] = {"pending", "needs_attention"};
    // Keeps the pending read in step with c1. It would otherwise answer the default "idle" and the
    // row would have nothing to retry.
    world->openChange = change(QStringLiteral("c1"), QStringLiteral("needs_attention"));
    adminAnswer = QSet<qint64>{3};

    ASSERT_TRUE(finish(flow->editGroupAdmins()));
    EXPECT_EQ(world->changeCalls(), (QStringList{"sheet", "submit admin 3", "read c1"}))
        << "2 is not dismissed";
    EXPECT_EQ(world->toasts, QStringList{"error:" + kNeedsAttentionText});
    EXPECT_EQ(pendingStatus(), QStringLiteral("needs_attention"));
    EXPECT_TRUE(world->state->managementChangePending());
}

TEST_F(GovernanceFlowTest, AWaitEndsAfterSixPollsWithTheStillSyncingText)
{
    open("owner");
    // A single status is repeated for good, so the limit on polls is what ends the wait.
    world->statuses["c1"] = {"pending"};
    world->openChange = change(QStringLiteral("c1"), QStringLiteral("pending"));
    // 2 is kept and 3 added, which leaves one change to wait for.
    adminAnswer = QSet<qint64>{2, 3};

    ASSERT_TRUE(finish(flow->editGroupAdmins()));
    // The submit's answer is no read, so the count is that of the polls alone.
    EXPECT_EQ(reads(kChanges + QStringLiteral("/c1")), GroupGovernanceRepository::kMaxPolls);
    EXPECT_EQ(world->toasts, QStringList{"error:" + kStillPendingText});
    EXPECT_EQ(pendingStatus(), QStringLiteral("pending"));
}

// The owner's tap sends the retry and follows the change to its end. For an administrator the same
// tap sends nothing and shows the text.
TEST_F(GovernanceFlowTest, OnlyTheOwnersTapRetriesAChangeThatNeedsAttention)
{
    const struct
    {
        const char *role;
        QStringList calls;
        QStringList toasts;
        QString pendingAfter;
    } cases[] = {
        {"owner", {"retry c1", "read c1"}, {}, QStringLiteral("idle")},
        {"admin", {}, {"error:" + kNeedsAttentionText}, QStringLiteral("needs_attention")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        fresh();
        // Set before open(), whose load must already find the change that needs attention.
        world->openChange = change(QStringLiteral("c1"), QStringLiteral("needs_attention"));
        open(c.role);
        // Meant for the read after the retry, as the handler below answers the retry itself
        // without touching this queue.
        world->statuses["c1"] = {"completed"};
        // The change completes on the server once retried.
        GovernanceWorld *w = world.get();
        // Takes the place of the world's retry route. It also closes the pending change, and it
        // answers pending so that the flow has to read c1 once more.
        world->server.on(
            "POST", kChanges + QStringLiteral("/c1/retry"), [w](const RecordedRequest &) {
                w->journal.append(QStringLiteral("retry c1"));
                w->openChange = {{"status", "idle"}};
                return FakeReply::envelope(change(QStringLiteral("c1"), QStringLiteral("pending")));
            });
        const int detailReads = reads(SettingsWorld::kDetailPath);

        ASSERT_TRUE(finish(flow->resumeGovernance()));
        EXPECT_EQ(world->changeCalls(), c.calls);
        EXPECT_EQ(world->toasts, c.toasts);
        EXPECT_EQ(pendingStatus(), c.pendingAfter);
        if (c.toasts.isEmpty()) {
            EXPECT_GT(reads(SettingsWorld::kDetailPath), detailReads) << "the page reloaded";
        }
    }
}

// The count in the group detail decides: with 4 shown of 4 the editor uses the list it has, with 4
// shown of 7 it reads each role afresh.
TEST_F(GovernanceFlowTest, TheEditorReadsAllMembersOnlyWhenFewerAreShownThanTheGroupHas)
{
    open("owner");
    adminAnswer = std::nullopt;
    const int before = reads(SettingsWorld::kMembersPath);
    ASSERT_TRUE(finish(flow->editGroupAdmins()));
    EXPECT_EQ(reads(SettingsWorld::kMembersPath), before) << "all 4 are shown";
    EXPECT_EQ(world->changeCalls(), QStringList{"sheet"});

    // Three more joined since the page loaded.
    world->detail["member_count"] = 7;
    world->runReload();
    // Added after the reload, so the page still holds the old four while the detail already says
    // seven.
    for (const qint64 id : {5, 6, 8})
        world->plainMembers.append(settingsMember(id, "member"));
    world->journal.clear();
    const int reloaded = reads(SettingsWorld::kMembersPath);
    ASSERT_TRUE(finish(flow->editGroupAdmins()));
    const QList<RecordedRequest> sent =
        world->server.requestsTo("GET", SettingsWorld::kMembersPath);
    // One page per role is enough here, hence three more reads than before.
    ASSERT_EQ(sent.size(), reloaded + 3);
    QStringList roles;
    for (qsizetype i = reloaded; i < sent.size(); ++i)
        roles.append(sent[i].query.queryItemValue(QStringLiteral("role")));
    EXPECT_EQ(roles, (QStringList{"owner", "admin", "member"}));
    // The candidates now come from the full read, administrators first and the owner left out.
    EXPECT_EQ(offered, (QList<qint64>{2, 1, 3, 5, 6, 8}));
}

TEST_F(GovernanceFlowTest, AFailedMemberReadEndsTheEditorWithItsMessage)
{
    open("owner");
    // A count above the members shown forces the editor into the full read.
    world->detail["member_count"] = 9;
    world->runReload();
    // Replaced after the reload, so the page itself has loaded well and the editor's own read is
    // the one that fails.
    world->server.on("GET", SettingsWorld::kMembersPath,
                     FakeReply::envelope(nullptr, 40021, QStringLiteral("成员服务繁忙")));
    adminAnswer = QSet<qint64>{3};
    ASSERT_TRUE(finish(flow->editGroupAdmins()));
    EXPECT_EQ(world->toasts, QStringList{"error:成员服务繁忙"});
    EXPECT_TRUE(world->changeCalls().isEmpty()) << "no sheet, nothing sent";
    EXPECT_FALSE(flow->isEditingAdmins());
}

// Three ways to send nothing: the sheet is dismissed, the answer equals the preselected {2}, or
// the viewer is an administrator, for whom no sheet opens.
TEST_F(GovernanceFlowTest, NothingIsSentForADismissedOrUnchangedSelectionOrByANonOwner)
{
    const struct
    {
        const char *role;
        std::optional<QSet<qint64>> answer;
        QStringList calls;
    } cases[] = {
        {"owner", std::nullopt, {"sheet"}},
        {"owner", QSet<qint64>{2}, {"sheet"}},
        {"admin", QSet<qint64>{3}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        fresh();
        open(c.role);
        adminAnswer = c.answer;
        ASSERT_TRUE(finish(flow->editGroupAdmins()));
        EXPECT_EQ(world->changeCalls(), c.calls);
        EXPECT_TRUE(world->toasts.isEmpty());
        EXPECT_EQ(world->server.count("POST", kChanges), 0);
    }
}

TEST_F(GovernanceFlowTest, ATransferAsksFirstThenHandsTheGroupOverAndShowsTheMemberView)
{
    open("owner");
    // Version 6 is unusual enough to show that the submit carries the chosen member's own version.
    ownerAnswer = ChatGroupMember::fromJson(settingsMember(3, "member", {{"version", 6}}));

    // The first run declines the question and the second one confirms it, both on the same flow,
    // so a declined transfer must leave it usable.
    world->answers = {false};
    ASSERT_TRUE(finish(flow->transferOwner()));
    ASSERT_EQ(world->questions.size(), 1);
    const ChatGroupSettingsQuestion &asked = world->questions.first();
    EXPECT_EQ(asked.title, QStringLiteral("转让群主"));
    EXPECT_EQ(
        asked.text,
        QStringLiteral("确认将群主转让给“成员3”？\n转让完成后，你将成为普通成员并保留在群内。"));
    EXPECT_EQ(asked.cancelText, QStringLiteral("取消"));
    EXPECT_EQ(asked.confirmText, QStringLiteral("确认转让"));
    EXPECT_EQ(world->server.count("POST", kChanges), 0) << "not confirmed";

    world->answers = {true};
    world->statuses["c1"] = {"pending", "completed"};
    ASSERT_TRUE(finish(flow->transferOwner()));
    // The journal covers both runs, which is why the owner page appears twice and the submit once.
    EXPECT_EQ(world->changeCalls(),
              (QStringList{"owner page", "owner page", "submit transfer 3", "read c1"}));
    const RecordedRequest sent = world->server.requestsTo("POST", kChanges).first();
    EXPECT_EQ(sent.jsonBody().value("member_version", 0), 6);
    // The key is worked out from the group, the member and the action, so the test can compute the
    // same one and compare.
    EXPECT_EQ(QString::fromUtf8(sent.header("idempotency-key").value_or(QByteArray())),
              GroupGovernanceRepository::submitKey(SettingsWorld::kGroupId, *ownerAnswer,
                                                   QStringLiteral("transfer")));
    EXPECT_EQ(world->toasts, QStringList{"success:群主已转让"});
    // The service handed the group over at the submit, and the view follows once the detail has
    // been read again.
    EXPECT_FALSE(world->state->isOwnerView());
    EXPECT_FALSE(flow->isTransferringOwner());
}

TEST_F(GovernanceFlowTest, NoOwnerChosenAsksNothing)
{
    open("owner");
    ownerAnswer = std::nullopt;
    ASSERT_TRUE(finish(flow->transferOwner()));
    EXPECT_TRUE(world->questions.isEmpty());
    EXPECT_EQ(world->changeCalls(), QStringList{"owner page"});
}

TEST_F(GovernanceFlowTest, AChangeThatOutlivesTheSessionWritesNothing)
{
    open("owner");
    world->statuses["c1"] = {"pending"};
    adminAnswer = QSet<qint64>{3};
    bool done = false;
    // Started without finish(), which would move the clock past the very wait this test needs to
    // interrupt.
    spawn(markDone(flow->editGroupAdmins(), &done), QStringLiteral("test"));
    // Stops at the point where the submit has been answered with pending and the first poll is
    // scheduled but not yet due.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return pollDue();
    }));
    EXPECT_EQ(pendingStatus(), QStringLiteral("pending"));
    world->signOut();
    // The poll falls due after the sign-out. The flow must wake up, notice the ended session and
    // return without a read.
    world->advance(GroupGovernanceRepository::kPollInterval);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return done;
    }));
    EXPECT_EQ(world->changeCalls(), (QStringList{"sheet", "submit admin 3"}))
        << "no further read once the session ended";
    EXPECT_EQ(pendingStatus(), QStringLiteral("pending"));
    // Ending silently and ending with the still-syncing text are both accepted; a success toast is
    // not.
    EXPECT_TRUE(world->toasts.isEmpty() ||
                world->toasts == QStringList{"error:" + kStillPendingText});
}

} // namespace
