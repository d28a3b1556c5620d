/*
 * Checks what happens after a group's membership changes: a counter for the group goes up, the
 * groups tab is told to refresh, and the group's summary is read again and kept as a pending
 * profile under its IM group id. If that read is unusable or lacks faces, the profiles of all
 * groups are reloaded. The fixture answers both kinds of read on one route from two scripts. Tests
 * of overlapping work hold replies open, change something meanwhile, and then check that a late
 * answer is used only if its refresh is still the current one for that group and account.
 */
#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/chat_group/group_summary_cache.h"
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "tests/app/api/chat_group/group_rest_test.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kMine = QStringLiteral("/api/v1/me/chat-groups");

// A summary the coordinator accepts, but without avatar_members. The changes replace or add
// top-level keys, so a test names only what makes its case different.
Json summary(qint64 id, const std::string &imGroupId, Json changes = Json::object())
{
    Json s = {{"id", id},
              {"name", "读书会"},
              {"group_status", "active"},
              {"my_status", "active"},
              {"provider_group_id", imGroupId}};
    s.update(changes);
    return s;
}

Json faces(std::initializer_list<qint64> users)
{
    Json list = Json::array();
    for (const qint64 user : users)
        list.push_back({{"user_id", user}, {"nickname", "成员"}, {"avatar_url", ""}});
    return list;
}

// A single last page: has_more is false, so a reload of all the profiles is one request, which
// profileReads() relies on.
Json page(Json items)
{
    return {{"items", std::move(items)}, {"has_more", false}, {"next_cursor", nullptr}};
}

// The default IM id has spaces around it on purpose: the tests expect the query and the pending
// key to be the trimmed @g.
ChatGroupDetail group(qint64 id, std::optional<QString> imGroupId = QStringLiteral(" @g "))
{
    ChatGroupDetail detail;
    detail.id = id;
    detail.providerGroupId = std::move(imGroupId);
    return detail;
}

// A read of one IM group carries its id; the profile reload reads every group.
bool readsOneGroup(const RecordedRequest &request)
{
    return request.query.hasQueryItem(QStringLiteral("provider_group_id"));
}

class ChatGroupMembershipRefreshTest : public GroupRestTest
{
protected:
    ChatGroupMembershipRefreshTest()
    {
        // One route for both kinds of read, answered from the two scripts.
        server.on("GET", kMine, [this](const RecordedRequest &request) {
            // A reference, so that takeFirst() below uses up the fixture's script and the next
            // read of the same kind gets the next reply.
            QList<FakeReply> &script = readsOneGroup(request) ? oneGroupReplies : profileReplies;
            // A read nobody scripted gets an empty page instead of an error. Such a read shows up
            // only in the counts, so tests that expect none have to check them.
            if (script.isEmpty())
                return FakeReply::envelope(page(Json::array()));
            return script.takeFirst();
        });
    }

