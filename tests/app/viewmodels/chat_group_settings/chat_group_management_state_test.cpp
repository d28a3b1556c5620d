// The member removal page's state against a loopback service that keeps the
// group: who is listed for whom, the debounced search, paging, and the run
// that removes members one by one and stops as the group changes under it.

#include "app/viewmodels/chat_group_settings/chat_group_management_state.h"
#include "settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using Selection = ChatGroupManagementState::Selection;

QList<qint64> idsOf(const QList<ChatGroupMember> &members)
{
    QList<qint64> ids;
    for (const ChatGroupMember &m : members)
        ids.append(m.userId);
    return ids;
}

class ChatGroupManagementStateTest : public ::testing::Test
{
protected:
    SettingsWorld world;
    std::unique_ptr<ChatGroupManagementState> state;
    QList<ChatGroupSettingsQuestion> questions;
    // Taken from the front, one for each question. When none is left the question is declined.
    QList<bool> answers;
    // Runs before the service removes a member; returns a reply to refuse.
    std::function<std::optional<FakeReply>(qint64 userId)> beforeRemoval;
    // How many member reads had been made before this page's state existed; memberReads() skips
    // that many.
    qsizetype readsBefore = 0;

    ChatGroupManagementStateTest()
    {
        // The service removes a member from its lists and counts one fewer.
        for (qint64 id = 1; id <= 9; ++id) {
            world.server.on("DELETE", memberPath(id), [this, id](const RecordedRequest &) {
                // The hook may also change the group and return nullopt, in which case the removal
                // still goes through. A refusal returns before the lists and the count are
                // touched.
                if (beforeRemoval) {
                    if (std::optional<FakeReply> refusal = beforeRemoval(id))
                        return *refusal;
                }
                // The id is looked for in all three lists, since the handler does not know the
                // member's role.
                for (QList<nlohmann::json> *list :
                     {&world.owners, &world.admins, &world.plainMembers})
                    list->removeIf([id](const nlohmann::json &m) { return m["user_id"] == id; });
                // The detail has to follow the lists, as the minimum size is judged by this count:
                // removing one of 4 leaves 3.
                world.detail["member_count"] = world.detail["member_count"].get<qint64>() - 1;
                return FakeReply::envelope(nlohmann::json::object());
            });
        }
    }
    // The state goes first, while `questions` and `answers`, which its ask callback uses and which
    // are declared after it, still exist.
    ~ChatGroupManagementStateTest() override { state.reset(); }

    static QString memberPath(qint64 userId)
    {
        return SettingsWorld::kMembersPath + QStringLiteral("/%1").arg(userId);
    }

    // The viewer 42 of `role` in a group of `memberCount`.
    ChatGroupManagementState &open(const char *role, qint64 memberCount = 10)
    {
        // The world's settings page loads first and reads members itself, so the number of reads
        // is taken after it and before the state starts.
        world.open(role);
        world.detail["member_count"] = memberCount;
        readsBefore = world.server.requestsTo("GET", SettingsWorld::kMembersPath).size();
        state =
            std::make_unique<ChatGroupManagementState>(world.container(), SettingsWorld::kGroupId);
        // The callback passes `this` on to a static coroutine, whose frame keeps the parameter for
        // as long as the question takes.
        state->setAsk([this](ChatGroupSettingsQuestion question) {
            return answer(this, std::move(question));
        });
        state->start();
        settle();
        return *state;
    }
    bool settle()
    {
        // Waits until no listing, further page or removal run is under way. Events are drained
        // before the flags are looked at, so a reply that has arrived is counted in.
        return waitUntil([this] {
            drainEvents();
            return !state->loading() && !state->loadingMore() && !state->removing();
        });
    }
    // The member reads of this page (the settings page read its own).
    QList<RecordedRequest> memberReads() const
    {
        return world.server.requestsTo("GET", SettingsWorld::kMembersPath).mid(readsBefore);
    }
    QList<qint64> removedIds() const
    {
        // Reads the ids from the last part of each DELETE path, in the order sent. A refused
        // removal is listed too, so this shows what was tried and not what succeeded.
        QList<qint64> ids;
        for (const RecordedRequest &r : world.server.requests()) {
            if (r.method == "DELETE")
                ids.append(r.path.section(QLatin1Char('/'), -1).toLongLong());
        }
        return ids;
    }

