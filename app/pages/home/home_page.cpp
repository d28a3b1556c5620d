/*
 * Runs the home page: it watches the session key, the home state, the refresh status and the
 * viewer's id, and turns every change into header input and a list of post rows. Taps come back
 * through two sets of callbacks that lead to the view model, to guarded navigation or to the link
 * opener. Foreground refreshes share one guard, whether the user or the tab asked for them;
 * background ones go straight to the view model. Coroutines get the container, key and guard as
 * arguments, and those that need the page again hold it in a QPointer and check it after waiting.
 */
#include "home_page.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/home/home_header.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/home/banner_url_opener.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/offline/refresh_primary_page.h"
#include "app/services/permission/app_startup_permission_requester.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/utils/action_guard.h"
#include "app/viewmodels/home/home_refresh_status.h"
#include "app/viewmodels/home/home_view_model.h"
#include "app/viewmodels/home/home_viewer_creator_id.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"
#include "home_list_header.h"
#include "home_post_row_widget.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <any>
#include <functional>

namespace orvat {

namespace {

constexpr int headerSidePadding = 16;
constexpr int listBottomPadding = 32;

// The white surface the brand header sits on, with its bottom hairline.
class HeaderSurface : public QWidget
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

// The room under the last post.
class ListFoot : public QWidget
{
public:
    using QWidget::QWidget;
    // Only the height counts; a width of 0 makes no demand on the list.
    QSize sizeHint() const override { return {0, listBottomPadding}; }
};

// The arguments are taken by value so that the coroutine's frame owns them. push() gets its
// location by reference, and that string may be gone once this has suspended.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// The container is a plain pointer, so it has to outlive the refresh. An exception from the view
// model passes on to whoever awaits this task.
QCoro::Task<> refreshViewModel(ProviderContainer *container, HomeSessionKey key, bool background)
{
    QCoro::Task<> refresh = container->read(homeViewModelProvider(key).notifier()).refresh(background);
    co_await std::move(refresh);
}

QCoro::Task<> freshCompanionStatus(ProviderContainer *container)
{
    try {
        // Invalidated before the read, so that the future awaited below belongs to the new status
        // and not to the old one.
        container->invalidate(companionStatusProvider);
        const SharedTask<CompanionStatus> pending = container->read(companionStatusProvider.future());
        co_await pending;
    } catch (...) {
        // The card keeps what it showed; the home refresh goes on.
    }
}

// All that a foreground refresh covers, while a background one calls only refreshViewModel().
// Bookings and products are just invalidated, so the end of the refresh does not wait for them.
QCoro::Task<> foregroundWork(ProviderContainer *container, HomeSessionKey key)
{
    container->invalidate(companionBookingsProvider(CompanionBookingQuery::buyerFirstPage()));
    // A catalogue another page shows is read again with the rest.
    container->invalidate(companionProductsProvider);
    // A QCoro task starts running when it is called, so both requests are under way before the
    // first await. If one takes 1 second and the other 3, the wait is about 3 seconds, not 4.
    QCoro::Task<> status = freshCompanionStatus(container);
    QCoro::Task<> home = refreshViewModel(container, key, false);
    // Awaiting this one first is harmless because freshCompanionStatus() swallows its exceptions.
    // If it threw, the await of the home refresh would be skipped.
    co_await std::move(status);
    co_await std::move(home);
}

// Packs the answer into std::any because that is what guarded navigation hands back. openLink()
// casts it to bool again, so the two types have to change together.
QCoro::Task<std::any> askOpener(std::shared_ptr<BannerUrlOpener> opener,
                                std::optional<QString> link)
{
    const bool opened = co_await opener->open(link);
    co_return std::any(opened);
}

} // namespace

// m_guard dereferences m_clock, and members are initialised in the order the class declares them,
// so m_clock has to be declared before m_guard.
HomePage::HomePage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_clock(container.read(clockProvider))
    , m_guard(std::make_shared<ActionGuard>(*m_clock, std::chrono::milliseconds(0)))
    , m_watcher(this, [this] { update(); })
    , m_headerActions(std::make_shared<HomeHeaderActions>())
    , m_rowActions(std::make_shared<HomePostRowActions>())
{
    setObjectName(QStringLiteral("home-page"));
    setAccessibleName(QStringLiteral("首页"));
    // A plain child widget does not paint its own background, so without this the Window colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);
    m_watcher.useContainer(container);

    // The callbacks live in shared objects that the header and the rows also hold, so one could be
    // called after the page is gone. The QPointer is null by then and the call does nothing.
    QPointer<HomePage> self(this);
    m_headerActions->refresh = [self] {
        if (self)
            self->refreshFromUser();
    };
    m_headerActions->treasure = [self] {
        if (self)
            self->push(AppRoutes::treasureCreators);
    };
    m_headerActions->hallOfFame = [self] {
        if (!self)
            return;
        // Works from the state kept by the last update(), or from null when there was no value;
        // the helpers take both.
        const QList<HomeCategory> categories =
            homeShownCategories(self->m_shown ? &*self->m_shown : nullptr);
        const int index = homeShownCategoryIndex(self->m_shown ? &*self->m_shown : nullptr,
                                                 int(categories.size()));
        // value() returns a default category when the index is out of range, so an empty list does
        // not trip an assertion as operator[] could.
        self->push(AppRoutes::hallOfFamePath(categories.value(index).key));
    };
    m_headerActions->openOperation = [self](const HomeBanner &banner) {
        if (self)
            self->openOperation(banner);
    };
    m_headerActions->openSelectedBanner = [self] {
        if (!self || !self->m_key)
            return;
        // The slide on screen is the view model's, which follows the pages.
        const AsyncValue<HomeViewState> async =
            self->m_container.read(homeViewModelProvider(*self->m_key));
        const HomeViewState *state = async.valueOrNull();
        if (!state || state->content.banners.isEmpty())
            return;
        const QList<HomeBanner> &banners = state->content.banners;
        // Keeps a stale index inside the list: with 3 banners, 5 becomes 2 and -1 becomes 0. The
        // check for an empty list has to come first, since the upper bound would otherwise be -1,
        // below the lower one.
        const int index =
            std::clamp(state->selectedBannerIndex, 0, int(banners.size()) - 1);
        self->openOperation(banners[index]);
    };
    // Stores the page in the view model, which is where openSelectedBanner looks it up.
    m_headerActions->bannerPageChanged = [self](int index) {
        if (self)
            self->viewModel().selectBanner(index);
    };
    m_headerActions->selectCategory = [self](int index) {
        if (self)
            self->viewModel().selectCategory(index);
    };
    m_headerActions->openCreator = [self](const HomeCreator &creator) {
        if (self)
            self->push(AppRoutes::creatorDetailPath(creator.id));
    };
    m_headerActions->followCreator = [self](const HomeCreator &creator) {
        if (self)
            self->viewModel().toggleCreatorFollow(creator.id);
    };
    m_rowActions->openPost = [self](const HomePost &post) {
        if (self)
            self->push(AppRoutes::postDetailPath(post.id));
    };
    m_rowActions->followPost = [self](const HomePost &post) {
        if (self)
            self->viewModel().togglePostFollow(post.id);
    };

    auto *surface = new HeaderSurface(this);
    surface->setObjectName(QStringLiteral("home-primary-header-surface"));
    m_homeHeader = new HomeHeader(surface);
    auto *surfaceLayout = new QVBoxLayout(surface);
    // The bottom margin of 1 leaves free the row in which HeaderSurface paints its hairline. On a
    // surface 57 high, that is the row at y = 56.
    surfaceLayout->setContentsMargins(headerSidePadding, 0, headerSidePadding, 1);
    surfaceLayout->addWidget(m_homeHeader);
    connect(m_homeHeader, &HomeHeader::searchRequested, this,
            [this] { push(AppRoutes::search); });

    m_header = new HomeListHeader(m_clock, m_headerActions);
    auto source = std::make_unique<RowListSource<HomePostRow>>();
    // Taken before the unique_ptr moves into the list state, which owns the source from then on.
    // The page may use this pointer only while that state lives.
    m_source = source.get();
    m_source->setOnReload([self] {
        if (self)
            self->refreshFromUser();
    });
    auto state = std::make_shared<OrvatPagedListState>(std::move(source));
    // Converted to a pointer to const, so the rows can call the handlers but not swap them.
    std::shared_ptr<const HomePostRowActions> handlers = m_rowActions;
    OrvatWidgetRows<HomePostRow, HomePostRowWidget> rows{
        .create =
            [this, handlers](QWidget *parent) {
                auto *row = new HomePostRowWidget(handlers, parent);
                // A row says here how high it wants to be at a given width. The answer is stored
                // under the row's key, not its widget, because a widget can be bound to another
                // row later. Publishing again hands the new size to the list.
                connect(row, &HomePostRowWidget::heightWanted, this,
                        [this](const QString &key, int width, int height) {
                            m_measured.insert(key, {width, height});
                            publishRows();
                        });
                return row;
            },
        .bind = [](HomePostRowWidget &widget, const HomePostRow &row) { widget.bind(row); },
        .text =
            [](const HomePostRow &row) {
                switch (row.kind) {
                case HomePostRow::Kind::loading:
                    return QStringLiteral("加载中");
                case HomePostRow::Kind::empty:
                    return QStringLiteral("暂无新人内容，去发现页看看吧");
                case HomePostRow::Kind::post:
                    // A post without a title is described by its creator's name, so the text is
                    // not left blank for it.
                    return row.post.title.isEmpty() ? row.post.creatorName : row.post.title;
                }
                // Reached only by a value outside the three kinds above.
                return QString();
            },
    };
    m_list = new OrvatPagedList<HomePostRow>(std::move(state), std::move(rows), this);
    m_list->setObjectName(QStringLiteral("home-scroll"));
    m_list->setAccessibleName(QStringLiteral("首页"));
    // Loading and empty are rows of this page and errors go to the header, so the list's own end
    // and failure displays are turned off.
    m_list->setEndOfListShown(false);
    m_list->setFailures(PagedListFailures::Hidden);
    m_list->setHeaderWidget(m_header);
    m_list->setFooterWidget(new ListFoot);
    m_list->setClock(m_clock.get());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(surface);
    // The stretch of 1 gives the list all the height that the header surface leaves.
    layout->addWidget(m_list, 1);

    // Has to come last: it runs update(), which uses the header and the source created above.
    m_watcher.updateNow();
}

HomePage::~HomePage() = default;

// Uses the key the page last watched, so that actions reach the same view model whose state is on
// screen. Before the first update() there is none, and the current session key is read instead.
HomeViewModel &HomePage::viewModel() const
{
    const HomeSessionKey key = m_key ? *m_key : m_container.read(homeSessionKeyProvider);
    return m_container.read(homeViewModelProvider(key).notifier());
}

QList<HomePostRowWidget *> HomePage::rowWidgets() const
{
    QList<HomePostRowWidget *> out;
    for (QWidget *widget : m_list->rowWidgets()) {
        if (auto *row = qobject_cast<HomePostRowWidget *>(widget))
            out.append(row);
    }
    // Sorts by position from top to bottom, so callers need not depend on the order in which the
    // list returns its widgets.
    std::sort(out.begin(), out.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return out;
}

// Reads through watch(), not read(), so that a change in any of these values runs it again. The
// session key comes first because it selects the home state to watch: a new session switches the
// page to that session's state.
void HomePage::update()
{
    const HomeSessionKey key = m_watcher.watch(homeSessionKeyProvider);
    m_key = key;
    const AsyncValue<HomeViewState> async = m_watcher.watch(homeViewModelProvider(key));
    const HomeRefreshStatus status = m_watcher.watch(homeRefreshStatusProvider);
    const std::optional<qint64> viewer = m_watcher.watch(homeViewerCreatorIdProvider);

    const HomeViewState *value = async.valueOrNull();
    // Keeps a copy for the hall of fame callback, which runs long after the local value is gone.
    // Without a value it is cleared, so that callback does not use an earlier state.
    if (value)
        m_shown = *value;
    else
        m_shown.reset();

    HomeHeaderInput input;
    input.state = value;
    // A value wins over an error: when a state has both, the header gets only the value.
    input.error = value ? std::exception_ptr() : async.error();
    input.status = &status;
    input.viewerCreatorId = viewer;
    m_header->show(input);
    // Comes after show(), which determines the view. The cache is told only when the view differs
    // from the last one reported, not on every update.
    if (m_header->shownView() != m_reportedView) {
        m_reportedView = m_header->shownView();
        m_container.read(primaryPageCacheProvider)->showView(QStringLiteral("home"), m_reportedView);
    }

    // Kept as a member because publishRows() also runs between updates, whenever a row reports its
    // height.
    m_rows = homePostRows(value, viewer, status.retainingPreviousCategory);
    publishRows();

    const PrimaryTabRevisions revisions = m_watcher.watch(primaryTabRefreshProvider);
    const qint64 revision = revisions.value(homeTab, 0);
    // The first run only notes the revision. A page opened at revision 3 starts no refresh; the
    // step from 3 to 4 does.
    if (!m_refreshRevision) {
        m_refreshRevision = revision;
    } else if (revision != *m_refreshRevision) {
        // Stored before refresh() is called, so if that leads to another update(), the revision
        // already matches and no second refresh starts. A return to 0 is noted too, but refreshes
        // nothing.
        m_refreshRevision = revision;
        if (revision > 0)
            refresh(m_container.read(primaryTabRefreshProvider.notifier())
                        .isBackground(homeTab, revision));
    }
}

void HomePage::publishRows()
{
    // Works on a copy, since the source takes the rows by move and m_rows is needed again for the
    // next height report.
    std::vector<HomePostRow> rows = m_rows;
    // Collects only the sizes of rows still present. If A and B were measured and the list now
    // holds B and C, B keeps its size, A's is dropped and C has none yet.
    QHash<QString, std::pair<int, int>> measured;
    for (HomePostRow &row : rows) {
        if (const auto it = m_measured.constFind(row.key); it != m_measured.constEnd()) {
            row.measuredWidth = it->first;
            row.measuredHeight = it->second;
            measured.insert(row.key, *it);
        }
    }
    // Rows that left the list forget what they asked for.
    m_measured = std::move(measured);
    m_source->setRows(std::move(rows));
}

// The background path skips the guard, so a foreground refresh in progress does not hold it back.
// Both paths fix the key now, so a later change of session does not redirect a refresh already
// started.
void HomePage::refresh(bool background)
{
    const HomeSessionKey key = m_key ? *m_key : m_container.read(homeSessionKeyProvider);
    if (background) {
        spawn(refreshViewModel(&m_container, key, true), QStringLiteral("home.refresh"));
        return;
    }
    spawn(foregroundRefresh(&m_container, key, m_guard), QStringLiteral("home.refresh"));
}

// Needs no page object, so it can finish after the page is destroyed. The shared pointer keeps the
// guard alive until run() returns, and std::bind stores its own copies of the container and the
// key.
QCoro::Task<> HomePage::foregroundRefresh(ProviderContainer *container, HomeSessionKey key,
                                          std::shared_ptr<ActionGuard> guard)
{
    // One foreground refresh at a time from this page.
    co_await guard->run(std::bind(foregroundWork, container, key));
}

void HomePage::refreshFromUser()
{
    ProviderContainer *container = &m_container;
    const HomeSessionKey key = m_key ? *m_key : m_container.read(homeSessionKeyProvider);
    std::shared_ptr<ActionGuard> guard = m_guard;
    // Captures plain values and not the page, because the loader may run after the page has gone.
    // It ignores the stored copies it is given and uses the same guard as refresh(false), so a
    // pull and a tab refresh count as one kind of work.
    std::function<QCoro::Task<>(StoredCopies)> loader = [container, key,
                                                          guard](StoredCopies) {
        return foregroundRefresh(container, key, guard);
    };
    spawn(refreshPrimaryPage<void>(m_container, std::move(loader)),
          QStringLiteral("home.pull_refresh"));
}

void HomePage::push(const QString &location)
{
    spawn(pushTo(QPointer<QWidget>(this), location), QStringLiteral("home.navigate"));
}

// The target decides the way: a route inside the app is pushed, a link goes to the opener, and a
// banner with no target does nothing.
void HomePage::openOperation(const HomeBanner &banner)
{
    const HomeOperationTarget target = homeOperationTarget(banner);
    switch (target.kind) {
    case HomeOperationTarget::Kind::none:
        return;
    case HomeOperationTarget::Kind::push:
        push(target.location);
        return;
    case HomeOperationTarget::Kind::link:
        spawn(openLink(QPointer<HomePage>(this), &m_container, target.link),
              QStringLiteral("home.open_link"));
        return;
    }
}

QCoro::Task<> HomePage::openLink(QPointer<HomePage> self, ProviderContainer *container,
                                 std::optional<QString> link)
{
    // Read before the wait and then held by the bound call, so the opener stays alive while the
    // link is being opened.
    std::shared_ptr<BannerUrlOpener> opener = container->read(bannerUrlOpenerProvider);
    const std::optional<std::any> result = co_await GuardedNavigation::runGuardedNavigation(
        QPointer<QWidget>(self.data()), std::bind(askOpener, opener, link));
    // The page may have been destroyed during the wait, so it is checked before the toast uses it.
    // No result at all ends quietly; only an explicit false shows the message.
    if (!self || !result || !result->has_value())
        co_return;
    if (!std::any_cast<bool>(*result))
        OrvatToast::show(self, QStringLiteral("无法打开该链接"));
}

// The first paint is the sign that the page is on screen. The follow-up is queued, so it runs from
// the event loop after painting and not inside the paint event; m_painted keeps later paints from
// queuing it again.
void HomePage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    QPointer<HomePage> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->afterFirstFrame(); }, Qt::QueuedConnection);
}

void HomePage::afterFirstFrame()
{
    spawn(requestPermissions(QPointer<HomePage>(this), &m_container),
          QStringLiteral("home.permissions"));
}

// Started once, after the first paint. The container is used again after the wait, even when an
// error is logged, so it has to outlive this task.
QCoro::Task<> HomePage::requestPermissions(QPointer<HomePage> self, ProviderContainer *container)
{
    try {
        std::shared_ptr<AppStartupPermissionRequester> requester =
            container->read(appStartupPermissionRequesterProvider);
        co_await requester->request();
        if (!self)
            co_return;
        // The number itself carries no answer; raising it, say from 2 to 3, tells whoever watches
        // it that the permission may have changed. This is skipped if the page has gone.
        container->read(notificationPermissionRevisionProvider.notifier())
            .update([](int revision) { return revision + 1; });
    } catch (...) {
        // The home page works without the answer; the reason goes to the log.
        container->read(loggerProvider)
            .log(QStringLiteral("home.permissions"),
                 QStringLiteral("request_failed error=") +
                     exceptionLogText(std::current_exception()));
    }
}

} // namespace orvat
