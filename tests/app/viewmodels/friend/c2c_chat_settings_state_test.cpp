// A private chat's settings: reading the friend's preference into the pin
// and remark stores, saving switches and the remark at the read version,
// stale versions, the relationship ending while the page is open, and the
// IM synchroniser's hooks, on a loopback REST service and the virtual clock.

#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/conversation_pins.h"
#include "app/viewmodels/friend/c2c_chat_settings_state.h"
#include "chat_settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using Screen = C2cChatSettingsState::Screen;

// The settings page runs on a world that supplies the REST service, the stores and a recording
// synchroniser. Tests script the service, act on the page, then compare its state, the stores, the
// toasts and the requests sent.
class C2cChatSettingsStateTest : public ::testing::Test
{
protected:
    ChatSettingsWorld world;
    // Empty until open() has run, and settle() uses it, so a page has to be opened first. It is
    // declared after the world and so is destroyed before it.
    std::unique_ptr<C2cChatSettingsState> page;
    QStringList toasts;

    // Builds the page without loading it, so a test can still arrange the guards or the service
    // before calling load(). Opening again replaces the former page, while the collected toasts
    // stay.
    C2cChatSettingsState &open(const QString &title = QStringLiteral("王小明"))
    {
        C2cChatSettingsArgs args;
        // The blanks are deliberate: the stores, the pins and the synchroniser are all checked
        // under plain "peer", so the page has to trim the id.
        args.conversationId = QStringLiteral(" peer ");
        args.friendUserId = 9;
        args.title = title;
        page = std::make_unique<C2cChatSettingsState>(world.container(), args);
        // The page is sender and context at once, so the connection ends with it.
        QObject::connect(page.get(), &C2cChatSettingsState::toast, page.get(),
                         [this](const QString &text) { toasts.append(text); });
        return *page;
    }
    C2cChatSettingsState &openLoaded(nlohmann::json stored)
    {
        // The service's answer and the guards are in place before load(), so the read finds both
        // ready.
        world.serveStoredPreference(std::move(stored));
        open();
        world.setGuardsReady(true);
        page->load();
        settle();
        return *page;
    }
    bool settle()
    {
        // Events are drained at each check, because the page's work moves on through them. Settled
        // means neither loading nor saving.
        return waitUntil([this] {
            drainEvents();
            return !page->loading() && !page->busy();
        });
    }
    // Gives an empty string for a peer without an entry, so a cleared remark and one that was
    // never set look the same here.
    QString remarkInStore()
    {
        return world.container()
            .read(friendConversationRemarksProvider)
            .remarks.value(QStringLiteral("peer"));
    }
    int puts() { return world.server.count("PUT", ChatSettingsWorld::kPreferencePath); }
    int gets() { return world.server.count("GET", ChatSettingsWorld::kPreferencePath); }
};

TEST_F(C2cChatSettingsStateTest, ALoadShowsThePreferenceAndOffersItsPinAndRemarkToTheStores)
{
    // The arguments are the version, muting, pinning and the remark, in that order.
    C2cChatSettingsState &s = openLoaded(preferenceJson(3, true, true, QStringLiteral("老王")));

    ASSERT_EQ(s.screen(), Screen::content);
    EXPECT_TRUE(s.preference()->muteNotifications);
    EXPECT_EQ(s.remarkText(), QStringLiteral("老王"));
    EXPECT_EQ(s.shownName(), QStringLiteral("老王"));
    EXPECT_EQ(remarkInStore(), QStringLiteral("老王"));
    const auto pins = world.container().read(conversationPinsProvider);
    // The pin store uses the prefixed conversation id and keeps the version with the pin, unlike
    // the remark store, whose key is the bare peer id.
    EXPECT_EQ(pins.value(QStringLiteral("c2c:peer")), (ConversationPin{true, 3}));
}

