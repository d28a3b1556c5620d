#pragma once

#include "app/api/appearance/appearance_repository.h"
#include "app/session/session_state.h"
#include "framework/state/provider.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>

namespace orvat {

class AppearanceReadDiagnostics;

enum class AppearanceEditorKind { appearance, theme, restore, avatarRestore };
enum class AppearancePhase { idle, loading, ready, saving, success, error, unknown, conflict };
enum class AppearanceApplyResult { handled, succeeded };

// "appearance", "theme", "restore", "avatarRestore".
QString appearanceEditorKindName(AppearanceEditorKind kind);

// Whose editor this is: the session and the REST service it talks to.
struct AppearanceEditorScope
{
    SessionIdentity identity;
    QString apiBase;
    friend bool operator==(const AppearanceEditorScope &, const AppearanceEditorScope &) = default;
};

// What the editor holds; the pages only read it.
struct AppearanceEditorState
{
    AppearanceEditorKind kind = AppearanceEditorKind::appearance;
    std::optional<AppearanceSnapshot> snapshot;
    bool confirmed = false; // the snapshot is known to match the service
    std::optional<AppearanceValues> draft;
    QStringList restoreSelection;
    std::optional<AppearanceCommand> pending; // sent, outcome not settled
    bool retryAllowed = false;                // the service said "not_found"
    AppearancePhase phase = AppearancePhase::idle;
    std::optional<QString> message;
    bool applying = false;
    std::optional<QString> lastErrorSymbol;

    // The wire names of the fields that differ from what they are compared with.
    QStringList mask() const;
    bool dirty() const { return !mask().isEmpty(); }
    // Whether `field` may be saved with the draft's (or `value`'s) value.
    bool allowed(const QString &field, const AppearanceValues &values) const;
    bool canSave() const;
    // Without the editor's currency, which only the editor knows.
    bool canApplyIgnoringScope() const;

    friend bool operator==(const AppearanceEditorState &, const AppearanceEditorState &) = default;
};

// The view model of the appearance pages: reads the snapshot, keeps a draft,
// sends a save as an idempotent command and settles its outcome. A command
// whose answer was lost stays pending and is only ever checked, or resent
// unchanged after the service said it never saw it. Every asynchronous step
// drops its result when the editor left its session or a newer step started.
class AppearanceEditor : public StateNotifier<AppearanceEditorState>
{
public:
    struct Dependencies
    {
        std::shared_ptr<AppearanceRepository> repository;
        AppearanceEditorScope scope; // captured at construction
        std::function<AppearanceEditorScope()> scopeNow;
        std::function<QString()> newOperationId;
        std::function<QCoro::Task<>()> afterSave; // errors swallowed
        std::shared_ptr<AppearanceReadDiagnostics> diagnostics;
    };

    AppearanceEditor(AppearanceEditorKind kind, Dependencies dependencies);

    bool current() const;
    AppearanceEditorKind kind() const { return state().kind; }
    bool canApplyAppearance() const;
    bool canApplyTheme() const;
    quint64 generation() const { return m_generation; }

    QCoro::Task<> load();
    QCoro::Task<> refreshCurrent();
    QCoro::Task<> reconcile();
    QCoro::Task<> save();
    QCoro::Task<AppearanceApplyResult> applyAppearance();
    QCoro::Task<AppearanceApplyResult> applyTheme();
    QCoro::Task<> retryPending();

    void selectFrame(const std::optional<QString> &frameId);
    void selectTheme(const QString &themeId);
    void toggleBadge(bool visible);
    void toggleRestore(const QString &field, bool selected);
    void discardDraft();
    void dispose();

private:
    bool canApply() const;
    bool mayEdit() const;
    void change(const std::function<void(AppearanceEditorState &)> &edit);
    void adopt(AppearanceEditorState &s, const AppearanceSnapshot &snapshot) const;
    void markUnknown(AppearanceEditorState &s, bool retryAllowed) const;
    void accept(const AppearanceCommand &command, const AppearanceOperation &operation);
    void afterEdit(AppearanceEditorState &s) const;
    void recordReadFailure(std::exception_ptr error, std::source_location readAt, bool refresh);
    QString commandKind() const;

    static QCoro::Task<> runLoad(AppearanceEditor *self, NotifierLifetime alive);
    static QCoro::Task<> runRefresh(AppearanceEditor *self, NotifierLifetime alive);
    static QCoro::Task<> runReconcile(AppearanceEditor *self, NotifierLifetime alive);
    static QCoro::Task<> runSubmit(AppearanceEditor *self, NotifierLifetime alive,
                                   AppearanceCommand command, bool replay);
    static QCoro::Task<> runReReadAfterSuccess(AppearanceEditor *self, NotifierLifetime alive);
    static QCoro::Task<AppearanceApplyResult> runApply(AppearanceEditor *self,
                                                       NotifierLifetime alive);

    Dependencies m_deps;
    quint64 m_generation = 0;
    bool m_disposed = false;
};

std::shared_ptr<AppearanceEditor> makeAppearanceEditor(Ref &ref, const AppearanceEditorKind &kind);
// One editor per kind for the whole run, rebuilt for every session identity
// (the old one is disposed with whatever it had pending).
inline const StateNotifierProviderFamily<AppearanceEditor, AppearanceEditorKind>
    appearanceEditorProvider(makeAppearanceEditor);

} // namespace orvat
