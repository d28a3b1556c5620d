/*
 * Lets a member choose either a home page theme or an avatar frame and badge, with one class
 * serving both kinds. The widgets hold no choices of their own: taps go to the editor behind a
 * provider, and rebuild() writes the resulting state back into the widgets. Saving, leaving,
 * restoring and previewing run as coroutines that hold the page by guarded pointer and check it
 * again after waiting. Leaving with an unsaved draft or a pending save is held back by a router
 * guard until the user confirms.
 */
#include "membership_editor_page.h"

#include "app/components/appearance_editor/appearance_resource_grid.h"
#include "app/components/appearance_editor/membership_editor_parts.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/models/appearance/membership_resource_name.h"
#include "app/session/session_store.h"
#include "appearance_success_text.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "restore_appearance_sheet.h"
#include "theme_preview_page.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kMaxContentWidth = 720;
constexpr int kPadding = 16;
const QString kTag = QStringLiteral("membership.editor");

QString themeName(const std::optional<QString> &id)
{
    return membershipResourceName(id.value_or(QStringLiteral("default")));
}

// runApply() compares this with the router's location to see whether the page is still in front,
// so it must match the route the page is opened under.
QString routeOf(AppearanceEditorKind kind)
{
    return kind == AppearanceEditorKind::theme ? AppRoutes::membershipThemes
                                               : AppRoutes::membershipAppearance;
}

// Created without a parent and handed to the "no frame" row. rebuild() finds it again by its
// object name, so the name has to be the same in both places.
QLabel *checkMark()
{
    auto *mark = new OrvatLabel(QStringLiteral("✓"));
    mark->setFont(orvatFont(16, 700));
    QPalette palette = mark->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::brand);
    mark->setPalette(palette);
    mark->setAccessibleName(QStringLiteral("已选中"));
    mark->setObjectName(QStringLiteral("membership-no-frame-check"));
    return mark;
}

} // namespace

