/*
 * Shows the community page's sub-tabs and keeps three things in step: the tab strip, the page view
 * and the view model's selected tab. Taps, settled pages, a restored tab and interrupted slides
 * call selectTab() on the view model; its state comes back through update(), which feeds the
 * lists, strip, notice and refresh bar. While a tap's slide runs, m_target holds its destination
 * so that pages passed on the way are not taken for a choice. An application-wide event filter
 * turns sideways drags and wheel input into tab changes, or passes them to the shell at either
 * end.
 */
#include "discover_page.h"

#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/offline/primary_offline_notice.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/offline/refresh_primary_page.h"
#include "app/services/shell/remembered_primary_tab.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "discover_publish_button.h"
#include "discover_refresh_bar.h"
#include "discover_row_widget.h"
#include "discover_tab_list.h"
#include "framework/async/spawn.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace orvat {

namespace {

constexpr int publishMargin = 16;
// One notch of a common mouse wheel as angleDelta() reports it, in eighths of a degree: 120 / 8 =
// 15 degrees.
constexpr int wheelNotch = 120;

// The white surface the strip sits on, with its bottom hairline.
class StripSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), OrvatColors::surface);
        painter.fillRect(QRect(0, height() - 1, width(), 1), OrvatColors::outline);
    }
};

// The arguments are taken by value because they must live in the coroutine's frame while the
// navigation is awaited.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// The notice and the page cache both identify a sub-tab by this string, so they have to get it
// from here.
QString viewOf(int tab)
{
    return QStringLiteral("discover:") + discoverSubTabInfo(tab).name;
}

DiscoverViewModel &viewModel(ProviderContainer &container)
{
    return container.read(discoverViewModelProvider.notifier());
}

// A coroutine of its own, not a coroutine lambda: a lambda's captures die with the lambda object,
// while these parameters stay in the frame until the refresh is done.
QCoro::Task<> refreshOf(ProviderContainer *container, StoredCopies stored)
{
    QCoro::Task<> refresh = viewModel(*container).refresh(false, stored);
    co_await std::move(refresh);
}

} // namespace