    ChatGroupMembershipRefreshCoordinator &coordinator()
    {
        return container.read(chatGroupMembershipRefreshProvider.notifier());
    }
    ChatGroupChangeCounters counters()
    {
        return container.read(chatGroupMembershipRefreshProvider);
    }
    // Keyed by the trimmed IM group id. A missing key gives a null pointer, which is why the tests
    // assert the value before they look into it.
    QHash<QString, ChatGroupSummaryRef> pending()
    {
        return container.read(chatGroupMembershipProfileRefreshesProvider);
    }
    ChatGroupMembershipProfileRefreshes &pendingStore()
    {
        return container.read(chatGroupMembershipProfileRefreshesProvider.notifier());
    }
    qint64 groupsTabRevision() { return container.read(primaryTabRefreshProvider).value(2); }
    // Counted from the recorded requests and not from the scripts, so reads answered with the
    // default empty page are included.
    int oneGroupReads() const
    {
        int count = 0;
        for (const RecordedRequest &r : server.requestsTo("GET", kMine))
            count += readsOneGroup(r) ? 1 : 0;
        return count;
    }
    int profileReads() const { return server.count("GET", kMine) - oneGroupReads(); }
    // Puts a profile in place as if an earlier refresh had left it there, with one face unless the
    // test gives others.
    void cachePending(qint64 id, const std::string &imGroupId, Json faceList = faces({1}))
    {
        pendingStore().cache(std::make_shared<const ChatGroupSummary>(
            ChatGroupSummary::fromJson(summary(id, imGroupId, {{"avatar_members", faceList}}))));
    }
    // Returns when the whole refresh is over, including a fallback reload. Tests that look at the
    // state in between start the refresh in a TaskProbe instead.
    void refresh(const ChatGroupDetail &detail)
    {
        runTask(coordinator().refreshAfterMembershipChange(detail));
    }
    // A new user id in the session is what makes this another account. The tests use 43, as the
    // fixture begins with 42.
    void switchAccount(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a") + userId, QStringLiteral("r"),
                        QStringLiteral("entry_home"), userId, SessionStore::Persist::No);
    }

    QList<FakeReply> oneGroupReplies;
    QList<FakeReply> profileReplies;
    // Listens from the start of each test. As a member of the derived class it is destroyed before
    // the container, which belongs to the base.
    ProviderSubscription held =
        container.listen(chatGroupMembershipRefreshProvider, [](const auto &...) {});
};

// The counter and the tab do not depend on the IM id; the read does, since it has nothing to ask
// for without one.
TEST_F(ChatGroupMembershipRefreshTest, AGroupWithoutAnImIdOnlyBumpsItsCounterAndTheGroupsTab)
{
    refresh(group(12, std::nullopt));
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 1}}));
    EXPECT_EQ(groupsTabRevision(), 1);
    advance(std::chrono::seconds(1)); // past the groups tab's spacing of taps
    // Only spaces count as no id, because the id is trimmed before it is checked.
    refresh(group(12, QStringLiteral("   ")));
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 2}}));
    EXPECT_EQ(groupsTabRevision(), 2);
    EXPECT_TRUE(server.requests().isEmpty());

    // No group id: only the groups tab, no counter.
    advance(std::chrono::seconds(1));
    // This group does have the default IM id, so it is the missing group id alone that prevents
    // the counter and the read.
    refresh(group(0));
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 2}}));
    EXPECT_EQ(groupsTabRevision(), 3);
    EXPECT_TRUE(server.requests().isEmpty());
}

// A usable answer with faces replaces the pending profile entirely, here one face by two, and
// needs no reload.
TEST_F(ChatGroupMembershipRefreshTest, AFreshSummaryWithFacesBecomesThePendingProfile)
{
    cachePending(12, "@g", faces({1}));
    // The answer's id has spaces too: both sides are trimmed before they are compared.
    oneGroupReplies = {FakeReply::envelope(page(Json::array(
        {summary(12, " @g ", {{"name", "新名字"}, {"avatar_members", faces({7, 8})}})})))};
    refresh(group(12));

    const RecordedRequest &read = server.requests().last();
    // Fully decoded, so the check holds whether or not the @ was percent-encoded in the request.
    EXPECT_EQ(read.query.queryItemValue(QStringLiteral("provider_group_id"), QUrl::FullyDecoded),
              QStringLiteral("@g"));
    EXPECT_EQ(read.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("1"));
    ASSERT_TRUE(pending().value("@g"));
    EXPECT_EQ(pending().value("@g")->name, QStringLiteral("新名字"));
    EXPECT_EQ(pending().value("@g")->avatarMembers.size(), 2);
    EXPECT_EQ(profileReads(), 0) << "nothing to fall back on";
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 1}}));
}

