/*
 * Frames the primary tabs: the branch content on top, the tab bar below. The StatefulShell owns
 * the current branch and location; its signals run followLocation(), which brings the offline
 * status and the tab bar in line, while taps, shortcuts and swipes only ask it to change branch.
 * Horizontal mouse drags are recognised in an application-wide event filter and end in
 * requestPrimaryTabSwipe(), the same entry the swipe scope's callback uses. A back request the
 * router leaves unhandled opens an exit confirmation, one at a time.
 */
#include "main_shell.h"

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/offline/primary_offline_status.h"
#include "app/components/shell/main_tab_bar.h"
#include "app/components/shell/primary_branch_page_view.h"
#include "app/components/shell/primary_swipe_editing.h"
#include "app/components/shell/primary_tab_swipe_scope.h"
#include "app/stores/shell/message_tab_sources.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/routing/stateful_shell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvat {

MainShell::MainShell(StatefulShell *shell, QWidget *branchContainer, Services services,
                     QWidget *parent)
    : ConsumerWidget(parent)
    , m_shell(shell)
    , m_services(std::move(services))
    , m_swipe([this](int index, PrimaryTabSwipeDirection direction) {
        requestPrimaryTabSwipe(index, direction);
    })
{
    setObjectName(QStringLiteral("main-shell"));
    // Other kinds of container are accepted and simply get no clock. The view receives a plain
    // pointer, while m_services keeps the clock itself.
    if (auto *view = qobject_cast<PrimaryBranchPageView *>(branchContainer);
        view && m_services.clock)
        view->setClock(m_services.clock.get());
    m_offline = new PrimaryOfflineStatus(location(), branchContainer, m_services.lifecycle);
    m_body = new PrimaryTabSwipeScope(&m_swipe, m_offline, this);
    m_tabBar = new MainTabBar(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_tabBar);

    connect(m_tabBar, &MainTabBar::tabSelected, this, &MainShell::selectTab);
    // Both signals are needed, as the location can change within a branch while the index stays
    // the same.
    if (m_shell) {
        connect(m_shell, &StatefulShell::locationChanged, this, &MainShell::followLocation);
        connect(m_shell, &StatefulShell::currentIndexChanged, this, &MainShell::followLocation);
    }
    // The window is looked up when the action runs, because the shell may not be in its final
    // window yet.
    m_closeApplication = [this] {
        if (QWidget *top = window())
            top->close();
    };
    addShortcuts();
    // Mouse events go to the child widget under the pointer, so a filter on the shell alone would
    // miss drags that start on the content.
    qApp->installEventFilter(this);
    followLocation();
}

MainShell::~MainShell() = default;

bool MainShell::shouldShowTabBar(const QString &location)
{
    return primaryTabAt(location).has_value();
}

// The `orvat::` prefix picks the free function; without it this method would call itself without
// end.
std::optional<int> MainShell::primarySwipeTarget(int index, PrimaryTabSwipeDirection direction,
                                                 bool innerViewConsumes)
{
    return orvat::primarySwipeTarget(index, direction, innerViewConsumes);
}

QString MainShell::location() const
{
    return m_shell ? m_shell->location() : QString();
}

// Watching the count, rather than reading it once, is what keeps the badge current.
void MainShell::rebuild()
{
    m_tabBar->setBadgeCount(watch(messageTabBadgeCountProvider));
}

void MainShell::followLocation()
{
    m_offline->setLocation(location());
    if (m_shell)
        m_tabBar->setCurrentIndex(m_shell->currentIndex());
    updateTabBar();
}

// Compares with isHidden(), the widget's own flag, since isVisible() is also false while a parent
// is hidden. Equal values mean a mismatch: a bar that should show but is hidden, or the reverse.
void MainShell::updateTabBar()
{
    const bool shown = shouldShowTabBar(location()) && MainTabBar::fitsInto(size());
    // Only real changes: showing polishes the shell, which must not happen
    // before the router has placed it in its provider scope.
    if (shown == m_tabBar->isHidden())
        m_tabBar->setVisible(shown);
}

QSize MainShell::minimumSizeHint() const
{
    // The tab bar gives way in a window too low for it.
    return {0, 0};
}

void MainShell::resizeEvent(QResizeEvent *event)
{
    ConsumerWidget::resizeEvent(event);
    updateTabBar();
}

void MainShell::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    connectRouter();
}

// Runs on show because the shell has no router around it while it is being constructed. Once a
// router is found, later shows return early, so the signal is connected once; without one the next
// show tries again.
void MainShell::connectRouter()
{
    if (m_router)
        return;
    m_router = Router::of(this);
    if (m_router)
        connect(m_router, &Router::backUnhandled, this, &MainShell::confirmExit);
}

void MainShell::addShortcuts()
{
    // Ctrl+1 selects index 0 and Ctrl+5 index 4.
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5};
    for (int index = 0; index < 5; ++index) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | digits[index]), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, index] { selectTab(index); });
    }
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, [this] {
        // Wraps around: from index 4 the next is 0.
        if (m_shell)
            selectTab((m_shell->currentIndex() + 1) % 5);
    });
    // With Shift held, Qt reports the Tab key as Key_Backtab.
    auto *previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    previous->setContext(Qt::WindowShortcut);
    connect(previous, &QShortcut::activated, this, [this] {
        // Adding 4 modulo 5 steps back by one without going negative: 0 becomes 4 and 3 becomes 2.
        if (m_shell)
            selectTab((m_shell->currentIndex() + 4) % 5);
    });
}

