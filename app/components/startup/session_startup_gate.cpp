/*
 * Runs a start-up loader as a coroutine and swaps screens around it. The constructor, the retry
 * button and a return to the foreground enter load(), which starts the attempts; they end in
 * adopt() or showFailure(). The reset button runs the reset action first and then goes back to
 * load(). The flag m_loading keeps the two coroutines from overlapping, and both hold the gate
 * through a QPointer because it may be destroyed while they wait.
 */
#include "session_startup_gate.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/format_exception.h"
#include "app/models/legal/legal_errors.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/json/json.h"
#include "gate_progress_indicator.h"
#include "orvat_gate_app.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

using namespace std::chrono_literals;

constexpr int maxAttempts = 3;

QPushButton *textButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
    return button;
}

// The page has no parent yet; setHome() puts it into the shell's layout, which gives it one.
QWidget *centred(QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

struct SessionStartupGateRun
{
    static QCoro::Task<> attempts(QPointer<SessionStartupGate> gate)
    {
        // These copies live in the coroutine frame, so the loader, clock, logger and token stay
        // usable after a co_await even if the gate has been destroyed meanwhile.
        const SessionStartupGate::Loader loader = gate->m_options.loader;
        const std::shared_ptr<Clock> clock = gate->m_options.clock;
        const Logger logger = gate->m_options.logger;
        const CancellationToken closing = gate->m_closing;
        for (int attempt = 1; attempt <= maxAttempts && gate; ++attempt) {
            // Taken anew for each attempt, so the logged time leaves out the pauses between
            // attempts.
            const auto started = clock->monotonic();
            QWidget *tree = nullptr;
            std::exception_ptr failure;
            try {
                // The call sits inside the try as well, so a loader that throws before returning
                // its task counts as a failed attempt.
                auto loading = loader();
                tree = co_await std::move(loading);
            } catch (...) {
                failure = std::current_exception();
            }
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(clock->monotonic() - started);
            logger.log(QStringLiteral("orvat.startup"),
                       QStringLiteral("local_restore attempt=%1 elapsed_ms=%2 outcome=%3")
                           .arg(attempt)
                           .arg(elapsed.count())
                           .arg(failure ? QStringLiteral("failure") : QStringLiteral("success")));
            if (!failure) {
                // A loader that yields null still counts as success and gets an empty widget,
                // which leaves m_loaded set and blocks further loads. If the gate went away during
                // the load, nobody else would take the tree, so it is deleted here.
                if (gate)
                    gate->adopt(tree ? tree : new QWidget);
                else
                    delete tree;
                co_return;
            }
            if (gate)
                gate->m_invalidSession = SessionStartupGate::isFormatError(failure);
            // Attempt 1 is followed by 500 ms and attempt 2 by 1000 ms; after attempt 3 the
            // failure is shown without a pause.
            if (attempt < maxAttempts) {
                try {
                    auto pausing = clock->sleep(attempt * 500ms, closing);
                    co_await std::move(pausing);
                } catch (const CancelledException &) {
                    co_return; // the gate is gone
                }
            }
        }
        if (gate) {
            // Cleared before the failure screen appears, since load() and reset() return at once
            // while it is set.
            gate->m_loading = false;
            gate->m_failed = true;
            gate->showFailure();
        }
    }

    static QCoro::Task<> reset(QPointer<SessionStartupGate> gate)
    {
        // Copied for the same reason as the loader: the action must outlive a gate that is
        // destroyed while it runs.
        const SessionStartupGate::ResetAction action = gate->m_options.reset;
        bool repaired = false;
        try {
            auto resetting = action();
            co_await std::move(resetting);
            repaired = true;
        } catch (...) {
            // Not repaired is the failure: the gate shows it below.
        }
        if (!gate)
            co_return;
        // This must come before load(), which would otherwise take the reset for a load in
        // progress and do nothing, leaving the progress mark up.
        gate->m_loading = false;
        if (repaired) {
            gate->load();
        } else {
            // m_invalidSession is still true here, so the failure screen offers the reset button
            // again.
            gate->m_failed = true;
            gate->showFailure();
        }
    }
};

SessionStartupGate::SessionStartupGate(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("startup_gate"));
    // The attempts read the clock without a null check, so the default has to be in place before
    // load() below.
    if (!m_options.clock)
        m_options.clock = std::make_shared<SystemClock>();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_shell = new OrvatGateApp(nullptr, this);
    layout->addWidget(m_shell);
    if (m_options.lifecycle) {
        connect(m_options.lifecycle, &AppLifecycle::stateChanged, this,
                [this](AppLifecycleState state) { onLifecycle(int(state)); });
    }
    // Comes last because it needs the shell for the progress mark and the clock for the attempts.
    load();
}

