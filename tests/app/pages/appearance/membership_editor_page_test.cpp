// The appearance pages offscreen against a loopback service: leaving with
// unsaved or unconfirmed work, coming back to the window after another
// device's change, unusable frames, the restore sheet, the success dialog,
// the theme tiles and the theme preview.
#include "app/components/appearance/membership_framed_avatar.h"
#include "app/components/appearance_editor/appearance_resource_grid.h"
#include "app/components/appearance_editor/membership_editor_parts.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/appearance/membership_editor_page.h"
#include "app/pages/appearance/restore_appearance_sheet.h"
#include "app/pages/appearance/theme_preview_page.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kSnapshot = QStringLiteral("/api/v1/membership/appearance/v2");
const QString kCommands = QStringLiteral("/api/v1/membership/appearance/v2/commands");

// Frame and theme are JSON values so that they can be null. The keys are the same names that
// update_mask uses, which lets apply() copy fields by name.
Json values(Json frame, bool badge, Json theme)
{
    return {{"frame_id", frame}, {"badge_visible", badge}, {"theme_id", theme}};
}

// The service's side: one account's appearance and how commands are answered.
struct AppearanceService
{
    // Goes up with each applied command. A test that raises it by hand plays a change made on
    // another device.
    qint64 revision = 5;
    Json preferences = values("member_frame_02", true, "member_theme_01");
    Json restore = values("member_frame_04", false, "member_theme_02");
    // Commands are answered by this; by default they succeed and apply.
    std::function<FakeReply(const Json &command)> answer;

    // Builds the reply from the current fields, so it reflects changes made since the last
    // request. The effective values always repeat the preferences: in this service whatever is
    // saved is in force.
    Json snapshot() const
    {
        Json resources = Json::array();
        for (const char *id : {"member_frame_01", "member_frame_02", "member_frame_03",
                               "member_frame_04", "member_frame_05", "member_frame_06",
                               "member_theme_01", "member_theme_02", "member_theme_03"}) {
            // One frame and one theme are closed, which gives the tests something that can be
            // previewed but not applied.
            const bool open =
                std::string(id) != "member_frame_05" && std::string(id) != "member_theme_03";
            resources.push_back({{"id", id}, {"available", open}, {"revision", 1}});
        }
        return {{"revision", revision},
                {"preferences", preferences},
                {"effective", preferences},
                {"restore_preferences", restore},
                {"resources", resources}};
    }

    // Plays a successful save. Only fields named in update_mask are copied: a command with the
    // mask ["badge_visible"] and a null frame_id changes the badge and leaves the frame alone.
    FakeReply apply(const Json &command)
    {
        for (const Json &field : command["update_mask"])
            preferences[field.get<std::string>()] = command[field.get<std::string>()];
        // Raised before the reply is built, so the result carries the new revision, for example 6
        // after the first save.
        ++revision;
        return FakeReply::envelope({{"operation_id", command["operation_id"]},
                                    {"state", "succeeded"},
                                    {"kind", command["kind"]},
                                    {"result", snapshot()},
                                    {"error_symbol", nullptr}});
    }
};

// Opens the appearance or theme editor on top of an AppearanceService that tests may change at any
// time. Its helpers find widgets by their visible text and wait for the editor's phases.
class AppearanceScreen : public RoutedPageScreen
{
public:
    // Shared because the server's handlers hold it too. The server belongs to the base class and
    // outlives this member, so each handler keeps its own reference.
    std::shared_ptr<AppearanceService> service = std::make_shared<AppearanceService>();
    std::shared_ptr<AppLifecycle> lifecycle = std::make_shared<AppLifecycle>();

