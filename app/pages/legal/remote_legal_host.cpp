/*
 * Puts a start-up gate in front of the application; its loader opens the preferences, restores the
 * saved legal state, runs one check and then yields the content widget. The loader is a coroutine
 * that can outlive the host, so it holds the host weakly and disposes of what it made if the host
 * is going. Otherwise the host adopts the state, publishes it to the runtime and checks it again
 * on a timer and on resume. The content widget listens to that same state and rebuilds itself from
 * it.
 */
#include "remote_legal_host.h"

#include "app/components/startup/orvat_gate_app.h"
#include "app/components/startup/session_startup_gate.h"
#include "app/models/legal/legal_errors.h"
#include "app/services/legal/preferences_legal_cache.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "remote_legal_update_page.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvat {

struct RemoteLegalHostRun
{
    // Creates, restores and checks the networked state.
    static QCoro::Task<QWidget *> load(QPointer<RemoteLegalHost> host)
    {
        // Copied before the first wait: the host can be destroyed while this coroutine is
        // suspended, but the locals live on in its frame.
        const LegalStageContext context = host->m_context;
        const RemoteLegalHost::ApplicationBuilder build = host->m_buildApplication;
        const auto package = context.runtime->packageBinding();
        if (!package)
            throw LegalStateError(QStringLiteral("Legal binding unavailable"));
        Preferences preferences = context.runtime->preferences();
        co_await preferences.open();
        if (!host || host->m_closing)
            co_return new QWidget;

        // If the loader runs again after a failure, the repository of the failed run is still held
        // here and is closed before it is replaced.
        if (host->m_repository)
            host->m_repository->close();
        auto repository = std::make_shared<RemoteLegalRepository>(context.apiBaseUrl,
                                                                  context.webOrigin, context.clock);
        // Stored before the requests below, so that the destructor can reach it and end a check in
        // flight.
        host->m_repository = repository;
        RemoteLegalSources sources =
            preferencesLegalCache(preferences, LegalRuntime::cacheKey(*package));
        const LegalReleaseBinding binding = *package;
        sources.fetchUpdates = [repository, binding] { return repository->updates(binding); };
        sources.fetchDocument = [repository](QString revision) {
            return repository->document(revision);
        };
        auto state =
            RemoteLegalState::create(binding, std::move(sources), context.clock, context.logger);
        auto restoring = state->restore();
        co_await std::move(restoring);
        auto checking = state->check();
        co_await std::move(checking);

        // While ~RemoteLegalHost runs, the QPointer is still set, since the base class clears it
        // later; m_closing covers that window. The state was not adopted, so the destructor cannot
        // dispose of it and this branch must.
        if (!host || host->m_closing) {
            repository->close();
            state->dispose();
            co_return new QWidget;
        }
        host->adopt(state, repository);
        co_return new RemoteLegalHostContent(state, build);
    }
};

