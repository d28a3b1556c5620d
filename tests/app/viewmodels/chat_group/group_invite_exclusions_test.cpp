/*
 * Runs the invite page's two data loads against a fake server. The first group of tests follows
 * the scan that collects users who cannot be invited, from active members and pending
 * applications, including paging, failures and overlapping refreshes. The second group follows the
 * bootstrap, which combines the group's detail, the viewer's id, the creation policy and the other
 * groups the viewer manages. Replies must be queued before a scan or load asks for them, and the
 * scan tests call watch() before reading state.
 */
#include "app/managers/ov_current_user_controller.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/viewmodels/chat_group/group_invite_bootstrap.h"
#include "app/viewmodels/chat_group/group_invite_exclusions.h"
#include "invite_candidates_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kMembers = QStringLiteral("/api/v1/chat-groups/5/members");
const QString kApplications = QStringLiteral("/api/v1/chat-groups/5/join-applications");

Json membersJson(std::initializer_list<std::pair<qint64, const char *>> members)
{
    Json items = Json::array();
    for (const auto &[id, status] : members)
        items.push_back({{"user_id", id}, {"status", status}});
    return items;
}

// Application ids start at 100, well away from the user ids in the tests, so mistaking one for the
// other would show up in the excluded set.
Json applicationsJson(std::initializer_list<std::pair<qint64, const char *>> applications)
{
    Json items = Json::array();
    qint64 next = 100;
    for (const auto &[user, status] : applications)
        items.push_back({{"id", next++}, {"user_id", user}, {"status", status}});
    return items;
}

// Holds one subscription to the exclusions provider and records the states it reports. state() and
// controller() use the scope stored by watch(), so watch() has to come first.
class InviteExclusionsTest : public InviteCandidatesTest
{
protected:
    void watch(ChatGroupInviteExclusionScope scope)
    {
        m_scope = scope;
        subscription = std::make_unique<ProviderSubscription>(container.listen(
            chatGroupInviteExclusionsProvider(scope),
            [this](const ChatGroupInviteExclusionsState &next) { seen.append(next); }));
    }
    const ChatGroupInviteExclusionsState &state()
    {
        return container.read(chatGroupInviteExclusionsProvider(m_scope));
    }
    ChatGroupInviteExclusionsController &controller()
    {
        return container.read(chatGroupInviteExclusionsProvider(m_scope).notifier());
    }

    QList<ChatGroupInviteExclusionsState> seen;
    // Declared after the list of seen states, so it is destroyed before it and the callback cannot
    // append to a list that is gone.
    std::unique_ptr<ProviderSubscription> subscription;

private:
    ChatGroupInviteExclusionScope m_scope;
};

TEST_F(InviteExclusionsTest, AnOrdinaryMemberScansNothing)
{
    watch({5, false});
    EXPECT_EQ(state(), ChatGroupInviteExclusionsState::skippedScan());
    runTask(controller().latestRefresh());
    // Let queued work run before checking, so a request that starts late would still be noticed.
    drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(InviteExclusionsTest, AManagersScanGathersActiveMembersAndPendingApplicantsPageByPage)
{
    // Only user 1 counts on this page: user 2 has been removed and 0 is not a valid user id.
    server.enqueue("GET", kMembers,
                   FakeReply::envelope(pageJson(
                       membersJson({{1, "active"}, {2, "removed"}, {0, "active"}}), true, "m1")));
    // A repeated cursor ends the member scan.
    server.enqueue("GET", kMembers,
                   FakeReply::envelope(pageJson(membersJson({{3, "active"}}), true, "m1")));
    // The request asks for pending applications, yet the reply also holds a rejected one. User 5
    // must stay out, so the status is checked on each returned item as well.
    server.enqueue("GET", kApplications,
                   FakeReply::envelope(
                       pageJson(applicationsJson({{4, "pending"}, {5, "rejected"}}), true, "a1")));
    server.enqueue("GET", kApplications,
                   FakeReply::envelope(pageJson(applicationsJson({{6, "pending"}}), false)));
    watch({5, true});
    EXPECT_TRUE(state().syncing);
    runTask(controller().latestRefresh());

    // Comparing the whole state also covers the fields left at their defaults here, not just the
    // ids and the two scanned flags.
    ChatGroupInviteExclusionsState done;
    done.excludedUserIds = {1, 3, 4, 6};
    done.membersScanned = true;
    done.applicationsScanned = true;
    EXPECT_EQ(state(), done);
    EXPECT_EQ(server.count("GET", kMembers), 2);
    EXPECT_EQ(server.count("GET", kApplications), 2);
    EXPECT_EQ(queryOf(server.requestsTo("GET", kMembers)[1], "cursor"), QStringLiteral("m1"));
    EXPECT_EQ(queryOf(server.requestsTo("GET", kApplications)[0], "status"),
              QStringLiteral("pending"));
    // Ids are published while the scan still runs.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [](const auto &s) {
        return s.syncing && s.excludedUserIds.contains(1);
    }));
}