SessionStartupGate::~SessionStartupGate()
{
    // Wakes an attempt pausing in clock->sleep() with CancelledException, so its coroutine ends
    // now and not after the pause.
    m_closing.cancel();
}

// Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be null,
// which the caller ensures by asking only after a failure.
bool SessionStartupGate::isFormatError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FormatException &) {
        return true;
    } catch (const JsonFormatError &) {
        return true;
    } catch (const LegalFormatError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void SessionStartupGate::load()
{
    if (m_loading || m_loaded)
        return;
    m_loading = true;
    m_failed = false;
    showProgress();
    spawn(SessionStartupGateRun::attempts(this), QStringLiteral("orvat.startup"), m_options.logger);
}

void SessionStartupGate::reset()
{
    // The button is shown only when a reset is possible, but a second click may arrive before the
    // old screen is deleted; m_loading stops it.
    if (m_loading || !m_invalidSession || !m_options.reset)
        return;
    m_loading = true;
    m_failed = false;
    showProgress();
    spawn(SessionStartupGateRun::reset(this), QStringLiteral("orvat.startup"), m_options.logger);
}

void SessionStartupGate::onLifecycle(int state)
{
    // Needs m_failed, so a resume during a load or after a success changes nothing.
    if (AppLifecycleState(state) == AppLifecycleState::Resumed && m_failed)
        load();
}

void SessionStartupGate::adopt(QWidget *tree)
{
    m_loaded = tree;
    m_loading = false;
    m_failed = false;
    // The loaded tree takes the gate's whole space; the gate's own shell goes.
    m_shell->hide();
    layout()->removeWidget(m_shell);
    m_shell->deleteLater();
    // Nulled at once because the deletion comes later; showProgress() and showFailure() test this
    // pointer.
    m_shell = nullptr;
    tree->setParent(this);
    layout()->addWidget(tree);
    // setParent() hides a widget, so a visible gate has to show the tree itself; otherwise it
    // appears together with the gate.
    if (isVisible())
        tree->show();
}

void SessionStartupGate::showProgress()
{
    if (m_shell)
        m_shell->setHome(centred(new GateProgressIndicator));
}

void SessionStartupGate::showFailure()
{
    if (!m_shell)
        return;
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(8);
    auto *text = new OrvatLabel(m_options.failureText, column);
    text->setObjectName(QStringLiteral("failure_text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(OrvatTextStyles::bodyLarge.font());
    layout->addWidget(text, 0, Qt::AlignHCenter);
    auto *retry = textButton(QStringLiteral("重试"), QStringLiteral("retry"), column);
    connect(retry, &QPushButton::clicked, this, &SessionStartupGate::load);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    if (m_invalidSession && m_options.reset) {
        auto *again = textButton(QStringLiteral("重新登录"), QStringLiteral("reset"), column);
        connect(again, &QPushButton::clicked, this, &SessionStartupGate::reset);
        layout->addWidget(again, 0, Qt::AlignHCenter);
    }
    m_shell->setHome(centred(column));
}

} // namespace orvat