    explicit AppearanceScreen(const QString &location = AppRoutes::membershipAppearance,
                              QSize size = QSize(390, 900))
    {
        auto world = service;
        // The reply is made when the request comes in, not here, so a test can change the service
        // and have the next load see it.
        server.on("GET", kSnapshot, [world](const RecordedRequest &) {
            return FakeReply::envelope(world->snapshot());
        });
        server.on("POST", kCommands, [world](const RecordedRequest &request) {
            const Json command = request.jsonBody();
            // An unset function tests as false, and the command is then applied.
            return world->answer ? world->answer(command) : world->apply(command);
        });
        server.on("GET", QStringLiteral("/api/v1/users/42/membership-appearance/v2"),
                  [world](const RecordedRequest &) {
                      // Works on a copy, so the two extra times do not end up in the stored
                      // preferences.
                      Json data = world->preferences;
                      data["evaluated_at"] = "2026-12-16T07:30:00Z";
                      data["valid_until"] = "2026-12-16T07:40:00Z";
                      return FakeReply::envelope(data);
                  });
        // The app starts in the foreground, so a later step to Inactive and back is a real return
        // to the window.
        lifecycle->moveTo(AppLifecycleState::Resumed);
        build(
            {appLifecycleProvider.overrideWithValue(lifecycle.get())},
            [](ProviderContainer &c) {
                const auto editor = [&c](AppearanceEditorKind kind) {
                    // The kind is captured by value because the builder is called long after this
                    // helper has returned; the container is captured by reference.
                    return [&c, kind](const RouteState &) -> QWidget * {
                        return new MembershipEditorPage(kind, c);
                    };
                };
                return std::vector<RouteEntry>{
                    Route{.path = AppRoutes::membershipAppearance,
                          .builder = editor(AppearanceEditorKind::appearance)},
                    Route{.path = AppRoutes::membershipThemes,
                          .builder = editor(AppearanceEditorKind::theme)}};
            },
            size);
        // No script is passed: the handlers above are already in place and have to be, since
        // opening starts the first load.
        open(location, {});
        // Each route has its own editor kind, so the wait must follow the location. The result is
        // dropped here; a test that depends on it asserts the phase itself.
        waitForPhase(AppearancePhase::ready, location == AppRoutes::membershipThemes
                                                 ? AppearanceEditorKind::theme
                                                 : AppearanceEditorKind::appearance);
    }

