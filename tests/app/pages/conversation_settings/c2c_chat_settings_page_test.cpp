// The private chat's settings page as a user meets it: what it shows, the
// rows that are not open yet, the remark sheet, clearing the history, the
// friend card, and blocking and deleting the friend with the page waiting
// while they run.

#include "app/api/friend/friend_providers.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/routes/app_routes.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "settings_screen.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/services/media/loopback_https_server.h"
#include "tests/app/services/media/test_images.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class C2cChatSettingsPageTest : public ::testing::Test
{
protected:
    SettingsScreen screen;
    // Must stay below screen: members are initialised in the order of declaration, and this
    // reference binds to a part of it.
    ChatSettingsWorld &world = screen.world;

    // Opens the page for the peer "peer" with user id 9, the name 王小明 and no picture, then waits
    // for its content. The stored preference and the guards are set before the page opens, so its
    // first read finds them. A failed ASSERT here returns from this helper, not from the test that
    // called it.
    void openLoaded(nlohmann::json stored = preferenceJson(3))
    {
        world.serveStoredPreference(std::move(stored));
        world.setGuardsReady(true);
        screen.open(AppRoutes::c2cChatSettingsPath(QStringLiteral("peer"), 9,
                                                   QStringLiteral("王小明"), QString()));
        ASSERT_TRUE(waitUntil([&] {
            drainEvents();
            // screen.settings is tested first because the page may not have been built yet during
            // the early polls.
            return screen.settings &&
                   screen.settings->state()->screen() == C2cChatSettingsState::Screen::content;
        }));
    }
    // Yields null if the title belongs to another kind of row, so it suits titles of plain setting
    // rows and not the two switches.
    MineSettingRow *settingRow(const QString &title)
    {
        return dynamic_cast<MineSettingRow *>(screen.row(title));
    }
    // Waits until the running action has ended, which can be later than the moment its request or
    // its toast appears.
    bool settle()
    {
        return waitUntil([&] {
            drainEvents();
            return screen.settings && !screen.settings->state()->busy();
        });
    }
    // Commits the text in one piece as an input method does, since Chinese characters cannot be
    // entered with simulated key clicks. sendEvent delivers it directly, so the field has handled
    // it on return.
    void type(QWidget *field, const QString &text)
    {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(field, &typed);
    }
    // Counts the saves of the preference that reached the server; the tests compare it with 0 to
    // prove that nothing was written.
    int puts() { return world.server.count("PUT", ChatSettingsWorld::kPreferencePath); }
};

TEST_F(C2cChatSettingsPageTest, ThePageShowsTheFriendAndItsSettingsAtBothPixelRatios)
{
    // The saved remark 老王 differs from the route's name 王小明, so the checks below show that the
    // remark wins in both the row and the card. The two flags are mute, then pin: true and false
    // here.
    openLoaded(preferenceJson(3, true, false, QStringLiteral("老王")));

    EXPECT_EQ(screen.settings->scaffold()->appBar()->title(), QStringLiteral("聊天详情"));
    EXPECT_EQ(settingRow(QStringLiteral("好友备注"))->value(), QStringLiteral("老王"));
    auto *mute = screen.find<MineSettingSwitchRow>(QStringLiteral("c2c_mute_switch"));
    auto *pin = screen.find<MineSettingSwitchRow>(QStringLiteral("c2c_pin_switch"));
    EXPECT_TRUE(mute->value());
    EXPECT_FALSE(pin->value());
    QAbstractButton *card =
        screen.find<QAbstractButton>(QStringLiteral("c2c_chat_settings_profile"));
    EXPECT_EQ(card->accessibleName(), QStringLiteral("查看老王的个人主页"));
    EXPECT_NE(screen.find<QWidget>(QStringLiteral("c2c_chat_settings_profile_avatar")), nullptr);
    for (const char *title : {"查找聊天内容", "提醒", "设置当前聊天背景", "清空聊天记录",
                              "加入黑名单", "投诉", "删除好友"}) {
        EXPECT_NE(screen.row(QString::fromUtf8(title)), nullptr) << title;
    }
    EXPECT_FALSE(screen.find<QPushButton>(QStringLiteral("c2c_pin_sync_retry"))->isVisible());
    test::saveSnapshots(*screen.window, QStringLiteral("c2c_chat_settings_page"));
}