    static QCoro::Task<bool> answer(ChatGroupManagementStateTest *self,
                                    ChatGroupSettingsQuestion question)
    {
        self->questions.append(question);
        co_return self->answers.isEmpty() ? false : self->answers.takeFirst();
    }
};

// Administrators come before plain members, and within a role the service's order is kept. The
// viewer 42 is missing, and so is 6, whose status is "left".
TEST_F(ChatGroupManagementStateTest, TheOwnerListsAdministratorsAndMembersButNeverThemselves)
{
    world.admins.append(settingsMember(5, "admin"));
    world.plainMembers.append(settingsMember(6, "member", {{"status", "left"}}));
    open("owner");
    EXPECT_EQ(idsOf(state->members()), (QList<qint64>{2, 5, 1, 3}));
    EXPECT_TRUE(state->canManage());
    EXPECT_FALSE(state->error());
}

TEST_F(ChatGroupManagementStateTest, AnAdministratorReadsOnlyPlainMembers)
{
    world.admins.append(settingsMember(5, "admin"));
    open("admin");
    EXPECT_EQ(idsOf(state->members()), QList<qint64>{3});
    for (const RecordedRequest &read : memberReads())
        EXPECT_EQ(read.query.queryItemValue(QStringLiteral("role")), QStringLiteral("member"));

    // Even a page that slipped administrators in lists none of them.
    ChatGroupDetail detail = *state->detail();
    for (const char *role : {"owner", "admin"}) {
        // The rule is asked directly, without a listing, because the role filter in the request
        // would hide a mistake in it.
        ChatGroupMember other;
        other.userId = 8;
        other.role = QString::fromLatin1(role);
        EXPECT_FALSE(ChatGroupManagementState::removable(other, detail, QStringLiteral("42")))
            << role;
    }
}

// Without the right to manage, the page stops before the member read, so the empty list is not the
// result of an empty answer.
TEST_F(ChatGroupManagementStateTest, APlainMemberGetsNoListAndCannotSubmit)
{
    open("member");
    EXPECT_FALSE(state->canManage());
    EXPECT_TRUE(state->members().isEmpty());
    EXPECT_TRUE(memberReads().isEmpty()) << "nothing to read without rights";
    EXPECT_FALSE(state->canSubmit());
}

TEST_F(ChatGroupManagementStateTest, TheQuestionNamesThreeTargetsAtMostAndCountsThemAll)
{
    struct Case
    {
        QStringList names;
        QString text;
    };
    // Up to three names are all written out. With five, the first three are followed by 等 and the
    // full count of 5, so the number always covers the unnamed ones as well.
    const QList<Case> cases{
        {{"甲"}, QStringLiteral("确定将「甲」1 位成员移出群聊吗？")},
        {{"甲", "乙", "丙"}, QStringLiteral("确定将「甲」、「乙」、「丙」3 位成员移出群聊吗？")},
        {{"甲", "乙", "丙", "丁", "戊"},
         QStringLiteral("确定将「甲」、「乙」、「丙」等5 位成员移出群聊吗？")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatGroupManagementState::confirmationText(c.names), c.text);
}

TEST_F(ChatGroupManagementStateTest, FourMembersAndTwoTargetsRemoveOneAndStopAtThree)
{
    // Four members leave room for a single removal before the minimum of three is reached.
    open("owner", 4);
    state->toggle(2);
    state->toggle(3);
    ASSERT_TRUE(state->canSubmit());
    answers = {true};
    // 2 is removed and the count falls from 4 to 3. The run then stops before 3, although both
    // were confirmed in one question.
    runTask(state->removeSelected());
    settle();

    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("移出成员？"));
    EXPECT_EQ(questions[0].text, QStringLiteral("确定将「成员2」、「成员3」2 位成员移出群聊吗？"));
    EXPECT_EQ(questions[0].confirmText, QStringLiteral("确认移出"));
    EXPECT_EQ(removedIds(), QList<qint64>{2});
    const RecordedRequest removal = world.server.requestsTo("DELETE", memberPath(2)).first();
    // The quotes are part of the header value, as If-Match takes quoted entity tags.
    EXPECT_EQ(removal.header("if-match").value_or(QByteArray()), QByteArray("\"1\""));
    EXPECT_EQ(state->notice(),
              QStringLiteral("已移出 1 位成员。群聊至少保留 3 人，已停止移出成员"));
    EXPECT_TRUE(state->selected().isEmpty()) << "listed again without the selection";
    // 3 was selected but not removed, so it is listed again, now unselected.
    EXPECT_EQ(idsOf(state->members()), (QList<qint64>{1, 3}));
    EXPECT_TRUE(state->atMinimum());
    EXPECT_FALSE(state->canSubmit());
    EXPECT_FALSE(state->removing());
}