QEasingCurve DiscoverPage::tabCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Builds the widgets first and calls updateNow() last, since update() uses the strip, notice,
// refresh bar and pages. The row actions capture a QPointer to the page, because the lists share
// them and may call one after the page has gone.
DiscoverPage::DiscoverPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_clock(container.read(clockProvider))
    , m_watcher(this, [this] { update(); })
    , m_remembered(std::make_shared<RememberedPrimaryTab>(container.read(primaryPageCacheProvider),
                                                          QStringLiteral("discover")))
    , m_actions(std::make_shared<DiscoverRowActions>())
    , m_controller(new OrvatPageController(
          std::clamp(container.read(discoverViewModelProvider).selectedTab, 0, discoverSubTabCount - 1),
          this))
    , m_swipe(
          m_clock, [this] { return lineEditFocusedWithin(this); },
          [this](PrimaryTabSwipeDirection direction) { m_swipeConsumer.handOver(direction); })
    , m_swipeConsumer(this, discoverTab, [this](PrimaryTabSwipeDirection direction) {
        return consumesSwipe(direction);
    })
{
    setObjectName(QStringLiteral("discover-page"));
    setAccessibleName(QStringLiteral("社区"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);
    m_watcher.useContainer(container);
    // The controller, the strip and the timer that ends a slide run on one clock, so m_target is
    // released in step with the animation.
    m_controller->setClock(m_clock.get());

    QPointer<DiscoverPage> self(this);
    m_actions->openPost = [self](const FeedPost &post) {
        if (self)
            self->push(AppRoutes::postDetailPath(post.id));
    };
    m_actions->openCommunity = [self](const CommunitySummary &community) {
        if (self)
            self->push(AppRoutes::communityDetailPath(community.id));
    };
    m_actions->toggleMembership = [self](const CommunitySummary &community) {
        if (self)
            spawn(viewModel(self->m_container).toggleCommunityMembership(community.id),
                  QStringLiteral("discover.membership"));
    };
    m_actions->loadMore = [self] {
        if (self)
            spawn(viewModel(self->m_container).loadMore(), QStringLiteral("discover.load_more"));
    };
    m_actions->retry = [self] {
        if (self)
            self->refreshFromUser();
    };
    m_actions->now = [self] {
        return self ? self->m_clock->nowUtc() : QDateTime::currentDateTimeUtc();
    };

    auto *surface = new StripSurface(this);
    surface->setObjectName(QStringLiteral("discover-tabs-surface"));
    m_strip = new OrvatSlidingTabStrip(surface);
    m_strip->setObjectName(QStringLiteral("discover-tabs"));
    QStringList labels;
    for (int i = 0; i < discoverSubTabCount; ++i)
        labels.append(discoverSubTabInfo(i).label);
    m_strip->setLabels(labels);
    m_strip->setSizing(OrvatTabSizing::Natural);
    m_strip->setGap(24);
    m_strip->setSideInset(16);
    m_strip->setSelectedIndex(m_controller->initialPage());
    m_strip->setClock(m_clock.get());
    auto *surfaceLayout = new QVBoxLayout(surface);
    // The bottom pixel stays free for the hairline that StripSurface paints; a strip laid over it
    // would hide the line.
    surfaceLayout->setContentsMargins(0, 0, 0, 1);
    surfaceLayout->addWidget(m_strip);

    m_notice = new PrimaryOfflineNotice(QStringLiteral("discover"),
                                        viewOf(m_controller->initialPage()), this);
    m_refreshBar = new DiscoverRefreshBar(m_clock, this);

    m_pages = new OrvatPageView(
        discoverSubTabCount, [this](int index) { return buildTab(index); }, m_controller, this);
    m_pages->setObjectName(QStringLiteral("discover-tab-view"));
    m_strip->setPageController(m_controller);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(surface);
    layout->addWidget(m_notice);
    layout->addWidget(m_refreshBar);
    layout->addWidget(m_pages, 1);

    // Kept out of the layout so that it floats over the pages; placePublishButton() gives it its
    // place.
    m_publish = new DiscoverPublishButton(this);
    connect(m_publish, &QAbstractButton::clicked, this,
            [this] { push(AppRoutes::publishPostPath()); });
    m_publish->raise();

    connect(m_strip, &OrvatSlidingTabStrip::tabSelected, this, &DiscoverPage::selectSubTab);
    connect(m_pages, &OrvatPageView::pageChanged, this, &DiscoverPage::pageSettled);
    // Installed on the application because presses and wheel turns go to widgets deep inside the
    // lists, not to the page. The destructor takes it off again.
    qApp->installEventFilter(this);

    // The coroutine shares ownership of the remembered tab, so an answer that arrives after the
    // page is closed still finds it alive.
    spawn(restoreTab(self, m_remembered), QStringLiteral("discover.restore_tab"));
    m_watcher.updateNow();
}

// The pending timer and swipe are cancelled while the members their callbacks use still exist.
DiscoverPage::~DiscoverPage()
{
    qApp->removeEventFilter(this);
    m_animationEnd.cancel();
    m_swipe.cancel();
}

QWidget *DiscoverPage::refreshBar() const
{
    return m_refreshBar;
}

// Null for an index out of range, and for a sub-tab whose page has not been built.
DiscoverTabList *DiscoverPage::tabList(int index) const
{
    if (index < 0 || index >= discoverSubTabCount)
        return nullptr;
    return m_lists[std::size_t(index)];
}

// Called by the page view for a page it needs. The list gets the current state at once; otherwise
// it would stay blank until the next change calls update().
QWidget *DiscoverPage::buildTab(int index)
{
    auto *list = new DiscoverTabList(index, m_actions);
    QPointer<DiscoverPage> self(this);
    list->onRefresh = [self] {
        if (self)
            self->refreshFromUser();
    };
    list->onMoreCreators = [self] {
        if (self)
            self->push(AppRoutes::hallOfFamePath());
    };
    list->showState(m_container.read(discoverViewModelProvider).tab(index));
    m_lists[std::size_t(index)] = list;
    return list;
}

// Brings the widgets in line with the view model, then starts what the state calls for: a first
// load, a correction of the selected tab, or a refresh asked for by the shell. It may run often,
// so each step first checks whether there is something to do.
void DiscoverPage::update()
{
    const DiscoverViewState &state = m_watcher.watch(discoverViewModelProvider);
    for (int i = 0; i < discoverSubTabCount; ++i) {
        if (DiscoverTabList *list = m_lists[std::size_t(i)])
            list->showState(state.tab(i));
    }
    const int selected = std::clamp(state.selectedTab, 0, discoverSubTabCount - 1);
    if (m_strip->selectedIndex() != selected)
        m_strip->setSelectedIndex(selected);
    // Runs on a change of sub-tab, not on each update, so the cache is not told again and again
    // about the same view.
    if (selected != m_shownTab) {
        m_shownTab = selected;
        m_notice->setView(viewOf(selected));
        m_notice->setObjectName(viewOf(selected));
        m_container.read(primaryPageCacheProvider)
            ->showView(QStringLiteral("discover"), viewOf(selected));
    }
    const DiscoverTabState &current = state.currentTab();
    m_refreshBar->setRunning(current.isRefreshing);
    // A message also blocks the automatic load: after a failure this condition would otherwise
    // hold on every update and repeat the request without end.
    if (!current.hasLoaded && !current.isLoading && !current.message)
        scheduleInitialLoad();

    // A view model started afresh (another sign-in, an invalidation) opens on
    // its first sub-tab; the page keeps showing the one the user is on.
    if (!m_target && !m_controller->isAnimating() && m_controller->hasClients() &&
        m_pages->currentPage() != selected)
        spawn(viewModel(m_container).selectTab(m_pages->currentPage()),
              QStringLiteral("discover.select_tab"));

    const PrimaryTabRevisions revisions = m_watcher.watch(primaryTabRefreshProvider);
    const qint64 revision = revisions.value(discoverTab, 0);
    // The first revision seen is just the baseline, since a page that has just opened loads
    // anyway. With 3 at first nothing happens; a later 4 refreshes; a fall back to 0 is recorded
    // without a refresh.
    if (!m_refreshRevision) {
        m_refreshRevision = revision;
    } else if (revision != *m_refreshRevision) {
        m_refreshRevision = revision;
        if (revision > 0) {
            const bool background = m_container.read(primaryTabRefreshProvider.notifier())
                                        .isBackground(discoverTab, revision);
            spawn(viewModel(m_container).refresh(background), QStringLiteral("discover.refresh"));
        }
    }
}

// One call however many rebuilds ask for it in this turn of the event loop.
void DiscoverPage::scheduleInitialLoad()
{
    if (m_initialLoadScheduled)
        return;
    m_initialLoadScheduled = true;
    QPointer<DiscoverPage> self(this);
    // Queued, so the view model starts loading after update() has returned and not in the middle
    // of it.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Cleared before the load starts, so that an update caused by the load can schedule
            // another one if it is needed.
            self->m_initialLoadScheduled = false;
            spawn(viewModel(self->m_container).ensureInitialLoad(),
                  QStringLiteral("discover.initial_load"));
        },
        Qt::QueuedConnection);
}

