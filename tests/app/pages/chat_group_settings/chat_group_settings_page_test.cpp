// The group settings page in a window: the owner's, an administrator's and a
// member's view at both pixel ratios, what assistive technology hears of its
// rows and switches, a switch and a row reaching their flows, the member
// preview and the all-members sheet, and the failure screen.

#include "app/components/chat_group_settings/chat_group_all_members_sheet.h"
#include "app/components/chat_group_settings/chat_group_member_grid.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/chat_group_settings/chat_group_settings_page.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/viewmodels/chat_group_settings/settings_world.h"
#include "tests/support/task_probe.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using Screen = ChatGroupSettingsState::Screen;

// Fixture for the settings page behind a real router. A test first adjusts `world`, since the load
// in open() reads it, and then calls open(). The other routes build plain labels, so a destination
// shows in `built` and in the router's location. A test may open a second time after resetting the
// window and draining events.
class ChatGroupSettingsPageTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last: the page and the provider scope both use its
    // container.
    SettingsWorld world;
    std::unique_ptr<QWidget> window;
    // Not owned here: the window is its parent, so the pointer is stale from window.reset() until
    // the next open().
    Router *router = nullptr;
    // Becomes null when the page is destroyed, so waits check it before asking for the state.
    QPointer<ChatGroupSettingsPage> page;
    // How often each label route was built, under its short label. The settings route isn't
    // counted, and a second open() doesn't start the counts again.
    QHash<QString, int> built;
    std::unique_ptr<TaskProbe<std::any>> pushing;

    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the widgets go while the container
        // and the clock they use still exist.
        window.reset();
        drainEvents();
    }

    // Opens the page for the viewer of `role` over what the world serves.
    void open(const char *role, bool asServed = false, Screen until = Screen::content)
    {
        applyAppTheme();
        // With `asServed` the test has filled in world.detail itself. Seating a viewer is skipped
        // to keep that, and `role` then has no effect.
        if (!asServed) {
            world.seatViewer(role);
        }
        RouterConfig config;
        config.initialLocation = QStringLiteral("/messages");
        // Makes a builder that counts its route and shows the location. The returned lambda keeps
        // the bare pointer, so `route` must outlive the router, as a string literal does.
        const auto label = [this](const char *route) {
            return [this, route](const RouteState &state) -> QWidget * {
                ++built[QString::fromLatin1(route)];
                return new QLabel(state.uri);
            };
        };
        config.routes = {
            Route{.path = QStringLiteral("/messages"), .builder = label("messages")},
            Route{.path = QStringLiteral("/users/:user_id/profile"), .builder = label("profile")},
            Route{.path = QStringLiteral("/chat-groups/:chat_group_id/invite-friends"),
                  .builder = label("invite")},
            Route{.path = QStringLiteral("/chat-groups/:chat_group_id/settings"),
                  .builder = [this](const RouteState &) -> QWidget * {
                      // The group id is fixed here and not read from the path, so the pushed path
                      // has to name the same group.
                      page = new ChatGroupSettingsPage(world.container(), SettingsWorld::kGroupId);
                      return page.data();
                  }},
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        router = new Router(std::move(config), window.get());
        auto *view = new RouterView(router);
        scope->setChild(view);
        // Sheets and dialogs then run on the world's clock, and tests that open one step it with
        // world.advance(). It is set before the push, ahead of anything the page could open.
        setOverlayClock(view->overlay(), world.clock.get());
        // tap() clicks without scrolling and the snapshots take the window as it stands, so the
        // height decides how many rows they reach.
        window->resize(420, 1500);
        window->show();
        drainEvents();
        pushing = std::make_unique<TaskProbe<std::any>>(
            router->push(AppRoutes::chatGroupSettingsPath(SettingsWorld::kGroupId)));
        // Waits for the screen and for the end of loading, so tests start from a page at rest. A
        // failed wait returns from open() and marks the test as failed.
        ASSERT_TRUE(waitUntil([&] {
            drainEvents();
            return page && page->state()->screen() == until && !page->state()->loading();
        }));
        drainEvents();
    }
    template <typename W = QWidget> W *row(ChatGroupSettingsRowId id) const
    {
        // Null when the row is absent and also when it is of another class. EXPECT_FALSE(row(id))
        // therefore checks absence, while a typed lookup also checks which widget stands for the
        // setting.
        return qobject_cast<W *>(page->rowWidget(id));
    }
    static QAccessibleInterface *a11y(QObject *object)
    {
        return QAccessible::queryAccessibleInterface(object);
    }
    void tap(QWidget *widget)
    {
        // A missing widget fails the test here, before its rectangle is read.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        drainEvents();
    }
    // Waits until no load or edit is running. It is true at once when nothing has started, so
    // effects that come later need a wait of their own.
    bool settle()
    {
        return waitUntil([&] {
            drainEvents();
            return page && !page->state()->busy() && !page->state()->loading();
        });
    }
};