// Rights are looked at again between two targets. The role changes on the service during the first
// removal, so the run can learn of it only by asking there.
TEST_F(ChatGroupManagementStateTest, LostRightsStopTheNextTarget)
{
    world.plainMembers.append(settingsMember(5, "member"));
    open("admin");
    state->toggle(3);
    state->toggle(5);
    // The owner takes the viewer's administrator role as the first removal lands.
    beforeRemoval = [this](qint64) -> std::optional<FakeReply> {
        world.detail["membership"]["role"] = "member";
        // nullopt lets the removal of 3 itself succeed, which is why the notice counts one.
        return std::nullopt;
    };
    answers = {true};
    runTask(state->removeSelected());
    settle();
    EXPECT_EQ(removedIds(), QList<qint64>{3});
    EXPECT_EQ(state->notice(), QStringLiteral("已移出 1 位成员。群管理权限已变化，请重新选择成员"));
    EXPECT_FALSE(state->canManage());
}

TEST_F(ChatGroupManagementStateTest, AFailedRemovalStopsTheRunAndSaysHowManyWent)
{
    open("owner");
    // Picked in the order 1, 3, 2, which differs from the listed order 2, 1, 3. The run follows
    // the picks, so the refusal of 3 comes second and leaves 2 untouched.
    state->toggle(1);
    state->toggle(3);
    state->toggle(2);
    beforeRemoval = [](qint64 id) -> std::optional<FakeReply> {
        if (id == 3)
            return FakeReply::envelope(nullptr, 40904, QStringLiteral("成员信息已变化"), 412);
        return std::nullopt;
    };
    answers = {true};
    runTask(state->removeSelected());
    settle();
    // 3 appears because its request was sent and refused; the notice counts just the removal of 1.
    EXPECT_EQ(removedIds(), (QList<qint64>{1, 3})) << "the third target is never tried";
    EXPECT_EQ(state->notice(), QStringLiteral("已移出 1 位成员，后续操作已停止。成员信息已变化；"
                                              "请刷新名单确认结果后重新选择"));
}

TEST_F(ChatGroupManagementStateTest, DecliningTheQuestionRemovesNobody)
{
    open("owner");
    state->toggle(3);
    // No answer is queued, so the question is declined. Unlike a run that stops halfway, this
    // leaves the selection and shows no notice.
    runTask(state->removeSelected());
    settle();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(removedIds().isEmpty());
    EXPECT_EQ(idsOf(state->selected()), QList<qint64>{3}) << "the selection stays";
    EXPECT_FALSE(state->removing());
    EXPECT_FALSE(state->notice());
}

