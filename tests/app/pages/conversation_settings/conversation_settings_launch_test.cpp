// The chat header's settings action: a group's end, its settings page and
// the refresh after it, and finding the friend of a private chat before its
// settings open; a settings page that answers true closes the chat.

#include "app/constants/routes/app_routes.h"
#include "app/pages/conversation/conversation_settings_launch.h"
#include "app/services/messages/group_access_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "settings_screen.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The group id 7 here must match the one passed to groupDetailJson and the chat_group_id=7 in the
// chat's location, or the page would ask for a path with no reply set.
const QString kGroupPath = QStringLiteral("/api/v1/chat-groups/7");
const QString kFriendsPath = QStringLiteral("/api/v1/friends");

// One page holding one friend, with has_more false so that no second page is due. The caller picks
// the IM id, and so decides whether the chat's peer can be matched.
nlohmann::json friendsPage(const QString &imUserId)
{
    return {
        {"items",
         {{{"friend_user_id", 9}, {"nickname", "王小明"}, {"im_user_id", imUserId.toStdString()}}}},
        {"has_more", false}};
}

class ConversationSettingsLaunchTest : public ::testing::Test
{
protected:
    SettingsScreen screen;
    // Bound to a member of screen, so screen has to stay declared above it.
    ChatSettingsWorld &world = screen.world;

    // A failed ASSERT in here returns from this helper alone; the calling test still runs on. The
    // null check comes first because the router builds the page some time after the push.
    void openChat(const QString &location)
    {
        screen.open(location);
        ASSERT_TRUE(waitUntil([&] {
            drainEvents();
            return screen.chat && !screen.chat->state()->loading();
        }));
    }
    void openPeer() { openChat(AppRoutes::c2cConversationPath(QStringLiteral("peer"))); }
    void openGroup()
    {
        // Set before the chat opens, since loading the chat already reads the group.
        world.server.on("GET", kGroupPath,
                        FakeReply::envelope(groupDetailJson(7, world.group.targetId)));
        // The percent codes stand for "@TGS#g1"; a bare "#" would start the URI's fragment and cut
        // the id short.
        openChat(QStringLiteral("/conversations/group/%40TGS%23g1?chat_group_id=7"));
    }
    QAbstractButton *settingsButton()
    {
        return screen.find<QAbstractButton>(QStringLiteral("conversation-settings-button"));
    }
    void pressSettings()
    {
        screen.tap(settingsButton());
        drainEvents();
    }
    // Compares the start of the location, so a query string after the path does not matter.
    bool reaches(const QString &locationStart)
    {
        return waitUntil([&] {
            drainEvents();
            return screen.router->location().startsWith(locationStart);
        });
    }
    // Pops the page on top with `value`.
    void answer(std::any value)
    {
        // The probe stays in scope until the pop is done, and the value travels as std::any:
        // answer({}) hands over an empty one, which is neither true nor false.
        TaskProbe<bool> popping(screen.router->pop(std::move(value)));
        waitUntil([&] {
            drainEvents();
            return popping.done();
        });
        drainEvents();
    }
};

TEST_F(ConversationSettingsLaunchTest, AnEndedGroupShowsItsDialogOnceInsteadOfTheSettings)
{
    openGroup();
    EXPECT_EQ(settingsButton()->toolTip(), QStringLiteral("群聊设置"));
    // The group ends while its chat is already open, so the page has to pick the change up from
    // the store rather than from its own load.
    world.container().read(groupAccessProvider.notifier()).end(world.group.targetId, true);
    drainEvents();

    pressSettings();
    screen.advance(300ms);
    ASSERT_NE(screen.dialog(), nullptr);
    EXPECT_EQ(screen.dialog()->titleWidget(), nullptr);
    // Pressed again with the first dialog still up: the count below must stay at one.
    pressSettings();
    screen.advance(300ms);
    EXPECT_EQ(screen.window->findChildren<OrvatAlertDialog *>().size(), 1);
    EXPECT_EQ(screen.built.value(QStringLiteral("group-settings")), 0);

    screen.tap(screen.dialogButton(QStringLiteral("知道了")));
    screen.advance(300ms);
    drainEvents();
    EXPECT_FALSE(screen.chat->settingsLauncher()->groupEndDialogShown());
    // With the flag cleared by closing the dialog, a further press shows it again.
    pressSettings();
    screen.advance(300ms);
    EXPECT_NE(screen.dialog(), nullptr);
}

TEST_F(ConversationSettingsLaunchTest, GroupSettingsAnsweringTrueCloseTheChat)
{
    openGroup();
    pressSettings();
    ASSERT_TRUE(reaches(QStringLiteral("/chat-groups/7/settings")));
    // True pops two pages in turn: the settings by this call, then the chat by its launcher. The
    // end of the chat's own push, held in screen.pushing, shows the second.
    answer(true);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.pushing->done();
    }));
    EXPECT_EQ(screen.router->location(), QStringLiteral("/messages"));
}

TEST_F(ConversationSettingsLaunchTest,
       AChatThatCannotBePoppedGoesToMessagesWhenTheGroupSettingsAnswerTrue)
{
    world.server.on("GET", kGroupPath,
                    FakeReply::envelope(groupDetailJson(7, world.group.targetId)));
    screen.open(QStringLiteral("/messages"));
    // go replaces the stack instead of pushing onto it, which leaves the chat with nothing
    // beneath. Closing it therefore cannot be a pop and has to navigate to the Messages tab.
    screen.router->go(QStringLiteral("/conversations/group/%40TGS%23g1?chat_group_id=7"));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.chat && !screen.chat->state()->loading();
    }));
    ASSERT_FALSE(screen.router->canPop());
    pressSettings();
    ASSERT_TRUE(reaches(QStringLiteral("/chat-groups/7/settings")));
    answer(true);
    EXPECT_TRUE(reaches(QStringLiteral("/messages")));
}