TEST_F(C2cChatSettingsStateTest, TheNicknameIsTheTrimmedTitleOrFriendWhenBlank)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  王小明 "), QStringLiteral("王小明")},
        {QStringLiteral("   "), QStringLiteral("好友")},
        {QString(), QStringLiteral("好友")},
    };
    world.serveStoredPreference(preferenceJson(1));
    for (const auto &[title, nickname] : cases) {
        // Never loaded: the nickname comes from the title alone, and with no remark known it is
        // also the name shown.
        open(title);
        EXPECT_EQ(page->nickname(), nickname);
        EXPECT_EQ(page->shownName(), nickname);
    }
}

TEST_F(C2cChatSettingsStateTest, AnEmptyRemarkClearsItAndTheNicknameShowsAgain)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3, false, false, QStringLiteral("老王")));

    // The arguments are muting, pinning and the remark. An absent one is left out of the request,
    // whereas an empty remark is a value and clears the stored one.
    runTask(s.updatePreference(std::nullopt, std::nullopt, QString()));

    const RecordedRequest sent =
        world.server.requestsTo("PUT", ChatSettingsWorld::kPreferencePath).last();
    // The version that was read goes out as a quoted tag, which is how the service can notice a
    // save based on old settings.
    EXPECT_EQ(sent.header("if-match"), QByteArray("\"3\""));
    EXPECT_EQ(sent.jsonBody(), (nlohmann::json{{"conversation_remark", ""}}));
    EXPECT_EQ(s.remarkText(), QStringLiteral("未设置"));
    EXPECT_EQ(s.shownName(), QStringLiteral("王小明"));
    EXPECT_TRUE(remarkInStore().isEmpty());
    EXPECT_FALSE(s.busy());
}

TEST_F(C2cChatSettingsStateTest, ASavedRemarkReachesTheRemarkStoreAtOnce)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));

    // The blanks are cut off before the remark reaches the store and the page.
    runTask(s.updatePreference(std::nullopt, std::nullopt, QStringLiteral("  同事小王 ")));

    EXPECT_EQ(remarkInStore(), QStringLiteral("同事小王"));
    EXPECT_EQ(s.shownName(), QStringLiteral("同事小王"));
    // One above the 3 that was read: the page takes over the version of the saved preference,
    // which the next save then has to send.
    EXPECT_EQ(s.preference()->version, 4);
    // No refresh of the remarks was needed for it.
    EXPECT_EQ(world.server.count("GET", QStringLiteral("/api/v1/me/conversation-preferences")), 0);
}

TEST_F(C2cChatSettingsStateTest, ASecondToggleWhileTheFirstRunsSendsNothing)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));
    // Held to keep the first save running while the others are tried.
    world.server.enqueue("PUT", ChatSettingsWorld::kPreferencePath, FakeReply::held());

    TaskProbe<void> first(s.updatePreference(true, std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    EXPECT_TRUE(s.busy());
    runTask(s.updatePreference(std::nullopt, true, std::nullopt));
    runTask(s.updatePreference(std::nullopt, std::nullopt, QStringLiteral("x")));
    // One busy state covers all three settings, so neither the pin nor the remark gets past the
    // running mute change.
    EXPECT_EQ(puts(), 1);

    world.server.release(FakeReply::envelope(preferenceJson(4, true)));
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    EXPECT_FALSE(s.busy());
    EXPECT_TRUE(s.preference()->muteNotifications);
    // The synchroniser hears of the mute once, after the service has accepted it.
    EXPECT_EQ(world.sync->calls, QStringList{QStringLiteral("mute peer")});
}

TEST_F(C2cChatSettingsStateTest, AStaleVersionShowsTheServiceMessageAndReadsThePreferenceAgain)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));
    // Another device saved meanwhile.
    world.stored() = preferenceJson(5, false, true);

    // Sent with version 3 while the service holds 5, so the save is refused.
    runTask(s.updatePreference(true, std::nullopt, std::nullopt));
    // The refused save starts a new read, which is waited for here.
    ASSERT_TRUE(settle());

    EXPECT_EQ(toasts, QStringList{QStringLiteral("会话设置已在其他设备修改，请刷新后重试")});
    EXPECT_EQ(gets(), 2);
    EXPECT_EQ(s.preference()->version, 5);
    EXPECT_TRUE(s.preference()->pinned);
    // The page takes what the other device saved, the pin at version 5, and does not repeat its
    // own mute change. Nothing was saved, so the synchroniser is not called either.
    EXPECT_FALSE(s.preference()->muteNotifications);
    EXPECT_TRUE(world.sync->calls.isEmpty());
}