    MembershipEditorPage *editorPage() const { return page<MembershipEditorPage>(); }
    // Goes through the same router and container, so the editor state left behind by an earlier
    // visit is still there.
    void reopen(const QString &location) { open(location, {}); }
    // State is kept per editor kind. Read it again after a wait instead of keeping the reference,
    // since the editor's state may have changed.
    const AppearanceEditorState &state(AppearanceEditorKind kind = AppearanceEditorKind::appearance)
    {
        return container().read(appearanceEditorProvider(kind));
    }
    // Waits for the editor's phase, then lets the page show it.
    bool waitForPhase(AppearancePhase phase,
                      AppearanceEditorKind kind = AppearanceEditorKind::appearance)
    {
        // The state can change before the widgets follow, which is why a settle comes after the
        // wait, even when the phase was not reached.
        const bool reached = waitFor([&] { return state(kind).phase == phase; });
        settle();
        return reached;
    }
    // A label showing `text` anywhere in the window (dialogs included; their
    // texts may be wrapped in markup).
    bool shows(const QString &text)
    {
        for (QLabel *label : window().findChildren<QLabel *>()) {
            const QString shown = label->text();
            // For marked-up text the match must be bounded by tags on both sides. Looking for 会员标识
            // therefore does not find 已隐藏会员标识, so a dialog's title and message can be told apart.
            const bool same =
                shown == text || (shown.startsWith(QLatin1Char('<')) &&
                                  shown.contains(QLatin1Char('>') + text + QLatin1Char('<')));
            if (same && label->isVisible())
                return true;
        }
        return false;
    }
    // Returns the first visible button with exactly this text, or null. Hidden ones are skipped,
    // as a label may also exist on a widget not being shown.
    QPushButton *button(const QString &text)
    {
        for (QPushButton *b : window().findChildren<QPushButton *>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    }
    void click(QAbstractButton *button)
    {
        // A fatal assertion leaves only this helper, so a missing button is reported here and the
        // test itself goes on.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
    }
    // Null when the grid has no such tile; the tests use the result directly and so rely on ids
    // that the service lists.
    AppearanceFrameTile *frameTile(const QString &id)
    {
        for (AppearanceFrameTile *tile : editorPage()->grid()->frameTiles()) {
            if (tile->frameId() == id)
                return tile;
        }
        return nullptr;
    }
    void back()
    {
        // Started without waiting for it to end, because going back may stop at a question that
        // the test has yet to answer. The time advance lets the page or dialog finish its
        // transition.
        spawn(goBack(&router()), QStringLiteral("test.back"));
        advance(400ms);
    }

private:
    // Static and given its own guarded pointer, so the coroutine depends neither on the screen nor
    // on the router still being alive.
    static QCoro::Task<> goBack(QPointer<Router> router)
    {
        if (router)
            co_await router->back();
    }
};

TEST(MembershipEditorPage, ACleanPageLeavesWithoutAskingAndShowsTheSavedChoice)
{
    AppearanceScreen screen;
    MembershipEditorPage *page = screen.editorPage();
    // The service starts with member_frame_02 saved, so that tile is marked as chosen and the
    // others offer a choice.
    EXPECT_EQ(screen.frameTile(QStringLiteral("member_frame_02"))->button()->text(),
              QStringLiteral("已选中"));
    EXPECT_EQ(screen.frameTile(QStringLiteral("member_frame_03"))->button()->text(),
              QStringLiteral("选择"));
    EXPECT_TRUE(page->previewCard()->badgeSwitch()->value());
    EXPECT_EQ(page->primaryButton()->text(), QStringLiteral("保存装扮"));
    EXPECT_EQ(page->noFrameRow()->row()->title(), QStringLiteral("无头像框"));
    EXPECT_EQ(page->noFrameRow()->row()->subtitle(),
              QStringLiteral("仅移除头像框，保留会员标识设置"));
    EXPECT_LE(page->content()->width(), 720);
    saveSnapshots(screen.window(), QStringLiteral("membership_appearance_page"));

    screen.back();
    EXPECT_EQ(screen.router().location(), QStringLiteral("/home"));
    // Nothing was changed, so the page leaves directly and the question about discarding never
    // appears.
    EXPECT_FALSE(screen.shows(QStringLiteral("放弃这次更改？")));
}

TEST(MembershipEditorPage, LeavingWithAPendingSaveAsksAndReopeningChecksTheOutcome)
{
    AppearanceScreen screen;
    // A bare 503 does not tell whether the save took effect. The editor must treat the result as
    // unknown and keep the command, not report a failure.
    screen.service->answer = [](const Json &) { return FakeReply::raw(503); };
    screen.click(screen.frameTile(QStringLiteral("member_frame_03"))->button());
    screen.click(screen.editorPage()->primaryButton());
    ASSERT_TRUE(screen.waitForPhase(AppearancePhase::unknown));
    ASSERT_TRUE(screen.state().pending);
    // Copied now because the lookup address further down needs the id of this very command.
    const QString operationId = screen.state().pending->operationId;
    EXPECT_TRUE(screen.shows(QStringLiteral("保存结果待确认，你的选择已保留，请核对结果后再操作")));

    screen.back();
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("保存结果仍需确认")); }));
    // While the question is open the page has not been left yet.
    EXPECT_EQ(screen.router().location(), AppRoutes::membershipAppearance);
    saveSnapshots(screen.window(), QStringLiteral("membership_leave_pending"));
    screen.click(screen.button(QStringLiteral("离开并保留核验")));
    screen.advance(400ms);
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.router().location() == QStringLiteral("/home"); }));
    // The unconfirmed command outlives the page, and that is what lets the next visit check it.
    EXPECT_TRUE(screen.state().pending);

    const QString lookup = QStringLiteral("/api/v1/membership/operations/v2/") + operationId;
    // Has to be registered before reopening, since reopening is what sends the lookup. The state
    // not_found means that the service knows no such command, so sending it again is allowed.
    screen.server.on("GET", lookup,
                     FakeReply::envelope({{"operation_id", operationId.toStdString()},
                                          {"state", "not_found"},
                                          {"kind", nullptr}}));
    screen.reopen(AppRoutes::membershipAppearance);
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.server.requestsTo("GET", lookup).size() == 1; }));
    ASSERT_TRUE(screen.waitFor([&] { return screen.state().retryAllowed; }));
    // The page shows the retry once its catalogue is in, which may come later.
    EXPECT_TRUE(screen.waitFor(
        [&] { return screen.button(QStringLiteral("原样重试本次保存")) != nullptr; }));
    // Still the one original POST: checking the outcome must not send the save again without the
    // user's click.
    EXPECT_EQ(screen.server.requestsTo("POST", kCommands).size(), 1);
}

TEST(MembershipEditorPage, ADirtyDraftAsksBeforeItIsThrownAway)
{
    AppearanceScreen screen;
    screen.click(screen.frameTile(QStringLiteral("member_frame_03"))->button());
    EXPECT_EQ(screen.editorPage()->previewCard()->title()->text(), QStringLiteral("预览 · 未保存"));
    screen.back();
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("放弃这次更改？")); }));
    screen.click(screen.button(QStringLiteral("继续编辑")));
    screen.advance(400ms);
    EXPECT_EQ(screen.router().location(), AppRoutes::membershipAppearance);
    // Choosing to go on editing keeps the draft as it was.
    EXPECT_EQ(screen.state().draft->frameId, QStringLiteral("member_frame_03"));

    screen.back();
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("放弃这次更改？")); }));
    screen.click(screen.button(QStringLiteral("放弃更改")));
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.router().location() == QStringLiteral("/home"); }));
    // Discarding puts the draft back to the saved frame, so the next visit does not begin with the
    // rejected choice.
    EXPECT_EQ(screen.state().draft->frameId, QStringLiteral("member_frame_02"));
}

