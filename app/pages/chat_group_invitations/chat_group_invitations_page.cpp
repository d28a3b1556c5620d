/*
 * Builds the two-tab invitation page and connects its cards to ChatGroupInvitationsState. The tab
 * view calls buildList for a tab, which creates that tab's paged list state and view and stores
 * both by index; until then those slots are null, so code that reads them checks first. Card
 * clicks go to the state object as spawned tasks. Its changed signal returns through stateChanged,
 * which rebinds the cards with their current busy flags. The join progress card sits in the header
 * of tab 0 and exists only once that tab is built.
 */
#include "chat_group_invitations_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/chat_group_invitations/chat_group_invitation_page_provider.h"
#include "app/viewmodels/chat_group_invitations/chat_group_invitations_state.h"
#include "chat_group_invitation_cards.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

using InvitationPage = CursorPage<ChatGroupInvitationSummary>;

const QString kTag = QStringLiteral("chat_group.invitations_page");

// Paging goes on only while a page says more follow.
PageReader<InvitationPage, ChatGroupInvitationSummary> invitationReader()
{
    return {
        [](const InvitationPage &page) { return page.items; },
        [](const InvitationPage &page) -> PageCursor {
            // A missing cursor and a blank one are treated alike: both become an empty string here
            // and end the paging. With hasMore true and a cursor of "abc " the next page is asked
            // for with "abc"; with hasMore false the cursor is ignored, whatever it holds.
            const QString cursor = page.nextCursor.value_or(QString()).trimmed();
            if (!page.hasMore || cursor.isEmpty())
                return std::nullopt;
            return cursor;
        },
        [](const ChatGroupInvitationSummary &invitation) { return QString::number(invitation.id); },
    };
}

// Pops when there is a page underneath and otherwise goes to the messages route, so that back
// still leads somewhere when this page is the router's first location. A page that is gone or has
// no router ends the task without navigating.
QCoro::Task<> backFrom(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (router->canPop()) {
        co_await router->pop();
        co_return;
    }
    router->go(AppRoutes::messages);
}

// Takes the shared pointer by value so that the coroutine frame keeps the list state alive until
// the refresh ends, even if the page and its m_states are destroyed meanwhile.
QCoro::Task<> refreshList(std::shared_ptr<OrvatPagedListState> state)
{
    co_await state->refresh();
}

// The location is taken by value because the frame must own the string across the suspension; the
// caller's optional is gone by then.
QCoro::Task<> pushChat(QPointer<QWidget> page, QString location)
{
    co_await GuardedNavigation::pushGuarded(page, std::move(location));
}

// Finds the cards in the widget tree, not in the list's data, so the result is what the view
// currently holds as widgets. A null view, meaning a tab not built yet, gives an empty list.
template <typename Card> QList<Card *> cardsOf(const OrvatPagedListView *view)
{
    QList<Card *> out;
    if (!view)
        return out;
    for (Card *card : view->findChildren<Card *>()) {
        // isVisibleTo asks whether the card would show if the view did, so cards are found even
        // while the page itself is hidden or on the other tab. Cards whose invitation id is 0 are
        // left out.
        if (card->isVisibleTo(view) && card->invitation().id != 0)
            out.append(card);
    }
    // findChildren does not return widgets by position, so the order is made here. y() is relative
    // to the parent widget, which makes this top to bottom for cards sharing one parent.
    std::sort(out.begin(), out.end(), [](const Card *a, const Card *b) { return a->y() < b->y(); });
    return out;
}

} // namespace

// The clamped tab is stored first and then given to the tab view, so both start from the same
// index: 5 becomes 1 and -3 becomes 0.
ChatGroupInvitationsPage::ChatGroupInvitationsPage(ProviderContainer &container, int initialTab,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(new ChatGroupInvitationsState(container, this))
    , m_appBar(new OrvatSecondaryAppBar(QStringLiteral("群申请")))
    , m_refresh(nullptr)
    , m_tabs(nullptr)
    , m_selectedTab(std::clamp(initialTab, 0, 1))
{
    setObjectName(QStringLiteral("chat_group_invitations_page"));
    // A plain child widget does not paint its palette's window colour unless this is set, so the
    // colour below depends on it.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);

    m_appBar->backButton()->setToolTip(QStringLiteral("返回"));
    m_appBar->backButton()->setAccessibleName(QStringLiteral("返回"));
    m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新申请"));
    m_refresh->setObjectName(QStringLiteral("chat_group_invitations_refresh"));
    m_appBar->addTrailingWidget(m_refresh);

    // The builder uses m_container and m_state, which the initializer list has already set, so it
    // may run at any moment from here on.
    m_tabs = new OrvatSecondaryTabView(
        {QStringLiteral("待处理"), QStringLiteral("已发出")},
        [this](int index) { return buildList(index); }, m_selectedTab);
    m_tabs->setClock(container.read(clockProvider).get());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_tabs, 1);

    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(backFrom(this), kTag); });
    connect(m_refresh, &OrvatIconButton::clicked, this, &ChatGroupInvitationsPage::refreshSelected);
    connect(m_tabs, &OrvatSecondaryTabView::currentChanged, this,
            [this](int index) { m_selectedTab = index; });
    connect(m_state, &ChatGroupInvitationsState::changed, this,
            &ChatGroupInvitationsPage::stateChanged);
    connect(m_state, &ChatGroupInvitationsState::toast, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
}

