/*
 * Edits a draft of the account's appearance against the last snapshot read, and submits it as a
 * command that carries an operation id and the revision it was based on. Plain entry methods check
 * the state, then start static coroutines that test the lifetime and scope again after each
 * repository call. A save stays in pending until its outcome is known; while it is there, loading
 * and refreshing look up that operation instead of reading. m_generation counts reads and
 * submissions, so an overtaken read is dropped. makeAppearanceEditor wires the editor to the
 * session and the repository.
 */
#include "appearance_editor.h"

#include "app/api/client/request_ids.h"
#include "app/config/app_config.h"
#include "app/core/errors/api_exception.h"
#include "app/models/appearance/membership_artwork.h"
#include "app/session/session_store.h"
#include "app/stores/appearance/appearance_read_diagnostics.h"
#include "app/stores/appearance/membership_projection_providers.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

const QString kConflict = QStringLiteral("其他设备已修改装扮，请查看当前状态后重新选择");
const QString kUnknown = QStringLiteral("保存结果待确认，你的选择已保留，请核对结果后再操作");
const QString kNotFound =
    QStringLiteral("尚未查到已提交记录，不代表原请求已取消。可以继续核对，或原样重试本次保存。");
const QString kSaved = QStringLiteral("装扮已保存");
const QString kRejected = QStringLiteral("本次装扮未应用，请查看当前状态并调整选择");
const QString kLoadFailed = QStringLiteral("暂时无法读取装扮，请重试");
const QString kRefreshFailed =
    QStringLiteral("暂时无法确认最新状态，草稿已保留，请重试读取后再保存");
const QString kReReadFailed =
    QStringLiteral("保存已确认成功，但当前装扮读取失败。请刷新当前状态后继续。");
const QString kThemeNotOpen = QStringLiteral("该主题暂未开放应用，可以预览或选择默认主题。");
const QString kFrameNotOpen = QStringLiteral("该头像框暂未开放使用，可以预览或选择不佩戴头像框。");

bool isRestoreKind(AppearanceEditorKind kind)
{
    return kind == AppearanceEditorKind::restore || kind == AppearanceEditorKind::avatarRestore;
}

// A finished task for entry methods whose guard fails, so callers can await them in either case.
QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<AppearanceApplyResult> handledAtOnce()
{
    co_return AppearanceApplyResult::handled;
}

// Ends normally even when work throws, so a failed follow-up never reaches the code that spawned
// it.
QCoro::Task<> swallow(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // The save has already succeeded; the refresh after it is a courtesy.
    }
}

// Gives nothing for JSON null and for other non-string values, which allowed() then treats as no
// item chosen.
std::optional<QString> valueText(const OrderedJson &value)
{
    if (value.is_string())
        return toQString(value.get<std::string>());
    return std::nullopt;
}

} // namespace

QString appearanceEditorKindName(AppearanceEditorKind kind)
{
    switch (kind) {
    case AppearanceEditorKind::appearance:
        return QStringLiteral("appearance");
    case AppearanceEditorKind::theme:
        return QStringLiteral("theme");
    case AppearanceEditorKind::restore:
        return QStringLiteral("restore");
    case AppearanceEditorKind::avatarRestore:
        return QStringLiteral("avatarRestore");
    }
    return QStringLiteral("unknown");
}