// Some widgets exist for one kind only: the theme card, default, preview and note rows for themes,
// the preview card and "no frame" row for avatars. rebuild() branches on the same kind and must
// not touch the other set. Texts and tap handlers that depend on the state are left for rebuild()
// to fill in.
MembershipEditorPage::MembershipEditorPage(AppearanceEditorKind kind, ProviderContainer &container,
                                           QWidget *parent)
    : ConsumerWidget(parent)
    , m_kind(kind)
    , m_feedback(new AppearanceFeedback)
    , m_grid(new AppearanceResourceGrid(kind == AppearanceEditorKind::theme
                                            ? AppearanceResourceGrid::Kind::themes
                                            : AppearanceResourceGrid::Kind::frames))
    , m_restore(new MembershipNavigationRow(QStringLiteral("恢复上次装扮"),
                                            kind == AppearanceEditorKind::theme
                                                ? QStringLiteral("逐项选择，一次确认；不会自动恢复")
                                                : QString()))
    , m_primary(membershipFilledButton(QString()))
{
    const bool theme = kind == AppearanceEditorKind::theme;
    setObjectName(theme ? QStringLiteral("membership-theme-page")
                        : QStringLiteral("membership-appearance-page"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("membership-editor-content"));
    m_content->setMaximumWidth(kMaxContentWidth);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);
    column->addWidget(m_feedback);

    if (theme) {
        m_themeCard = new MembershipCard;
        m_themeCard->column()->addWidget(
            membershipLabel(QStringLiteral("把主页调成喜欢的样子"), 16, 700, OrvatColors::text));
        m_current = membershipLabel(QString(), 14, 400, OrvatColors::text);
        m_draftLine = membershipLabel(QString(), 14, 400, OrvatColors::text);
        m_savedNote = membershipLabel(QString(), 12, 400, OrvatColors::secondaryText);
        m_themeCard->column()->addWidget(m_current);
        m_themeCard->column()->addWidget(m_draftLine);
        m_themeCard->column()->addWidget(m_savedNote);
        column->addWidget(m_themeCard);
    } else {
        m_previewCard = new AvatarAppearancePreviewCard;
        column->addWidget(m_previewCard);
        // The switch changes the editor's draft, and rebuild() then sets the switch from that
        // draft.
        m_previewCard->badgeSwitch()->setOnChanged(
            [this](bool value) { editor().toggleBadge(value); });
    }
    column->addWidget(m_grid);
    if (theme) {
        m_defaultTheme = new MembershipNavigationRow(
            QStringLiteral("恢复默认主题"),
            QStringLiteral("选择后点击应用；保留原封面、头像框和会员标识"));
        m_previewRow = new MembershipNavigationRow(
            QStringLiteral("查看实际主页预览"),
            QStringLiteral("普通资料页 / 创作者主页；预览实际主题效果"));
        m_sharedNote = membershipLabel(
            QStringLiteral(
                "普通资料页与创作者主页共用这一主题选择，各自保留原有的结构、封面和内容权限。"),
            12, 400, OrvatColors::secondaryText);
        m_unusableNote =
            membershipLabel(QStringLiteral("该主题暂未开放应用，可以预览或选择默认主题。"), 13, 400,
                            OrvatColors::destructive);
        column->addWidget(m_defaultTheme);
        column->addWidget(m_previewRow);
        column->addWidget(m_sharedNote);
        column->addWidget(m_unusableNote);
    } else {
        m_noFrame = new MembershipNavigationRow(QStringLiteral("无头像框"), QString(), nullptr,
                                                checkMark());
        column->addWidget(m_noFrame);
    }
    column->addWidget(m_restore);
    column->addWidget(m_primary);
    column->addStretch(1);

    connect(m_grid, &AppearanceResourceGrid::frameChosen, this,
            [this](const QString &id) { editor().selectFrame(id); });
    connect(m_grid, &AppearanceResourceGrid::themeChosen, this,
            [this](const QString &id) { editor().selectTheme(id); });
    connect(m_primary, &QPushButton::clicked, this, &MembershipEditorPage::apply);

    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("membership-editor-holder"));
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    // With stretches 1, 100 and 1 the content takes nearly the whole width until it reaches its
    // maximum, and then the sides share the rest. A 408 pixel holder gives about 4, 400 and 4; a
    // 1020 pixel one gives 150, 720 and 150.
    centre->addWidget(m_content, 100);
    centre->addStretch(1);

    m_scroll = new OrvatPullRefreshArea(container.read(clockProvider));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(holder);
    // A pull reloads only when nothing is running, pending or unsaved, so it cannot replace a
    // draft the user is still editing. The indicator is dropped at once in either case, because
    // the load is not awaited here.
    m_scroll->onRefresh = [this] {
        const AppearanceEditorState &s = editor().state();
        if (!s.applying && !s.pending && s.phase != AppearancePhase::loading && !s.dirty())
            spawn(editor().load(), kTag);
        m_scroll->setRefreshing(false);
    };

    m_scaffold = new MineDetailScaffold(
        theme ? QStringLiteral("主页主题") : QStringLiteral("头像装扮"), m_scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

// Ends the lifecycle callback before the members are destroyed. If no lifecycle was found the
// connection is empty and disconnect() does nothing.
MembershipEditorPage::~MembershipEditorPage()
{
    disconnect(m_lifecycle);
}

// Asks the provider each time instead of keeping a pointer, since the editor can be replaced while
// the page lives. Coroutines compare addresses from before and after a wait to notice that.
AppearanceEditor &MembershipEditorPage::editor()
{
    return read(appearanceEditorProvider(m_kind).notifier());
}

// The leave guard is tried on each show, because the router may not be reachable the first time;
// loading and the lifecycle connection are set up once only.
void MembershipEditorPage::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    installLeaveGuard();
    if (m_openedOnce)
        return;
    m_openedOnce = true;
    // Waits for the next turn of the event loop, so loading starts after the show event has
    // finished. The timer is bound to the page and does not fire if the page is destroyed first.
    QTimer::singleShot(0, this, &MembershipEditorPage::opened);
    if (AppLifecycle *lifecycle = read(appLifecycleProvider)) {
        m_lifecycle =
            connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
                // The saved appearance may have changed while the app was in the background, so
                // the current state is fetched again on return.
                if (state == AppLifecycleState::Resumed)
                    spawn(editor().refreshCurrent(), kTag);
            });
    }
}