// The member scan fails on its second page. User 1 from its first page stays excluded along with
// applicant 4, but membersScanned remains false because the list is incomplete.
TEST_F(InviteExclusionsTest, AFailedScanIsReportedAndTheOtherScansIdsStay)
{
    server.enqueue("GET", kMembers,
                   FakeReply::envelope(pageJson(membersJson({{1, "active"}}), true, "m1")));
    server.enqueue("GET", kMembers, FakeReply::raw(500));
    server.enqueue("GET", kApplications,
                   FakeReply::envelope(pageJson(applicationsJson({{4, "pending"}}), false)));
    watch({5, true});
    runTask(controller().latestRefresh());

    EXPECT_EQ(state().excludedUserIds, (QSet<qint64>{1, 4}));
    EXPECT_FALSE(state().membersScanned);
    EXPECT_TRUE(state().applicationsScanned);
    EXPECT_TRUE(state().partialFailure);
    EXPECT_FALSE(state().syncing);
}

TEST_F(InviteExclusionsTest, ANewerRefreshDropsTheOlderScan)
{
    server.enqueue("GET", kMembers, FakeReply::held());
    server.enqueue("GET", kApplications,
                   FakeReply::envelope(pageJson(applicationsJson({}), false)));
    watch({5, true});
    // Wait until the first scan's member request is really being held. Otherwise that scan could
    // take the reply queued below for the newer refresh.
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));

    server.enqueue("GET", kMembers,
                   FakeReply::envelope(pageJson(membersJson({{2, "active"}}), false)));
    server.enqueue("GET", kApplications,
                   FakeReply::envelope(pageJson(applicationsJson({}), false)));
    runTask(controller().refresh());
    // The older reply arrives after the newer refresh has finished. Its user 1 must not join or
    // replace the newer result, which holds only user 2.
    server.release(FakeReply::envelope(pageJson(membersJson({{1, "active"}}), false)));
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 0; }));
    drainEvents();
    EXPECT_EQ(state().excludedUserIds, (QSet<qint64>{2}));
    EXPECT_FALSE(state().syncing);
}