// Names the fields a save would send. Appearance and theme edits are compared with the stored
// preferences, restores with the effective values. A draft frame equal to the stored one is left
// out, so an untouched draft gives an empty list.
QStringList AppearanceEditorState::mask() const
{
    if (!snapshot || !draft)
        return {};
    QStringList fields;
    switch (kind) {
    case AppearanceEditorKind::appearance:
        for (const QString &field : {AppearanceField::frameId, AppearanceField::badgeVisible}) {
            if (draft->field(field) != snapshot->preferences.field(field))
                fields << field;
        }
        break;
    case AppearanceEditorKind::theme:
        if (draft->themeId != snapshot->preferences.themeId)
            fields << AppearanceField::themeId;
        break;
    case AppearanceEditorKind::restore:
    case AppearanceEditorKind::avatarRestore:
        for (const QString &field : AppearanceField::all()) {
            // An avatar restore leaves the theme alone, even if the selection should name it.
            if (kind == AppearanceEditorKind::avatarRestore && field == AppearanceField::themeId)
                continue;
            // A restored field counts only if it was ticked and would change what is in effect
            // now; ticking one that already matches adds nothing.
            if (restoreSelection.contains(field) &&
                draft->field(field) != snapshot->effective.field(field))
                fields << field;
        }
        break;
    }
    return fields;
}

bool AppearanceEditorState::allowed(const QString &field, const AppearanceValues &values) const
{
    if (field == AppearanceField::badgeVisible)
        return true;
    const std::optional<QString> value = valueText(values.field(field));
    // No value and "default" need no entitlement, so they pass even before a snapshot has been
    // read.
    if (!value || *value == QLatin1String("default"))
        return true;
    return snapshot && snapshot->usable(value);
}

// Only the changed fields must be allowed. An unusable frame that is already stored therefore does
// not block a change of the badge alone.
bool AppearanceEditorState::canSave() const
{
    const bool ready = !applying && !pending && phase != AppearancePhase::loading &&
                       phase != AppearancePhase::conflict && confirmed && snapshot && dirty();
    if (!ready)
        return false;
    for (const QString &field : mask()) {
        if (!allowed(field, *draft))
            return false;
    }
    return true;
}

// Unlike canSave(), this asks for neither a changed draft nor allowed fields: applying may send an
// unchanged draft, and runApply() checks the fields itself after its refresh.
bool AppearanceEditorState::canApplyIgnoringScope() const
{
    return !applying && !pending && phase != AppearancePhase::loading &&
           phase != AppearancePhase::conflict && confirmed && snapshot && draft;
}

AppearanceEditor::AppearanceEditor(AppearanceEditorKind kind, Dependencies dependencies)
    : StateNotifier(AppearanceEditorState{.kind = kind})
    , m_deps(std::move(dependencies))
{}

// True while the editor is in use and the session and API address are still those it was made for.
// An empty scopeNow counts as not current.
bool AppearanceEditor::current() const
{
    return !m_disposed && !isDisposed() && m_deps.scopeNow && m_deps.scopeNow() == m_deps.scope;
}

bool AppearanceEditor::canApply() const
{
    return current() && state().canApplyIgnoringScope();
}

bool AppearanceEditor::canApplyAppearance() const
{
    return kind() == AppearanceEditorKind::appearance && canApply();
}

bool AppearanceEditor::canApplyTheme() const
{
    return kind() == AppearanceEditorKind::theme && canApply();
}

// Edits a copy and publishes it in one step, so listeners never see a half-made state. Once the
// editor is disposed or its scope has changed, the edit is silently dropped.
void AppearanceEditor::change(const std::function<void(AppearanceEditorState &)> &edit)
{
    if (!current())
        return;
    AppearanceEditorState next = state();
    edit(next);
    setState(std::move(next));
}

// Makes the snapshot the new base and throws away the draft and the restore selection. Phase,
// message and pending are left to the caller, which knows why the snapshot came.
void AppearanceEditor::adopt(AppearanceEditorState &s, const AppearanceSnapshot &snapshot) const
{
    s.snapshot = snapshot;
    s.confirmed = true;
    // A restore starts from the preferences kept for restoring, or from the current ones if the
    // snapshot has none.
    s.draft = isRestoreKind(s.kind) ? snapshot.restorePreferences.value_or(snapshot.preferences)
                                    : snapshot.preferences;
    s.restoreSelection.clear();
}

// Leaves pending in place, because the same operation must still be looked up or sent again.
void AppearanceEditor::markUnknown(AppearanceEditorState &s, bool retryAllowed) const
{
    s.retryAllowed = retryAllowed;
    s.phase = AppearancePhase::unknown;
    s.message = kUnknown;
}