// Decides what an opened page does with an editor that may still hold earlier state. A fresh or
// untouched editor loads, and one whose save ended with an unknown outcome reconciles it. In the
// remaining cases, such as an unsaved draft in an ordinary phase, nothing starts and the draft
// stays.
void MembershipEditorPage::opened()
{
    AppearanceEditor &e = editor();
    const AppearanceEditorState &s = e.state();
    if (s.phase == AppearancePhase::idle || (!s.dirty() && !s.pending))
        spawn(e.load(), kTag);
    else if (s.phase == AppearancePhase::unknown)
        spawn(e.reconcile(), kTag);
}

void MembershipEditorPage::resizeEvent(QResizeEvent *event)
{
    ConsumerWidget::resizeEvent(event);
}

// The guard captures a QPointer because the router may call it after the page has gone. The flag
// takes the router's answer, so a guard that was not accepted is tried again on the next show.
void MembershipEditorPage::installLeaveGuard()
{
    if (m_guardInstalled)
        return;
    Router *router = Router::of(this);
    if (!router)
        return;
    QPointer<MembershipEditorPage> self(this);
    m_guardInstalled = router->setLeaveGuard(this, [self] { return guardPop(self); });
}

// m_allowPop is set once leaving has been decided, so the page's own close passes the guard even
// if the state would still hold it back.
bool MembershipEditorPage::mayLeaveFreely()
{
    const AppearanceEditorState &s = editor().state();
    return m_allowPop || (!s.dirty() && !s.pending);
}

// The guard answers at once instead of waiting for the dialog. It refuses this attempt and lets
// requestLeave() ask the user; if they agree, the page closes itself later and passes here through
// m_allowPop. A destroyed page has nothing to protect, so leaving is allowed.
QCoro::Task<bool> MembershipEditorPage::guardPop(QPointer<MembershipEditorPage> self)
{
    if (!self || self->mayLeaveFreely())
        co_return true;
    self->requestLeave();
    co_return false;
}

// While the dialog is open m_leaving swallows further attempts, so repeated back presses don't
// stack up dialogs.
void MembershipEditorPage::requestLeave()
{
    if (m_leaving)
        return;
    if (mayLeaveFreely()) {
        m_allowPop = true;
        m_scaffold->closePage();
        return;
    }
    spawn(runLeave(QPointer<MembershipEditorPage>(this)), kTag);
}

// Asks whether to leave, with different wording for a pending save and for a plain unsaved draft.
// `self` must be alive on entry, because it is used before the first wait; after the dialog it is
// tested again.
QCoro::Task<> MembershipEditorPage::runLeave(QPointer<MembershipEditorPage> self)
{
    self->m_leaving = true;
    const AppearanceEditorState &s = self->editor().state();
    const bool pending = s.pending.has_value();
    // Kept only to compare addresses later; it must not be dereferenced after the wait, since the
    // editor may have been replaced.
    const AppearanceEditor *editorBefore = &self->editor();
    auto *dialog = new OrvatAlertDialog(
        pending ? QStringLiteral("保存结果仍需确认") : QStringLiteral("放弃这次更改？"),
        pending
            ? QStringLiteral("离开不会取消已发送的操作。再次进入时会继续核对结果，请勿重复保存。")
            : QStringLiteral("你还没有保存。离开后仍使用原来的装扮，当前预览不会生效。"));
    dialog->setObjectName(QStringLiteral("membership-leave-dialog"));
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(QStringLiteral("继续编辑"), false);
    dialog->addAction(pending ? QStringLiteral("离开并保留核验") : QStringLiteral("放弃更改"),
                      true);
    const QWidget *at = self.data();
    const std::any answer = co_await showOrvatDialog(at, dialog);
    if (!self)
        co_return;
    // Cleared before the answer is examined, so a user who chose to stay can ask to leave again.
    self->m_leaving = false;
    // A dialog closed without a choice can yield an empty value, which counts as staying. It is
    // tested first because any_cast throws on an empty std::any.
    const bool leave = answer.has_value() && std::any_cast<bool>(answer);
    // A page that is no longer visible, or whose editor has been replaced, is left alone: the
    // answer was about a draft that is no longer the one on screen.
    if (!leave || !self->isVisible() || &self->editor() != editorBefore)
        co_return;
    self->editor().discardDraft();
    self->m_allowPop = true;
    // Closing waits for the next turn of the event loop, so this coroutine can finish before the
    // page starts to go away.
    QTimer::singleShot(0, self.data(), [self] {
        if (self)
            self->m_scaffold->closePage();
    });
}