// Shared by the pull gesture and the retry action. The loader captures the container and not the
// page, so it does not depend on the page staying open.
void DiscoverPage::refreshFromUser()
{
    ProviderContainer *container = &m_container;
    std::function<QCoro::Task<>(StoredCopies)> loader = [container](StoredCopies stored) {
        return refreshOf(container, stored);
    };
    spawn(refreshPrimaryPage<void>(m_container, std::move(loader)),
          QStringLiteral("discover.pull_refresh"));
}

void DiscoverPage::push(const QString &location)
{
    spawn(pushTo(QPointer<QWidget>(this), location), QStringLiteral("discover.navigate"));
}

// Restores the sub-tab remembered from before. The page may be destroyed during the wait, so its
// members are reached through `self`, after a check.
QCoro::Task<> DiscoverPage::restoreTab(QPointer<DiscoverPage> self,
                                       std::shared_ptr<RememberedPrimaryTab> remembered)
{
    std::optional<QString> restored;
    try {
        restored = co_await remembered->restore();
    } catch (...) {
        // No remembered tab: the page stays on its first one.
    }
    if (!self || !restored)
        co_return;
    bool ok = false;
    // The stored text is checked in full: " 1 " gives 1, while "abc" or a number past the last
    // sub-tab leaves the page where it is.
    const int index = restored->trimmed().toInt(&ok);
    if (!ok || index < 0 || index >= discoverSubTabCount)
        co_return;
    // Jump first, select second: in the other order update() could find the old page still showing
    // and select that one again.
    if (self->m_controller->hasClients())
        self->m_controller->jumpToPage(index);
    spawn(viewModel(self->m_container).selectTab(index), QStringLiteral("discover.select_tab"));
}