QString AppearanceEditor::commandKind() const
{
    switch (kind()) {
    case AppearanceEditorKind::appearance:
        return AppearanceCommandKind::saveAppearance;
    case AppearanceEditorKind::theme:
        return AppearanceCommandKind::saveTheme;
    // Both restore kinds send the same command kind; they differ only in the fields that mask()
    // lets through.
    default:
        return AppearanceCommandKind::restoreAppearance;
    }
}

// Records two places, the read that failed and this method, since the exception alone does not
// tell which read it came from.
void AppearanceEditor::recordReadFailure(std::exception_ptr error, std::source_location readAt,
                                         bool refresh)
{
    if (!m_deps.diagnostics)
        return;
    m_deps.diagnostics->record(appearanceEditorKindName(kind()), error,
                               {AppearanceCodeLocation::from(readAt),
                                AppearanceCodeLocation::from(std::source_location::current())},
                               refresh ? AppearanceReadStage::refresh : AppearanceReadStage::load);
}

// Reading ------------------------------------------------------------------

QCoro::Task<> AppearanceEditor::load()
{
    // A plain read would adopt its snapshot and overwrite the draft while the save's outcome is
    // still open, so the operation is looked up first.
    if (state().pending)
        return reconcile();
    return runLoad(this, lifetime());
}

QCoro::Task<> AppearanceEditor::runLoad(AppearanceEditor *self, NotifierLifetime alive)
{
    // Each read takes a new number. If this one takes 3 and a refresh then takes 4, the answer to
    // 3 no longer matches and is dropped below.
    const quint64 generation = ++self->m_generation;
    // Noted before the phase turns to loading, which would wipe out the conflict that a failed
    // read must put back.
    const bool themeInConflict = self->kind() == AppearanceEditorKind::theme &&
                                 self->state().phase == AppearancePhase::conflict;
    self->change([](AppearanceEditorState &s) {
        s.phase = AppearancePhase::loading;
        s.message.reset();
    });
    const std::shared_ptr<AppearanceRepository> repository = self->m_deps.repository;
    std::optional<AppearanceSnapshot> snapshot;
    std::exception_ptr failure;
    const std::source_location readAt = std::source_location::current();
    try {
        snapshot = co_await repository->load();
    } catch (...) {
        failure = std::current_exception();
    }
    // alive comes first because self may already be destroyed; the tests after it read through
    // self.
    if (!alive || !self->current() || self->m_generation != generation)
        co_return;
    if (snapshot) {
        self->change([&](AppearanceEditorState &s) {
            self->adopt(s, *snapshot);
            s.phase = AppearancePhase::ready;
        });
        co_return;
    }
    self->recordReadFailure(failure, readAt, false);
    // The service's own message is shown if it gave one; other failures, such as a broken
    // connection, keep the general text.
    QString message = kLoadFailed;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        message = e.message();
    } catch (...) {
        // Not a service answer: the general load failure text stands.
    }
    self->change([&](AppearanceEditorState &s) {
        s.confirmed = false;
        s.phase = themeInConflict ? AppearancePhase::conflict : AppearancePhase::error;
        s.message = message;
    });
}

QCoro::Task<> AppearanceEditor::refreshCurrent()
{
    if (state().pending)
        return reconcile();
    // With no snapshot there is nothing to compare with, so a full load takes over.
    if (!state().snapshot)
        return load();
    return runRefresh(this, lifetime());
}