TEST_F(ChatGroupSettingsPageTest, TheOwnerSeesEveryRowAndTheSwitchesSayTheirState)
{
    // Set before open() so that the first load brings it: the remark appears as a row value below,
    // and mute and pin as switch states.
    world.preference = {{"mute_notifications", true},
                        {"pinned", false},
                        {"conversation_remark", "书友"},
                        {"version", 2}};
    open("owner");

    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("群设置"));
    EXPECT_EQ(a11y(page->scaffold()->appBar()->backButton())->text(QAccessible::Name),
              QStringLiteral("返回"));
    using Id = ChatGroupSettingsRowId;
    // For the owner each of these is a tappable row announced as a button, with its visible title
    // as its accessible name.
    for (Id id : {Id::name, Id::avatar, Id::notice, Id::administrators, Id::transferOwner,
                  Id::management, Id::qrCode, Id::remark}) {
        auto *r = row<MineSettingRow>(id);
        ASSERT_TRUE(r) << int(id);
        EXPECT_EQ(a11y(r)->text(QAccessible::Name), r->title());
        EXPECT_EQ(a11y(r)->role(), QAccessible::Button);
        EXPECT_TRUE(r->isTappable()) << r->title().toStdString();
    }
    EXPECT_EQ(row<MineSettingRow>(Id::remark)->value(), QStringLiteral("书友"));
    EXPECT_EQ(row<MineSettingRow>(Id::name)->value(), QStringLiteral("读书会"));

    // Mute and pin follow the preference set above. The other three aren't set in this test and
    // show the world's defaults.
    const std::pair<Id, bool> switches[] = {
        {Id::discovery, false}, {Id::approval, false}, {Id::readReceipts, true},
        {Id::mute, true},       {Id::pin, false},
    };
    for (const auto &[id, on] : switches) {
        auto *s = row<MineSettingSwitchRow>(id);
        ASSERT_TRUE(s) << int(id);
        QAccessibleInterface *face = a11y(s);
        EXPECT_EQ(face->text(QAccessible::Name), s->title());
        EXPECT_TRUE(face->state().checkable) << s->title().toStdString();
        // `checked` is a bit field, so it is converted to bool before it is compared with the
        // expected value.
        EXPECT_EQ(bool(face->state().checked), on) << s->title().toStdString();
        EXPECT_TRUE(s->isEnabled());
    }
    auto *dissolve = row<QPushButton>(Id::dissolve);
    ASSERT_TRUE(dissolve);
    EXPECT_EQ(a11y(dissolve)->text(QAccessible::Name), QStringLiteral("解散群聊"));
    // The owner is offered dissolving in place of leaving; the administrator below gets the leave
    // row.
    EXPECT_FALSE(row(Id::leave));

    ChatGroupMemberGrid *grid = page->memberGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->tiles().size(), 4) << "every member of a small group";
    EXPECT_TRUE(grid->inviteTile());
    // User 42 comes first when opened as owner. Opened as member, the same user is third in the
    // all-members sheet further down.
    EXPECT_EQ(a11y(grid->tiles()[0])->text(QAccessible::Name),
              QStringLiteral("查看成员42的个人主页"));
    saveSnapshots(*window, QStringLiteral("chat_group_settings_owner"));
}

