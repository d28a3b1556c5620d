/*
 * Stacks a draggable badge above a child widget and runs the dialog the badge opens. layoutBadge()
 * is the one place that sets the badge's geometry and visibility, from m_enabled, m_dialogOpen,
 * m_dragOffset and m_placement, so code that changes one of these calls it afterwards. A pan lives
 * in m_dragOffset until the drop turns it into m_placement and saves it. Coroutines that write
 * back to the host hold it by QPointer and check it after waiting.
 */
#include "environment_badge_host.h"

#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/diagnostics/diagnostics_providers.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "environment_badge.h"
#include "environment_diagnostics_dialog.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"
#include "framework/routing/router.h"
#include "help_feedback_opener.h"

#include <QResizeEvent>

namespace orvat {

namespace {
const QString kTag = QStringLiteral("orvat.diagnostics");

// A plug-in's own text may name the preferences file; logs get exceptionLogText.
QString failureText(const std::exception &e)
{
    return exceptionLogText(e);
}

// Takes its arguments by value and never touches the host, so a write can finish after the host is
// gone. A false result and an exception both end as a log line, and the placement in memory stays
// as it is.
QCoro::Task<> storePlacement(Preferences preferences, QStringList texts, Logger logger)
{
    try {
        co_await preferences.open();
        const bool stored =
            co_await preferences.setStringList(EnvironmentBadgePosition::preferenceKey(), texts);
        if (!stored)
            logger.log(kTag, QStringLiteral("badge_position write_failed"));
    } catch (const std::exception &e) {
        logger.log(kTag, QStringLiteral("badge_position write_failed error=") + failureText(e));
    }
}

QCoro::Task<QString> collectFor(QString pageName, ProviderContainer *container)
{
    co_return co_await collectAppDiagnostics(std::move(pageName), *container);
}
} // namespace

EnvironmentBadgeHost::EnvironmentBadgeHost(QWidget *child, QWidget *parent)
    : ConsumerWidget(parent)
    , m_child(child)
    , m_badge(new EnvironmentBadge(this))
{
    setObjectName(QStringLiteral("environment-badge-host"));
    // The host becomes the child's Qt parent and thereby deletes it; m_child is a QPointer and
    // turns null if the child is destroyed earlier.
    if (child)
        child->setParent(this);
    m_badge->hide();
    connect(m_badge, &EnvironmentBadge::activated, this, &EnvironmentBadgeHost::openDiagnostics);
    connect(m_badge, &EnvironmentBadge::panUpdated, this, &EnvironmentBadgeHost::panUpdated);
    connect(m_badge, &EnvironmentBadge::panEnded, this, &EnvironmentBadgeHost::panEnded);
    connect(m_badge, &EnvironmentBadge::panCancelled, this, &EnvironmentBadgeHost::panCancelled);
}

EnvironmentBadgeHost::~EnvironmentBadgeHost() = default;

void EnvironmentBadgeHost::setRootNavigator(QWidget *navigator)
{
    m_navigator = navigator;
}

bool EnvironmentBadgeHost::isBadgeShown() const
{
    return m_enabled && !m_dialogOpen;
}

EnvironmentBadgeBounds EnvironmentBadgeHost::bounds() const
{
    // A desktop window has no system insets or on-screen keyboard, and Qt
    // scales text through the font sizes themselves.
    return EnvironmentBadgeBounds::compute(QSizeF(size()));
}

QSize EnvironmentBadgeHost::sizeHint() const
{
    // The host has no layout of its own, so the child's hints are passed on.
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

QSize EnvironmentBadgeHost::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QWidget::minimumSizeHint();
}

void EnvironmentBadgeHost::rebuild()
{
    m_enabled = watch(environmentBadgeProvider);
    if (!m_restoreStarted) {
        // Set before the coroutine starts, so later rebuilds do not restore again, even after a
        // failed read.
        m_restoreStarted = true;
        const Logger log = logger();
        // Reading the provider happens here, before the coroutine exists, so its exception has to
        // be caught here; restorePlacement() handles those from opening and reading the
        // preferences.
        try {
            spawn(restorePlacement(QPointer(this), read(preferencesProvider), log),
                  QStringLiteral("diagnostics.badge_position"), log);
        } catch (const std::exception &e) {
            log.log(kTag, QStringLiteral("badge_position read_failed error=") + failureText(e));
        }
    }
    layoutBadge();
}

QCoro::Task<> EnvironmentBadgeHost::restorePlacement(QPointer<EnvironmentBadgeHost> self,
                                                     Preferences preferences, Logger logger)
{
    std::optional<QStringList> texts;
    try {
        co_await preferences.open();
        texts = preferences.getStringList(EnvironmentBadgePosition::preferenceKey());
    } catch (const std::exception &e) {
        logger.log(kTag, QStringLiteral("badge_position read_failed error=") + failureText(e));
        co_return;
    }
    // The user may have dragged the badge while the preferences were opening; that newer position
    // wins over the stored one.
    if (!self || self->m_movedByUser)
        co_return;
    if (const auto placement = EnvironmentBadgePosition::fromTexts(texts)) {
        self->m_placement = *placement;
        self->layoutBadge();
    }
}

void EnvironmentBadgeHost::resizeEvent(QResizeEvent *event)
{
    ConsumerWidget::resizeEvent(event);
    layoutBadge();
}

void EnvironmentBadgeHost::layoutBadge()
{
    if (m_child)
        m_child->setGeometry(rect());
    if (!isBadgeShown()) {
        m_badge->hide();
        return;
    }
    const EnvironmentBadgeBounds b = bounds();
    // A running drag takes precedence over the resting place. Both are clamped to the current
    // bounds, so shrinking the window in the middle of a drag keeps the badge inside. In a 400 by
    // 300 host, the right side at fraction 0.5 rests at (320, 126).
    const QPointF at = m_dragOffset ? b.clamp(*m_dragOffset) : b.resting(m_placement);
    m_badge->setGeometry(QRect(QPoint(qRound(at.x()), qRound(at.y())), b.size.toSize()));
    m_badge->raise();
    m_badge->show();
}

void EnvironmentBadgeHost::panUpdated(QPointF delta)
{
    m_movedByUser = true;
    const EnvironmentBadgeBounds b = bounds();
    // The first delta starts from the resting place, later ones from the last offset. Clamping
    // after each step drops movement beyond an edge instead of adding it up: at x 320 with a
    // maximum of 320, +50 stays at 320 and a following -10 gives 310.
    m_dragOffset = b.clamp(m_dragOffset.value_or(b.resting(m_placement)) + delta);
    layoutBadge();
}

void EnvironmentBadgeHost::panEnded()
{
    const EnvironmentBadgeBounds b = bounds();
    // In a 400 by 300 host, a drop at (250, 126) lies past the middle at 164, so it becomes the
    // right side at fraction 0.5 and the badge moves to (320, 126).
    m_placement = b.snap(m_dragOffset.value_or(b.resting(m_placement)));
    m_dragOffset.reset();
    layoutBadge();
    savePlacement();
}

void EnvironmentBadgeHost::panCancelled()
{
    // m_placement was not changed during the drag, so dropping the offset returns the badge to
    // where it rested, and nothing is saved.
    m_dragOffset.reset();
    layoutBadge();
}

void EnvironmentBadgeHost::savePlacement()
{
    const Logger log = logger();
    try {
        spawn(storePlacement(read(preferencesProvider),
                             EnvironmentBadgePosition::toTexts(m_placement), log),
              QStringLiteral("diagnostics.badge_position"), log);
    } catch (const std::exception &e) {
        log.log(kTag, QStringLiteral("badge_position write_failed error=") + failureText(e));
    }
}

void EnvironmentBadgeHost::openDiagnostics()
{
    // Checked before the dialog is created, so none is built without a layer to show it on.
    if (m_dialogOpen || !m_navigator || !rootOverlayLayer(m_navigator))
        return;
    const QPointer<EnvironmentBadgeHost> self(this);
    const QPointer<QWidget> navigator(m_navigator);
    EnvironmentDiagnosticsActions actions;
    actions.logger = logger();
    ProviderContainer *scope = &container();
    const QString page = pageName();
    // The page name is fixed when the dialog opens. The lambda is not a coroutine itself: it
    // passes its captures to collectFor() as parameters, which live in the coroutine frame even if
    // the lambda is destroyed first. The container has to outlive the collection.
    actions.collect = [page, scope] { return collectFor(page, scope); };
    actions.hideBadge = [self] {
        if (self)
            self->read(environmentBadgeProvider.notifier()).hide();
    };
    actions.openFeedback = [self, navigator](const QString &report) {
        if (!self)
            return;
        const HelpFeedbackOpener open = self->read(helpFeedbackOpenerProvider);
        if (open)
            open(navigator, HelpFeedbackRequest{report, FeedbackType::featureSuggestion});
    };
    auto *dialog = new EnvironmentDiagnosticsDialog(std::move(actions));
    // Has to come before spawn(): if the coroutine ended at once, its setDialogOpen(false) would
    // otherwise be overwritten and the badge would stay hidden.
    setDialogOpen(true);
    spawn(presentDialog(self, navigator, dialog, logger()), QStringLiteral("diagnostics.dialog"),
          logger());
}

QCoro::Task<> EnvironmentBadgeHost::presentDialog(QPointer<EnvironmentBadgeHost> self,
                                                  QPointer<QWidget> navigator, OrvatDialog *dialog,
                                                  Logger logger)
{
    try {
        co_await showOrvatDialog(navigator.data(), dialog);
    } catch (const std::exception &e) {
        // Logging a std::exception here instead of letting it leave the coroutine means the flag
        // below is still reset and the badge can return.
        logger.log(kTag, QStringLiteral("dialog failed error=") + failureText(e));
    }
    if (self)
        self->setDialogOpen(false);
}

void EnvironmentBadgeHost::setDialogOpen(bool open)
{
    m_dialogOpen = open;
    layoutBadge();
}

// Falls back to "未知" when there is no navigator, router or current state, or when the path is
// empty, so the report has a page name in each case.
QString EnvironmentBadgeHost::pageName() const
{
    if (Router *router = m_navigator ? Router::of(m_navigator) : nullptr) {
        if (const auto state = router->currentState(); state && !state->path.isEmpty())
            return state->path;
    }
    return QStringLiteral("未知");
}

Logger EnvironmentBadgeHost::logger()
{
    return read(loggerProvider);
}

} // namespace orvat