// Unlike runLoad(), it shows no loading phase and keeps a changed draft, so the user's choice
// survives the read.
QCoro::Task<> AppearanceEditor::runRefresh(AppearanceEditor *self, NotifierLifetime alive)
{
    const quint64 generation = ++self->m_generation;
    const bool wasConfirmed = self->state().confirmed;
    const std::shared_ptr<AppearanceRepository> repository = self->m_deps.repository;
    std::optional<AppearanceSnapshot> snapshot;
    std::exception_ptr failure;
    const std::source_location readAt = std::source_location::current();
    try {
        snapshot = co_await repository->load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !self->current() || self->m_generation != generation)
        co_return;
    if (!snapshot) {
        self->recordReadFailure(failure, readAt, true);
        // A failed refresh clears confirmed, which blocks saving and applying until a read
        // succeeds. An earlier conflict stays visible as a conflict.
        self->change([](AppearanceEditorState &s) {
            s.confirmed = false;
            if (s.phase != AppearancePhase::conflict)
                s.phase = AppearancePhase::error;
            s.message = kRefreshFailed;
        });
        co_return;
    }
    self->change([&](AppearanceEditorState &s) {
        // Taken while the old snapshot is still in place; both this and the revision test would
        // lose their meaning after the assignment below.
        const bool dirty = s.dirty();
        const bool revisionChanged = !s.snapshot || s.snapshot->revision != snapshot->revision;
        s.snapshot = *snapshot;
        s.confirmed = true;
        if (!dirty) {
            self->adopt(s, *snapshot);
            s.phase = AppearancePhase::ready;
            s.message.reset();
        } else if (revisionChanged) {
            // With a changed draft based on revision 7, reading 8 means someone else saved in
            // between, so the user must look again. Reading 7 keeps the draft as it is.
            s.phase = AppearancePhase::conflict;
            s.message = kConflict;
        } else if (s.phase == AppearancePhase::error ||
                   (s.phase == AppearancePhase::success && !wasConfirmed)) {
            s.phase = AppearancePhase::ready;
            s.message.reset();
        }
    });
}

// Saving -------------------------------------------------------------------

QCoro::Task<> AppearanceEditor::save()
{
    if (!state().canSave() || !current())
        return nothing();
    const AppearanceEditorState &s = state();
    // Each save gets a fresh operation id, which later lets reconcile() find its outcome. The
    // revision tells the service which state the draft was based on.
    AppearanceCommand command{m_deps.newOperationId(), s.snapshot->revision, commandKind(),
                              s.mask(), *s.draft};
    return runSubmit(this, lifetime(), std::move(command), false);
}

QCoro::Task<> AppearanceEditor::retryPending()
{
    const AppearanceEditorState &s = state();
    // retryAllowed is set only after the service reported the operation as not found, so a save
    // that merely got no answer must be looked up first.
    if (!s.retryAllowed || !s.pending || s.phase != AppearancePhase::unknown || !current())
        return nothing();
    // Sends the stored command again with its operation id, fields and values unchanged. It is
    // passed as a copy because runSubmit() writes pending anew.
    return runSubmit(this, lifetime(), *s.pending, true);
}

QCoro::Task<> AppearanceEditor::runSubmit(AppearanceEditor *self, NotifierLifetime alive,
                                          AppearanceCommand command, bool replay)
{
    // Makes any read still under way outdated, so its older snapshot cannot replace the state of
    // this save.
    ++self->m_generation;
    self->change([&](AppearanceEditorState &s) {
        s.lastErrorSymbol.reset();
        s.retryAllowed = false;
        // Stored before the request goes out, so the command is at hand for a lookup if the answer
        // is lost.
        s.pending = command;
        s.phase = AppearancePhase::saving;
        s.message.reset();
    });
    const std::shared_ptr<AppearanceRepository> repository = self->m_deps.repository;
    std::optional<AppearanceOperation> operation;
    std::exception_ptr failure;
    try {
        operation = co_await repository->submit(command);
    } catch (...) {
        failure = std::current_exception();
    }
    // The generation is not compared here, unlike after a read: a save's outcome has to be taken
    // in even if something else began meanwhile.
    if (!alive || !self->current())
        co_return;
    if (operation) {
        self->accept(command, *operation);
        // A replay may be answered with the result of the first sending, which can be old by now,
        // so the current state is read once more.
        if (replay && self->state().phase == AppearancePhase::success)
            co_await runReReadAfterSuccess(self, alive);
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        const bool refused =
            e.type() == ApiExceptionType::business || e.type() == ApiExceptionType::unauthorized;
        // Without a clear refusal the save may have been applied. A refused replay is no proof
        // either, since the first sending may have gone through, so both stay pending as unknown.
        if (replay || !refused) {
            self->change([self](AppearanceEditorState &s) { self->markUnknown(s, false); });
        } else {
            // The service refused the request itself: nothing was applied.
            const bool conflict = e.statusCode() == 412 || e.code() == 40904;
            self->change([&](AppearanceEditorState &s) {
                s.pending.reset();
                s.phase = conflict ? AppearancePhase::conflict : AppearancePhase::error;
                s.message = e.message();
            });
        }
    } catch (...) {
        self->change([self](AppearanceEditorState &s) { self->markUnknown(s, false); });
    }
}

