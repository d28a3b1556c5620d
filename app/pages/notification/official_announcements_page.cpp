/*
 * Shows the official announcements by switching one stack between loading, error, empty and list
 * panes. The watcher calls update() for the first-page provider, which hands the page's value to
 * the list state and then calls showList(); later changes of the list state go to showList()
 * directly. Going back, opening an announcement and refreshing run as coroutines that hold the
 * page through a QPointer, since it can be destroyed while they are suspended.
 */
#include "official_announcements_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/notification/notification_states.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/viewmodels/notification/official_announcements_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "official_announcement_list.h"

#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Does nothing when the page is already gone or has no router.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

// Both arguments are taken by value, so the coroutine's frame keeps them after the caller has
// returned.
QCoro::Task<> pushPage(QPointer<QWidget> page, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(page, location);
    co_await std::move(pushing);
}

} // namespace

// Members are initialised in the order the class declares them: the stack has to come before the
// panes that take it as parent. The watcher's callback uses the state and the panes, which are
// created after it, so it must not run until the body's last line.
OfficialAnnouncementsPage::OfficialAnnouncementsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
    , m_state(new AnnouncementListState(container, this))
    , m_stack(new QStackedWidget(this))
    , m_loading(new OrvatListStatus(QStringLiteral("official_announcements_status"),
                                    QStringLiteral("official_announcements_status_retry"), m_stack))
    , m_error(new NotificationErrorState(
          QStringLiteral("公告暂时加载失败"), [this] { retry(); }, m_stack))
    , m_empty(new NotificationEmptyState(QStringLiteral("暂无官方公告"),
                                         QStringLiteral("新的公告发布后会出现在这里"),
                                         LocalNotificationIconKind::announcement, m_stack))
    , m_list(new OfficialAnnouncementListView(m_stack))
    , m_progress(new QWidget(this))
{
    setObjectName(QStringLiteral("official_announcements_page"));
    setAccessibleName(QStringLiteral("官方公告"));
    m_watcher.useContainer(container);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(palette);

    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("官方公告"), this);
    connect(bar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), QStringLiteral("official_announcements.back")); });

    // The first widget added to a stacked widget becomes the current one, so the page starts out
    // on the loading pane.
    m_loading->showLoading();
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_list);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_stack, 1);

    // A thin bar under the app bar while a pull to refresh runs.
    m_progress->setObjectName(QStringLiteral("official_announcements_refreshing"));
    m_progress->setAccessibleName(QStringLiteral("正在刷新"));
    // The bar lies over the stack, outside the layout, so mouse events have to pass through it.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->setAutoFillBackground(true);
    QPalette progress = m_progress->palette();
    progress.setColor(QPalette::Window, OrvatColors::brand);
    m_progress->setPalette(progress);
    m_progress->hide();

    m_list->setImageLoader(container.read(networkImageLoaderProvider).get());
    connect(m_list, &OfficialAnnouncementListView::announcementActivated, this,
            &OfficialAnnouncementsPage::open);
    connect(m_list, &OfficialAnnouncementListView::refreshRequested, this,
            &OfficialAnnouncementsPage::refresh);
    connect(m_list, &OfficialAnnouncementListView::loadMoreRequested, this,
            [this] { spawn(m_state->loadMore(), QStringLiteral("official_announcements.more")); });
    // Connected to showList() and not to update(), which would hand the provider's first page to
    // the list state again.
    connect(m_state, &AnnouncementListState::changed, this, &OfficialAnnouncementsPage::showList);
    // A failed further page is reported in a toast and leaves the current pane and its rows as
    // they are.
    connect(m_state, &AnnouncementListState::loadMoreFailed, this,
            [this](const QString &text) { OrvatToast::show(this, text, OrvatToastType::Error); });
    // Comes last because update() needs the container, the state and the filled stack.
    m_watcher.updateNow();
}

OfficialAnnouncementsPage::~OfficialAnnouncementsPage() = default;