TEST_F(C2cChatSettingsStateTest, OtherServiceErrorsShowTheirMessageWithoutARead)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));
    world.server.enqueue(
        "PUT", ChatSettingsWorld::kPreferencePath,
        FakeReply::envelope(nullptr, 40301, QStringLiteral("对方不是你的好友"), 403));

    runTask(s.updatePreference(std::nullopt, true, std::nullopt));

    EXPECT_EQ(toasts, QStringList{QStringLiteral("对方不是你的好友")});
    // Just the read from opening the page; it is the version conflict that calls for another, not
    // any refusal.
    EXPECT_EQ(gets(), 1);
    EXPECT_FALSE(s.preference()->pinned);
    EXPECT_FALSE(s.busy());
}

TEST_F(C2cChatSettingsStateTest, PinAndMuteChangesGoToTheSynchroniserAndSayWhenItCouldNotCarryThem)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));

    runTask(s.updatePreference(std::nullopt, true, std::nullopt));
    runTask(s.updatePreference(true, std::nullopt, std::nullopt));
    // The pin goes along with version 4, the one its own save produced from 3, while the mute
    // names the peer alone.
    EXPECT_EQ(world.sync->calls,
              (QStringList{QStringLiteral("pin c2c:peer on v4"), QStringLiteral("mute peer")}));
    EXPECT_TRUE(toasts.isEmpty());

    // From here the service still accepts the saves and the synchroniser alone fails, so the
    // toasts speak of a pending sync and the new values stay.
    world.sync->failPins = true;
    world.sync->failMutes = true;
    runTask(s.updatePreference(std::nullopt, false, std::nullopt));
    runTask(s.updatePreference(false, std::nullopt, std::nullopt));
    EXPECT_EQ(toasts, (QStringList{QStringLiteral("已保存，置顶设置待同步，联网后会自动重试"),
                                   QStringLiteral("已保存，提醒设置待同步，联网后会自动重试")}));
    // Saved all the same.
    EXPECT_FALSE(s.preference()->pinned);
    EXPECT_FALSE(s.preference()->muteNotifications);
}

TEST_F(C2cChatSettingsStateTest, TheRetryButtonsFollowTheSynchronisersMarkersOfThisChatOnly)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3, true, true));
    auto &pending = world.container().read(imNotificationPreferencePendingProvider.notifier());

    // The markers have two forms: a pin's carries "pin:" before the conversation id, a mute's is
    // the bare conversation id.
    pending.setState({QStringLiteral("pin:c2c:other"), QStringLiteral("c2c:other")});
    EXPECT_FALSE(s.pinPending());
    EXPECT_FALSE(s.mutePending());

    pending.setState({QStringLiteral("pin:c2c:peer"), QStringLiteral("c2c:peer")});
    EXPECT_TRUE(s.pinPending());
    EXPECT_TRUE(s.mutePending());

    runTask(s.retryPinSync());
    world.sync->failMutes = true;
    runTask(s.retryMuteSync());
    // A retry saves nothing, so the pin is handed over with version 3 as it was read. It succeeds
    // without a toast; the mute is made to fail and gives the single message.
    EXPECT_EQ(world.sync->calls,
              (QStringList{QStringLiteral("pin c2c:peer on v3"), QStringLiteral("mute peer")}));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("提醒设置待同步，请稍后重试")});
}