TEST(MembershipEditorPage, ComingBackToTheWindowAfterAnotherDevicesChangeShowsTheConflict)
{
    AppearanceScreen screen;
    screen.click(screen.frameTile(QStringLiteral("member_frame_03"))->button());
    // Changes the service behind the editor's back: revision 5 becomes 6 while the page holds a
    // draft based on 5.
    screen.service->revision = 6;
    screen.service->preferences["badge_visible"] = false;
    // The page is told nothing about the change; returning to the foreground is what makes it load
    // the snapshot again.
    screen.lifecycle->moveTo(AppLifecycleState::Inactive);
    screen.lifecycle->moveTo(AppLifecycleState::Resumed);
    ASSERT_TRUE(screen.waitForPhase(AppearancePhase::conflict));
    EXPECT_TRUE(screen.shows(QStringLiteral("其他设备已修改装扮，请查看当前状态后重新选择")));
    EXPECT_NE(screen.button(QStringLiteral("查看当前状态")), nullptr);
    // Saving stays blocked during a conflict, so the draft cannot overwrite the other device's
    // change before the user has looked at it.
    EXPECT_FALSE(screen.editorPage()->primaryButton()->isEnabled());
}

TEST(MembershipEditorPage, AnUnusableFrameIsOnlyPreviewedAndItsApplyEndsInTheFrameMessage)
{
    AppearanceScreen screen;
    AppearanceFrameTile *stars = screen.frameTile(QStringLiteral("member_frame_05"));
    // The service reports this frame as unavailable, so its tile offers a preview in place of a
    // choice.
    EXPECT_EQ(stars->button()->text(), QStringLiteral("预览"));
    screen.click(stars->button());
    EXPECT_EQ(screen.editorPage()->previewCard()->preview()->large()->frameId(),
              QStringLiteral("member_frame_05"));
    screen.click(screen.editorPage()->primaryButton());
    ASSERT_TRUE(screen.waitForPhase(AppearancePhase::error));
    EXPECT_TRUE(screen.shows(QStringLiteral("该头像框暂未开放使用，可以预览或选择不佩戴头像框。")));
    // The refusal comes from the editor itself, which already knows that the frame is closed, and
    // no command is sent.
    EXPECT_TRUE(screen.server.requestsTo("POST", kCommands).isEmpty());
}

TEST(MembershipEditorPage, TheBadgeAloneSucceedsAsTheMemberBadge)
{
    AppearanceScreen screen;
    screen.click(screen.editorPage()->previewCard()->badgeSwitch());
    EXPECT_FALSE(screen.state().draft->badgeVisible);
    screen.click(screen.editorPage()->primaryButton());
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("已隐藏会员标识")); }));
    // The title has to match as a whole, so the longer message checked above does not satisfy this
    // by itself.
    EXPECT_TRUE(screen.shows(QStringLiteral("会员标识")));
    const Json sent = screen.server.requestsTo("POST", kCommands).first().jsonBody();
    // Only the badge was changed, so only it is in the mask. The frame travels as null although
    // member_frame_02 is saved, and the mask tells the service to leave it alone.
    EXPECT_EQ(sent["update_mask"], Json::array({"badge_visible"}));
    EXPECT_EQ(sent["frame_id"], nullptr);
    saveSnapshots(screen.window(), QStringLiteral("membership_success_dialog"));
}

