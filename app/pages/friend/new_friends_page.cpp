/*
 * Shows friend requests in two tabs, received and sent, each backed by its own paged state. A
 * tab's state and view are created together by the tab view's builder and stored in two arrays
 * that share one index, so both slots are null until that tab has been built. Rows send accept,
 * reject and withdraw clicks to one shared actions object, whose busy signal makes the page bind
 * its rows again. A manual refresh first invalidates the first-page provider of the selected
 * direction and then refreshes that direction's state.
 */
#include "new_friends_page.h"

#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/friend/friend_request_row.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/friend/friend_request_actions.h"
#include "app/viewmodels/friend/friend_request_providers.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

using RequestPage = CursorPage<FriendRequestSummary>;

// Gives the slot used in m_states and m_lists and also the tab position, so incoming = 0 and
// outgoing = 1 must match the order of the tab titles in the constructor.
int indexOf(FriendRequestDirection direction)
{
    return direction == FriendRequestDirection::incoming ? 0 : 1;
}

// Takes the shared_ptr by value so the coroutine frame keeps the state alive until the refresh
// ends, even if the page is destroyed meanwhile.
QCoro::Task<> refreshList(std::shared_ptr<OrvatPagedListState> state)
{
    co_await state->refresh();
}

} // namespace

NewFriendsPage::NewFriendsPage(ProviderContainer &container, FriendRequestDirection initialTab,
                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_actions(new FriendRequestActions(container, this))
    , m_tabs(nullptr)
{
    setObjectName(QStringLiteral("new_friends_page"));
    // The builder lambda reaches only m_container and m_actions, both set in the initializer list,
    // plus the two arrays. It never touches m_tabs, so it may run while the tab view is still
    // being constructed.
    m_tabs = new OrvatSecondaryTabView(
        {QStringLiteral("收到的"), QStringLiteral("发出的")},
        [this](int index) {
            return buildList(index == 0 ? FriendRequestDirection::incoming
                                        : FriendRequestDirection::outgoing);
        },
        indexOf(initialTab));
    m_tabs->setClock(container.read(clockProvider).get());
    auto *scaffold = new MineDetailScaffold(QStringLiteral("新的朋友"), m_tabs, nullptr, {}, this);
    auto *refresh = new OrvatAppBarTextAction(QStringLiteral("刷新申请"));
    refresh->setObjectName(QStringLiteral("new_friends_refresh"));
    scaffold->appBar()->addTrailingWidget(refresh);
    connect(refresh, &OrvatAppBarTextAction::clicked, this, &NewFriendsPage::refreshSelected);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // A change of the busy state does not alter the request data, so the existing rows are bound
    // again instead of reloading the pages.
    connect(m_actions, &FriendRequestActions::busyChanged, this, [this] { rebindRows(); });
    connect(m_actions, &FriendRequestActions::notice, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
}

NewFriendsPage::~NewFriendsPage() = default;

OrvatPagedListView *NewFriendsPage::list(FriendRequestDirection direction) const
{
    return m_lists[indexOf(direction)];
}

QList<FriendRequestRow *> NewFriendsPage::rows(FriendRequestDirection direction) const
{
    OrvatPagedListView *view = list(direction);
    QList<FriendRequestRow *> out;
    if (!view)
        return out;
    // Child rows that are hidden, or whose request id is still 0, are left out. isVisibleTo(view)
    // looks only at visibility up to the view, so the answer does not depend on the page itself
    // being on screen.
    for (FriendRequestRow *row : view->findChildren<FriendRequestRow *>()) {
        if (row->isVisibleTo(view) && row->request().id != 0)
            out.append(row);
    }
    // findChildren follows the object tree, not the screen, so sorting by y gives the order from
    // top to bottom.
    std::sort(out.begin(), out.end(),
              [](const FriendRequestRow *a, const FriendRequestRow *b) { return a->y() < b->y(); });
    return out;
}

void NewFriendsPage::refreshSelected()
{
    const int index = m_tabs->currentIndex();
    // Rejects an index outside the two slots, and a tab whose list was never built and so has no
    // state to refresh.
    if (index < 0 || index > 1 || !m_states[index])
        return;
    // The list's first page follows the first-page provider of its direction.
    m_container.invalidate(index == 0 ? incomingFriendRequestsProvider
                                      : outgoingFriendRequestsProvider);
    // Must follow the invalidation, so that the refresh does not read the first page from the old
    // provider value.
    spawn(refreshList(m_states[index]), QStringLiteral("friend.requests_refresh"));
}

QWidget *NewFriendsPage::buildList(FriendRequestDirection direction)
{
    const int index = indexOf(direction);
    const bool incoming = direction == FriendRequestDirection::incoming;
    // The first page has no cursor and is asked for with an empty string in the key; later pages
    // use the cursor they are given. The reader's lambda turns each request's id into text.
    m_states[index] = std::make_shared<OrvatPagedListState>(providerPages(
        m_container,
        [direction](const PageCursor &cursor) {
            return friendRequestPageProvider(
                FriendRequestPageKey{direction, cursor.value_or(QString())});
        },
        cursorPageReader<RequestPage>(
            [](const FriendRequestSummary &request) { return QString::number(request.id); })));
    // The row callbacks are stored in the list, so they hold a guarded pointer and check it before
    // using the page.
    QPointer<NewFriendsPage> self(this);
    auto *view = new OrvatPagedList<FriendRequestSummary>(
        m_states[index],
        OrvatWidgetRows<FriendRequestSummary, FriendRequestRow>{
            .create = [self, incoming](QWidget *parent) -> FriendRequestRow * {
                // If the page is gone, a bare row is still returned so that the list gets a
                // widget, but its buttons are connected to nothing.
                return self ? self->createRow(incoming, parent)
                            : new FriendRequestRow(incoming, parent);
            },
            .bind =
                [self](FriendRequestRow &row, const FriendRequestSummary &request) {
                    row.bind(request, self && self->m_actions->isBusy(request.id));
                },
            .text =
                [](const FriendRequestSummary &request) { return request.counterpartNickname; }});
    view->setObjectName(incoming ? QStringLiteral("friend_requests_incoming")
                                 : QStringLiteral("friend_requests_outgoing"));
    view->setEmptyText(QStringLiteral("暂无好友申请"));
    view->setClock(m_container.read(clockProvider).get());
    // Slot index now holds the view that list(), rows() and rebindRows() look up.
    m_lists[index] = view;
    return view;
}

FriendRequestRow *NewFriendsPage::createRow(bool incoming, QWidget *parent)
{
    auto *row = new FriendRequestRow(incoming, parent);
    QPointer<FriendRequestActions> actions(m_actions);
    // Wraps the coroutine start for the three buttons; a click after the actions object is
    // destroyed does nothing.
    const auto run = [actions](const FriendRequestSummary &request, FriendRequestAction action) {
        if (actions)
            spawn(actions->run(request, action), QStringLiteral("friend.request_action"));
    };
    // The request arrives with the signal and is not captured here, so a row that is later bound
    // to another request needs no new connections.
    connect(row, &FriendRequestRow::acceptClicked, this,
            [run](const FriendRequestSummary &r) { run(r, FriendRequestAction::accept); });
    connect(row, &FriendRequestRow::rejectClicked, this,
            [run](const FriendRequestSummary &r) { run(r, FriendRequestAction::reject); });
    connect(row, &FriendRequestRow::withdrawClicked, this,
            [run](const FriendRequestSummary &r) { run(r, FriendRequestAction::withdraw); });
    return row;
}

void NewFriendsPage::rebindRows()
{
    for (OrvatPagedListView *view : m_lists) {
        if (!view)
            continue;
        // Passes each row its own current request again, so only the busy flag can differ. Hidden
        // rows are included, unlike in rows().
        for (FriendRequestRow *row : view->findChildren<FriendRequestRow *>())
            row->bind(row->request(), m_actions->isBusy(row->request().id));
    }
}

} // namespace orvat
