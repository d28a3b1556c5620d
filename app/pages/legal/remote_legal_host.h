#pragma once

#include "app/api/legal/remote_legal_repository.h"
#include "app/services/legal/remote_legal_state.h"
#include "framework/async/timer_handle.h"
#include "legal_stage_context.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QStackedLayout;

namespace orvat {

class SessionStartupGate;

// Stands between the consent gate and the signed-in application: creates the
// networked remote legal state, restores it, runs a first check, then shows
// the application with the update page on top whenever an update waits for
// an answer. A "bootstrap" update that needs consent replaces the whole
// application until it is accepted (the application is built anew after);
// a notice or an optional purpose is laid over the application, which keeps
// its state underneath. Checks again every 5 minutes while the application is
// in the foreground and whenever it comes back to it.
class RemoteLegalHost : public QWidget
{
    Q_OBJECT
public:
    using ApplicationBuilder = std::function<QWidget *()>;
    static constexpr std::chrono::minutes checkInterval{5};

    RemoteLegalHost(LegalStageContext context, ApplicationBuilder buildApplication,
                    QWidget *parent = nullptr);
    ~RemoteLegalHost() override;

    SessionStartupGate *gate() const { return m_gate; }
    // The state once the loader succeeded.
    std::shared_ptr<RemoteLegalState> state() const { return m_state; }

private:
    friend struct RemoteLegalHostRun;

    void adopt(std::shared_ptr<RemoteLegalState> state,
               std::shared_ptr<RemoteLegalRepository> repository);
    void onLifecycle(int state);
    void checkNow();

    LegalStageContext m_context;
    ApplicationBuilder m_buildApplication;
    SessionStartupGate *m_gate;
    std::shared_ptr<RemoteLegalRepository> m_repository;
    std::shared_ptr<RemoteLegalState> m_state;
    TimerHandle m_timer;
    // Set first when going: closing the repository ends a check in flight, and
    // that ending must not build into a host half destroyed.
    bool m_closing = false;
};

// The host's content: the application, or the pending update page above it.
class RemoteLegalHostContent : public QWidget
{
    Q_OBJECT
public:
    RemoteLegalHostContent(std::shared_ptr<RemoteLegalState> state,
                           RemoteLegalHost::ApplicationBuilder buildApplication,
                           QWidget *parent = nullptr);

    // The application while it exists (never while a "bootstrap" update blocks).
    QWidget *application() const { return m_application; }
    // The update page on top, while an update is pending.
    QWidget *updatePage() const;

    void rebuild();

private:
    std::shared_ptr<RemoteLegalState> m_state;
    RemoteLegalHost::ApplicationBuilder m_buildApplication;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_application;
    QPointer<QWidget> m_overlay;
    QString m_overlayDigest;
};

} // namespace orvat