TEST_F(C2cChatSettingsPageTest, APendingSynchronisationShowsItsNoticeUnderTheSwitchesAndRetries)
{
    openLoaded(preferenceJson(3, true, true));
    QWidget *pending = screen.find<QWidget>(QStringLiteral("c2c_sync_pending"));
    auto *pinRetry = screen.find<QPushButton>(QStringLiteral("c2c_pin_sync_retry"));
    auto *muteRetry = screen.find<QPushButton>(QStringLiteral("c2c_mute_sync_retry"));
    QWidget *pin = screen.find<QWidget>(QStringLiteral("c2c_pin_switch"));
    // Taken before the notices appear, as the position the row must move down from and return to
    // in the end.
    const int alertsTop =
        screen.row(QStringLiteral("提醒"))->mapTo(screen.window.get(), QPoint()).y();
    EXPECT_FALSE(pending->isVisible());

    auto &markers = world.container().read(imNotificationPreferencePendingProvider.notifier());
    // Two kinds of key share one set: with the "pin:" prefix the pin is waiting, without it the
    // mute. The last steps show this by leaving just "c2c:peer", which keeps the mute notice
    // alone.
    markers.setState({QStringLiteral("pin:c2c:peer"), QStringLiteral("c2c:peer")});
    drainEvents();
    ASSERT_TRUE(pinRetry->isVisible());
    ASSERT_TRUE(muteRetry->isVisible());
    // Widgets with different parents can be compared only in the coordinates of the window.
    const auto top = [&](QWidget *w) { return w->mapTo(screen.window.get(), QPoint()).y(); };
    EXPECT_GT(top(pinRetry), top(pin));
    EXPECT_GT(top(muteRetry), top(pinRetry));
    EXPECT_GT(top(screen.row(QStringLiteral("提醒"))), alertsTop) << "the row moved down for them";
    EXPECT_EQ(pinRetry->text(), QStringLiteral("置顶设置待同步，点此重试"));
    test::saveSnapshots(*screen.window, QStringLiteral("c2c_chat_settings_sync_pending"));

    screen.tap(pinRetry);
    // Makes the mute retry fail, so the toast awaited below is about the mute (提醒设置), not the pin.
    world.sync->failMutes = true;
    screen.tap(muteRetry);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return world.sync->calls.size() == 2 && !screen.toast().isEmpty();
    }));
    // The pin call carries v3, matching the 3 in the stored preference, while the mute call
    // carries just the peer.
    EXPECT_EQ(world.sync->calls,
              (QStringList{QStringLiteral("pin c2c:peer on v3"), QStringLiteral("mute peer")}));
    EXPECT_EQ(screen.toast(), QStringLiteral("提醒设置待同步，请稍后重试"));
    EXPECT_EQ(puts(), 0) << "a retry hands the saved state on, it saves nothing";

    // Only the mute is still waiting; the pin's notice goes.
    markers.setState({QStringLiteral("c2c:peer")});
    drainEvents();
    EXPECT_FALSE(pinRetry->isVisible());
    EXPECT_TRUE(muteRetry->isVisible());
    markers.setState({});
    drainEvents();
    EXPECT_FALSE(pending->isVisible());
    EXPECT_EQ(top(screen.row(QStringLiteral("提醒"))), alertsTop);
}