TEST_F(ChatGroupSettingsPageTest, AnAdministratorAndAMemberSeeTheirOwnViews)
{
    using Id = ChatGroupSettingsRowId;
    open("admin");
    // An administrator sees the name but can't edit it, can edit the notice, and keeps the read
    // receipts switch. Approval and transfer are absent, not merely disabled.
    EXPECT_FALSE(row<MineSettingRow>(Id::name)->isTappable());
    EXPECT_TRUE(row<MineSettingRow>(Id::notice)->isTappable());
    EXPECT_TRUE(row<MineSettingSwitchRow>(Id::readReceipts));
    EXPECT_FALSE(row(Id::approval));
    EXPECT_FALSE(row(Id::transferOwner));
    EXPECT_TRUE(row(Id::leave));
    saveSnapshots(*window, QStringLiteral("chat_group_settings_admin"));

    // The first window is destroyed and its events are drained before the next open() builds
    // another over the same world.
    window.reset();
    drainEvents();
    open("member");
    auto *receipts = row<MineSettingRow>(Id::readReceipts);
    ASSERT_TRUE(receipts);
    // The typed lookup would also accept a subclass, so this rules out a switch. A member reads
    // the setting as text.
    EXPECT_FALSE(qobject_cast<MineSettingSwitchRow *>(receipts));
    EXPECT_EQ(receipts->value(), QStringLiteral("已开启"));
    EXPECT_EQ(row<MineSettingRow>(Id::qrCode)->value(), QStringLiteral("仅群主或群管可生成"));
    EXPECT_FALSE(row(Id::management));
    EXPECT_EQ(row<MineSettingRow>(Id::notice)->value(), QStringLiteral("暂未发布群公告"));
    saveSnapshots(*window, QStringLiteral("chat_group_settings_member"));
}

TEST_F(ChatGroupSettingsPageTest, AViewerWhoCannotInviteSeesEightTilesAndNoInviteTile)
{
    // Adds ten members, 10 to 19, so that the group has more than the grid shows and the limit on
    // tiles takes effect.
    for (int i = 10; i < 20; ++i)
        world.plainMembers.append(settingsMember(i, "member"));
    world.detail = SettingsWorld::detailAs("member");
    open("member", true);
    // The invite tile takes one of eight places: 7 members and 1 invite tile here, against 8
    // members and no invite tile for the guest below.
    EXPECT_EQ(page->memberGrid()->tiles().size(), 7);
    EXPECT_TRUE(page->memberGrid()->inviteTile());

    window.reset();
    drainEvents();
    // The ten added members are still in the world, so the role in the detail is what differs
    // between the two halves.
    world.detail = SettingsWorld::detailAs("guest");
    open("guest", true);
    EXPECT_EQ(page->memberGrid()->tiles().size(), 8);
    EXPECT_FALSE(page->memberGrid()->inviteTile());
}

TEST_F(ChatGroupSettingsPageTest, TheInviteTileOpensTheInvitePage)
{
    open("member");
    tap(page->memberGrid()->inviteTile());
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return built.value("invite") == 1;
    }));
    // The invite path carries the id of the opened group, 7.
    EXPECT_EQ(router->location(), AppRoutes::inviteChatGroupFriendsPath(7));
}

TEST_F(ChatGroupSettingsPageTest, TheMuteSwitchSavesThroughTheEdits)
{
    open("member");
    auto *mute = row<MineSettingSwitchRow>(ChatGroupSettingsRowId::mute);
    tap(mute);
    ASSERT_TRUE(settle());
    // The switch's own value is waited for as well as the idle state, since the widget has to show
    // the saved setting.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return mute->value();
    }));
    // One tap sends one write. The next check reads the world's stored preference, which shows
    // that the new value arrived there and not just in the widget.
    EXPECT_EQ(world.server.count("PUT", SettingsWorld::kPreferencePath), 1);
    EXPECT_TRUE(world.preference["mute_notifications"].get<bool>());
}

