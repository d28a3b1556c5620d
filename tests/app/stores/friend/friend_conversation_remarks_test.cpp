/*
 * Runs the friend remark store against a loopback server and checks which text wins when
 * refreshes, direct offers and ended chats meet. Remarks come in by two roads: refresh() and
 * ensureLoaded() read the preference list over HTTP, while offer() hands in a single remark with a
 * version. The tests read the result back through shown(), mostly by IM id. A reply has to be
 * queued before the refresh that consumes it, and the order of offers and refreshes decides the
 * expected text.
 */
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "friend_remarks_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class RemarksTest : public FriendRemarksTest
{
protected:
    ProviderContainer container{overrides()};
    // Held for the whole test so the provider keeps a listener between reads. It is declared after
    // the container and is therefore destroyed before it.
    ProviderSubscription held =
        container.listen(friendConversationRemarksProvider, [](const auto &...) {});

    FriendConversationRemarks &remarks()
    {
        return container.read(friendConversationRemarksProvider.notifier());
    }
    QHash<QString, QString> shown()
    {
        return container.read(friendConversationRemarksProvider).remarks;
    }
};

TEST_F(RemarksTest, ARefreshKeysRemarksByImIdElseByUserId)
{
    // Friend 7 has a padded remark that is stored trimmed, friend 8 has only blanks and gets no
    // entry, and friend 9 has a blank IM id, so its key becomes "business:9".
    server.enqueue(
        "GET", kPreferences,
        FakeReply::envelope(remarkPage(
            {remarkItem(7, " 老七 ", 1), remarkItem(8, "  ", 1), remarkItem(9, "阿九", 2, " ")})));
    runTask(remarks().ensureLoaded());
    EXPECT_TRUE(remarks().isLoaded());
    EXPECT_EQ(shown(),
              (QHash<QString, QString>{{QStringLiteral("u7"), QStringLiteral("老七")},
                                       {QStringLiteral("business:9"), QStringLiteral("阿九")}}));
    // This second map goes by the plain user id, so friend 9 needs no prefix here.
    EXPECT_EQ(container.read(friendConversationRemarksProvider).businessRemarks,
              (QHash<QString, QString>{{QStringLiteral("7"), QStringLiteral("老七")},
                                       {QStringLiteral("9"), QStringLiteral("阿九")}}));
    runTask(remarks().ensureLoaded());
    EXPECT_EQ(server.count("GET", kPreferences), 1) << "loaded once";

    // A friend the service no longer lists loses the remark.
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(remarkPage({remarkItem(7, "老七", 1)})));
    runTask(remarks().refresh());
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(RemarksTest, ALocalChangeDuringARefreshSurvivesIt)
{
    // The held reply keeps the request open, which lets the offer below land between the request
    // and its answer.
    server.enqueue("GET", kPreferences, FakeReply::held());
    TaskProbe<void> refreshing(remarks().refresh());
    TaskProbe<void> joined(remarks().refresh());
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // Version 4 equals the one in the late reply, so the local text does not need a higher number
    // to win. The padding around id and text is trimmed as in a refresh.
    remarks().offer(QStringLiteral(" u7 "), QStringLiteral(" 新备注 "), 7, 4);
    server.release(FakeReply::envelope(remarkPage({remarkItem(7, "旧备注", 4)})));
    ASSERT_TRUE(waitUntil([&] { return refreshing.done() && joined.done(); }));
    EXPECT_EQ(server.count("GET", kPreferences), 1) << "one refresh at a time";
    EXPECT_EQ(shown().value(QStringLiteral("u7")), QStringLiteral("新备注"));
}