TEST_F(C2cChatSettingsPageTest, TheCardShowsTheFriendsPictureAndItsInitialWhenThereIsNone)
{
    LoopbackHttpsServer images;
    QTemporaryDir cache;
    NetworkImageLoaderOptions options;
    // The cache lives in a temporary directory, so the picture has to come from the server and not
    // from an earlier run.
    options.cacheDirectory = cache.filePath(QStringLiteral("images"));
    options.tls = images.clientTls();
    // The loader has to be replaced before the page opens, as the card asks for its picture while
    // it loads.
    world.extraOverrides.push_back(networkImageLoaderProvider.overrideWithValue(
        std::make_shared<NetworkImageLoader>(options)));
    const QColor picture(0xD0, 0x30, 0x30);
    images.serve(QStringLiteral("/avatars/9.png"),
                 cacheableImageResponse(pngBytes(QSize(128, 128), picture)));
    // openLoaded passes no picture address, so the setup is repeated here with one.
    world.serveStoredPreference(preferenceJson(3));
    world.setGuardsReady(true);
    screen.open(AppRoutes::c2cChatSettingsPath(QStringLiteral("peer"), 9, QStringLiteral("王小明"),
                                               images.url(QStringLiteral("/avatars/9.png"))));
    auto *avatar = screen.find<FriendAvatar>(QStringLiteral("c2c_chat_settings_profile_avatar"));
    ASSERT_NE(avatar, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return avatar->hasImage();
    }));
    drainEvents();
    const QImage shot = test::renderWidget(*avatar, 2);
    // The picture is one flat colour and PNG loses nothing, so the centre pixel can be compared
    // exactly.
    EXPECT_EQ(shot.pixelColor(shot.rect().center()), picture);
    // Clipped to a circle: the corners show what is under the card.
    EXPECT_NE(shot.pixelColor(2, 2), picture);
    test::saveSnapshots(*screen.window, QStringLiteral("c2c_chat_settings_avatar"));

    // Without an address the card shows the first character of the shown name.
    SettingsScreen plain;
    // This second screen has a world of its own, so the loader override above does not reach it.
    // Its remark is 老王 and its route name 王小明: the letter must be 老, where the route name would
    // have given 王.
    plain.world.serveStoredPreference(preferenceJson(3, false, false, QStringLiteral("老王")));
    plain.world.setGuardsReady(true);
    plain.open(AppRoutes::c2cChatSettingsPath(QStringLiteral("peer"), 9, QStringLiteral("王小明"),
                                              QString()));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return plain.settings &&
               plain.settings->state()->screen() == C2cChatSettingsState::Screen::content;
    }));
    auto *initial = plain.find<FriendAvatar>(QStringLiteral("c2c_chat_settings_profile_avatar"));
    EXPECT_EQ(initial->imageUrl(), QString());
    EXPECT_EQ(initial->letter(), QStringLiteral("老"));
}

TEST_F(C2cChatSettingsPageTest, TheRowsNotOpenYetSaySoAndDoNothingElse)
{
    openLoaded();
    for (const char *title : {"提醒", "设置当前聊天背景", "投诉"}) {
        // Adds the title of the row to a failure message, since the same checks run for three
        // rows.
        SCOPED_TRACE(title);
        screen.tap(screen.row(QString::fromUtf8(title)));
        drainEvents();
        EXPECT_EQ(screen.toast(), QStringLiteral("暂未开放"));
        EXPECT_EQ(screen.dialog(), nullptr);
    }
    EXPECT_EQ(puts(), 0);
    // Cuts the query off, because the page's path may carry the friend's details after the
    // question mark; what counts is that the page did not change.
    EXPECT_EQ(screen.router->location().section(QLatin1Char('?'), 0, 0),
              QStringLiteral("/c2c-conversations/peer/settings"));
}