// Moves the state on from the service's record of an operation, for both submissions and lookups.
// Whatever does not clearly belong to the command, or does not clearly end it, leaves the save
// unknown and pending.
void AppearanceEditor::accept(const AppearanceCommand &command,
                              const AppearanceOperation &operation)
{
    const auto unknown = [this](bool retry) {
        change([&](AppearanceEditorState &s) { markUnknown(s, retry); });
    };
    change([](AppearanceEditorState &s) { s.retryAllowed = false; });
    if (operation.operationId != command.operationId) {
        unknown(false);
        return;
    }
    // Tested before the kind comparison below, because a record that was not found may carry no
    // kind, and an empty kind would count as a mismatch there. Only this answer permits a retry.
    if (operation.state == AppearanceOperation::notFound &&
        (!operation.kind || operation.kind == command.kind)) {
        change([&](AppearanceEditorState &s) {
            markUnknown(s, true);
            s.message = kNotFound;
        });
        return;
    }
    if (operation.kind != command.kind) {
        unknown(false);
        return;
    }
    if (operation.state == AppearanceOperation::succeeded) {
        // A success must bring a snapshot no older than the command's base. With an expected
        // revision of 5, a result at 5 or 6 is taken, while one at 4 leaves the outcome unknown.
        if (!operation.result || operation.result->revision < command.expectedRevision) {
            unknown(false);
            return;
        }
        change([&](AppearanceEditorState &s) {
            adopt(s, *operation.result);
            s.pending.reset();
            s.phase = AppearancePhase::success;
            s.message = kSaved;
        });
        // Runs on its own, so the save counts as finished without waiting for the follow-up or
        // depending on it.
        if (m_deps.afterSave)
            spawn(swallow(m_deps.afterSave()), QStringLiteral("membership.appearance.afterSave"));
        return;
    }
    if (operation.state == AppearanceOperation::rejected) {
        // A rejection is final, so pending is cleared and editing opens again. The three symbols
        // below mean the revision was overtaken and lead to a conflict; others lead to an error.
        const std::optional<QString> symbol = operation.errorSymbol;
        const bool conflict = symbol == QStringLiteral("version_conflict") ||
                              symbol == QStringLiteral("revision_conflict") ||
                              symbol == QStringLiteral("appearance_revision_conflict");
        change([&](AppearanceEditorState &s) {
            s.lastErrorSymbol = symbol;
            s.pending.reset();
            s.phase = conflict ? AppearancePhase::conflict : AppearancePhase::error;
            s.message = conflict ? kConflict : kRejected;
        });
        return;
    }
    // A state not handled above, such as one still in progress, keeps the command pending for
    // another lookup.
    unknown(false);
}

QCoro::Task<> AppearanceEditor::reconcile()
{
    const AppearanceEditorState &s = state();
    // The saving phase also marks a running lookup, so a second call during a submission or a
    // lookup does nothing.
    if (!s.pending || s.phase == AppearancePhase::saving || !current())
        return nothing();
    return runReconcile(this, lifetime());
}

