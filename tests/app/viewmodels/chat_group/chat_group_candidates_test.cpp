/*
 * Checks the two searchable candidate lists, friends and members of group 5, as a page would use
 * them: a subscription starts and keeps the provider, the controller searches and pages, and the
 * state is read back from the container. Replies are queued on the fixture's server in the order
 * the requests will come. The friend tests cover merging, failures, overtaken searches and an
 * answer that comes after the page has gone. The member test covers the same loading rules with
 * that list's own texts and its fixed status filter.
 */
#include "app/viewmodels/chat_group/chat_group_friend_candidates.h"
#include "app/viewmodels/chat_group/chat_group_member_candidates.h"
#include "invite_candidates_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kFriends = QStringLiteral("/api/v1/friends");
const QString kMembers = QStringLiteral("/api/v1/chat-groups/5/members");

QList<qint64> friendIds(const ChatGroupFriendCandidatesState &state)
{
    QList<qint64> ids;
    for (const FriendSummary &f : state.friends)
        ids.append(f.friendUserId);
    return ids;
}

class FriendCandidatesTest : public InviteCandidatesTest
{
protected:
    // Keeps the provider alive as a page watching it does.
    void watch()
    {
        subscription = std::make_unique<ProviderSubscription>(container.listen(
            chatGroupFriendCandidatesProvider, [](const ChatGroupFriendCandidatesState &) {}));
    }
    const ChatGroupFriendCandidatesState &state()
    {
        return container.read(chatGroupFriendCandidatesProvider);
    }
    ChatGroupFriendCandidatesController &controller()
    {
        return container.read(chatGroupFriendCandidatesProvider.notifier());
    }
    // Waits until neither the first page nor a further one is loading. It is true after a failure
    // as well, so the tests still check the list or the error text afterwards.
    bool settled()
    {
        return waitFor([&] { return !state().isLoading && !state().isLoadingMore; });
    }

    // Resetting this is how a test leaves the page. As a member of the derived class it is also
    // released before the members of the base fixture are destroyed.
    std::unique_ptr<ProviderSubscription> subscription;
};

TEST_F(FriendCandidatesTest, PagesMergeByIdAndARepeatedCursorEndsThePaging)
{
    // Id 0 is there to be dropped: {1, 2, 0} must show as {1, 2}. The -4 in the second page is
    // dropped in the same way.
    server.enqueue("GET", kFriends,
                   FakeReply::envelope(pageJson(friendsJson({1, 2, 0}), true, "c1")));
    // The second page repeats friend 2 (its newer record replaces it in place)
    // and hands the same cursor back.
    Json second = pageJson(friendsJson({3, 2, -4}), true, " c1 ");
    // Index 1 of {3, 2, -4} is friend 2. The new nickname must turn up at place 1 of the merged
    // list, while the new friend 3 goes to the end.
    second["items"][1]["nickname"] = "改名";
    server.enqueue("GET", kFriends, FakeReply::envelope(second));
    watch();
    ASSERT_TRUE(settled());
    EXPECT_EQ(friendIds(state()), (QList<qint64>{1, 2}));
    EXPECT_EQ(state().nextCursor, QStringLiteral("c1"));
    EXPECT_TRUE(state().hasMore);

    runTask(controller().loadMore());
    EXPECT_EQ(queryOf(server.requestsTo("GET", kFriends)[1], "cursor"), QStringLiteral("c1"));
    EXPECT_EQ(friendIds(state()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(state().friends[1].nickname, QStringLiteral("改名"));
    // The reply claimed more, but its cursor " c1 " is "c1" once trimmed, the one just used.
    // Following it could ask for the same page forever, so the paging ends and the cursor is
    // cleared.
    EXPECT_FALSE(state().hasMore);
    EXPECT_EQ(state().nextCursor, std::nullopt);

    runTask(controller().loadMore());
    EXPECT_EQ(server.count("GET", kFriends), 2);
}

TEST_F(FriendCandidatesTest, AFailedFurtherPageKeepsTheListAndCanAskForTheSameCursorAgain)
{
    server.enqueue("GET", kFriends, FakeReply::envelope(pageJson(friendsJson({1}), true, "c1")));
    server.enqueue("GET", kFriends, FakeReply::raw(500));
    server.enqueue("GET", kFriends, FakeReply::envelope(pageJson(friendsJson({2}), false)));
    watch();
    ASSERT_TRUE(settled());

    runTask(controller().loadMore());
    EXPECT_EQ(friendIds(state()), (QList<qint64>{1}));
    EXPECT_EQ(state().errorMessage, QStringLiteral("更多好友加载失败，请重试"));
    EXPECT_TRUE(state().hasMore);
    EXPECT_FALSE(state().isLoadingMore);

    // The failure left hasMore and the cursor in place, so simply calling loadMore again is the
    // retry. Its success appends friend 2 and clears the error text.
    runTask(controller().loadMore());
    EXPECT_EQ(queryOf(server.requestsTo("GET", kFriends)[2], "cursor"), QStringLiteral("c1"));
    EXPECT_EQ(friendIds(state()), (QList<qint64>{1, 2}));
    EXPECT_EQ(state().errorMessage, std::nullopt);
}

TEST_F(FriendCandidatesTest, AFailedFirstPageLeavesNoFriendsAndItsText)
{
    server.enqueue("GET", kFriends, FakeReply::raw(500));
    watch();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(state().friends.isEmpty());
    EXPECT_EQ(state().errorMessage, QStringLiteral("好友列表暂时加载失败"));
    EXPECT_FALSE(state().hasMore);
}

TEST_F(FriendCandidatesTest, OnlyTheLatestKeywordsAnswerIsApplied)
{
    server.enqueue("GET", kFriends, FakeReply::envelope(pageJson(friendsJson({1}), false)));
    watch();
    ASSERT_TRUE(settled());

    // "ab" is still on its way when "abc" is asked for and answered.
    server.enqueue("GET", kFriends, FakeReply::held());
    server.enqueue("GET", kFriends, FakeReply::envelope(pageJson(friendsJson({3}), false)));
    // The call runs up to its request before it returns, so the trimmed keyword and the emptied
    // list can be checked at once. It also takes the held reply, which was queued first.
    const auto ab = controller().search(QStringLiteral(" ab "));
    EXPECT_EQ(state().keyword, QStringLiteral("ab"));
    EXPECT_TRUE(state().friends.isEmpty());
    runTask(controller().search(QStringLiteral("abc")));
    EXPECT_EQ(friendIds(state()), (QList<qint64>{3}));
    // The "ab" request has to be waiting at the server before the release below, or there would be
    // nothing for the late answer to go to.
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    server.release(FakeReply::envelope(pageJson(friendsJson({2}), false)));
    // Until "ab" has its answer its request is alive; left running, it would
    // end inside the next test, after this client is gone.
    ASSERT_TRUE(waitFor([&] { return ab.isReady(); }));
    EXPECT_EQ(state().keyword, QStringLiteral("abc"));
    EXPECT_EQ(friendIds(state()), (QList<qint64>{3}));

    // The same keyword again, once loaded, asks nothing.
    runTask(controller().search(QStringLiteral("abc ")));
    // The three requests are the first list, "ab" and "abc". "abc " trims to the keyword already
    // loaded and adds none.
    EXPECT_EQ(server.count("GET", kFriends), 3);
    const QList<RecordedRequest> sent = server.requestsTo("GET", kFriends);
    EXPECT_EQ(queryOf(sent[1], "keyword"), QStringLiteral("ab"));
    EXPECT_EQ(queryOf(sent[2], "keyword"), QStringLiteral("abc"));
}

TEST_F(FriendCandidatesTest, AnAnswerArrivingAfterThePageLeftChangesNothing)
{
    server.enqueue("GET", kFriends, FakeReply::held());
    watch();
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    // The page leaves while its request is held. Draining the events lets the effects of leaving
    // run before the answer is released, so the answer really comes too late.
    subscription.reset();
    drainEvents();
    server.release(FakeReply::envelope(pageJson(friendsJson({1}), false)));
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 0; }));
    drainEvents();
    // A new reader gets a new list of its own.
    server.enqueue("GET", kFriends, FakeReply::envelope(pageJson(friendsJson({9}), false)));
    watch();
    ASSERT_TRUE(settled());
    EXPECT_EQ(friendIds(state()), (QList<qint64>{9}));
}