TEST_F(C2cChatSettingsPageTest, TheRemarkSheetSavesOnEnterAndEscapeCancels)
{
    openLoaded();

    screen.tap(screen.row(QStringLiteral("好友备注")));
    // Lets the sheet finish its animation before it is searched and used; the same wait follows
    // each closing.
    screen.advance(400ms);
    auto *field = screen.find<QLineEdit>(QStringLiteral("edit_friend_remark_input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->maxLength(), 64);
    QTest::keyClick(field, Qt::Key_Escape);
    screen.advance(400ms);
    drainEvents();
    EXPECT_EQ(puts(), 0);

    screen.tap(screen.row(QStringLiteral("好友备注")));
    screen.advance(400ms);
    // Looked up again because the first field belonged to the sheet that Escape closed.
    field = screen.find<QLineEdit>(QStringLiteral("edit_friend_remark_input"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // The spaces around the remark must be gone in the request, the row and the store.
    type(field, QStringLiteral(" 徒步搭子 "));
    QTest::keyClick(field, Qt::Key_Return);
    screen.advance(400ms);
    // A counted request shows merely that the server was reached; the page must also stop being
    // busy before the row can be trusted to show the new remark.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return puts() == 1 && !screen.settings->state()->busy();
    }));
    // The body holds the remark and nothing else, so saving it cannot overwrite the mute or pin
    // setting.
    EXPECT_EQ(world.server.requestsTo("PUT", ChatSettingsWorld::kPreferencePath)[0].jsonBody(),
              (nlohmann::json{{"conversation_remark", "徒步搭子"}}));
    EXPECT_EQ(settingRow(QStringLiteral("好友备注"))->value(), QStringLiteral("徒步搭子"));
    // The remark also has to reach the shared store, keyed by the peer, not just this page's own
    // row.
    EXPECT_EQ(world.container()
                  .read(friendConversationRemarksProvider)
                  .remarks.value(QStringLiteral("peer")),
              QStringLiteral("徒步搭子"));
    test::saveSnapshots(*screen.window, QStringLiteral("c2c_chat_settings_after_remark"));
}

TEST_F(C2cChatSettingsPageTest, TheRemarkSheetLooksRightAtBothPixelRatios)
{
    openLoaded(preferenceJson(3, false, false, QStringLiteral("老王")));
    screen.tap(screen.row(QStringLiteral("好友备注")));
    screen.advance(400ms);
    auto *field = screen.find<QLineEdit>(QStringLiteral("edit_friend_remark_input"));
    ASSERT_NE(field, nullptr);
    // The sheet starts from the saved remark, so editing does not force the user to type it again.
    EXPECT_EQ(field->text(), QStringLiteral("老王"));
    EXPECT_NE(screen.row(QStringLiteral("取消")), nullptr);
    test::saveSnapshots(*screen.window, QStringLiteral("conversation_remark_sheet"));
}

TEST_F(C2cChatSettingsPageTest, ClearingAsksThenSaysThisPlatformCannotClear)
{
    openLoaded();

    screen.tap(screen.row(QStringLiteral("清空聊天记录")));
    screen.advance(300ms);
    ASSERT_NE(screen.dialog(), nullptr);
    test::saveSnapshots(*screen.window, QStringLiteral("clear_chat_history_dialog"));
    // A second tap while it asks opens nothing more.
    screen.tap(screen.row(QStringLiteral("清空聊天记录")));
    // The dialogs are counted because screen.dialog() alone would not reveal a second one.
    EXPECT_EQ(screen.window->findChildren<OrvatAlertDialog *>().size(), 1);

    screen.tap(screen.dialogButton(QStringLiteral("取消")));
    screen.advance(300ms);
    drainEvents();
    // Cancelling is silent, which also means that the toast awaited below can come only from the
    // confirmed attempt.
    EXPECT_TRUE(screen.toast().isEmpty());

    screen.tap(screen.row(QStringLiteral("清空聊天记录")));
    screen.advance(300ms);
    screen.tap(screen.dialogButton(QStringLiteral("确认清空")));
    screen.advance(300ms);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return !screen.toast().isEmpty();
    }));
    EXPECT_EQ(screen.toast(), QStringLiteral("当前平台暂不支持清空聊天记录"));
    // The flag must be released although nothing was cleared; otherwise the page would go on
    // treating the clearing as running.
    EXPECT_FALSE(screen.settings->state()->clearing());
}

TEST_F(C2cChatSettingsPageTest, TwoQuickTapsOnTheFriendCardOpenOneProfile)
{
    openLoaded();
    QAbstractButton *card =
        screen.find<QAbstractButton>(QStringLiteral("c2c_chat_settings_profile"));
    // No events are drained between the two taps, so the second arrives before the first
    // navigation has been waited for.
    screen.tap(card);
    screen.tap(card);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.router->location() == QStringLiteral("/users/9/profile");
    }));
    // Drains once more so that a late second profile would be built, and counted, before the
    // check.
    drainEvents();
    EXPECT_EQ(screen.built.value(QStringLiteral("profile")), 1);
}

TEST_F(C2cChatSettingsPageTest, BlockingWaitsWithTheBusyRowsAndThenClosesThePageWithTrue)
{
    openLoaded();
    // The held reply keeps the block request open until release() is called, which gives the test
    // time to look at the page in its busy state.
    world.server.enqueue("PUT", QStringLiteral("/api/v1/users/9/block"), FakeReply::held());

    screen.tap(screen.row(QStringLiteral("加入黑名单")));
    screen.advance(300ms);
    ASSERT_NE(screen.dialog(), nullptr);
    auto *message = screen.dialog()->contentWidget();
    ASSERT_NE(message, nullptr);
    screen.tap(screen.dialogButton(QStringLiteral("确认拉黑")));
    screen.advance(300ms);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return world.server.heldCount() == 1;
    }));

    // While it runs nothing else can start.
    EXPECT_FALSE(settingRow(QStringLiteral("好友备注"))->isEnabled());
    EXPECT_FALSE(screen.find<MineSettingSwitchRow>(QStringLiteral("c2c_mute_switch"))->isEnabled());
    EXPECT_FALSE(screen.find<MineSettingSwitchRow>(QStringLiteral("c2c_pin_switch"))->isEnabled());
    EXPECT_FALSE(settingRow(QStringLiteral("加入黑名单"))->isEnabled());
    EXPECT_FALSE(screen.find<QPushButton>(QStringLiteral("c2c_remove_friend_button"))->isEnabled());
    test::saveSnapshots(*screen.window, QStringLiteral("c2c_chat_settings_busy"));
    // Taps the disabled button as well, to show that no dialog opens and that the look of the
    // button is not the whole protection.
    screen.tap(screen.find<QPushButton>(QStringLiteral("c2c_remove_friend_button")));
    screen.advance(300ms);
    EXPECT_EQ(screen.dialog(), nullptr);

    world.server.release(FakeReply::envelope(nlohmann::json::object()));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.pushing->done();
    }));
    // The page's result is what its opener receives. any_cast throws if the page closed with
    // something other than a bool, so the type is checked along with the value.
    EXPECT_EQ(std::any_cast<bool>(screen.pushing->value()), true);
    EXPECT_EQ(screen.toast(), QStringLiteral("已加入黑名单"));
    // Blocking also records the peer as terminated in the shared state, so the end of the
    // relationship is known outside this page.
    EXPECT_TRUE(
        world.container().read(c2cTerminatedPeersProvider).contains(QStringLiteral("peer")));
}