TEST_F(ConversationSettingsLaunchTest, AnyOtherAnswerReadsTheGroupAgainAndTakesItsName)
{
    openGroup();
    // Taken after the chat has loaded, so the refresh alone accounts for the one extra read
    // expected below.
    const int reads = world.server.count("GET", kGroupPath);
    nlohmann::json renamed = groupDetailJson(7, world.group.targetId);
    // Padded on purpose: the chat's title has to come out trimmed.
    renamed["name"] = "  周末徒步  ";
    world.server.on("GET", kGroupPath, FakeReply::envelope(renamed));

    pressSettings();
    ASSERT_TRUE(reaches(QStringLiteral("/chat-groups/7/settings")));
    // An empty answer is not true, so the chat stays and reads its group again.
    answer({});
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.chat->state()->pageTitle() == QStringLiteral("周末徒步");
    }));
    EXPECT_EQ(world.server.count("GET", kGroupPath), reads + 1);
    EXPECT_EQ(screen.chat->state()->groupDetail()->name.trimmed(), QStringLiteral("周末徒步"));
    EXPECT_FALSE(screen.pushing->done()) << "the chat stays open";

    // The failure is set after the first refresh has passed. False takes the same path as the
    // empty answer, and this time the read fails and a toast reports it.
    world.server.on("GET", kGroupPath,
                    FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    pressSettings();
    ASSERT_TRUE(reaches(QStringLiteral("/chat-groups/7/settings")));
    answer(false);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.toast() == QStringLiteral("群聊资料刷新失败，请稍后重试");
    }));
}

TEST_F(ConversationSettingsLaunchTest, AFriendMissingFromTheCachedListIsLookedForOnceMore)
{
    world.setGuardsReady(true);
    // The friend listed has the IM id "other", so looking for "peer" finds nobody in the list or
    // in a fresh read.
    world.server.on("GET", kFriendsPath, FakeReply::envelope(friendsPage(QStringLiteral("other"))));
    openPeer();
    EXPECT_EQ(settingsButton()->toolTip(), QStringLiteral("聊天详情"));
    const int before = world.server.count("GET", kFriendsPath);

    pressSettings();
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.toast() == QStringLiteral("暂时无法获取该好友的聊天设置");
    }));
    // Allows no further read or a single one, but not a repeated search.
    EXPECT_LE(world.server.count("GET", kFriendsPath), before + 1);
    EXPECT_EQ(screen.built.value(QStringLiteral("c2c-settings")), 0);
    EXPECT_TRUE(settingsButton()->isEnabled());
}

TEST_F(ConversationSettingsLaunchTest, TheFriendsSettingsOpenWithItsIdAndNameAndTrueClosesTheChat)
{
    world.setGuardsReady(true);
    // The spaces around the id must not prevent the match, and the settings location carries the
    // plain "peer".
    world.server.on("GET", kFriendsPath,
                    FakeReply::envelope(friendsPage(QStringLiteral(" peer "))));
    world.serveStoredPreference(preferenceJson(3));
    openPeer();

    pressSettings();
    EXPECT_FALSE(settingsButton()->isEnabled()) << "waits while the friend is looked for";
    ASSERT_TRUE(reaches(QStringLiteral("/c2c-conversations/peer/settings")));
    // The user id 9 and the name come from the friends list. It gives no avatar, hence the empty
    // last argument.
    EXPECT_EQ(screen.lastSettingsLocation,
              AppRoutes::c2cChatSettingsPath(QStringLiteral("peer"), 9, QStringLiteral("王小明"),
                                             QString()));
    answer(true);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.pushing->done();
    }));
    EXPECT_EQ(screen.router->location(), QStringLiteral("/messages"));
}

TEST_F(ConversationSettingsLaunchTest, AnEndedPrivateChatOpensOnlyWhileItsGuardsAreNotSynchronised)
{
    world.server.on("GET", kFriendsPath, FakeReply::envelope(friendsPage(QStringLiteral("peer"))));
    world.serveStoredPreference(preferenceJson(3));
    // Set before the chat opens, so that loading it cannot bring the guards into step.
    world.guardSyncSucceeds = false;
    openPeer();
    world.container()
        .read(c2cTerminatedPeersProvider.notifier())
        .setState({QStringLiteral("peer")});
    drainEvents();
    ASSERT_TRUE(screen.chat->state()->isC2cTerminated());

    pressSettings();
    ASSERT_TRUE(reaches(QStringLiteral("/c2c-conversations/peer/settings")));
    answer({});
    // Back on the same chat, which makes a second press possible under the other condition.
    ASSERT_TRUE(reaches(QStringLiteral("/conversations/c2c/peer")));

    world.setGuardsReady(true);
    pressSettings();
    EXPECT_EQ(screen.toast(), QStringLiteral("该私聊已结束，无法打开聊天设置"));
    // Still the one build from the first press: the refusal came before any navigation.
    EXPECT_EQ(screen.built.value(QStringLiteral("c2c-settings")), 1);
    EXPECT_TRUE(settingsButton()->isEnabled());
}

} // namespace