class MemberCandidatesTest : public InviteCandidatesTest
{
protected:
    // The provider is keyed by group id. The 5 here, in state() and in controller() must be the
    // same, and must match the path in kMembers.
    void watch()
    {
        subscription = std::make_unique<ProviderSubscription>(
            container.listen(managedGroupMemberCandidatesProvider({5}),
                             [](const ManagedGroupMemberCandidatesState &) {}));
    }
    const ManagedGroupMemberCandidatesState &state()
    {
        return container.read(managedGroupMemberCandidatesProvider({5}));
    }
    ManagedGroupMemberCandidatesController &controller()
    {
        return container.read(managedGroupMemberCandidatesProvider({5}).notifier());
    }
    std::unique_ptr<ProviderSubscription> subscription;
};

Json membersJson(std::initializer_list<qint64> ids)
{
    Json items = Json::array();
    for (qint64 id : ids)
        items.push_back({{"user_id", id}, {"nickname", "成员" + std::to_string(id)}});
    return items;
}

TEST_F(MemberCandidatesTest, ActiveMembersAreSearchedAndPagedWithTheirOwnTexts)
{
    server.enqueue("GET", kMembers,
                   FakeReply::envelope(pageJson(membersJson({11, 12}), true, "m")));
    watch();
    ASSERT_TRUE(waitFor([&] { return !state().isLoading; }));
    EXPECT_EQ(state().members.size(), 2);

    // A failed further page keeps both members on show, while the failed search below empties the
    // list, since the old members do not belong to the new keyword. Each failure has its own text.
    server.enqueue("GET", kMembers, FakeReply::raw(503));
    runTask(controller().loadMore());
    EXPECT_EQ(state().members.size(), 2);
    EXPECT_EQ(state().errorMessage, QStringLiteral("更多群成员加载失败，请重试"));

    server.enqueue("GET", kMembers, FakeReply::raw(503));
    runTask(controller().search(QStringLiteral(" 小 ")));
    EXPECT_TRUE(state().members.isEmpty());
    EXPECT_EQ(state().errorMessage, QStringLiteral("群成员加载失败"));

    const QList<RecordedRequest> sent = server.requestsTo("GET", kMembers);
    // This stops the test if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(queryOf(sent[1], "cursor"), QStringLiteral("m"));
    EXPECT_EQ(queryOf(sent[2], "keyword"), QStringLiteral("小"));
    // The status filter must go along with the first page, the further page and the search alike.
    for (const RecordedRequest &r : sent) {
        EXPECT_EQ(queryOf(r, "status"), QStringLiteral("active"));
    }
}

} // namespace