// Handles a tap on the strip. The tab is remembered even when no page view is attached to the
// controller yet, but the slide and the selection need one.
void DiscoverPage::selectSubTab(int index)
{
    if (index < 0 || index >= discoverSubTabCount)
        return;
    spawn(m_remembered->select(QString::number(index)), QStringLiteral("discover.remember_tab"));
    if (!m_controller->hasClients())
        return;
    m_swipe.cancel();
    // Set before selectTab(), because update() can run as a result and must already see that the
    // pages are on their way. Without a target it would take the old page as the right one and
    // select it back.
    m_target = index;
    const quint64 token = ++m_token;
    spawn(viewModel(m_container).selectTab(index), QStringLiteral("discover.select_tab"));
    m_controller->animateToPage(index, tabAnimation, tabCurve());
    QPointer<DiscoverPage> self(this);
    m_animationEnd.cancel();
    // The token ties the timer to its own tap. After taps on 1 and then 2, a late callback from
    // the first finds a newer token and leaves the target of the second in place.
    m_animationEnd = m_clock->singleShot(tabAnimation, [self, token] {
        if (self && self->m_token == token)
            self->m_target.reset();
    });
}

// Pages reached by a drag or wheel are selected here. During a slide from 0 to 2, page 1 is
// remembered but not selected, because it is not the target.
void DiscoverPage::pageSettled(int index)
{
    if (index < 0 || index >= discoverSubTabCount)
        return;
    spawn(m_remembered->select(QString::number(index)), QStringLiteral("discover.remember_tab"));
    if (!m_target || *m_target == index)
        spawn(viewModel(m_container).selectTab(index), QStringLiteral("discover.select_tab"));
}

// A touch during a tap's slide stops it on the page under the pointer.
void DiscoverPage::pointerDown()
{
    m_remembered->touched();
    // Takes the target and clears it in one step; the new token and the cancelled timer then make
    // the old slide's ending void.
    const std::optional<int> target = std::exchange(m_target, std::nullopt);
    ++m_token;
    m_animationEnd.cancel();
    const std::optional<qreal> position = m_controller->page();
    if (!target || !position)
        return;
    // Rounds to the nearer page: stopped at 1.4 it shows page 1, at 1.6 page 2. The view model had
    // already been given the tap's target, so it has to be told the page that is really shown.
    const int under = std::clamp(int(std::lround(*position)), 0, discoverSubTabCount - 1);
    m_controller->jumpToPage(under);
    spawn(viewModel(m_container).selectTab(under), QStringLiteral("discover.select_tab"));
}

int DiscoverPage::shownSubTab() const
{
    return m_pages->currentPage();
}

// True when a neighbour exists on that side. Swiping left means the next sub-tab, so on the first
// one a swipe to the right is not consumed and belongs to the shell.
bool DiscoverPage::consumesSwipe(PrimaryTabSwipeDirection direction) const
{
    const int selected = m_container.read(discoverViewModelProvider).selectedTab;
    const int next = direction == PrimaryTabSwipeDirection::left ? selected + 1 : selected - 1;
    return next >= 0 && next < discoverSubTabCount;
}

void DiscoverPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_swipeConsumer.attach();
    placePublishButton();
}

void DiscoverPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePublishButton();
}

// The button is measured from the bottom right corner: 400 wide with a 56-pixel button gives x =
// 400 - 16 - 56 = 328. It has to run on each resize, as no layout moves the button.
void DiscoverPage::placePublishButton()
{
    const QSize size = m_publish->sizeHint();
    m_publish->setGeometry(width() - publishMargin - size.width(),
                           height() - publishMargin - size.height(), size.width(),
                           size.height());
    m_publish->raise();
}

bool DiscoverPage::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes through here, so the type is tested before the
    // costlier walk up the widget tree.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || !isVisible() || (target != m_pages && !m_pages->isAncestorOf(target)))
        return QWidget::eventFilter(watched, event);
    // True stops the event before its widget sees it; false lets it go on as usual.
    return sidewaysInput(target, event) || QWidget::eventFilter(watched, event);
}