TEST_F(ChatGroupSettingsPageTest, AMemberPickedInTheAllMembersSheetOpensTheirProfile)
{
    open("member");
    auto *viewAll = window->findChild<QPushButton *>(QStringLiteral("chat_group_members_view_all"));
    ASSERT_TRUE(viewAll && viewAll->isVisible());
    tap(viewAll);
    ChatGroupAllMembersSheet *sheet = nullptr;
    // Each round moves the clock by 50 ms, for the sheet runs on it. Four rows and no further page
    // together mean that the whole list is in.
    ASSERT_TRUE(waitUntil([&] {
        world.advance(std::chrono::milliseconds(50));
        sheet = window->findChild<ChatGroupAllMembersSheet *>();
        return sheet && !sheet->pager()->hasMore() && sheet->rows().size() == 4;
    }));
    // The sheet orders by role: the owner, then administrator 2, then user 42. The role is also
    // spoken, as the accessible description next to the name.
    EXPECT_EQ(sheet->rows()[0]->member().role, QStringLiteral("owner"));
    EXPECT_EQ(a11y(sheet->rows()[1])->text(QAccessible::Name),
              QStringLiteral("查看成员2的个人主页"));
    EXPECT_EQ(a11y(sheet->rows()[1])->text(QAccessible::Description), QStringLiteral("群管理员"));
    saveSnapshots(*window, QStringLiteral("chat_group_settings_all_members"));

    tap(sheet->rows()[2]);
    ASSERT_TRUE(waitUntil([&] {
        world.advance(std::chrono::milliseconds(50));
        return built.value("profile") == 1;
    }));
    // The profile route matches on the path, while the location also keeps the query that tells
    // where the profile was opened from.
    EXPECT_EQ(router->location(), QStringLiteral("/users/42/profile?from=chat"));
}

TEST_F(ChatGroupSettingsPageTest, TheAllMembersSheetClosesWhenTheSessionChanges)
{
    open("member");
    // Enqueued after open(), so that the page's own load is over and the held reply goes to the
    // sheet's request.
    world.server.enqueue("GET", SettingsWorld::kMembersPath, FakeReply::held());
    tap(window->findChild<QPushButton *>(QStringLiteral("chat_group_members_view_all")));
    // One held request proves that the sheet is still waiting for its members when the session
    // ends.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    QPointer<ChatGroupAllMembersSheet> sheet = window->findChild<ChatGroupAllMembersSheet *>();
    ASSERT_TRUE(sheet);
    world.signOut();
    // The answer arrives after the sign-out, so the sheet has to close although its request
    // succeeds.
    world.server.release(FakeReply::envelope(
        {{"items", nlohmann::json::array()}, {"has_more", false}, {"next_cursor", nullptr}}));
    ASSERT_TRUE(waitUntil([&] {
        world.advance(std::chrono::milliseconds(100));
        // Deferred deletions are delivered explicitly, because ordinary event processing can leave
        // them for an outer event loop. The QPointer turns null once the sheet is really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !sheet;
    }));
    EXPECT_EQ(built.value("profile"), 0);
}

TEST_F(ChatGroupSettingsPageTest, PendingSynchronisationsShowRetryButtonsThatSubmitAgain)
{
    // The pin retry submits the current setting: `pinned` being true is what makes the expected
    // call below end in "on v1".
    world.preference["pinned"] = true;
    open("member");
    using Id = ChatGroupSettingsRowId;
    EXPECT_FALSE(row(Id::pinSyncRetry));
    EXPECT_FALSE(row(Id::notificationSyncRetry));

    // The pending keys are set directly, without a failed synchronisation. A pin key has the
    // prefix "pin:" before the conversation id and a notification key has none, so each raises its
    // own button.
    world.container()
        .read(imNotificationPreferencePendingProvider.notifier())
        .setState({QStringLiteral("pin:group:@TGS#g1"), QStringLiteral("group:@TGS#g1")});
    drainEvents();
    auto *pinRetry = row<QPushButton>(Id::pinSyncRetry);
    auto *notificationRetry = row<QPushButton>(Id::notificationSyncRetry);
    ASSERT_TRUE(pinRetry && notificationRetry);
    EXPECT_EQ(a11y(pinRetry)->text(QAccessible::Name), QStringLiteral("置顶设置待同步，点此重试"));
    EXPECT_EQ(a11y(notificationRetry)->text(QAccessible::Name),
              QStringLiteral("提醒设置待同步，点此重试"));
    EXPECT_EQ(a11y(pinRetry)->role(), QAccessible::Button);

    // Drops the calls made up to now, so that the count of two covers the two taps alone.
    world.sync->calls.clear();
    tap(pinRetry);
    ASSERT_TRUE(settle());
    // The button is looked up again instead of reusing the earlier pointer, because the rows may
    // have been rebuilt since the first retry. Settling first keeps the two flows apart and the
    // order of the calls fixed.
    tap(row<QPushButton>(Id::notificationSyncRetry));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return world.sync->calls.size() == 2;
    }));
    EXPECT_EQ(world.sync->calls, (QStringList{QStringLiteral("pin group:@TGS#g1 on v1"),
                                              QStringLiteral("group @TGS#g1")}));

    world.container().read(imNotificationPreferencePendingProvider.notifier()).setState({});
    drainEvents();
    EXPECT_FALSE(row(Id::pinSyncRetry));
}