void MembershipEditorPage::apply()
{
    if (m_busy)
        return;
    spawn(runApply(QPointer<MembershipEditorPage>(this)), kTag);
}

// Saves the draft and shows a success dialog only if the page, editor and session are still the
// same afterwards. The state is copied before the wait because the editor changes it while saving,
// and the success text needs the values from before.
QCoro::Task<> MembershipEditorPage::runApply(QPointer<MembershipEditorPage> self)
{
    AppearanceEditor *editor = &self->editor();
    const AppearanceEditorState before = editor->state();
    if (!before.draft || !before.snapshot)
        co_return;
    const AppearanceValues requested = *before.draft;
    const AppearanceValues savedBefore = before.snapshot->preferences;
    const SessionIdentity identity = self->read(sessionIdentityProvider);
    const bool theme = self->m_kind == AppearanceEditorKind::theme;
    // Set after the early return above, so the flag cannot stay on without a save running. The
    // rebuild disables the button before the request is awaited.
    self->m_busy = true;
    self->rebuild();
    // This value stays if the save throws, so an exception leads to no success dialog.
    AppearanceApplyResult result = AppearanceApplyResult::handled;
    try {
        if (theme)
            result = co_await editor->applyTheme();
        else
            result = co_await editor->applyAppearance();
    } catch (...) {
        // The editor's state shows how the save ended; the page only waits for it.
    }
    if (!self)
        co_return;
    self->m_busy = false;
    self->rebuild();
    Router *router = Router::of(self);
    // The page counts as in front when it is visible and the router is at its own route. Without a
    // router, visibility alone decides.
    const bool top = self->isVisible() && (!router || router->location() == routeOf(self->m_kind));
    // The editor's address is compared before the pointer is used again below, so a replaced
    // editor is not read. A changed identity means the save belonged to another session.
    if (result != AppearanceApplyResult::succeeded || &self->editor() != editor ||
        self->read(sessionIdentityProvider) != identity || !top)
        co_return;
    const AppearanceEditorState &after = editor->state();
    if (!after.snapshot)
        co_return;
    const AppearanceSuccessText text =
        appearanceSuccessText(theme, requested, savedBefore, *after.snapshot, after.confirmed);
    auto *dialog = new OrvatAlertDialog(text.title, text.message);
    dialog->setObjectName(QStringLiteral("membership-success-dialog"));
    dialog->addAction(QStringLiteral("我知道了"));
    const QWidget *at = self.data();
    co_await showOrvatDialog(at, dialog);
}

void MembershipEditorPage::openRestoreSheet()
{
    spawn(runRestoreSheet(QPointer<MembershipEditorPage>(this)), kTag);
}

namespace {
QCoro::Task<std::any> showRestoreSheet(QPointer<QWidget> context, bool avatarOnly)
{
    auto *sheet = new OrvatBottomSheet(new RestoreAppearanceSheet(avatarOnly));
    sheet->setObjectName(QStringLiteral("restore-appearance-sheet"));
    const QWidget *at = context.data();
    co_return co_await showOrvatBottomSheet(at, sheet);
}
} // namespace

// Opens the restore sheet through the guarded modal helper and reloads once it has closed, so
// preferences changed there appear here. A draft or a pending save blocks that reload, which might
// otherwise replace it.
QCoro::Task<> MembershipEditorPage::runRestoreSheet(QPointer<MembershipEditorPage> self)
{
    const bool avatarOnly = self->m_kind != AppearanceEditorKind::theme;
    const QPointer<QWidget> context(self.data());
    // The lambda only calls the coroutine, which takes its arguments by value. They live in the
    // coroutine's own frame and don't depend on how long the lambda exists.
    GuardedNavigation::Action action = [context, avatarOnly] {
        return showRestoreSheet(context, avatarOnly);
    };
    co_await GuardedNavigation::runGuardedModal(context, std::move(action));
    if (!self)
        co_return;
    const AppearanceEditorState &s = self->editor().state();
    if (!s.pending && !s.dirty())
        spawn(self->editor().load(), kTag);
}