QCoro::Task<> AppearanceEditor::runReconcile(AppearanceEditor *self, NotifierLifetime alive)
{
    // A copy, since the state can be replaced while the lookup is awaited.
    const AppearanceCommand command = *self->state().pending;
    self->change([](AppearanceEditorState &s) { s.phase = AppearancePhase::saving; });
    const std::shared_ptr<AppearanceRepository> repository = self->m_deps.repository;
    std::optional<AppearanceOperation> operation;
    try {
        operation = co_await repository->readOperation(command.operationId);
    } catch (...) {
        // No answer leaves the save's outcome unknown, as below.
    }
    if (!alive || !self->current())
        co_return;
    if (!operation) {
        // Also withdraws a retry permitted by an earlier lookup; it takes a new "not found" answer
        // to get it back.
        self->change([self](AppearanceEditorState &s) { self->markUnknown(s, false); });
        co_return;
    }
    self->accept(command, *operation);
    if (self->state().phase == AppearancePhase::success)
        co_await runReReadAfterSuccess(self, alive);
}

// Replaces the snapshot stored with the operation by the present one, as other saves may have
// followed it. The success phase and its message stay if the read works.
QCoro::Task<> AppearanceEditor::runReReadAfterSuccess(AppearanceEditor *self,
                                                      NotifierLifetime alive)
{
    const qint64 heldRevision = self->state().snapshot ? self->state().snapshot->revision : 0;
    const std::shared_ptr<AppearanceRepository> repository = self->m_deps.repository;
    std::optional<AppearanceSnapshot> snapshot;
    try {
        snapshot = co_await repository->load();
    } catch (...) {
        // No fresh copy is the conflict below, with its text.
    }
    if (!alive || !self->current())
        co_return;
    if (!snapshot) {
        self->change([](AppearanceEditorState &s) {
            s.confirmed = false;
            // The conflict phase together with the cleared confirmed blocks further saves until
            // the state is read again, although this save itself succeeded.
            s.phase = AppearancePhase::conflict;
            s.message = kReReadFailed;
        });
        co_return;
    }
    // An answer older than the held snapshot is ignored: with 9 held, a read at 8 changes nothing,
    // while 9 or 10 is adopted.
    if (snapshot->revision >= heldRevision)
        self->change([&](AppearanceEditorState &s) { self->adopt(s, *snapshot); });
}

// Applying -----------------------------------------------------------------

QCoro::Task<AppearanceApplyResult> AppearanceEditor::applyAppearance()
{
    if (!canApplyAppearance())
        return handledAtOnce();
    return runApply(this, lifetime());
}

QCoro::Task<AppearanceApplyResult> AppearanceEditor::applyTheme()
{
    if (!canApplyTheme())
        return handledAtOnce();
    return runApply(this, lifetime());
}