TEST_F(ChatGroupSettingsPageTest, PullingTheListDownAtItsTopReloadsTheGroup)
{
    open("member");
    auto *list = window->findChild<QScrollArea *>(QStringLiteral("chat_group_settings_content"));
    ASSERT_TRUE(list);
    // Taken after open(), so the first load isn't counted and `before + 1` means exactly one
    // reload.
    const int before = world.server.count("GET", SettingsWorld::kDetailPath);
    world.detail["name"] = "新名字";
    world.detail["version"] = 6;
    // Three upward notches of 120 units, 360 in all, on a list that is already at its top. There
    // is nothing left to scroll, so they count as a pull, and together they must cause a single
    // reload.
    for (int notch = 0; notch < 3; ++notch) {
        const QPointF at = list->viewport()->rect().center();
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(world.server.count("GET", SettingsWorld::kDetailPath), before + 1);
    EXPECT_EQ(row<MineSettingRow>(ChatGroupSettingsRowId::name)->value(), QStringLiteral("新名字"));
}

TEST_F(ChatGroupSettingsPageTest, QuestionsAreAskedInTheKitsDialogAndCancellingChangesNothing)
{
    open("member");
    // Counts every recorded request that isn't a GET since the world began, so the zero below also
    // shows that opening the page writes nothing.
    const auto writes = [this] {
        int count = 0;
        for (const RecordedRequest &r : world.server.requests())
            count += r.method != "GET" ? 1 : 0;
        return count;
    };
    tap(row(ChatGroupSettingsRowId::leave));
    OrvatAlertDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        world.advance(std::chrono::milliseconds(50));
        dialog = window->findChild<OrvatAlertDialog *>();
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->tone(), OrvatDialogTone::Destructive);
    QPushButton *cancel = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("取消"))
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    // Gives the dialog time on the world's clock before the click on cancel.
    world.advance(std::chrono::milliseconds(300));
    tap(cancel);
    // The leave flow waits for the answer, so cancelling must end it; otherwise the page would
    // stay busy.
    ASSERT_TRUE(waitUntil([&] {
        world.advance(std::chrono::milliseconds(50));
        return !page->state()->flowRunning(ChatGroupSettingsState::Flow::leaveOrDissolve);
    }));
    EXPECT_EQ(writes(), 0) << "nothing is sent";
    EXPECT_FALSE(page->state()->busy());
}

TEST_F(ChatGroupSettingsPageTest, AFailedLoadOffersARetryThatShowsTheGroup)
{
    // A single failure is queued for the preference. It fails the first load, and the retry gets
    // the world's usual answer.
    world.server.enqueue("GET", SettingsWorld::kPreferencePath,
                         FakeReply::envelope(nullptr, 50000, QStringLiteral("服务异常"), 500));
    open("member", false, Screen::failed);
    auto *message = window->findChild<QLabel *>(QStringLiteral("chat_group_settings_message"));
    ASSERT_TRUE(message && message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("群设置加载失败"));
    tap(window->findChild<QPushButton *>(QStringLiteral("chat_group_settings_retry")));
    // Retrying stays on the same page object, whose state moves from the failed screen to the
    // content.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return page->state()->screen() == Screen::content;
    }));
    EXPECT_TRUE(row(ChatGroupSettingsRowId::name)->isVisible());
}

} // namespace