TEST_F(RemarksTest, AStaleServiceVersionNeverWins)
{
    remarks().offer(QStringLiteral("u7"), QStringLiteral("版本五"), 7, 5);
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(remarkPage({remarkItem(7, "版本四", 4)})));
    runTask(remarks().refresh());
    EXPECT_EQ(shown().value(QStringLiteral("u7")), QStringLiteral("版本五"));
    // An older offer is ignored too; a newer one replaces it.
    remarks().offer(QStringLiteral("u7"), QStringLiteral("版本三"), 7, 3);
    EXPECT_EQ(shown().value(QStringLiteral("u7")), QStringLiteral("版本五"));
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(remarkPage({remarkItem(7, "版本六", 6)})));
    runTask(remarks().refresh());
    EXPECT_EQ(shown().value(QStringLiteral("u7")), QStringLiteral("版本六"));
    // An offer read before a later local change loses to it.
    const qint64 read = remarks().revision();
    remarks().offer(QStringLiteral("u7"), QStringLiteral("本地"), 7, 7);
    // Version 8 is higher than 7, yet this offer loses, because the revision passed along was
    // taken before version 7 went in.
    remarks().offer(QStringLiteral("u7"), QStringLiteral("迟到"), 7, 8, read);
    EXPECT_EQ(shown().value(QStringLiteral("u7")), QStringLiteral("本地"));
}

TEST_F(RemarksTest, AnEndedChatDropsTheRemarkAtOnceUntilRefreshedAfterReopening)
{
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(remarkPage({remarkItem(7, "老七", 1)})));
    runTask(remarks().refresh());
    auto &terminated = container.read(c2cTerminatedPeersProvider.notifier());
    terminated.setState({QStringLiteral("u7")});
    EXPECT_FALSE(shown().contains(QStringLiteral("u7")));
    // Version 9 is above the stored 1, so only the ended chat can be the reason it is turned away.
    remarks().offer(QStringLiteral("u7"), QStringLiteral("改不了"), 7, 9);
    EXPECT_FALSE(shown().contains(QStringLiteral("u7"))) << "no remark for an ended chat";

    // The guard snapshot's own terminated peers count the same.
    C2cGuardSnapshot guards;
    guards.legacyPeers = {QStringLiteral("u7")};
    container.read(c2cGuardSnapshotProvider.notifier()).setState(guards);
    // The snapshot already names u7 when this set is emptied, so the peer is never free of both
    // sources and the snapshot alone keeps the remark away.
    terminated.setState({});
    EXPECT_FALSE(shown().contains(QStringLiteral("u7")));

    container.read(c2cGuardSnapshotProvider.notifier()).setState(C2cGuardSnapshot());
    EXPECT_FALSE(shown().contains(QStringLiteral("u7"))) << "reopened: back with the next refresh";
    server.enqueue("GET", kPreferences,
                   FakeReply::envelope(remarkPage({remarkItem(7, "老七", 1)})));
    // Version 1 is accepted again, although 1 was loaded before and 9 was offered in between.
    runTask(remarks().refresh());
    EXPECT_EQ(shown().value(QStringLiteral("u7")), QStringLiteral("老七"));
}

TEST_F(RemarksTest, AFailedRefreshLeavesTheStoreUnloaded)
{
    server.enqueue("GET", kPreferences, FakeReply::raw(500));
    EXPECT_THROW(runTask(remarks().ensureLoaded()), ApiException);
    EXPECT_FALSE(remarks().isLoaded());
    // An empty page still counts as loaded: the flag says that the list was read, not that it held
    // remarks.
    server.enqueue("GET", kPreferences, FakeReply::envelope(remarkPage(Json::array())));
    runTask(remarks().ensureLoaded());
    EXPECT_TRUE(remarks().isLoaded());

    // During a sign-out nothing loads.
    container.read(sessionTerminationBarrierProvider.notifier()).setState(true);
    runTask(remarks().refresh());
    // The count stays at the two earlier requests, so refresh() returned without sending one and
    // without throwing.
    EXPECT_EQ(server.count("GET", kPreferences), 2);
    EXPECT_FALSE(remarks().isLoaded()) << "the sign-out starts it over";
}

} // namespace