// Refreshes first, then submits only if nothing moved meanwhile. It returns succeeded for a
// confirmed save; other outcomes return handled, with the reason, if there is one, left in the
// state.
QCoro::Task<AppearanceApplyResult> AppearanceEditor::runApply(AppearanceEditor *self,
                                                              NotifierLifetime alive)
{
    const qint64 noted = self->state().snapshot->revision;
    const bool theme = self->kind() == AppearanceEditorKind::theme;
    // Blocks edits and a second apply during the refresh, so the draft sent later is the one the
    // user applied.
    self->change([](AppearanceEditorState &s) { s.applying = true; });
    try {
        const quint64 before = self->m_generation;
        co_await self->refreshCurrent();
        if (!alive)
            co_return AppearanceApplyResult::handled;
        // Must come before canApply(), which refuses while applying is set.
        self->change([](AppearanceEditorState &s) { s.applying = false; });
        // The refresh raises the generation by exactly one. From 4 it must now be 5; a discarded
        // draft or another read would make it 6, and the apply stops. A failed refresh is caught
        // by canApply(), as it clears confirmed.
        if (!self->current() || self->m_generation != before + 1 || !self->canApply())
            co_return AppearanceApplyResult::handled;
        // An unchanged draft lets the refresh adopt a newer revision without a conflict, so the
        // change is caught here and not sent over unseen values.
        if (self->state().snapshot->revision != noted) {
            self->change([](AppearanceEditorState &s) {
                s.phase = AppearancePhase::conflict;
                s.message = kConflict;
            });
            co_return AppearanceApplyResult::handled;
        }
        const AppearanceEditorState &s = self->state();
        QStringList fields;
        // The theme is sent even if it equals the stored one; likewise, an appearance draft
        // without changes sends both of its fields below.
        if (theme)
            fields = {AppearanceField::themeId};
        else
            fields = s.mask().isEmpty()
                         ? QStringList{AppearanceField::frameId, AppearanceField::badgeVisible}
                         : s.mask();
        for (const QString &field : fields) {
            // Checked against the refreshed snapshot, because an item may have stopped being
            // usable since the user picked it.
            if (!s.allowed(field, *s.draft)) {
                self->change([theme](AppearanceEditorState &next) {
                    next.phase = AppearancePhase::error;
                    next.message = theme ? kThemeNotOpen : kFrameNotOpen;
                });
                co_return AppearanceApplyResult::handled;
            }
        }
        AppearanceCommand command{self->m_deps.newOperationId(), s.snapshot->revision,
                                  theme ? AppearanceCommandKind::saveTheme
                                        : AppearanceCommandKind::saveAppearance,
                                  fields, *s.draft};
        // runSubmit() adds one to the generation, so a different number afterwards means other
        // work began during the save and this call does not claim the success.
        const quint64 submitted = self->m_generation + 1;
        co_await runSubmit(self, alive, std::move(command), false);
        if (alive && self->current() && self->m_generation == submitted &&
            self->state().phase == AppearancePhase::success)
            co_return AppearanceApplyResult::succeeded;
        co_return AppearanceApplyResult::handled;
    } catch (...) {
        // Without this reset an exception would leave the editor locked, since applying blocks
        // edits and saves.
        if (alive)
            self->change([](AppearanceEditorState &s) { s.applying = false; });
        throw;
    }
}

// Editing ------------------------------------------------------------------

bool AppearanceEditor::mayEdit() const
{
    const AppearanceEditorState &s = state();
    return !s.applying && !s.pending && s.phase != AppearancePhase::loading && s.draft;
}

// An edit clears an old success or error text. It leaves a conflict or an unconfirmed state alone,
// because changing the draft solves neither; the restore kind also keeps its phase.
void AppearanceEditor::afterEdit(AppearanceEditorState &s) const
{
    if (s.confirmed && s.kind != AppearanceEditorKind::restore &&
        s.phase != AppearancePhase::conflict) {
        s.phase = AppearancePhase::ready;
        s.message.reset();
    }
}

void AppearanceEditor::selectFrame(const std::optional<QString> &frameId)
{
    // No id means wearing no frame and passes. Whether the frame may be used is not asked here, so
    // a locked one can be previewed; saving and applying check it.
    if (!mayEdit() || (frameId && !isMembershipFrameId(*frameId)))
        return;
    change([&](AppearanceEditorState &s) {
        s.draft = s.draft->withFrame(frameId);
        afterEdit(s);
    });
}

void AppearanceEditor::selectTheme(const QString &themeId)
{
    if (!mayEdit() || (themeId != QLatin1String("default") && !isMembershipThemeId(themeId)))
        return;
    change([&](AppearanceEditorState &s) {
        s.draft = s.draft->withTheme(themeId);
        afterEdit(s);
    });
}

void AppearanceEditor::toggleBadge(bool visible)
{
    // Unlike frame and theme choices, the badge can be switched only on a confirmed state.
    if (!mayEdit() || !state().confirmed)
        return;
    change([&](AppearanceEditorState &s) {
        s.draft = s.draft->withBadge(visible);
        afterEdit(s);
    });
}

