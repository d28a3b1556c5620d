/*
 * Shows companion bookings for one scope, either as status tabs with a paged list each or, for the
 * open requests, as a single list with claim actions. The scope and selected tab decide what
 * rebuildBody() puts into the scaffold, and buildList() ties a provider-backed state to a list
 * view for each tab as it is asked for. m_states and m_lists share the tab's index, which is how
 * refreshing and resizing find the right list. Taps on cards and activated rows both end in
 * open(), which pushes the location through the guarded navigation. The scaffold must exist before
 * rebuildBody() runs.
 */
#include "companion_bookings_page.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/utils/action_guard.h"
#include "companion_booking_row.h"
#include "companion_bookings_tabs.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.bookings_page");

// Takes the shared pointer by value, so the coroutine frame keeps the state alive across the await
// even when rebuildBody() drops it from m_states meanwhile.
QCoro::Task<> refreshList(std::shared_ptr<OrvatPagedListState> state)
{
    co_await state->refresh();
}

QCoro::Task<> pushLocation(QPointer<QWidget> page, QString location)
{
    co_await GuardedNavigation::pushGuarded(page, std::move(location));
}

// Splits the width beyond maxContentWidth evenly between both sides. A list 1000 wide gets (1000 -
// 720) / 2 = 140 on each side; one 600 wide would come out at -60, which is raised to 0 so the
// cards use the full width.
QMargins insetsFor(int width)
{
    const int side = std::max(0, (width - CompanionBookingsPage::maxContentWidth) / 2);
    return QMargins(side, 6, side, 12);
}

QString rowText(const CompanionBooking &booking)
{
    // An empty product title falls back to a general one, so the text never starts with the
    // separator: with the label "待付款" it reads "服务订单，待付款".
    const QString title =
        booking.productTitle.isEmpty() ? QStringLiteral("服务订单") : booking.productTitle;
    return title + QStringLiteral("，") + booking.statusLabel();
}

} // namespace

