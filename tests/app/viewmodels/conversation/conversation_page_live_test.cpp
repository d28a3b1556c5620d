// What an open conversation does as the world around it changes: media sends,
// the connection coming back, the guards reopening a chat, share messages sent
// from elsewhere in the app, and the per-group nickname switch it reads.

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/group_member_nickname_preference.h"
#include "app/stores/share/in_app_share_sent_messages.h"
#include "conversation_page_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Each test gets its own world and its own count of freed files. A test sets up the fake IM client
// first, acts on the page, then pumps events with until(), because the page does its work in tasks
// that move on only as events run.
class ConversationPageLiveTest : public ::testing::Test
{
protected:
    ConversationPageWorld world;
    // Raised by the callback of every draft from fileDraft(), so it tells how many times files
    // were freed, not which draft freed them.
    int released = 0;

    // The history is put in place before the page opens, because opening starts the load that
    // reads it. Tests begin with m1 as the only row.
    ConversationPageState &openPeer()
    {
        world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
        ConversationPageState &page = world.openPeer();
        EXPECT_TRUE(world.settle(page));
        return page;
    }
    // The release callback holds this fixture, so a draft must not outlive the test. Two calls
    // give two separate drafts that share one counter.
    ImMediaDraft fileDraft()
    {
        return ImMediaDraft(
            ImMessageKind::file,
            ImBinarySource{QStringLiteral("a.pdf"), 10, QStringLiteral("/tmp/a.pdf")}, std::nullopt,
            [this] { ++released; });
    }
    // Events are drained before each check, so done() sees the state after the queued work and not
    // a stale one.
    bool until(const std::function<bool()> &done)
    {
        return waitUntil([&] {
            drainEvents();
            return done();
        });
    }
    // Echoes are told from real messages by their id prefix: a list of m1 and one pending file
    // gives 1, since m1 lacks the prefix.
    static int mediaEchoes(const ConversationPageState &page)
    {
        int n = 0;
        for (const ImMessagePtr &m : page.messages()) {
            if (m->providerMessageId.startsWith(QStringLiteral("local-media:")))
                ++n;
        }
        return n;
    }
};

TEST_F(ConversationPageLiveTest, AMediaSendShowsAnEchoUntilTheSentCopyAndThenFreesTheFile)
{
    ConversationPageState &page = openPeer();
    // The hang has to be armed before the submit; it holds the send open so the echo can be
    // examined in between.
    world.fake->hangNext(QStringLiteral("sendMedia"));
    // True comes back while the send still hangs, so the result says the draft was taken, not that
    // it was delivered.
    EXPECT_TRUE(runTask(page.submitMedia(fileDraft())));
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("sendMedia")) == 1; }));
    ASSERT_EQ(mediaEchoes(page), 1);
    // Kept because its id is needed after the row has left the list, to check that the draft went
    // too.
    const ImMessagePtr echo = page.messages().last();
    ASSERT_TRUE(echo->file);
    EXPECT_EQ(echo->file->name, QStringLiteral("a.pdf"));
    ASSERT_TRUE(page.mediaDraft(echo->providerMessageId));
    // Retry and removal belong to a failed echo; while the send runs there is nothing to offer.
    EXPECT_TRUE(page.echoActions(echo).isEmpty());

    // A second pick while one sends is refused: the composer keeps its preview.
    EXPECT_FALSE(runTask(page.submitMedia(fileDraft())));

    // The own copy arriving meanwhile waits for the send to end.
    ImMessage copy = *chatMessage(world.peer, QStringLiteral("sent-1"), 2, true);
    copy.kind = ImMessageKind::file;
    world.fake->emitEvent(ImMessageReceived{makeImMessage(copy)});
    drainEvents();
    EXPECT_FALSE(idsOf(page.messages()).contains(QStringLiteral("sent-1")));

    world.fake->releaseHung();
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    EXPECT_EQ(mediaEchoes(page), 0);
    // Exactly one: the copy held back during the send must be neither lost nor listed twice.
    EXPECT_EQ(idsOf(page.messages()).count(QStringLiteral("sent-1")), 1);
    EXPECT_FALSE(page.mediaDraft(echo->providerMessageId));
    // The sent file is freed once; the refused pick stays the composer's.
    EXPECT_EQ(released, 1);
}

TEST_F(ConversationPageLiveTest, AFailedMediaSendOffersRetryAndRemovalAndRemovalFreesTheFile)
{
    ConversationPageState &page = openPeer();
    world.fake->failNext(QStringLiteral("sendMedia"),
                         ImClientException(QStringLiteral("上传失败")));
    // Taking the draft succeeds even though the upload then fails; the failure shows only on the
    // echo.
    ASSERT_TRUE(runTask(page.submitMedia(fileDraft())));
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    ASSERT_EQ(mediaEchoes(page), 1);
    const ImMessagePtr echo = page.messages().last();
    EXPECT_EQ(page.echoActions(echo),
              (QList<ConversationEchoAction>{ConversationEchoAction::retry,
                                             ConversationEchoAction::removeLocal}));
    // A failed send must keep the file, or the retry below would have nothing to upload.
    EXPECT_EQ(released, 0);

    page.runEchoAction(echo, ConversationEchoAction::retry);
    // Wait for the second call before looking at sending(): right after the action it may still be
    // false, and the next check would pass before the retry had begun. The failed call counts as
    // the first.
    ASSERT_TRUE(until([&] { return world.fake->count(QStringLiteral("sendMedia")) == 2; }));
    ASSERT_TRUE(until([&] { return !page.sending(); }));
    EXPECT_EQ(mediaEchoes(page), 0);
    EXPECT_EQ(released, 1);
}