// Derived from the stack's current widget, so there is no second record of the pane to keep in
// step.
OfficialAnnouncementsPage::Shown OfficialAnnouncementsPage::shown() const
{
    QWidget *current = m_stack->currentWidget();
    if (current == m_error)
        return Shown::error;
    if (current == m_empty)
        return Shown::empty;
    if (current == m_list)
        return Shown::list;
    return Shown::loading;
}

void OfficialAnnouncementsPage::update()
{
    const AsyncValue<AnnouncementPage> &page = m_watcher.watch(officialAnnouncementsProvider);
    // An error counts once nothing is loading, and then it wins over a value still held. While a
    // reload runs after a failure, the page goes on to the loading pane if there is no value, or
    // to the announcements if there is one.
    if (page.hasError() && !page.isLoading()) {
        m_stack->setCurrentWidget(m_error);
        return;
    }
    if (!page.hasValue()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    // Has to precede showList(), which takes its rows from the list state and not from the
    // provider.
    m_state->setFirstPage(page.value());
    showList();
}

void OfficialAnnouncementsPage::showList()
{
    // The test repeats the conditions of update(), so a call from there gets through, while a
    // change of the list state during a failure leaves the error pane up.
    if (m_stack->currentWidget() == m_error || m_stack->currentWidget() == m_loading) {
        // Only a first page moves the page off these states: update() decides.
        const AsyncValue<AnnouncementPage> &page = m_watcher.read(officialAnnouncementsProvider);
        if (!page.hasValue() || (page.hasError() && !page.isLoading()))
            return;
    }
    const QList<AnnouncementSummary> &items = m_state->items();
    if (items.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    using Footer = OfficialAnnouncementModel::Footer;
    // Loading is tested first, so the footer reads as loading even while more pages are known to
    // exist.
    const Footer footer = m_state->isLoadingMore() ? Footer::loading
                          : m_state->hasMore()     ? Footer::loadMore
                                                   : Footer::none;
    OfficialAnnouncementModel *model = m_list->announcementModel();
    // The model is refilled just when the rows or the footer differ. The scroll position is saved
    // before and put back after, so that adding a page does not move the reader; setValue() clamps
    // it to the bar's current range.
    if (model->rows() != items || model->footer() != footer) {
        const int scrolled = m_list->verticalScrollBar() ? m_list->verticalScrollBar()->value() : 0;
        model->setRows(items, footer);
        if (m_list->verticalScrollBar())
            m_list->verticalScrollBar()->setValue(scrolled);
    }
    m_stack->setCurrentWidget(m_list);
}

void OfficialAnnouncementsPage::refresh()
{
    // A second pull during a refresh is dropped, so one reload runs at a time and the first to end
    // does not hide the bar of another.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // No layout manages the bar, so it is placed from the page's current width at the start of a
    // refresh, then raised above the stack.
    m_progress->setGeometry(0, OrvatSecondaryAppBar::preferredHeight, width(), 2);
    m_progress->show();
    m_progress->raise();
    spawn(runRefresh(this, &m_container), QStringLiteral("official_announcements.refresh"));
}

// Static, so the coroutine has no bare pointer to the page; the container is passed separately
// because the page may be gone before the reload ends.
QCoro::Task<> OfficialAnnouncementsPage::runRefresh(QPointer<OfficialAnnouncementsPage> self,
                                                    ProviderContainer *container)
{
    // The exception is swallowed so that the lines below still run. Otherwise m_refreshing would
    // stay true and refresh() would return at once from then on.
    try {
        auto reloading = container->refresh(officialAnnouncementsProvider);
        co_await std::move(reloading);
    } catch (...) {
        // The page shows the failure from the provider.
    }
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->m_progress->hide();
}

// Does not touch the stack: the pane changes when the watcher calls update().
void OfficialAnnouncementsPage::retry()
{
    m_container.invalidate(officialAnnouncementsProvider);
}

void OfficialAnnouncementsPage::open(const AnnouncementSummary &announcement)
{
    // The path is built before the coroutine starts, so the announcement reference need not
    // outlive this call.
    spawn(pushPage(this, AppRoutes::announcementDetailPath(announcement.id)),
          QStringLiteral("official_announcements.open"));
}

} // namespace orvat