// Previews the draft's theme, or "default" when there is no draft or it names no theme. The
// resource is copied out of the snapshot because the snapshot can be replaced while the preview is
// open; an id that is not found passes an empty optional.
void MembershipEditorPage::openThemePreview()
{
    const AppearanceEditorState &s = editor().state();
    const QString themeId =
        s.draft ? s.draft->themeId.value_or(QStringLiteral("default")) : QStringLiteral("default");
    std::optional<AppearanceResource> resource;
    if (s.snapshot) {
        if (const AppearanceResource *found = s.snapshot->resource(themeId))
            resource = *found;
    }
    spawn(runThemePreview(QPointer<MembershipEditorPage>(this), themeId, resource), kTag);
}

namespace {
// The navigation helper decides when this runs, so the page may be gone by then; an empty result
// is returned in that case.
QCoro::Task<std::any> pushPreview(QPointer<QWidget> context, QString themeId,
                                  std::optional<AppearanceResource> resource)
{
    if (!context)
        co_return std::any();
    co_return co_await pushPageForResult(context.data(), new ThemePreviewPage(themeId, resource));
}
} // namespace

QCoro::Task<> MembershipEditorPage::runThemePreview(QPointer<MembershipEditorPage> self,
                                                    QString themeId,
                                                    std::optional<AppearanceResource> resource)
{
    const QPointer<QWidget> context(self.data());
    GuardedNavigation::Action action = [context, themeId, resource] {
        return pushPreview(context, themeId, resource);
    };
    co_await GuardedNavigation::runGuardedNavigation(context, std::move(action));
}