ChatGroupInvitationsPage::~ChatGroupInvitationsPage() = default;

OrvatPagedListView *ChatGroupInvitationsPage::list(int tab) const
{
    // Null has two meanings: the index is outside 0..1, or the tab has not been built yet.
    return tab == 0 || tab == 1 ? m_lists[tab] : nullptr;
}

QList<IncomingInvitationCard *> ChatGroupInvitationsPage::incomingCards() const
{
    return cardsOf<IncomingInvitationCard>(m_lists[0]);
}

QList<OutgoingInvitationCard *> ChatGroupInvitationsPage::outgoingCards() const
{
    return cardsOf<OutgoingInvitationCard>(m_lists[1]);
}

void ChatGroupInvitationsPage::refreshSelected()
{
    const int index = m_tabs->currentIndex();
    // A tab that has not been built has no list state to reload, so the click is dropped.
    if (index < 0 || index > 1 || !m_states[index])
        return;
    spawn(refreshList(m_states[index]), kTag);
}

void ChatGroupInvitationsPage::enterReadyGroup()
{
    // The state decides whether the chat can be entered; without a location nothing is pushed.
    if (const std::optional<QString> location = m_state->readyGroupLocation())
        spawn(pushChat(this, *location), kTag);
}

// Creates the state and the view of one tab. The index goes straight into two-element arrays, so
// it must be 0 or 1; 0 takes the incoming branch and 1 the outgoing one.
QWidget *ChatGroupInvitationsPage::buildList(int tab)
{
    const bool incoming = tab == 0;
    const QString direction =
        incoming ? kIncomingChatGroupInvitations : kOutgoingChatGroupInvitations;
    // The direction is part of the provider key beside the cursor, so the two tabs read separate
    // pages even for equal cursors. It is captured by value because the page function is kept
    // after this method returns.
    m_states[tab] = std::make_shared<OrvatPagedListState>(providerPages(
        m_container,
        [direction](const PageCursor &cursor) {
            return chatGroupInvitationPageProvider(ChatGroupInvitationPageKey{cursor, direction});
        },
        invitationReader()));
    // The view holds the callbacks below, so they go through a guarded pointer. If the page is
    // already gone, create still has to return a card and gives an unconnected one, and bind
    // treats the row as not busy.
    QPointer<ChatGroupInvitationsPage> self(this);
    const auto incomingText = [](const ChatGroupInvitationSummary &invitation) {
        return invitation.chatGroupName + QStringLiteral("，") + invitation.counterpartNickname +
               QStringLiteral(" 邀请你加入群聊");
    };
    const auto outgoingText = [](const ChatGroupInvitationSummary &invitation) {
        return invitation.chatGroupName + QStringLiteral("，邀请 ") +
               invitation.counterpartNickname + QStringLiteral(" · ") +
               chatGroupInvitationStatusLabel(invitation.status);
    };
    OrvatPagedList<ChatGroupInvitationSummary> *view = nullptr;
    if (incoming) {
        view = new OrvatPagedList<ChatGroupInvitationSummary>(
            m_states[tab], OrvatWidgetRows<ChatGroupInvitationSummary, IncomingInvitationCard>{
                               .create = [self](QWidget *parent) -> IncomingInvitationCard * {
                                   return self ? self->createIncomingCard(parent)
                                               : new IncomingInvitationCard(parent);
                               },
                               .bind =
                                   [self](IncomingInvitationCard &card,
                                          const ChatGroupInvitationSummary &invitation) {
                                       card.bind(invitation,
                                                 self && self->m_state->isDeciding(invitation.id));
                                   },
                               .text = incomingText});
        view->setObjectName(QStringLiteral("chat_group_invitations_incoming"));
        view->setEmptyText(QStringLiteral("暂无待处理群邀请"));
        // This runs before m_lists[tab] is assigned at the end, so the stateChanged call inside it
        // finds no incoming list and, for this tab, only sets up the progress card.
        auto *header = buildReceivedHeader();
        view->setHeader(header, [self](const QList<ChatGroupInvitationSummary> &items) {
            if (self && self->m_header)
                self->m_header->setCount(items.size());
        });
    } else {
        view = new OrvatPagedList<ChatGroupInvitationSummary>(
            m_states[tab],
            OrvatWidgetRows<ChatGroupInvitationSummary, OutgoingInvitationCard>{
                .create = [self](QWidget *parent) -> OutgoingInvitationCard * {
                    return self ? self->createOutgoingCard(parent)
                                : new OutgoingInvitationCard(parent);
                },
                .bind =
                    [self](OutgoingInvitationCard &card,
                           const ChatGroupInvitationSummary &invitation) {
                        card.bind(invitation, self && self->m_state->isCancelling(invitation.id));
                    },
                .text = outgoingText});
        view->setObjectName(QStringLiteral("chat_group_invitations_outgoing"));
        view->setEmptyText(QStringLiteral("暂无发出的群邀请"));
    }
    view->setClock(m_container.read(clockProvider).get());
    m_lists[tab] = view;
    return view;
}