// Two steps on the way to a complete profile: the new name is published at once with the old
// faces, and the reload then brings the real ones. The reload is held open to make the first step
// visible.
TEST_F(ChatGroupMembershipRefreshTest, ASummaryWithoutFacesKeepsTheOnesShownAndReloadsProfiles)
{
    cachePending(12, "@g", faces({1, 2, 3}));
    oneGroupReplies = {
        FakeReply::envelope(page(Json::array({summary(12, "@g", {{"name", "新名字"}})})))};
    profileReplies = {FakeReply::held()};
    TaskProbe<void> probe(coordinator().refreshAfterMembershipChange(group(12)));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    ASSERT_TRUE(pending().value("@g"));
    EXPECT_EQ(pending().value("@g")->name, QStringLiteral("新名字"));
    EXPECT_EQ(pending().value("@g")->avatarMembers.size(), 3) << "the faces shown so far";

    // The reload's entry replaces the mixed profile, so the three old faces give way to the one in
    // the list.
    server.release(FakeReply::envelope(
        page(Json::array({summary(12, "@g", {{"name", "列表里的"}, {"avatar_members", faces({9})}}),
                          summary(13, "@h")}))));
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    probe.value();
    EXPECT_EQ(pending().value("@g")->name, QStringLiteral("列表里的"));
    EXPECT_EQ(pending().value("@g")->avatarMembers.size(), 1);
    EXPECT_FALSE(pending().contains("@h")) << "only the refreshed group";
}

// The single read counts only if it returns exactly one group with the right id and IM id, active
// and with the viewer as an active member. Each case breaks one of these, and each must lead to
// one reload.
TEST_F(ChatGroupMembershipRefreshTest, AnUnusableReadFallsBackToReloadingEveryProfile)
{
    struct Case
    {
        const char *what;
        FakeReply oneGroup;
        bool listed;   // the reload lists the group, usable
        bool expected; // a pending profile at the end
    };
    const std::vector<Case> cases = {
        {"the read fails", FakeReply::envelope(nullptr, 50001, QStringLiteral("忙"), 500), true,
         true},
        {"no group", FakeReply::envelope(page(Json::array())), true, true},
        {"two groups",
         FakeReply::envelope(page(Json::array({summary(12, "@g"), summary(12, "@g")}))), true,
         true},
        {"another group", FakeReply::envelope(page(Json::array({summary(13, "@g")}))), true, true},
        {"the group is not active",
         FakeReply::envelope(
             page(Json::array({summary(12, "@g", {{"group_status", "disabled"}})}))),
         true, true},
        {"the viewer is no member",
         FakeReply::envelope(page(Json::array({summary(12, "@g", {{"my_status", "left"}})}))), true,
         true},
        {"another IM group", FakeReply::envelope(page(Json::array({summary(12, "@other")}))), true,
         true},
        {"and the reload does not list it", FakeReply::envelope(page(Json::array())), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise the profile left by the case before could make this one pass.
        pendingStore().clear();
        // Reads add up over the cases, so each case looks at the difference.
        const int reloadsBefore = profileReads();
        oneGroupReplies = {c.oneGroup};
        // The entry has no faces, and a reload's entry is published even so. In the last case the
        // viewer is only pending in the group, so the reload offers nothing usable and no profile
        // appears.
        profileReplies = {FakeReply::envelope(
            page(c.listed ? Json::array({summary(12, "@g", {{"name", "重新读到"}})})
                          : Json::array({summary(12, "@g", {{"my_status", "pending"}})})))};
        refresh(group(12));
        EXPECT_EQ(profileReads(), reloadsBefore + 1);
        ASSERT_EQ(pending().contains("@g"), c.expected);
        if (c.expected) {
            EXPECT_EQ(pending().value("@g")->name, QStringLiteral("重新读到"));
        }
    }
}

// The counter is also the generation of a refresh. The first starts at 1 and the second raises it
// to 2, so when the first answer arrives its 1 is out of date and it is dropped, although the
// answer itself is usable.
TEST_F(ChatGroupMembershipRefreshTest, OfTwoQuickRefreshesOfOneGroupTheFirstIsDiscarded)
{
    oneGroupReplies = {FakeReply::held(), FakeReply::held()};
    TaskProbe<void> first(coordinator().refreshAfterMembershipChange(group(12)));
    // The second refresh starts only when the first request has arrived, so the replies are
    // released in a known order.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    TaskProbe<void> second(coordinator().refreshAfterMembershipChange(group(12)));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 2; }));
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 2}}));

    server.release(FakeReply::envelope(page(
        Json::array({summary(12, "@g", Json{{"name", "旧"}, {"avatar_members", faces({5})}})}))));
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    EXPECT_FALSE(pending().contains("@g")) << "the first answer came after the second started";
    EXPECT_EQ(profileReads(), 0) << "and it does not fall back either";

    server.release(FakeReply::envelope(page(
        Json::array({summary(12, "@g", Json{{"name", "新"}, {"avatar_members", faces({5})}})}))));
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    ASSERT_TRUE(pending().value("@g"));
    EXPECT_EQ(pending().value("@g")->name, QStringLiteral("新"));
}