TEST_F(ConversationPageLiveTest, MediaWhileTheSnapshotIsShownIsRefusedWithTheOfflineToast)
{
    world.displayCache = true;
    world.readCache = std::make_shared<MemoryChatReadCache>();
    world.readCache->stored = {chatMessage(world.peer, QStringLiteral("c1"), 1)};
    // The failure must be transient for the page to keep the cached rows on show.
    world.fake->failNext(
        QStringLiteral("loadHistoryPage"),
        ImClientException(QStringLiteral("网络不可用"), 9520, ImFailureKind::transient));
    ConversationPageState &page = world.openPeer();
    // Attached before the load settles, so the single toast expected below also proves that the
    // failed load raised none itself.
    ToastLog toasts(page);
    ASSERT_TRUE(world.settle(page));
    ASSERT_TRUE(page.snapshotShown());
    EXPECT_FALSE(runTask(page.submitMedia(fileDraft())));
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("聊天尚未连接，请联网后发送")});

    // The connection coming back confirms the list and ends the read-only state.
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m2"), 2)};
    // The page has to see a drop and then a return; the new history is already in place, so the
    // reload this starts finds m2.
    world.fake->emitState(ImConnectionState::disconnected);
    drainEvents();
    world.fake->emitState(ImConnectionState::connected);
    ASSERT_TRUE(until([&] { return !page.snapshotShown() && !page.recovering(); }));
    // The confirmed list joins the cached c1 with the fetched m2 instead of replacing it.
    EXPECT_EQ(idsOf(page.messages()), (QStringList{QStringLiteral("c1"), QStringLiteral("m2")}));
    EXPECT_TRUE(page.composerEnabled());
}

TEST_F(ConversationPageLiveTest, AShareMessageSentElsewhereShowsInItsOwnConversationOnly)
{
    ConversationPageState &page = openPeer();
    // Held on to so that it can be compared with the stream read after the session is cleared.
    const auto shares = world.container().read(inAppShareSentMessagesProvider);
    ImMessage shared = *chatMessage(world.peer, QStringLiteral("s1"), 5, true);
    ImMessage elsewhere =
        *chatMessage(ImConversationKey{ImConversationKind::c2c, QStringLiteral("x")},
                     QStringLiteral("s2"), 6, true);
    ImMessage unsent = *chatMessage(world.peer, QStringLiteral("s3"), 7, true);
    // Only this message is still being sent, and it stays out of the list although it belongs to
    // this chat.
    unsent.delivery = ImMessageDeliveryState::sending;
    shares->add(makeImMessage(shared));
    shares->add(makeImMessage(elsewhere));
    shares->add(makeImMessage(unsent));
    drainEvents();
    EXPECT_EQ(idsOf(page.messages()), (QStringList{QStringLiteral("m1"), QStringLiteral("s1")}));

    // A new session gets a new stream; the old one reaches nobody.
    world.container().read(sessionStoreProvider.notifier()).clear();
    drainEvents();
    EXPECT_NE(world.container().read(inAppShareSentMessagesProvider), shares);
}

TEST_F(ConversationPageLiveTest, TheGuardsReopeningAnEndedChatLoadsItAgain)
{
    // The chat is ended before the page opens. The fake does hold m1, so the empty list comes from
    // the guard and not from missing history.
    world.container().read(c2cTerminatedPeersProvider.notifier()).setState({world.peer.targetId});
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    EXPECT_TRUE(page.messages().isEmpty());

    // Nothing here asks for a reload; emptying the set of ended peers must be enough to start one.
    world.container().read(c2cTerminatedPeersProvider.notifier()).setState({});
    ASSERT_TRUE(until([&] { return !page.loading() && !page.messages().isEmpty(); }));
    EXPECT_FALSE(page.errorText());
}

TEST_F(ConversationPageLiveTest, TheMemberNicknameSwitchIsOnUntilTurnedOffPerGroup)
{
    ProviderContainer &c = world.container();
    runTask(c.read(preferencesProvider).open());
    EXPECT_EQ(groupShowMemberNicknameKey(7), QStringLiteral("im_group_show_member_nickname_7"));
    auto read = [&c](qint64 id) {
        // The subscription is held until the future has its answer, so the provider stays in use
        // while it reads.
        ProviderSubscription keep =
            c.listen(groupShowMemberNicknameProvider(id), [](const auto &) {});
        return runTask(c.read(groupShowMemberNicknameProvider(id).future()).result());
    };
    EXPECT_TRUE(read(7));
    EXPECT_TRUE(runTask(setGroupShowMemberNickname(c.read(preferencesProvider), 7, false)));
    // Without this the second read could return the earlier result instead of the stored value.
    c.invalidate(groupShowMemberNicknameProvider(7));
    EXPECT_FALSE(read(7));
    // Each group has its own key, so turning off 7 leaves 8 at the default, which is on.
    EXPECT_TRUE(read(8));
}

} // namespace