void AppearanceEditor::toggleRestore(const QString &field, bool selected)
{
    if (!mayEdit() || !AppearanceField::isKnown(field))
        return;
    if (kind() == AppearanceEditorKind::avatarRestore && field == AppearanceField::themeId)
        return;
    // Only ticking a field needs the right to use its value; unticking is open even for an
    // unusable one.
    if (selected && !state().allowed(field, *state().draft))
        return;
    change([&](AppearanceEditorState &s) {
        QStringList selection = s.restoreSelection;
        // Removed first in either case, so ticking the same field twice still leaves one entry.
        selection.removeAll(field);
        if (selected)
            selection << field;
        s.restoreSelection = selection;
        afterEdit(s);
    });
}

void AppearanceEditor::discardDraft()
{
    // A pending save keeps its draft, as its outcome is open and the same values may have to be
    // sent again.
    if (state().pending)
        return;
    // Breaks the count that runApply() compares after its refresh, so the discarded choice is not
    // submitted; the refresh under way drops its answer too.
    if (state().applying)
        ++m_generation;
    change([&](AppearanceEditorState &s) {
        if (!s.snapshot)
            return;
        // adopt() sets confirmed, yet no new read took place here, so the earlier value is put
        // back. An unconfirmed state also keeps its error phase and text.
        const bool wasConfirmed = s.confirmed;
        adopt(s, *s.snapshot);
        s.confirmed = wasConfirmed;
        if (wasConfirmed) {
            s.phase = AppearancePhase::ready;
            s.message.reset();
        }
    });
}

void AppearanceEditor::dispose()
{
    // Others may still hold the editor after the provider lets go. With this flag current() is
    // false, so later edits and answers change nothing.
    m_disposed = true;
}

// Provider -----------------------------------------------------------------

namespace {

QCoro::Task<> refreshDecorationsAfterSave(ProviderContainer *container)
{
    const std::shared_ptr<MembershipProjectionTask> task =
        container->read(ownMembershipProjectionTaskProvider);
    // Without a task the read is skipped. The invalidation below runs in either case, after the
    // read has ended, even if that read failed.
    if (task) {
        try {
            co_await task->read(true, true);
        } catch (...) {
            // Decorations fall back to their next read; the projection is reread below.
        }
    }
    container->invalidate(membershipPublicProjectionProvider);
}

} // namespace

std::shared_ptr<AppearanceEditor> makeAppearanceEditor(Ref &ref, const AppearanceEditorKind &kind)
{
    // Watched, as is the repository, so a change of either builds a new editor in place of one
    // with an outdated scope.
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    ProviderContainer *container = &ref.container();
    AppearanceEditor::Dependencies deps;
    deps.repository = ref.watch(appearanceRepositoryProvider);
    deps.scope = AppearanceEditorScope{identity, AppConfig::apiBaseUrl()};
    // Asks for the identity anew on each call, while scope keeps the one from creation. The two
    // differ after an account change, which stops answers still on their way to the old editor.
    deps.scopeNow = [container] {
        return AppearanceEditorScope{container->read(sessionIdentityProvider),
                                     AppConfig::apiBaseUrl()};
    };
    deps.newOperationId = [] { return RequestIds::next(); };
    deps.afterSave = [container] { return refreshDecorationsAfterSave(container); };
    deps.diagnostics = ref.read(appearanceReadDiagnosticsProvider);
    auto editor = std::make_shared<AppearanceEditor>(kind, std::move(deps));
    // A weak pointer keeps this callback from prolonging the editor's life; if the editor is
    // already gone, there is nothing to dispose.
    ref.onDispose([weak = std::weak_ptr<AppearanceEditor>(editor)] {
        if (const auto alive = weak.lock())
            alive->dispose();
    });
    return editor;
}

} // namespace orvat