// Writes the whole editor state into the widgets. watch() subscribes the page to later changes,
// while runApply() calls this directly because m_busy belongs to the page and is not part of the
// watched state.
void MembershipEditorPage::rebuild()
{
    const AppearanceEditorState &s = watch(appearanceEditorProvider(m_kind));
    AppearanceEditor &e = editor();
    const bool theme = m_kind == AppearanceEditorKind::theme;
    // An idle phase after opening means the editor holds nothing loaded, as when it has been
    // replaced. The load is put off so that the state doesn't change in the middle of a rebuild,
    // and the phase is tested again because several rebuilds can each queue a timer.
    if (s.phase == AppearancePhase::idle && m_openedOnce)
        QTimer::singleShot(0, this, [this] {
            if (editor().state().phase == AppearancePhase::idle)
                spawn(editor().load(), kTag);
        });

    std::function<void()> reload = [this] { spawn(editor().load(), kTag); };
    // A confirmed theme outside a conflict is refreshed in place; the other theme states and the
    // avatar page go through a full load.
    if (theme && s.confirmed && s.phase != AppearancePhase::conflict)
        reload = [this] { spawn(editor().refreshCurrent(), kTag); };
    m_feedback->show(
        s, [this] { spawn(editor().retryPending(), kTag); },
        [this] { spawn(editor().reconcile(), kTag); }, reload);

    // This means that nothing is running or waiting for an answer, which is not the same as
    // AppearancePhase::idle. Editing also needs a draft to change.
    const bool idle = !s.applying && !s.pending && s.phase != AppearancePhase::loading;
    const bool editable = s.draft.has_value() && idle;

    if (theme) {
        // The theme in use is named only when the snapshot is confirmed; otherwise the line says
        // that the current state is not known.
        m_current->setText(!s.snapshot || !s.confirmed
                               ? QStringLiteral("当前装扮尚未确认，不能保存")
                               : QStringLiteral("当前：") +
                                     themeName(s.snapshot->effective.themeId));
        m_draftLine->setVisible(s.draft.has_value());
        if (s.draft)
            m_draftLine->setText(QStringLiteral("预览：") + themeName(s.draft->themeId) +
                                 (s.dirty() ? QStringLiteral(" · 尚未应用") : QString()));
        // True when the saved theme is not the one in effect. A missing id counts as "default" on
        // both sides, so a preference without an id and an effective "default" show no note.
        const bool savedDiffers =
            s.confirmed && s.snapshot &&
            s.snapshot->preferences.themeId.value_or(QStringLiteral("default")) !=
                s.snapshot->effective.themeId.value_or(QStringLiteral("default"));
        m_savedNote->setVisible(savedDiffers);
        if (savedDiffers)
            m_savedNote->setText(
                QStringLiteral("已保存偏好：") + themeName(s.snapshot->preferences.themeId) +
                QStringLiteral("。它目前没有生效，之后可以恢复，或改用默认主题。"));
        // The draft's theme and the one in effect are passed separately, since they differ until
        // the draft is applied. The second is left empty while the snapshot is missing or
        // unconfirmed.
        m_grid->show(s.snapshot, s.draft ? s.draft->themeId : std::nullopt,
                     s.confirmed && s.snapshot
                         ? std::optional<QString>(
                               s.snapshot->effective.themeId.value_or(QStringLiteral("default")))
                         : std::nullopt,
                     editable);
        // While editing is barred the row is given an empty handler, which also drops the one set
        // by an earlier rebuild.
        m_defaultTheme->setOnTap(editable ? std::function<void()>([this] {
            editor().selectTheme(QStringLiteral("default"));
        })
                                          : std::function<void()>());
        m_previewRow->setOnTap([this] { openThemePreview(); });
        // A theme that may not be applied can still be the draft and be previewed; the note
        // explains why it cannot be saved.
        const bool unusable = s.draft && !s.allowed(AppearanceField::themeId, *s.draft);
        m_unusableNote->setVisible(unusable);
    } else {
        const bool dirty = s.dirty();
        m_previewCard->title()->setText(dirty ? QStringLiteral("预览 · 未保存")
                                              : QStringLiteral("装扮预览"));
        QString avatarUrl;
        QString name;
        const auto identity = watch(sessionIdentityProvider);
        if (const auto users = read(ovUserManagerProvider)) {
            const std::optional<OVUser> user = users->currentUser();
            // The avatar and name are used only if the manager's user is the one in the session.
            // Otherwise both stay empty, so one account's picture is not shown under another.
            if (user && identity.userId && user->fields().id == *identity.userId) {
                avatarUrl = user->fields().avatarUrl.value_or(QString());
                name = user->fields().nickname.value_or(QString());
            }
        }
        m_previewCard->preview()->show(s.draft ? s.draft->frameId : std::nullopt,
                                       s.draft && s.draft->badgeVisible, avatarUrl, name);
        MineSettingSwitchRow *badge = m_previewCard->badgeSwitch();
        // Without a draft the switch is off. It can be changed only when the state is confirmed
        // too, because a switch has to start from a known value.
        badge->setValue(s.draft && s.draft->badgeVisible);
        badge->setSubtitle(s.confirmed ? QString() : QStringLiteral("当前状态尚未确认"));
        badge->setRowEnabled(editable && s.confirmed);
        m_grid->show(s.snapshot, s.draft ? s.draft->frameId : std::nullopt, std::nullopt, editable);
        // A draft without a frame id means "no frame" was chosen; having no draft at all does not,
        // so the row is then not marked as selected.
        const bool noFrame = s.draft && !s.draft->frameId;
        m_noFrame->setSubtitle(noFrame ? QStringLiteral("已选中 · 仅移除头像框，保留会员标识设置")
                                       : QStringLiteral("仅移除头像框，保留会员标识设置"));
        if (QWidget *mark =
                m_noFrame->row()->findChild<QLabel *>(QStringLiteral("membership-no-frame-check")))
            mark->setVisible(noFrame);
        m_noFrame->setOnTap(
            editable ? std::function<void()>([this] { editor().selectFrame(std::nullopt); })
                     : std::function<void()>());
    }

    // The row appears only when the snapshot carries preferences to restore. It has no tap handler
    // while something is running or the draft is unsaved.
    m_restore->setVisible(s.snapshot && s.snapshot->restorePreferences);
    m_restore->setOnTap(idle && !s.dirty() ? std::function<void()>([this] { openRestoreSheet(); })
                                           : std::function<void()>());

    const bool checking = s.applying || s.phase == AppearancePhase::saving;
    m_primary->setText(checking ? QStringLiteral("正在核对…")
                       : theme  ? QStringLiteral("应用到我的主页")
                                : QStringLiteral("保存装扮"));
    // m_busy keeps the button off from the click until runApply() resumes, even if the editor
    // would already accept another save. Otherwise the editor's own check for this kind decides.
    m_primary->setEnabled(!m_busy && (theme ? e.canApplyTheme() : e.canApplyAppearance()));
}

} // namespace orvat