TEST_F(C2cChatSettingsStateTest, TheRelationshipEndingShowsItsEndAndAReopeningReadsAgain)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));
    auto &terminated = world.container().read(c2cTerminatedPeersProvider.notifier());

    terminated.setState({QStringLiteral("peer")});
    drainEvents();
    EXPECT_EQ(s.screen(), Screen::ended);
    // The end is shown from the terminated peers alone, without asking the service.
    EXPECT_EQ(gets(), 1);

    // Taking the peer out again makes the page read by itself; the test does not call load() a
    // second time.
    terminated.setState({});
    ASSERT_TRUE(settle());
    EXPECT_EQ(gets(), 2);
    EXPECT_EQ(s.screen(), Screen::content);
}

TEST_F(C2cChatSettingsStateTest, AnEndBeforeTheGuardsAreSynchronisedIsNotTrustedYet)
{
    world.serveStoredPreference(preferenceJson(3));
    // The peer is listed as ended, but the guards cannot be brought up to date, so the page shows
    // the settings it has read instead of the end.
    world.guardSyncSucceeds = false;
    open();
    world.container()
        .read(c2cTerminatedPeersProvider.notifier())
        .setState({QStringLiteral("peer")});
    page->load();
    ASSERT_TRUE(settle());
    EXPECT_EQ(page->screen(), Screen::content);
}

TEST_F(C2cChatSettingsStateTest, AFailedReadSaysWhetherTheChatCouldBeConfirmed)
{
    world.server.on("GET", ChatSettingsWorld::kPreferencePath,
                    FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    for (const bool synchronised : {true, false}) {
        SCOPED_TRACE(synchronised);
        world.guardSyncSucceeds = synchronised;
        // Reset for each round, so that the load has to synchronise the guards and meets the
        // outcome set above. The read fails in both rounds; that outcome alone decides the text.
        world.setGuardsReady(false);
        open();
        page->load();
        ASSERT_TRUE(settle());
        EXPECT_EQ(page->screen(), Screen::failed);
        EXPECT_EQ(page->failureText(), synchronised
                                           ? QStringLiteral("聊天设置加载失败")
                                           : QStringLiteral("暂时无法确认聊天权限，请稍后重试"));
    }
}

TEST_F(C2cChatSettingsStateTest, ClearingAsksOnceAndThenSaysThisClientCannotClear)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};

    ASSERT_TRUE(s.beginClearing());
    // Refused while the first question is open. Answering it, even with no as below, allows the
    // next.
    EXPECT_FALSE(s.beginClearing());
    s.finishClearing(false);
    EXPECT_TRUE(toasts.isEmpty());

    ASSERT_TRUE(s.beginClearing());
    s.finishClearing(true);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("当前平台暂不支持清空聊天记录")});
    EXPECT_FALSE(s.clearing());
    // The message is still there: confirming brings the notice and deletes nothing.
    EXPECT_EQ(world.fake->messages.size(), 1);

    s.setBusy(true);
    // A running save also blocks the question.
    EXPECT_FALSE(s.beginClearing());
}

TEST_F(C2cChatSettingsStateTest, ASaveThatEndsAfterSigningOutChangesNothingAndSaysNothing)
{
    C2cChatSettingsState &s = openLoaded(preferenceJson(3));
    world.server.enqueue("PUT", ChatSettingsWorld::kPreferencePath, FakeReply::held());

    TaskProbe<void> saving(s.updatePreference(std::nullopt, std::nullopt, QStringLiteral("老王")));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // Signs out while the save waits at the server, so its successful answer reaches a page whose
    // session is over.
    world.signOut();
    world.server.release(
        FakeReply::envelope(preferenceJson(4, false, false, QStringLiteral("老王"))));
    ASSERT_TRUE(waitUntil([&] { return saving.done(); }));

    EXPECT_FALSE(s.isCurrent());
    // The answer carried version 4 and a remark. Neither the page nor the remark store takes them,
    // and no toast appears.
    EXPECT_EQ(s.preference()->version, 3);
    EXPECT_TRUE(remarkInStore().isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(s.screen(), Screen::failed);
    // A page of another session does nothing more.
    runTask(s.updatePreference(true, std::nullopt, std::nullopt));
    EXPECT_EQ(puts(), 1);
}

} // namespace