// Marking all groups raises the counter under key 0 and leaves the groups' own at 1, yet the
// refreshes of 12 and 13 must stop too. A refresh therefore depends on both counters.
TEST_F(ChatGroupMembershipRefreshTest, MarkingAllGroupsChangedCancelsEveryRefreshInFlight)
{
    cachePending(12, "@g");
    cachePending(13, "@h");
    oneGroupReplies = {FakeReply::held(), FakeReply::held()};
    // The IM ids differ from the cached @g and @h, so a profile published by these refreshes would
    // be told apart from one that was not cleared.
    TaskProbe<void> g12(
        coordinator().refreshAfterMembershipChange(group(12, QStringLiteral("@x"))));
    TaskProbe<void> g13(
        coordinator().refreshAfterMembershipChange(group(13, QStringLiteral("@y"))));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 2; }));
    // Taken as a starting value because the two refreshes came close together, and the groups tab
    // does not count taps that follow too quickly.
    const qint64 tabBefore = groupsTabRevision();
    // Moves past that spacing, so the tap of the mark itself is counted.
    advance(std::chrono::seconds(1));

    coordinator().markGroupChanged();
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{0, 1}, {12, 1}, {13, 1}}));
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(groupsTabRevision(), tabBefore + 1);

    server.release(FakeReply::envelope(
        page(Json::array({summary(12, "@x", {{"avatar_members", faces({1})}})}))));
    server.release(FakeReply::envelope(
        page(Json::array({summary(13, "@y", {{"avatar_members", faces({1})}})}))));
    ASSERT_TRUE(waitUntil([&] { return g12.done() && g13.done(); }));
    EXPECT_TRUE(pending().isEmpty()) << "both answers came for an older generation";

    // A non-positive id is all groups too.
    coordinator().markGroupChanged(-4);
    EXPECT_EQ(counters().value(0), 2);
}

// The refresh of 13 is in flight while 12 is marked. Only the counter and the pending profile of
// 12 may change, so the answer for 13 is still current when it comes.
TEST_F(ChatGroupMembershipRefreshTest, MarkingOneGroupChangedLeavesTheOthersAlone)
{
    cachePending(12, "@g");
    cachePending(13, "@h");
    oneGroupReplies = {FakeReply::held()};
    TaskProbe<void> g13(
        coordinator().refreshAfterMembershipChange(group(13, QStringLiteral("@y"))));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // Listening makes the provider read the profiles once. With that read out of the way, the
    // second one can only come from the mark.
    const ProviderSubscription profiles =
        container.listen(chatGroupConversationProfilesProvider, [](const auto &...) {});
    ASSERT_TRUE(waitUntil([this] { return profileReads() == 1; }));

    coordinator().markGroupChanged(12);
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 1}, {13, 1}}));
    EXPECT_FALSE(pending().contains("@g"));
    EXPECT_TRUE(pending().contains("@h"));
    ASSERT_TRUE(waitUntil([this] { return profileReads() == 2; }))
        << "the group profiles are read again";

    server.release(FakeReply::envelope(
        page(Json::array({summary(13, "@y", {{"avatar_members", faces({1})}})}))));
    ASSERT_TRUE(waitUntil([&] { return g13.done(); }));
    EXPECT_TRUE(pending().contains("@y")) << "another group's refresh goes on";
}