TEST_F(C2cChatSettingsPageTest, ACancelledOrFailedRemovalKeepsThePageOpenAndUsable)
{
    openLoaded();
    QPushButton *remove = screen.find<QPushButton>(QStringLiteral("c2c_remove_friend_button"));

    screen.tap(remove);
    screen.advance(300ms);
    ASSERT_NE(screen.dialog(), nullptr);
    EXPECT_NE(screen.dialogButton(QStringLiteral("确认删除")), nullptr);
    // Escape counts as cancelling, so no DELETE request may have been sent.
    QTest::keyClick(screen.dialog(), Qt::Key_Escape);
    screen.advance(300ms);
    drainEvents();
    EXPECT_EQ(world.server.count("DELETE", QStringLiteral("/api/v1/friends/9")), 0);

    // The friendship is already gone on the server. Its own message is what the toast must show,
    // and the page must not take the 404 for a success.
    world.server.on("DELETE", QStringLiteral("/api/v1/friends/9"),
                    FakeReply::envelope(nullptr, 40401, QStringLiteral("好友关系不存在"), 404));
    screen.tap(remove);
    screen.advance(300ms);
    screen.tap(screen.dialogButton(QStringLiteral("确认删除")));
    screen.advance(300ms);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.toast() == QStringLiteral("好友关系不存在");
    }));
    // The toast may come before the action has ended, so the button is checked after the busy
    // state is over.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_FALSE(screen.pushing->done());
    // A failed removal must not hide the friend locally, so the set of removed friends stays
    // empty.
    EXPECT_TRUE(world.container().read(locallyRemovedFriendsProvider).isEmpty());
}

TEST_F(C2cChatSettingsPageTest, TheEndedRelationshipAndAFailedReadReplaceTheContent)
{
    openLoaded();
    // The page is already open, so this shows that it reacts to the end of the relationship
    // without being reopened.
    world.container()
        .read(c2cTerminatedPeersProvider.notifier())
        .setState({QStringLiteral("peer")});
    drainEvents();
    auto *message = screen.find<QLabel>(QStringLiteral("c2c_chat_settings_message"));
    EXPECT_EQ(message->text(), QStringLiteral("当前好友关系已结束"));
    // Trying again could not bring an ended friendship back, so the retry button is offered for
    // the failed read alone.
    EXPECT_FALSE(screen.find<QPushButton>(QStringLiteral("c2c_chat_settings_retry"))->isVisible());

    // The failing reply must be in place before the peer is taken out of the set, because that
    // makes the page read the preference again.
    world.server.on("GET", ChatSettingsWorld::kPreferencePath,
                    FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    world.container().read(c2cTerminatedPeersProvider.notifier()).setState({});
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return message->text() == QStringLiteral("聊天设置加载失败");
    }));
    QPushButton *retry = screen.find<QPushButton>(QStringLiteral("c2c_chat_settings_retry"));
    EXPECT_TRUE(retry->isVisible());
    // The good reply has to be ready before the tap, so that the retry finds it and the content
    // returns.
    world.serveStoredPreference(preferenceJson(4));
    screen.tap(retry);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return screen.settings->state()->screen() == C2cChatSettingsState::Screen::content;
    }));
}

} // namespace