QWidget *ChatGroupInvitationsPage::buildReceivedHeader()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("chat_group_invitations_received_header"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new InvitationSectionHeader(box);
    m_progressCard = new InvitationJoinProgressCard(box);
    layout->addWidget(m_header);
    layout->addWidget(m_progressCard);
    connect(m_progressCard, &InvitationJoinProgressCard::enterClicked, this,
            &ChatGroupInvitationsPage::enterReadyGroup);
    // Starts the wait again for the same invitation. The progress is read at click time, and if
    // the state no longer has any, the click does nothing.
    connect(m_progressCard, &InvitationJoinProgressCard::manualRefreshClicked, this, [this] {
        if (const auto &progress = m_state->joinProgress())
            spawn(m_state->waitForMembership(progress->invitation), kTag);
    });
    // Without this call the new progress card would stay unbound, and not hidden, until the next
    // changed signal.
    stateChanged();
    return box;
}

// Connections are made once per card, while bind can run many times, so the handlers take the
// invitation from the signal and capture none. The state is held in a QPointer and checked before
// each task is spawned.
IncomingInvitationCard *ChatGroupInvitationsPage::createIncomingCard(QWidget *parent)
{
    auto *card = new IncomingInvitationCard(parent);
    QPointer<ChatGroupInvitationsState> state(m_state);
    connect(card, &IncomingInvitationCard::acceptClicked, this,
            [state](const ChatGroupInvitationSummary &invitation) {
                if (state)
                    spawn(state->decide(invitation, ChatGroupInvitationDecision::accept), kTag);
            });
    connect(card, &IncomingInvitationCard::rejectClicked, this,
            [state](const ChatGroupInvitationSummary &invitation) {
                if (state)
                    spawn(state->decide(invitation, ChatGroupInvitationDecision::reject), kTag);
            });
    return card;
}

// Follows the same pattern as createIncomingCard: one connection per card, with the invitation
// supplied by the signal.
OutgoingInvitationCard *ChatGroupInvitationsPage::createOutgoingCard(QWidget *parent)
{
    auto *card = new OutgoingInvitationCard(parent);
    QPointer<ChatGroupInvitationsState> state(m_state);
    connect(card, &OutgoingInvitationCard::withdrawClicked, this,
            [state](const ChatGroupInvitationSummary &invitation) {
                if (state)
                    spawn(state->withdraw(invitation), kTag);
            });
    return card;
}

// Runs on each state change and once while the received header is built. It refreshes only the
// progress card and the busy flags; the invitations themselves come from the paged lists.
void ChatGroupInvitationsPage::stateChanged()
{
    if (m_progressCard) {
        const auto &progress = m_state->joinProgress();
        // A hidden widget takes no room in the layout, so without progress the header shrinks to
        // its count line.
        m_progressCard->setVisible(progress.has_value());
        if (progress)
            m_progressCard->bind(*progress);
    }
    // Takes every card in the view, hidden ones included, unlike incomingCards.
    for (IncomingInvitationCard *card : m_lists[0]
                                            ? m_lists[0]->findChildren<IncomingInvitationCard *>()
                                            : QList<IncomingInvitationCard *>()) {
        // The first argument is a reference to the card's own m_invitation, so bind must cope with
        // being handed its own member.
        card->bind(card->invitation(), m_state->isDeciding(card->invitation().id));
    }
    for (OutgoingInvitationCard *card : m_lists[1]
                                            ? m_lists[1]->findChildren<OutgoingInvitationCard *>()
                                            : QList<OutgoingInvitationCard *>()) {
        card->bind(card->invitation(), m_state->isCancelling(card->invitation().id));
    }
}

} // namespace orvat