// Keeps nothing: the manager's current user is all the tests need.
class NoPersistence final : public OVUserPersistence
{
public:
    QCoro::Task<> save(OVUser) override { co_return; }
    QCoro::Task<std::optional<OVUser>> load(QString) override { co_return std::nullopt; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Builds a container for each chosen user id and loads the bootstrap of group 5 through it. The
// repository comes from the base fixture, while the user manager is fresh for each container.
class InviteBootstrapTest : public InviteCandidatesTest
{
protected:
    std::unique_ptr<ProviderContainer> containerFor(const QString &userId)
    {
        auto manager = std::make_shared<OVUserManager>(std::make_shared<NoPersistence>());
        // An empty id leaves the manager with no current user. Login is run to its end here, so
        // the user is already in place when the provider first reads the manager.
        if (!userId.isEmpty()) {
            OVUser::Fields fields;
            fields.id = userId;
            runTask(manager->cacheLoginUser(OVUser(fields)));
        }
        return std::make_unique<ProviderContainer>(std::vector<Override>{
            chatGroupRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<ChatGroupRepository>(groups)),
            ovUserManagerProvider.overrideWithValue(manager),
        });
    }
    void answerDetail(const char *role, const char *membership = "active")
    {
        server.on("GET", QStringLiteral("/api/v1/chat-groups/5"),
                  FakeReply::envelope({{"id", 5},
                                       {"status", "active"},
                                       {"member_limit", 50},
                                       {"member_count", 3},
                                       {"membership", {{"role", role}, {"status", membership}}}}));
    }
    static Json summary(qint64 id, const char *role)
    {
        return {{"id", id}, {"status", "active"}, {"my_role", role}, {"my_status", "active"}};
    }
    // Watched while it loads, as the page watches it.
    ChatGroupInviteBootstrapData load(ProviderContainer &c)
    {
        // The subscription has to stay in a named variable, because it must live until the load
        // below is done. A failed load leaves this helper as an exception.
        auto watching = c.listen(chatGroupInviteBootstrapProvider({5}),
                                 [](const AsyncValue<ChatGroupInviteBootstrapData> &) {});
        return runTask(c.read(chatGroupInviteBootstrapProvider({5}).future()).result());
    }
    int mineRequests() { return server.count("GET", QStringLiteral("/api/v1/me/chat-groups")); }
};

TEST_F(InviteBootstrapTest, AManagerGetsThePolicyAndTheOtherManagedGroups)
{
    answerDetail("admin");
    // Group 5 is the one being invited to and group 4 gives only the member role, so neither is
    // offered. Group 9 comes twice but is listed once, and the repeated cursor g2 stops paging
    // after two requests.
    server.enqueue("GET", QStringLiteral("/api/v1/me/chat-groups"),
                   FakeReply::envelope(
                       {{"items", {summary(9, "owner"), summary(5, "admin"), summary(4, "member")}},
                        {"has_more", true},
                        {"next_cursor", "g2"},
                        {"creation_policy",
                         {{"min_member_count", 3},
                          {"max_member_count", 200},
                          {"max_invitees_per_command", 20}}}}));
    server.enqueue("GET", QStringLiteral("/api/v1/me/chat-groups"),
                   FakeReply::envelope({{"items", {summary(2, "admin"), summary(9, "owner")}},
                                        {"has_more", true},
                                        {"next_cursor", "g2"}}));
    auto c = containerFor(QStringLiteral("7"));
    const ChatGroupInviteBootstrapData data = load(*c);
    EXPECT_EQ(data.currentUserId, 7);
    // The second page carries no policy, so the one from the first page must survive it.
    EXPECT_EQ(data.policy.maxMemberCount, 200);
    QList<qint64> ids;
    for (const ChatGroupSummary &g : data.managedGroups)
        ids.append(g.id);
    EXPECT_EQ(ids, (QList<qint64>{2, 9}));
    // The smallest bound wins: 20 per command, against 200 - 1 = 199 from the policy and 50 - 3 =
    // 47 places left in the group.
    EXPECT_EQ(data.maxSelectionCount(), 20);
    EXPECT_EQ(mineRequests(), 2);
}

// The request for the viewer's groups is still made once, but group 9 is not offered even though
// the viewer owns it, because the role in group 5 is only member.
TEST_F(InviteBootstrapTest, AMemberReadsThePolicyButNoManagedGroups)
{
    answerDetail("member");
    server.on("GET", QStringLiteral("/api/v1/me/chat-groups"),
              FakeReply::envelope({{"items", {summary(9, "owner")}}, {"has_more", false}}));
    auto c = containerFor(QStringLiteral("7"));
    const ChatGroupInviteBootstrapData data = load(*c);
    EXPECT_TRUE(data.managedGroups.isEmpty());
    EXPECT_EQ(mineRequests(), 1);
    EXPECT_EQ(data.exclusionScope(), (ChatGroupInviteExclusionScope{5, false}));
}

// With a pending membership nothing more is needed than the detail. The missing current user is
// therefore no error: the id stays 0, the policy stays the default and the viewer's groups are not
// requested.
TEST_F(InviteBootstrapTest, AViewerWhoCannotInviteGetsTheDetailAlone)
{
    answerDetail("member", "pending");
    auto c = containerFor(QString());
    const ChatGroupInviteBootstrapData data = load(*c);
    EXPECT_FALSE(data.canInvite());
    EXPECT_EQ(data.currentUserId, 0);
    EXPECT_EQ(data.policy, ChatGroupCreationPolicy::defaultPolicy());
    EXPECT_EQ(mineRequests(), 0);
}

TEST_F(InviteBootstrapTest, AnUnknownCurrentUserFailsTheBootstrap)
{
    // An id that is absent and one that is not a number fail alike. The owner role matters, since
    // a viewer who cannot invite would get a result without any user id.
    for (const QString &id : {QString(), QStringLiteral("abc")}) {
        SCOPED_TRACE(id.toStdString());
        answerDetail("owner");
        server.on("GET", QStringLiteral("/api/v1/me/chat-groups"),
                  FakeReply::envelope({{"items", Json::array()}, {"has_more", false}}));
        auto c = containerFor(id);
        try {
            load(*c);
            // Without this line a load that wrongly succeeds would let the test pass.
            ADD_FAILURE() << "no failure";
        } catch (const ChatGroupInviteStateError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("当前用户信息尚未恢复"));
        }
    }
}

} // namespace