TEST(MembershipEditorPage, TheAvatarRestoreSheetHasNoThemeRow)
{
    AppearanceScreen screen;
    MembershipNavigationRow *restore = screen.editorPage()->restoreRow();
    ASSERT_TRUE(restore->isVisible());
    screen.click(restore->row());
    RestoreAppearanceSheet *sheet = nullptr;
    // The lambda also stores the sheet it found, and the rest of the test uses that pointer. The
    // avatarRestore kind has a state of its own that must be ready as well.
    ASSERT_TRUE(screen.waitFor([&] {
        sheet = screen.window().findChild<RestoreAppearanceSheet *>();
        // The sheet rebuilds after the state it watches: wait for its rows.
        return sheet &&
               screen.state(AppearanceEditorKind::avatarRestore).phase == AppearancePhase::ready &&
               sheet->row(QStringLiteral("frame_id")) &&
               !sheet->row(QStringLiteral("frame_id"))->title().isEmpty();
    }));
    EXPECT_EQ(sheet->kind(), AppearanceEditorKind::avatarRestore);
    // The stored restore values do include a theme, but the avatar sheet must not offer it.
    EXPECT_EQ(sheet->row(QStringLiteral("theme_id")), nullptr);
    ASSERT_NE(sheet->row(QStringLiteral("frame_id")), nullptr);
    // Comes from the service's restore values, which hold member_frame_04, not from the frame worn
    // now.
    EXPECT_EQ(sheet->row(QStringLiteral("frame_id"))->title(), QStringLiteral("头像框：花语"));
    // Nothing is picked when the sheet opens, so there is nothing to restore until a row is
    // clicked.
    EXPECT_FALSE(sheet->restoreButton()->isEnabled());
    screen.click(sheet->row(QStringLiteral("frame_id")));
    EXPECT_TRUE(sheet->restoreButton()->isEnabled());
    saveSnapshots(screen.window(), QStringLiteral("membership_restore_sheet"));
}

TEST(MembershipEditorPage, ThemeTilesAnnounceWhatCannotBeAppliedAndThePreviewIsOnlyToLookAt)
{
    AppearanceScreen screen(AppRoutes::membershipThemes);
    ASSERT_TRUE(screen.waitForPhase(AppearancePhase::ready, AppearanceEditorKind::theme));
    MembershipEditorPage *page = screen.editorPage();
    EXPECT_EQ(page->primaryButton()->text(), QStringLiteral("应用到我的主页"));
    EXPECT_EQ(page->currentLine()->text(), QStringLiteral("当前：青苔"));
    for (AppearanceThemeTile *tile : page->grid()->themeTiles()) {
        const bool closed = tile->themeId() == QLatin1String("member_theme_03");
        // Compares two booleans, so it fails both when the closed theme lacks the note and when an
        // open one has it.
        EXPECT_EQ(tile->accessibleName().endsWith(QStringLiteral("，仅预览，暂未开放")), closed)
            << tile->accessibleName().toStdString();
        EXPECT_EQ(tile->objectName(), QStringLiteral("theme-choice-") + tile->themeId());
    }
    saveSnapshots(screen.window(), QStringLiteral("membership_theme_page"));

    // Tiles are taken by position here; the id check on the preview page confirms that index 2 is
    // member_theme_02.
    AppearanceThemeTile *sun = page->grid()->themeTiles()[2];
    screen.click(sun); // 晴日
    // Clicking a tile only changes the draft, and the line says so until the theme is applied.
    EXPECT_EQ(page->draftLine()->text(), QStringLiteral("预览：晴日 · 尚未应用"));
    screen.click(page->previewRow()->row());
    ThemePreviewPage *preview = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        preview = screen.window().findChild<ThemePreviewPage *>();
        return preview && preview->isVisible();
    }));
    screen.advance(400ms);
    EXPECT_EQ(preview->themeId(), QStringLiteral("member_theme_02"));
    for (QWidget *sample :
         preview->findChildren<QWidget *>(QStringLiteral("theme-preview-sample"))) {
        // Nothing inside a sample may take the keyboard focus, since the widgets there are only to
        // be looked at.
        for (QWidget *inside : sample->findChildren<QWidget *>())
            EXPECT_EQ(inside->focusPolicy(), Qt::NoFocus) << inside->metaObject()->className();
        QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(sample);
        ASSERT_NE(picture, nullptr);
        // To assistive tools the sample is one picture without children, so the widgets it is
        // built from are not read out as controls.
        EXPECT_EQ(picture->role(), QAccessible::Graphic);
        EXPECT_EQ(picture->childCount(), 0);
    }
    EXPECT_EQ(preview->scopes().size(), 2);
    saveSnapshots(screen.window(), QStringLiteral("membership_theme_preview"));
    screen.click(preview->backButton());
    screen.advance(400ms);
    // Waits for the page object itself to go, which happens some time after the click.
    EXPECT_TRUE(screen.waitFor([&] { return !screen.window().findChild<ThemePreviewPage *>(); }));
}

} // namespace