// The answer belongs to account 42 but arrives under 43. It must neither publish a profile nor
// start a reload, which would run in the new account.
TEST_F(ChatGroupMembershipRefreshTest, AnAccountSwitchDuringARefreshPublishesNothing)
{
    oneGroupReplies = {FakeReply::held()};
    TaskProbe<void> probe(coordinator().refreshAfterMembershipChange(group(12)));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 1}}));

    switchAccount(QStringLiteral("43"));
    EXPECT_TRUE(counters().isEmpty()) << "a new account starts without counters";
    server.release(FakeReply::envelope(
        page(Json::array({summary(12, "@g", {{"avatar_members", faces({1})}})}))));
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    probe.value();
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(profileReads(), 0);

    // The new account's first refresh of the group is its own generation 1.
    oneGroupReplies = {FakeReply::envelope(
        page(Json::array({summary(12, "@g", {{"avatar_members", faces({1})}})})))};
    // Counters start again for each account, so this refresh has the number 1 just as the
    // abandoned one had; the number alone does not tell the accounts apart.
    refresh(group(12));
    EXPECT_TRUE(pending().contains("@g"));
}

// The order counts: the account's cached summaries and all pending profiles go first, then the
// normal refresh runs. The other way round, the clearing would also drop the profile just read.
TEST_F(ChatGroupMembershipRefreshTest, AGovernanceChangeClearsTheAccountsSummariesFirst)
{
    const auto cache = container.read(groupSummaryCacheProvider);
    // The same summary for both accounts, so the difference seen below can only come from the
    // account that was cleared.
    for (const QString &account : {QStringLiteral("42"), QStringLiteral("43")})
        runTask(cache->write(account, GroupSummaryTab::managed,
                             {ChatGroupSummary::fromJson(summary(12, "@g"))}));
    cachePending(13, "@h");
    oneGroupReplies = {FakeReply::envelope(
        page(Json::array({summary(12, "@g", {{"avatar_members", faces({1})}})})))};
    runTask(coordinator().refreshAfterGovernanceChange(group(12)));

    EXPECT_FALSE(runTask(cache->read(QStringLiteral("42"), GroupSummaryTab::managed)));
    EXPECT_TRUE(runTask(cache->read(QStringLiteral("43"), GroupSummaryTab::managed)))
        << "another account's entries stay";
    EXPECT_FALSE(pending().contains("@h")) << "every pending profile was dropped";
    EXPECT_TRUE(pending().contains("@g")) << "then the group was read again";
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 1}}));

    // A cache that cannot be cleared does not stop the refresh.
    engine.preferences().failAllWrites();
    advance(std::chrono::seconds(1));
    oneGroupReplies = {FakeReply::envelope(
        page(Json::array({summary(12, "@g", {{"avatar_members", faces({1})}})})))};
    runTask(coordinator().refreshAfterGovernanceChange(group(12)));
    // The counter has moved on to 2, so the refresh ran although the clearing before it failed.
    EXPECT_EQ(counters(), (ChatGroupChangeCounters{{12, 2}}));
}

// The clearing is asynchronous, so the account can change before the refresh itself begins. Going
// on then would raise a counter and read a group of account 42 in the session of 43.
TEST_F(ChatGroupMembershipRefreshTest, AGovernanceRefreshStopsWhenTheAccountChangesWhileClearing)
{
    const auto cache = container.read(groupSummaryCacheProvider);
    // Queued first, so the governance clearing waits behind it.
    oneGroupReplies = {FakeReply::envelope(page(Json::array()))};
    TaskProbe<std::optional<QList<ChatGroupSummary>>> before(
        cache->read(QStringLiteral("42"), GroupSummaryTab::joined));
    TaskProbe<void> probe(coordinator().refreshAfterGovernanceChange(group(12)));
    // Called without waiting in between, so the switch happens while the clearing is still queued
    // behind the read above.
    switchAccount(QStringLiteral("43"));
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    // Neither the counter nor a request: the refresh after the clearing was not begun at all.
    EXPECT_TRUE(counters().isEmpty());
    EXPECT_EQ(server.requests().size(), 0);
}

} // namespace