// m_selected is worked out from m_scope, not from the raw argument, so the normalised scope has to
// be initialised first; the member order in the header ensures this. The body is built last
// because rebuildBody() hands it to m_scaffold.
CompanionBookingsPage::CompanionBookingsPage(ProviderContainer &container, const QString &scope,
                                             const QString &statusGroup, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_scope(companionBookingsScope(scope))
    , m_routeGroup(statusGroup)
    , m_selected(companionBookingsInitialTab(m_scope, statusGroup))
    , m_guard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
{
    setObjectName(QStringLiteral("companion_bookings_page"));
    m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新预约"));
    m_refresh->setObjectName(QStringLiteral("companion_bookings_refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this, &CompanionBookingsPage::refreshVisible);

    // Where a service person (or one who would be) goes from the order lists.
    m_workbench = new OrvatAppBarTextAction(QStringLiteral("接单工作台"));
    m_workbench->setObjectName(QStringLiteral("companion_bookings_workbench"));
    m_workbench->setAccessibleName(QStringLiteral("接单工作台"));
    m_workbench->setVisible(m_scope != kCompanionAvailableScope);
    connect(m_workbench, &QAbstractButton::clicked, this,
            [this] { open(AppRoutes::companionProvider); });

    m_scaffold =
        new CompanionScaffold(companionBookingsTitle(m_scope), new QWidget,
                              {m_workbench, m_refresh}, nullptr, CompanionErrorBanner::Shown, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    rebuildBody();
}

// Defaulted here, not in the header, because the unique_ptr needs the complete ActionGuard type to
// delete it and the header only forward-declares it.
CompanionBookingsPage::~CompanionBookingsPage() = default;

QString CompanionBookingsPage::selectedGroup() const
{
    return companionBookingsGroups().value(m_selected).key;
}

QString CompanionBookingsPage::title() const
{
    return m_scaffold->title();
}

OrvatPagedListView *CompanionBookingsPage::list(int tab) const
{
    // The range check comes before the cast to size_t, so -1 or 8 gives null instead of indexing
    // outside the array.
    return tab >= 0 && tab < tabCount ? m_lists[size_t(tab)] : nullptr;
}

OrvatPagedListView *CompanionBookingsPage::visibleList() const
{
    return list(m_selected);
}

void CompanionBookingsPage::setQuery(const QString &scope, const QString &statusGroup)
{
    const QString newScope = companionBookingsScope(scope);
    // Compares with the group the route last gave, not with the tab now shown. If the route said
    // "payment" and the user has since moved to another tab, the same query again leaves that tab
    // and its loaded lists alone.
    if (newScope == m_scope && statusGroup == m_routeGroup)
        return;
    m_scope = newScope;
    m_routeGroup = statusGroup;
    m_selected = companionBookingsInitialTab(m_scope, statusGroup);
    m_scaffold->setTitle(companionBookingsTitle(m_scope));
    m_workbench->setVisible(m_scope != kCompanionAvailableScope);
    rebuildBody();
}

void CompanionBookingsPage::refreshVisible()
{
    // A tab whose list has not been built has no state, and then there is nothing to refresh.
    if (const auto &state = m_states[size_t(m_selected)])
        spawn(refreshList(state), kTag);
}

void CompanionBookingsPage::rebuildBody()
{
    // Every list is built afresh: the old ones, with their states, go with
    // the old body.
    m_states = {};
    // Both arrays are cleared before the new body is built, since buildList() fills them again and
    // eventFilter() must not meet pointers to lists of the old body.
    m_lists = {};
    QWidget *body = nullptr;
    if (m_scope == kCompanionAvailableScope) {
        // The old tab view goes with the old body, so tabs() must stop returning it. Here
        // m_selected is already 0, which matches the one list built below.
        m_tabs = nullptr;
        body = buildList(0);
    } else {
        m_tabs = new OrvatSecondaryTabView(
            companionBookingsTabLabels(), [this](int index) { return buildList(index); },
            m_selected);
        m_tabs->setClock(m_container.read(clockProvider).get());
        connect(m_tabs, &OrvatSecondaryTabView::currentChanged, this,
                [this](int index) { m_selected = index; });
        body = m_tabs;
    }
    m_scaffold->setBody(body);
}

QWidget *CompanionBookingsPage::buildList(int tab)
{
    // Scope and group are copied into locals for the lambdas to capture, so a list keeps loading
    // the query it was built for even after m_scope changes.
    const QString scope = m_scope;
    const QString group = companionBookingsGroups().value(tab).key;
    const bool available = scope == kCompanionAvailableScope;
    auto reader = cursorPageReader<CompanionBookingPage>(
        [](const CompanionBooking &booking) { return booking.id; });
    std::shared_ptr<OrvatPagedListState> state;
    // "all" sends no group and uses the unfiltered provider; the other groups go through the
    // filtered one. The open requests are tab 0, whose key is "all" as well.
    if (available || group == QLatin1String("all")) {
        state = std::make_shared<OrvatPagedListState>(providerPages(
            m_container,
            [scope](const PageCursor &cursor) {
                return companionBookingsProvider(CompanionBookingQuery{scope, cursor});
            },
            std::move(reader)));
    } else {
        state = std::make_shared<OrvatPagedListState>(providerPages(
            m_container,
            [scope, group](const PageCursor &cursor) {
                return companionFilteredBookingsProvider(
                    CompanionFilteredBookingQuery{scope, cursor, group});
            },
            std::move(reader)));
    }
    // The row and activation callbacks hold this guarded pointer and do nothing once the page is
    // gone.
    QPointer<CompanionBookingsPage> self(this);
    CompanionBookingRowOptions options;
    options.allowMessages = !available;
    options.withActions = available;
    options.guard = available ? m_guard.get() : nullptr;
    ProviderContainer *container = &m_container;
    auto *view = new OrvatPagedList<CompanionBooking>(
        state, OrvatWidgetRows<CompanionBooking, CompanionBookingRow>{
                   .create =
                       [container, options, self](QWidget *parent) {
                           return new CompanionBookingRow(
                               *container, options,
                               [self](const QString &location) {
                                   if (self)
                                       self->open(location);
                               },
                               parent);
                       },
                   .bind = [](CompanionBookingRow &row,
                              const CompanionBooking &booking) { row.bind(booking); },
                   .text = rowText});
    view->setObjectName(QStringLiteral("companion_bookings_list_") + group);
    view->setAccessibleName(companionBookingsTitle(scope));
    view->setEmptyText(companionBookingsEmptyText(scope, group));
    view->setClock(m_container.read(clockProvider).get());
    // The view has not been laid out yet, so these insets are a first value; the event filter
    // installed next corrects them on resize.
    view->setInsets(insetsFor(view->width()));
    view->installEventFilter(this);
    view->onItemActivated([self](const CompanionBooking &booking) {
        if (self)
            self->open(companionCardDestination(booking));
    });
    m_states[size_t(tab)] = std::move(state);
    m_lists[size_t(tab)] = view;
    return view;
}

bool CompanionBookingsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        for (OrvatPagedListView *list : m_lists) {
            if (list && list == watched) {
                const int width = static_cast<QResizeEvent *>(event)->size().width();
                // The left inset last applied is kept as a property on the list, and an unset
                // property reads as 0. Going from 600 to 700 wide leaves the side at 0 and skips
                // setInsets(), while going from 700 to 800 changes it to 40.
                const QMargins insets = insetsFor(width);
                // Only a change of the centring touches the rows' layout.
                if (list->property("companionSide").toInt() != insets.left()) {
                    list->setProperty("companionSide", insets.left());
                    list->setInsets(insets);
                }
            }
        }
    }
    // The event is only observed: passing it to the base keeps the resize going on to the list
    // itself.
    return QWidget::eventFilter(watched, event);
}

void CompanionBookingsPage::open(const QString &location)
{
    spawn(pushLocation(this, location), kTag);
}

} // namespace orvat