TEST_F(ChatGroupManagementStateTest, QuickTypingListsOnce300MsAfterTheLastKeyAndKeepsTheSelection)
{
    open("owner");
    state->toggle(3);
    const qsizetype before = memberReads().size();
    // The pauses of 200 ms are shorter than the 300 ms delay, so each key starts the wait anew and
    // the first two texts are never searched for.
    for (const char *typed : {"成", "成员", "成员3"}) {
        state->setSearchText(QString::fromUtf8(typed));
        world.advance(std::chrono::milliseconds(200));
        drainEvents();
    }
    // The loop already moved the clock 200 ms past the last key, so this makes 299 ms, and the
    // single millisecond further down completes the 300.
    world.advance(std::chrono::milliseconds(99));
    drainEvents();
    EXPECT_EQ(memberReads().size(), before) << "still typing";
    world.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(settle());
    const QList<RecordedRequest> reads = memberReads().mid(before);
    ASSERT_FALSE(reads.isEmpty());
    // Finding the last text in each read shows that no listing began for "成" or "成员".
    for (const RecordedRequest &read : reads)
        EXPECT_EQ(read.query.queryItemValue(QStringLiteral("keyword")), QStringLiteral("成员3"));
    EXPECT_EQ(state->query(), QStringLiteral("成员3"));
    EXPECT_EQ(idsOf(state->selected()), QList<qint64>{3});
    // The ordered read asks each role once for one listing.
    EXPECT_EQ(reads.size(), 3);
}

TEST_F(ChatGroupManagementStateTest, ARepeatedCursorFailsTheNextPage)
{
    // An administrator's listing asks for one role, so a single queued page answers the whole
    // load.
    open("admin");
    const auto page = [](qint64 id, const char *cursor) {
        return FakeReply::envelope({{"items", {settingsMember(id, "member")}},
                                    {"has_more", true},
                                    {"next_cursor", cursor}});
    };
    world.server.enqueue("GET", SettingsWorld::kMembersPath, page(3, "c1"));
    runTask(state->load());
    settle();
    ASSERT_TRUE(state->canLoadMore());
    // The page asked for with "c1" names "c1" as the next one. Following it would go round in
    // circles, so it counts as a failed page.
    world.server.enqueue("GET", SettingsWorld::kMembersPath, page(4, "c1"));
    runTask(state->loadMore());
    settle();
    EXPECT_EQ(state->error(), QStringLiteral("加载更多失败，请重试"));
    EXPECT_FALSE(state->canSubmit()) << "an error blocks removal";
}

TEST_F(ChatGroupManagementStateTest, AFailedListingShowsTheServersText)
{
    open("owner");
    // The failing reply is queued for one detail read. The second load gets the regular answer,
    // and the error has to be cleared by it.
    world.server.enqueue("GET", SettingsWorld::kDetailPath,
                         FakeReply::envelope(nullptr, 40001, QStringLiteral("服务繁忙")));
    runTask(state->load());
    settle();
    EXPECT_EQ(state->error(), QStringLiteral("服务繁忙"));
    runTask(state->load());
    settle();
    EXPECT_FALSE(state->error()) << "重试 lists again";
    EXPECT_FALSE(state->members().isEmpty());
}

TEST_F(ChatGroupManagementStateTest, ARunCannotBeLeftUntilTheSessionEnds)
{
    open("owner");
    state->toggle(3);
    // The question stays open: the run is under way.
    SharedTaskSource<bool> pending;
    state->setAsk([&](ChatGroupSettingsQuestion) { return pending.task().result(); });
    // Started without waiting for its end, since the run cannot finish while the question is
    // unanswered.
    TaskProbe<void> run(state->removeSelected());
    drainEvents();
    EXPECT_TRUE(state->removing());
    EXPECT_FALSE(state->canLeave());
    EXPECT_FALSE(state->canRefresh());
    world.signOut();
    EXPECT_TRUE(state->canLeave()) << "another session's page can always be left";
    // The viewer says yes after the session has ended. The run must look at the session again once
    // the answer is in, before it sends a removal.
    pending.setValue(true);
    ASSERT_TRUE(waitUntil([&] { return run.done(); }));
    EXPECT_TRUE(removedIds().isEmpty()) << "nothing is removed for an ended session";
}

} // namespace
