/*
 * Drives GroupManagementState against a scripted HTTP service and checks what it lists, which
 * requests it sends and which toasts it raises. The fixture's constructor scripts the GET answers
 * for applications and members; open() then builds the state, wires its signals into one journal
 * and waits for both first loads to end. Tests script the write endpoints, run an action to its
 * end with runTask or leave it in flight with spawn, then compare the lists, the journal and the
 * recorded requests. The last test leaves that state aside and reads a provider that lays the
 * signed-in user's profile over a member row.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/client/request_ids.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/session/session_store.h"
#include "app/viewmodels/chat_group/group_management_member_profile.h"
#include "app/viewmodels/chat_group/group_management_state.h"
#include "framework/async/spawn.h"
#include "tests/app/api/chat_group/group_rest_test.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The 7 in both paths must stay equal to the group id that open() gives the state, or the scripted
// answers no longer match its requests.
const QString kApplications = QStringLiteral("/api/v1/chat-groups/7/join-applications");
const QString kMembers = QStringLiteral("/api/v1/chat-groups/7/members");

QString decisionPath(qint64 id)
{
    return kApplications + QStringLiteral("/%1/decisions").arg(id);
}

QString memberPath(qint64 userId)
{
    return kMembers + QStringLiteral("/%1").arg(userId);
}

// The user id is derived from the application id: application 5 belongs to user 105, so mixing up
// the two ids would show. A source of "member_invite" is what makes isMemberInvite() true.
Json application(qint64 id, const char *source = "self")
{
    return {{"id", id},
            {"user_id", 100 + id},
            {"nickname", "申请人"},
            {"application_message", "想加入"},
            {"status", "pending"},
            {"request_source", source}};
}

// Builds an active member at version 3, the number the state later sends back in If-Match.
Json member(qint64 userId, const char *role, Json changes = Json::object())
{
    Json m = {{"user_id", userId},
              {"nickname", "成员" + std::to_string(userId)},
              {"role", role},
              {"status", "active"},
              {"version", 3}};
    // Merged last, so a key in `changes` replaces the default: {"version", 4} turns 3 into 4, and
    // a new key such as "mute_until" is added.
    m.update(changes);
    return m;
}

// The defaults describe a last page: nothing more to load and a null cursor.
Json page(Json items, bool hasMore = false, Json cursor = nullptr)
{
    return {{"items", std::move(items)}, {"has_more", hasMore}, {"next_cursor", std::move(cursor)}};
}

// A request without a role yields an empty string here and so matches neither "owner" nor "admin".
bool ofRole(const RecordedRequest &request, const char *role)
{
    return request.query.queryItemValue(QStringLiteral("role")) == QLatin1String(role);
}

// `state` stays null until open() runs, so the helpers that read the lists may only be called
// after it. Replies for the first loads have to be scripted before open().
class GroupManagementStateTest : public GroupRestTest
{
protected:
    GroupManagementStateTest()
    {
        // This is the standing answer. A reply that a test enqueues for the same path is used up
        // first, then this one applies again.
        server.on("GET", kApplications, FakeReply::envelope(page(Json::array())));
        // One page per role: the owner, one administrator, members by script.
        server.on("GET", kMembers, [this](const RecordedRequest &request) {
            if (ofRole(request, "owner"))
                return FakeReply::envelope(page(Json::array({member(1, "owner")})));
            if (ofRole(request, "admin"))
                return FakeReply::envelope(page(Json::array({member(2, "admin")})));
            // Scripted pages are handed out once each, in order, and only to requests for neither
            // the owner nor the administrators. With none left, the answer is member 3 alone.
            if (!memberPages.isEmpty())
                return memberPages.takeFirst();
            return FakeReply::envelope(page(Json::array({member(3, "member")})));
        });
    }

    // The viewer's role goes in twice, as the state's argument and inside the group detail, and
    // both must agree. A second call replaces the state but leaves the journal as it is.
    void open(const char *viewerRole = "owner")
    {
        ChatGroupDetail detail = ChatGroupDetail::fromJson(
            {{"id", 7}, {"provider_group_id", "@tg7"}, {"membership", {{"role", viewerRole}}}});
        // The callback holds its own copy of `detail`, because the state may call it long after
        // open() has returned.
        state = std::make_unique<GroupManagementState>(container, 7, QString::fromUtf8(viewerRole),
                                                       [detail] { return detail; });
        // Both signals write to the same list, so a test can check their order as well as their
        // content.
        QObject::connect(state.get(), &GroupManagementState::toast,
                         [this](const QString &text) { journal.append("toast:" + text); });
        QObject::connect(state.get(), &GroupManagementState::detailInvalidated,
                         [this] { journal.append("detail"); });
        state->loadApplications();
        state->loadMembers();
        // ASSERT_TRUE returns from the function on failure, which is why open() has to return
        // void.
        ASSERT_TRUE(waitUntil([this] { return settled(); }));
    }
    // Looks only at the first load of each list; loading a further page is not covered.
    bool settled() const
    {
        return !state->applications().firstLoading && !state->members().firstLoading;
    }
    QList<qint64> applicationIds() const
    {
        QList<qint64> ids;
        for (const ChatGroupJoinApplication &a : state->applications().shown())
            ids.append(a.id);
        return ids;
    }
    QList<qint64> memberIds() const
    {
        QList<qint64> ids;
        for (const ChatGroupMember &m : state->members().shown())
            ids.append(m.userId);
        return ids;
    }
    // Returns a copy of the row as it is now, version and mute time included, so tests fetch it
    // anew for each action. An id that is not listed gives a default member instead of a failure.
    ChatGroupMember shownMember(qint64 userId) const
    {
        for (const ChatGroupMember &m : state->members().shown()) {
            if (m.userId == userId)
                return m;
        }
        return {};
    }

    std::unique_ptr<GroupManagementState> state;
    QList<FakeReply> memberPages;
    // Holds "toast:<text>" and "detail" entries in the order the signals arrived.
    QStringList journal;
};

TEST_F(GroupManagementStateTest, ListsTheMembersOwnerFirstAndAnEmptyApplicationList)
{
    open();
    EXPECT_TRUE(applicationIds().isEmpty());
    EXPECT_FALSE(state->applications().firstError);
    // The three ids come from three separate answers, one per role, joined as owner,
    // administrator, member.
    EXPECT_EQ(memberIds(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(server.requestsTo("GET", kApplications)
                  .first()
                  .query.queryItemValue(QStringLiteral("status")),
              QStringLiteral("pending"));
}

TEST_F(GroupManagementStateTest, ApprovingTheLastApplicationRemovesItWithAStableKey)
{
    // Used for the first load only; a later GET would get the constructor's empty page.
    server.enqueue("GET", kApplications,
                   FakeReply::envelope(page(Json::array({application(5, "member_invite")}))));
    server.on("POST", decisionPath(5), FakeReply::envelope(application(5)));
    open();
    ASSERT_EQ(applicationIds(), QList<qint64>{5});
    EXPECT_TRUE(state->applications().shown()[0].isMemberInvite());

    runTask(state->decide(5, QStringLiteral("approve")));
    EXPECT_TRUE(applicationIds().isEmpty());
    // The whole journal is compared, so the group detail is invalidated exactly once and before
    // the toast.
    EXPECT_EQ(journal, (QStringList{"detail", "toast:已通过申请"}));
    const RecordedRequest decision = server.requestsTo("POST", decisionPath(5)).first();
    EXPECT_EQ(decision.jsonBody().value("decision", ""), "approve");
    // The key is built from the application id and the decision alone, with no time or random
    // part, so the service can recognise a repeat.
    EXPECT_EQ(decision.header("idempotency-key").value_or(QByteArray()),
              RequestIds::stable(QStringLiteral("chat-group-join-application:5:approve")).toUtf8());
}

TEST_F(GroupManagementStateTest, ADoubleApproveSendsOneDecisionAndARetryKeepsItsKey)
{
    server.enqueue("GET", kApplications,
                   FakeReply::envelope(page(Json::array({application(5), application(6)}))));
    // A held reply lets the request arrive but leaves it unanswered, which keeps the decision in
    // flight.
    server.on("POST", decisionPath(5), FakeReply::held());
    open();

    // The first approve keeps running in the background while the second must come back at once,
    // without a request of its own.
    spawn(state->decide(5, QStringLiteral("approve")), QStringLiteral("test"));
    runTask(state->decide(5, QStringLiteral("approve")));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state->isDeciding(5)) << "its buttons show busy";
    EXPECT_FALSE(state->isDeciding(6));
    // The answer is lost: the time limit runs out.
    advance(std::chrono::seconds(16));
    // Running into the time limit also has to free the guard, or application 5 could never be
    // decided again.
    ASSERT_TRUE(waitUntil([&] { return !state->isDeciding(5); }));
    EXPECT_EQ(applicationIds(), (QList<qint64>{5, 6})) << "kept for another try";

    // Replaces the held reply, so the retry gets its answer.
    server.on("POST", decisionPath(5), FakeReply::envelope(application(5)));
    runTask(state->decide(5, QStringLiteral("approve")));
    const QList<RecordedRequest> sent = server.requestsTo("POST", decisionPath(5));
    // One is the request that timed out, the other the retry; the doubled tap added none.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("idempotency-key").value_or(QByteArray()),
              sent[1].header("idempotency-key").value_or(QByteArray()));
    EXPECT_EQ(applicationIds(), QList<qint64>{6});
    // The decision is part of the key, so a reject after a failed approve does not pass for a
    // repeat of it.
    EXPECT_NE(GroupManagementState::decisionKey(5, QStringLiteral("approve")),
              GroupManagementState::decisionKey(5, QStringLiteral("reject")));
}

TEST_F(GroupManagementStateTest, MutingTogglesWithItsToastsAndSubtitle)
{
    open();
    const QDateTime later = clock->nowUtc().addSecs(24 * 3600);
    // The answer carries a mute end one day ahead (24 * 3600 = 86400 s) and version 4; the row
    // takes its new values from here.
    server.enqueue(
        "PATCH", memberPath(3),
        FakeReply::envelope(
            member(3, "member",
                   {{"mute_until", later.toString(Qt::ISODate).toStdString()}, {"version", 4}})));
    runTask(state->toggleMute(shownMember(3)));
    EXPECT_EQ(journal.last(), QStringLiteral("toast:已禁言 24 小时"));
    // The current time is passed in, and the muted part of the subtitle appears because the mute
    // end lies after it.
    EXPECT_EQ(GroupManagementState::memberSubtitle(shownMember(3), clock->nowUtc()),
              QStringLiteral("成员 · 正常 · 禁言中"));
    const RecordedRequest mute = server.requestsTo("PATCH", memberPath(3)).first();
    // If-Match carries the version the row had when it was listed, 3, in the double quotes of an
    // HTTP entity tag.
    EXPECT_EQ(mute.header("if-match").value_or(QByteArray()), QByteArray("\"3\""));
    EXPECT_FALSE(mute.jsonBody()["mute_until"].is_null());

    server.enqueue("PATCH", memberPath(3),
                   FakeReply::envelope(member(3, "member", {{"mute_until", nullptr}})));
    // The row has to be read again: the first answer marked it as muted, and that is why the same
    // call now sends null instead of a time.
    runTask(state->toggleMute(shownMember(3)));
    EXPECT_EQ(journal.last(), QStringLiteral("toast:已解除禁言"));
    EXPECT_TRUE(
        server.requestsTo("PATCH", memberPath(3)).last().jsonBody()["mute_until"].is_null());
}

TEST_F(GroupManagementStateTest, ASecondActionOnTheSameMemberWhileOneRunsDoesNothing)
{
    open();
    server.on("PATCH", memberPath(3), FakeReply::held());
    // A role change and a mute both use PATCH on the member's path, so a count of 1 further down
    // also proves that the mute was not sent.
    spawn(state->setRole(shownMember(3), QStringLiteral("admin")), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The guard is kept per member, not per kind of action: a running role change blocks muting
    // and removing alike.
    runTask(state->toggleMute(shownMember(3)));
    runTask(state->remove(shownMember(3)));
    EXPECT_EQ(server.count("PATCH", memberPath(3)), 1);
    EXPECT_EQ(server.count("DELETE", memberPath(3)), 0);
    EXPECT_TRUE(state->isMemberPending(3));

    // Answers the request held since setRole; the row's new role is checked against this reply.
    ASSERT_TRUE(server.release(FakeReply::envelope(member(3, "admin"))));
    ASSERT_TRUE(waitUntil([&] { return !state->isMemberPending(3); }));
    EXPECT_EQ(journal.last(), QStringLiteral("toast:已设为群管"));
    EXPECT_EQ(shownMember(3).role, QStringLiteral("admin"));
}

TEST_F(GroupManagementStateTest, ARemovalWithAnUnknownOutcomeSaysSoAndStillRefreshes)
{
    open();
    server.on("DELETE", memberPath(3), FakeReply::held());
    spawn(state->remove(shownMember(3)), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Lets the request run into its time limit, so the client cannot know whether the service
    // removed the member.
    advance(std::chrono::seconds(16));
    ASSERT_TRUE(waitUntil([&] { return !state->isMemberPending(3); }));
    // The wording leaves the outcome open. No "detail" entry is expected beside it.
    EXPECT_EQ(journal, QStringList{"toast:移出结果暂未确认，正在刷新名单"});
    // value() gives 0 for a group without an entry, so 1 means a single bump, and only group 7 is
    // asked about.
    EXPECT_EQ(container.read(chatGroupMembershipRefreshProvider).value(7), 1)
        << "the group's revision moved";
}

TEST_F(GroupManagementStateTest, ARefusedRemovalToastsTheServiceMessage)
{
    open();
    // The arguments are the data, the service's own code, its message and the HTTP status. The
    // message is what the toast must show.
    server.on("DELETE", memberPath(3),
              FakeReply::envelope(nullptr, 40300, QStringLiteral("无权移出该成员"), 403));
    runTask(state->remove(shownMember(3)));
    EXPECT_EQ(journal, QStringList{"toast:无权移出该成员"});
    // A refusal is a definite answer, so the row stays in the list.
    EXPECT_EQ(memberIds(), (QList<qint64>{1, 2, 3}));
}

TEST_F(GroupManagementStateTest, LoadingMoreReplacesARepeatedMemberInPlace)
{
    // Must be filled before open(), which takes the first page; loadMoreMembers() takes the
    // second. Member 4 is on both, as happens when the list shifts between two reads.
    memberPages = {
        FakeReply::envelope(
            page(Json::array({member(3, "member"), member(4, "member")}), true, "m2")),
        FakeReply::envelope(page(
            Json::array({member(4, "member", {{"nickname", "改名了"}}), member(5, "member")}))),
    };
    open();
    ASSERT_TRUE(state->members().shownHasMore());
    runTask(state->loadMoreMembers());
    // The two pages hold four rows but three different members, so 4 appears once, at its old
    // place and with the newer nickname.
    EXPECT_EQ(memberIds(), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(shownMember(4).nickname, QStringLiteral("改名了"));
    EXPECT_FALSE(state->members().shownHasMore());
}

TEST_F(GroupManagementStateTest, TheMenuDependsOnTheViewersRole)
{
    using Entry = GroupManagementState::MemberMenuEntry;
    // menuFor() takes any member, so these two are built directly instead of being looked up in
    // the list.
    const ChatGroupMember plain = ChatGroupMember::fromJson(member(3, "member"));
    const ChatGroupMember admin = ChatGroupMember::fromJson(member(2, "admin"));
    open("owner");
    EXPECT_EQ(state->menuFor(plain), (QList<Entry>{Entry::mute, Entry::promote, Entry::remove}));
    EXPECT_EQ(state->menuFor(admin), (QList<Entry>{Entry::mute, Entry::demote, Entry::remove}));
    // Builds a fresh state for an administrator. The same two members now offer neither promote
    // nor demote.
    open("admin");
    EXPECT_EQ(state->menuFor(plain), (QList<Entry>{Entry::mute, Entry::remove}));
    EXPECT_EQ(state->menuFor(admin), (QList<Entry>{Entry::mute, Entry::remove}));
}

TEST_F(GroupManagementStateTest, AnswersAfterTheAccountChangedAreDropped)
{
    open();
    server.on("PATCH", memberPath(3), FakeReply::held());
    spawn(state->toggleMute(shownMember(3)), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Switches to user 43 while the PATCH of the earlier account is still unanswered.
    container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a43"), QStringLiteral("r"), QStringLiteral("entry_home"),
                    QStringLiteral("43"), SessionStore::Persist::No);
    // The answer is a success with a mute time, so only the change of account can keep it out of
    // the list and the journal.
    ASSERT_TRUE(server.release(
        FakeReply::envelope(member(3, "member", {{"mute_until", "2030-01-01T00:00:00Z"}}))));
    // The pending mark must go even when the answer is dropped, or the row would stay busy.
    ASSERT_TRUE(waitUntil([&] { return !state->isMemberPending(3); }));
    EXPECT_TRUE(journal.isEmpty()) << journal.join('|').toStdString();
    EXPECT_FALSE(shownMember(3).muteUntil);
}

} // namespace

namespace {

TEST_F(GroupManagementStateTest, TheViewersOwnRowShowsTheCurrentProfile)
{
    // User 42 is the one signed in below, so this row is the viewer's own; member 9 is the control
    // that must not change.
    const ChatGroupMember own = ChatGroupMember::fromJson(
        member(42, "owner", {{"nickname", "旧昵称"}, {"avatar_url", "https://img/old.png"}}));
    const ChatGroupMember other = ChatGroupMember::fromJson(member(9, "member"));
    EXPECT_EQ(container.read(chatMemberProfileProvider(own)), own) << "nobody signed in yet";

    OVUser::Fields fields;
    fields.id = QStringLiteral("42");
    fields.status = QStringLiteral("normal");
    fields.nickname = QStringLiteral("新昵称");
    runTask(container.read(ovUserManagerProvider)->cacheLoginUser(OVUser(fields)));
    const ChatGroupMember shown = container.read(chatMemberProfileProvider(own));
    EXPECT_EQ(shown.nickname, QStringLiteral("新昵称"));
    // An avatar missing from the user clears the member's old one, unlike a blank nickname, which
    // falls back to the member's.
    EXPECT_EQ(shown.avatarUrl, QString()) << "the user has no avatar";
    EXPECT_EQ(shown.role, QStringLiteral("owner"));
    // The ids differ (9 against 42), so the row passes through untouched.
    EXPECT_EQ(container.read(chatMemberProfileProvider(other)), other);

    // Two spaces rather than an empty string: a nickname of blanks counts as none.
    fields.nickname = QStringLiteral("  ");
    fields.avatarUrl = QStringLiteral("https://img/new.png");
    runTask(container.read(ovUserManagerProvider)->updateUser(OVUser(fields)));
    const ChatGroupMember again = container.read(chatMemberProfileProvider(own));
    EXPECT_EQ(again.nickname, QStringLiteral("旧昵称")) << "a blank nickname keeps the member's";
    EXPECT_EQ(again.avatarUrl, QStringLiteral("https://img/new.png"));
}

} // namespace