RemoteLegalHost::RemoteLegalHost(LegalStageContext context, ApplicationBuilder buildApplication,
                                 QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_buildApplication(std::move(buildApplication))
{
    setObjectName(QStringLiteral("remote_legal_host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a lifecycle object there are no checks on resume, and the timer counts the
    // application as being in the foreground.
    if (m_context.lifecycle) {
        connect(m_context.lifecycle, &AppLifecycle::stateChanged, this,
                [this](AppLifecycleState state) { onLifecycle(int(state)); });
    }
    SessionStartupGate::Options gate;
    QPointer<RemoteLegalHost> self(this);
    gate.loader = [self] { return RemoteLegalHostRun::load(self); };
    gate.failureText = QStringLiteral("无法读取已保存的协议，请重试");
    gate.lifecycle = m_context.lifecycle;
    gate.clock = m_context.clock;
    gate.logger = m_context.logger;
    m_gate = new SessionStartupGate(std::move(gate), this);
    layout->addWidget(m_gate);
}

RemoteLegalHost::~RemoteLegalHost()
{
    m_closing = true;
    m_timer.cancel();
    if (m_repository)
        m_repository->close();
    if (m_state) {
        // Withdraws just this host's own state; one published by somebody else since then stays in
        // place.
        if (m_context.runtime->remoteState() == m_state)
            m_context.runtime->setRemoteState(nullptr);
        m_state->dispose();
    }
}

// Takes over a state that has been restored and checked. The repository is assigned without
// closing the old one, because the loader has already done that and stored this same one.
void RemoteLegalHost::adopt(std::shared_ptr<RemoteLegalState> state,
                            std::shared_ptr<RemoteLegalRepository> repository)
{
    if (m_state && m_state != state)
        m_state->dispose();
    m_state = std::move(state);
    m_repository = std::move(repository);
    m_context.runtime->setRemoteState(m_state);
    m_timer.cancel();
    QPointer<RemoteLegalHost> self(this);
    m_timer = m_context.clock->repeating(checkInterval, [self] {
        if (!self)
            return;
        const bool foreground = !self->m_context.lifecycle ||
                                self->m_context.lifecycle->state() == AppLifecycleState::Resumed;
        if (foreground)
            self->checkNow();
    });
}

void RemoteLegalHost::onLifecycle(int state)
{
    if (AppLifecycleState(state) == AppLifecycleState::Resumed)
        checkNow();
}

// Does nothing before adoption, so a resume during loading starts no second check beside the
// loader's own.
void RemoteLegalHost::checkNow()
{
    if (m_state)
        spawn(m_state->check(), QStringLiteral("orvat.legal"), m_context.logger);
}

RemoteLegalHostContent::RemoteLegalHostContent(std::shared_ptr<RemoteLegalState> state,
                                               RemoteLegalHost::ApplicationBuilder buildApplication,
                                               QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_buildApplication(std::move(buildApplication))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("remote_legal_content"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_state.get(), &RemoteLegalState::changed, this, &RemoteLegalHostContent::rebuild);
    rebuild();
}

// The overlay is the OrvatGateApp wrapper, so the page has to be asked for through it. Null while
// nothing is pending.
QWidget *RemoteLegalHostContent::updatePage() const
{
    auto *gateApp = qobject_cast<OrvatGateApp *>(m_overlay.data());
    return gateApp ? gateApp->home() : nullptr;
}

// Brings the two widgets in line with the state and can be called again at any time: what still
// fits is kept, the rest is replaced.
void RemoteLegalHostContent::rebuild()
{
    const auto pending = m_state->pending();
    const bool blocking = m_state->blocking().has_value();

    if (blocking && m_application) {
        // Built anew once the user has accepted.
        m_application->hide();
        m_stack->removeWidget(m_application);
        m_application->deleteLater();
        m_application = nullptr;
    }
    if (!blocking && !m_application) {
        m_application = m_buildApplication ? m_buildApplication() : new QWidget;
        m_stack->insertWidget(0, m_application);
    }

    const QString digest = pending ? pending->digest() : QString();
    // The digest tells one update from the next. A change signal with the same digest keeps the
    // page and what the user sees on it; going from digest A to B drops page A and builds page B
    // below.
    if (m_overlay && digest != m_overlayDigest) {
        m_overlay->hide();
        m_stack->removeWidget(m_overlay);
        m_overlay->deleteLater();
        // deleteLater leaves the QPointer set until the event loop runs, so it is cleared here for
        // the next test to see that no overlay exists.
        m_overlay = nullptr;
    }
    if (pending && !m_overlay) {
        // The completion is empty because the overlay is removed by this method, once the state
        // signals a change and its pending digest differs.
        auto *page = new RemoteLegalUpdatePage(m_state, *pending, [] {});
        m_overlay = new OrvatGateApp(page);
        m_overlayDigest = digest;
        m_stack->addWidget(m_overlay);
    }
    // While an update is pending the application stays built but hidden: it
    // takes no focus and shows nothing to assistive technology.
    m_stack->setCurrentWidget(m_overlay ? m_overlay.data() : m_application.data());
}

} // namespace orvat