// Pointer input over the pages: a press (or a wheel) during a tap's slide
// stops it; a sideways drag over the lists turns the sub-tabs; what the
// sub-tabs cannot take (back from the first, on from the last) goes to the
// shell.
bool DiscoverPage::sidewaysInput(QWidget *target, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        pointerDown();
        m_pressed = true;
        m_draggingSideways = false;
        m_innerSwitched = false;
        m_pressGlobal = m_lastGlobal = mouse->globalPosition();
        // Left null for a press on the page view itself, which makes the move branch leave that
        // drag alone.
        m_pressTarget = target == m_pages ? nullptr : target;
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The page view drags its own pages when pressed on directly.
        if (!m_pressed || !m_pressTarget || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPointF global = mouse->globalPosition();
        if (!m_draggingSideways) {
            // Becomes a sideways drag once it has gone the platform's drag distance and more
            // across than down. With a distance of 10, a move of (12, 5) counts, while (12, 12)
            // stays with the list's own scrolling.
            const QPointF moved = global - m_pressGlobal;
            if (std::abs(moved.x()) < QApplication::startDragDistance() ||
                std::abs(moved.x()) <= std::abs(moved.y()))
                return false;
            m_draggingSideways = true;
            m_lastGlobal = m_pressGlobal;
        }
        const qreal dx = global.x() - m_lastGlobal.x();
        // Updated before the call because sideways() works out the whole drag from m_lastGlobal
        // and m_pressGlobal.
        m_lastGlobal = global;
        sideways(dx, false);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = false;
        m_innerSwitched = false;
        if (!m_draggingSideways)
            return false;
        // Cleared before the release sent below: sendEvent() passes through this same filter, and
        // with the flag still set that release would be caught here again instead of reaching the
        // pressed widget.
        m_draggingSideways = false;
        if (m_swipe.active())
            m_swipe.end();
        // What was pressed lets go away from itself, so the drag is no click.
        if (QWidget *pressed = m_pressTarget) {
            QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-100000, -100000),
                             QPointF(-100000, -100000), mouse->button(), Qt::NoButton,
                             mouse->modifiers());
            QCoreApplication::sendEvent(pressed, &away);
        }
        m_pressTarget = nullptr;
        return true;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint angle = wheel->angleDelta();
        if (m_target)
            pointerDown();
        // Mostly vertical turns are left to the list for scrolling.
        if (std::abs(angle.x()) <= std::abs(angle.y()))
            return false;
        // Devices that report no pixels get a quarter of the angle instead, so a notch of 120
        // counts as 30.
        qreal dx = wheel->pixelDelta().isNull() ? angle.x() / 4.0 : wheel->pixelDelta().x();
        if (wheel->inverted())
            dx = -dx;
        const auto direction =
            dx < 0 ? PrimaryTabSwipeDirection::left : PrimaryTabSwipeDirection::right;
        // A swipe that the shell has begun to follow stays with it, even if the direction turns
        // back towards a sub-tab.
        if (m_swipe.active() || !consumesSwipe(direction)) {
            sideways(dx, wheel->phase() == Qt::ScrollEnd);
            return true;
        }
        // Inside: a notch's worth turns one sub-tab; what comes while the
        // pages move is the tail of the same swipe.
        if (m_controller->isAnimating()) {
            // Dropped while the pages move, so the momentum left over from one swipe cannot add up
            // to a second turn.
            m_wheelTurn = 0;
            return true;
        }
        m_wheelTurn += angle.x();
        // Small steps are summed: three events of -40 reach -120 and move one page on. The sum
        // then restarts at zero.
        if (std::abs(m_wheelTurn) >= wheelNotch) {
            const int next = shownSubTab() + (m_wheelTurn < 0 ? 1 : -1);
            m_wheelTurn = 0;
            if (next >= 0 && next < discoverSubTabCount)
                m_controller->animateToPage(next, tabAnimation, tabCurve());
        }
        return true;
    }
    default:
        return false;
    }
}

// Decides who gets a sideways movement. With a neighbour on that side the drag turns one sub-tab;
// otherwise, or once the boundary swipe is active, the movement goes to m_swipe, which can hand
// over to the shell.
void DiscoverPage::sideways(qreal delta, bool ended)
{
    // A drag that turned a sub-tab is spent: the rest of it hands nothing over.
    if (m_innerSwitched)
        return;
    const int index = shownSubTab();
    const auto direction =
        delta < 0 ? PrimaryTabSwipeDirection::left : PrimaryTabSwipeDirection::right;
    if (!m_swipe.active() && consumesSwipe(direction)) {
        // Inside: one drag turns one sub-tab, once it has gone far enough.
        const qreal dragged = m_lastGlobal.x() - m_pressGlobal.x();
        if (!m_innerSwitched && std::abs(dragged) >= PrimaryTabBoundarySwipe::threshold) {
            m_innerSwitched = true;
            // Goes by the whole drag, not the last step, so a small twitch back does not reverse
            // it. No target is set here; the new page reaches the view model through
            // pageSettled().
            const int next = dragged < 0 ? index + 1 : index - 1;
            if (next >= 0 && next < discoverSubTabCount)
                m_controller->animateToPage(next, tabAnimation, tabCurve());
        }
        return;
    }
    // The last two arguments are the first and last sub-tab, the ends at which a swipe leaves this
    // page.
    m_swipe.move(delta, ended, index, 0, discoverSubTabCount - 1);
}

} // namespace orvat