// Choosing another tab returns to where that branch was left. Choosing the current one asks for a
// refresh and takes the branch back to its initial location. An index without a branch is ignored.
void MainShell::selectTab(int index)
{
    if (!m_shell || index < 0 || index >= m_shell->branchCount())
        return;
    if (index == messagesTab)
        read(messageCenterRefreshProvider)();
    // Must be worked out before goBranch(), which changes the current index.
    const bool current = index == m_shell->currentIndex();
    if (current)
        container().read(primaryTabRefreshProvider.notifier()).requestRefresh(index);
    m_shell->goBranch(index, current ? BranchLocation::Initial : BranchLocation::Current);
}

// The index is the tab the swipe began on; if the shell has moved on since, the swipe is dropped.
// Unlike selectTab(), a swipe requests no refresh.
void MainShell::requestPrimaryTabSwipe(int index, PrimaryTabSwipeDirection direction)
{
    if (!m_shell || isPrimarySwipeEditing() || !shouldShowTabBar(location()) ||
        index != m_shell->currentIndex())
        return;
    const auto target =
        primarySwipeTarget(index, direction, m_swipe.innerTabConsumes(index, direction));
    // No target means the swipe leads nowhere, and the shell stays where it is.
    if (target)
        m_shell->goBranch(*target);
}

void MainShell::confirmExit()
{
    // A back request is ignored while the dialog is already open or the shell is not on screen.
    if (m_exitDialogOpen || !isVisible())
        return;
    m_exitDialogOpen = true;
    spawn(runExitConfirmation(this), QStringLiteral("orvat.shell"));
}

QCoro::Task<> MainShell::runExitConfirmation(QPointer<MainShell> self)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("退出 Sorvane？"),
                                        QStringLiteral("确定要退出应用吗？"));
    dialog->setObjectName(QStringLiteral("exit-confirmation"));
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("退出"), true);
    // Stays empty if showing the dialog throws. The pointer form of any_cast below then gives
    // null, as it does for an answer of another type, and the application stays open.
    std::any answer;
    try {
        auto showing = showOrvatDialog(self, dialog);
        answer = co_await std::move(showing);
    } catch (...) {
        // Nothing closes; the flag is cleared below.
    }
    if (!self)
        co_return;
    self->m_exitDialogOpen = false;
    const bool *quit = std::any_cast<bool>(&answer);
    if (quit && *quit && self->m_closeApplication)
        self->m_closeApplication();
}

// Follows a left-button drag from press to release and does not consume the events, so the content
// below still gets them. Widgets outside m_body, such as the tab bar, are left out.
bool MainShell::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return ConsumerWidget::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (!widget || !m_body->isAncestorOf(widget))
        return ConsumerWidget::eventFilter(watched, event);
    // The same event reaches the filter once per widget it passes through.
    const QPointF at = mouse->globalPosition();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // A repeated delivery of the same press has the same global position and must not reset
        // the drag.
        if (!m_pressAt || *m_pressAt != at) {
            m_pressAt = at;
            m_dragDecided = false;
            m_dragActive = false;
        }
    } else if (type == QEvent::MouseMove && m_pressAt && (mouse->buttons() & Qt::LeftButton)) {
        const QPointF moved = at - *m_pressAt;
        if (!m_dragDecided) {
            // The first direction to reach the slop decides for the whole gesture. Once past it,
            // 30 across and 10 down is a swipe; 10 across and 30 down is not, and neither is an
            // exact diagonal.
            if (std::abs(moved.x()) >= dragSlop && std::abs(moved.x()) > std::abs(moved.y())) {
                m_dragDecided = true;
                dragStart();
            } else if (std::abs(moved.y()) >= dragSlop) {
                m_dragDecided = true; // a vertical scroll, not a swipe
            }
        }
        if (m_dragActive) {
            // Editing that begins in mid-drag ends the swipe for good, as m_dragDecided stays set
            // until the button is released.
            if (isPrimarySwipeEditing())
                m_dragActive = false;
            else
                m_dragDistance = moved.x();
        }
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
               m_pressAt) {
        // The release may lie beyond the last reported move, so its position is the one that
        // counts.
        if (m_dragActive)
            m_dragDistance = at.x() - m_pressAt->x();
        // Further deliveries of this release then find no press and are skipped, so dragEnd() runs
        // once per gesture.
        m_pressAt.reset();
        m_dragDecided = false;
        dragEnd();
    }
    return ConsumerWidget::eventFilter(watched, event);
}

void MainShell::dragStart()
{
    m_dragDistance = 0;
    // Remembered so that dragEnd() can tell whether the tab changed during the drag.
    m_dragStartIndex = m_shell ? m_shell->currentIndex() : 0;
    m_dragActive = shouldShowTabBar(location()) && !isPrimarySwipeEditing();
}

// Checks the conditions of dragStart() again, as the location, the tab or the editing state may
// have changed meanwhile. The active flag is cleared first, so an early return leaves no drag
// behind.
void MainShell::dragEnd()
{
    const bool wasActive = m_dragActive;
    m_dragActive = false;
    if (!wasActive || !m_shell || isPrimarySwipeEditing() || !shouldShowTabBar(location()) ||
        m_shell->currentIndex() != m_dragStartIndex)
        return;
    if (std::abs(m_dragDistance) < swipeThreshold)
        return;
    // The distance is the release minus the press, so a negative one, such as from x 300 to x 180,
    // is a swipe to the left.
    const auto direction =
        m_dragDistance < 0 ? PrimaryTabSwipeDirection::left : PrimaryTabSwipeDirection::right;
    requestPrimaryTabSwipe(m_dragStartIndex, direction);
}

} // namespace orvat
