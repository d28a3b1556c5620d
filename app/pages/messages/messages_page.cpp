/*
 * Hosts the chats and friends tabs under a shared bar with badges and a create menu. Clicks,
 * sideways scrolling and the remembered tab all lead to setCurrentTab(), which switches the stack
 * and lets tabChanged() report the view and store the choice. Two watchers keep separate jobs
 * apart: one follows the user's right to create groups, the other the badge counts. Sideways
 * movement from either list or the page itself is gathered in sideways(), where the inner tabs
 * come before the outer swipe.
 */
#include "messages_page.h"

#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/messages/conversation_list_view.h"
#include "app/components/messages/friend_list_view.h"
#include "app/components/messages/message_create_menu.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/models/notification/messages_badge_counts.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/viewmodels/messages/messages_chats_source.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "messages_chats_tab.h"
#include "messages_friends_tab.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QWheelEvent>

namespace orvat {

namespace {

// The bar above the tabs: its bottom line runs under the create button too.
class MessagesBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), OrvatColors::surface);
        // Painted after the background, on the lowest pixel row: in a bar 44 high that is y = 43.
        painter.fillRect(QRect(0, height() - 1, width(), 1), OrvatColors::outline);
    }
};

// Every index other than chatsTab gives the friends view, so callers have to pass a valid tab.
QString viewOf(int index)
{
    return index == MessagesPage::chatsTab ? QStringLiteral("messages:chats")
                                           : QStringLiteral("messages:friends");
}

// Wraps work whose failure should not reach spawn(). The task is taken by value and moved into the
// await, so this coroutine owns it until it ends.
QCoro::Task<> ignoreFailure(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // Remarks are a nicety: without them rows show the peers' own names.
    }
}

QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

MessagesPage::MessagesPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { updateUser(); })
    , m_badges(this, [this] { updateBadges(); })
    , m_remembered(std::make_shared<RememberedPrimaryTab>(container.read(primaryPageCacheProvider),
                                                          QStringLiteral("messages")))
    , m_tabBar(new OrvatSecondaryTabBar({QStringLiteral("聊天"), QStringLiteral("好友")}, chatsTab,
                                        nullptr, OrvatTabBarLayout::Compact, this))
    , m_stack(new QStackedWidget(this))
    , m_chats(new MessagesChatsTab(container, m_stack))
    , m_friends(new MessagesFriendsTab(container, m_stack))
    , m_swipe(
          container.read(clockProvider), [this] { return lineEditFocusedWithin(this); },
          [this](PrimaryTabSwipeDirection direction) { m_swipeConsumer.handOver(direction); })
    , m_swipeConsumer(this, messagesTab, [this](PrimaryTabSwipeDirection direction) {
        // Tells whether the page itself can still move that way: left while on chats, right while
        // on friends.
        return direction == PrimaryTabSwipeDirection::left ? m_index < friendsTab
                                                           : m_index > chatsTab;
    })
{
    setObjectName(QStringLiteral("messages-page"));
    setAccessibleName(QStringLiteral("消息"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(palette);
    m_watcher.useContainer(container);
    m_badges.useContainer(container);
    m_tabBar->setClock(container.read(clockProvider).get());

    QPointer<MessagesPage> self(this);
    m_create = new MessageCreateMenu(
        [self](MessageCreateAction action) {
            if (!self)
                return;
            // Any action other than scan and addFriend falls through to the page for creating a
            // group.
            const QString location = action == MessageCreateAction::scan ? AppRoutes::groupQrScan
                                     : action == MessageCreateAction::addFriend
                                         ? AppRoutes::addFriend
                                         : AppRoutes::createChatGroup;
            spawn(pushTo(QPointer<QWidget>(self.data()), location),
                  QStringLiteral("messages.create_action"));
        },
        false, false, this);

    auto *barWidget = new MessagesBar(this);
    auto *bar = new QHBoxLayout(barWidget);
    bar->setContentsMargins(0, 0, 12, 0);
    bar->setSpacing(0);
    bar->addWidget(m_tabBar, 1);
    bar->addWidget(m_create, 0, Qt::AlignVCenter);
    // The order of adding must match chatsTab and friendsTab, because setCurrentTab() passes the
    // tab index straight to the stack.
    m_stack->addWidget(m_chats);
    m_stack->addWidget(m_friends);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(barWidget);
    layout->addWidget(m_stack, 1);
    setTabOrder(m_tabBar, m_create);
    setTabOrder(m_create, m_chats->searchEdit());

    connect(m_tabBar, &OrvatSecondaryTabBar::tabSelected, this, &MessagesPage::setCurrentTab);
    connect(m_chats->listView(), &ConversationListView::sidewaysScrolled, this,
            &MessagesPage::sideways);
    connect(m_friends->listView(), &FriendListView::sidewaysScrolled, this,
            &MessagesPage::sideways);

    // The provider can yield null, in which case returning to the app does not trigger a refresh
    // of the remarks.
    if (AppLifecycle *lifecycle = container.read(appLifecycleProvider)) {
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::Resumed)
                refreshFriendRemarks();
        });
    }
    m_watcher.listen(sessionIdentityProvider, [self](const SessionIdentity &) {
        // The zero timer moves the refresh out of the listener call into a later pass of the event
        // loop, and refreshFriendRemarks() checks the session as it is by then. The page is the
        // timer's context, so destroying it drops the pending call.
        QTimer::singleShot(0, self.data(), [self] {
            if (self)
                self->refreshFriendRemarks();
        });
    });

    // tabChanged() reports a view only when the tab changes, so the one shown at the start is
    // reported here.
    container.read(primaryPageCacheProvider)
        ->showView(QStringLiteral("messages"), viewOf(chatsTab));
    if (container.read(sessionStoreProvider).isAuthenticated()) {
        spawn(ignoreFailure(
                  container.read(chatGroupConversationRemarksProvider.notifier()).refresh()),
              QStringLiteral("messages.group_remarks"));
        spawn(ignoreFailure(
                  container.read(friendConversationRemarksProvider.notifier()).ensureLoaded()),
              QStringLiteral("messages.friend_remarks"));
    }
    // The coroutine gets its own shared pointer to the remembered tab, so the lookup can finish
    // even if the page is destroyed first.
    spawn(restoreTab(self, m_remembered), QStringLiteral("messages.restore_tab"));
    m_watcher.updateNow();
    m_badges.updateNow();
}

MessagesPage::~MessagesPage()
{
    // The callbacks given to m_swipe capture this page, so the gesture is cancelled while the
    // members still exist.
    m_swipe.cancel();
}

QCoro::Task<> MessagesPage::restoreTab(QPointer<MessagesPage> self,
                                       std::shared_ptr<RememberedPrimaryTab> remembered)
{
    std::optional<QString> restored;
    try {
        restored = co_await remembered->restore();
    } catch (...) {
        // No remembered tab: the page stays on its first one.
    }
    // The page may have gone during the wait, or nothing was stored; either way there is nothing
    // to switch.
    if (!self || !restored)
        co_return;
    bool ok = false;
    const int index = restored->toInt(&ok);
    // toInt() returns 0 for text that is not a number, so ok is tested too; otherwise a stored "x"
    // would be read as index 0.
    if (!ok || (index != chatsTab && index != friendsTab))
        co_return;
    // While the flag is set, tabChanged() does not store the choice, since it was just read from
    // there. setCurrentTab() runs without a wait in between, so a user's own click cannot fall
    // inside this span.
    self->m_restoring = true;
    self->setCurrentTab(index);
    self->m_restoring = false;
}

void MessagesPage::updateUser()
{
    const auto users = m_watcher.watch(ovUserManagerProvider);
    // Cuts the link to the previous manager first; otherwise each update would add a connection,
    // and an old manager could still set the menu. On the first run the handle is empty and the
    // call does nothing.
    disconnect(m_userConnection);
    if (users) {
        OVUserManager *manager = users.get();
        m_userConnection = connect(manager, &OVUserManager::changed, this, [this, manager] {
            m_create->setCanCreateGroup(manager->canCreateChatGroup());
        });
    }
    // The signal covers later changes only, so the current right is applied here. Without a
    // manager, creating groups is off.
    m_create->setCanCreateGroup(users && users->canCreateChatGroup());
}

void MessagesPage::updateBadges()
{
    // The chats counted are the ones the chats tab shows: the page reads the
    // list only through its source, whoever owns the list behind it.
    const auto source = m_badges.watch(messagesChatsSourceProvider);
    // Reconnects only when the source object is a different one, so repeated updates keep a single
    // connection. Later changes inside the same source arrive through its signal and schedule
    // another update.
    if (source != m_badgeSource) {
        disconnect(m_badgeSourceConnection);
        m_badgeSource = source;
        if (m_badgeSource)
            m_badgeSourceConnection = connect(m_badgeSource.get(), &MessagesChatsSource::changed,
                                              this, [this] { m_badges.scheduleUpdate(); });
    }
    // Without a source the conversations count as an empty list, so the badges are still set and
    // do not keep old numbers.
    const MessagesBadgeCounts counts = MessagesBadgeCounts::of(
        m_badgeSource ? m_badgeSource->state().conversations : QList<ImConversation>(),
        m_badges.watch(visibleMessageCenterSummaryProvider));
    m_tabBar->strip()->setBadge(chatsTab, badgeCount(counts.chats));
    m_tabBar->strip()->setBadge(friendsTab, badgeCount(counts.friends));
}

void MessagesPage::setCurrentTab(int index)
{
    if (index != chatsTab && index != friendsTab)
        return;
    // The bar is brought in line before the check for an unchanged index, because a swipe or the
    // remembered tab calls this without going through the bar.
    if (m_tabBar->selectedIndex() != index)
        m_tabBar->setSelectedIndex(index);
    if (index == m_index)
        return;
    // The index is stored before tabChanged() runs, so code reached from there already sees the
    // new tab.
    m_index = index;
    m_stack->setCurrentIndex(index);
    tabChanged(index);
}

void MessagesPage::tabChanged(int index)
{
    // A row left open sideways would still be open on return, so it is closed when leaving the
    // chats.
    if (index != chatsTab)
        m_chats->closeOpenRow();
    m_container.read(primaryPageCacheProvider)->showView(QStringLiteral("messages"), viewOf(index));
    if (!m_restoring)
        spawn(m_remembered->select(QString::number(index)),
              QStringLiteral("messages.remember_tab"));
}

void MessagesPage::refreshFriendRemarks()
{
    // Resuming the app and a change of identity both lead here, possibly while signed out, when
    // there are no remarks to fetch.
    if (!m_container.read(sessionStoreProvider).isAuthenticated())
        return;
    spawn(ignoreFailure(m_container.read(friendConversationRemarksProvider.notifier()).refresh()),
          QStringLiteral("messages.friend_remarks"));
}

void MessagesPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_swipeConsumer.attach();
}

void MessagesPage::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // Mostly vertical or exactly diagonal movement is left to the base class; only clearly
    // sideways scrolling switches tabs.
    if (std::abs(angle.x()) <= std::abs(angle.y())) {
        QWidget::wheelEvent(event);
        return;
    }
    // Pixel distances are used when the device reports them. Otherwise the angle is scaled: one
    // usual wheel notch is 120 units, which gives 120 / 4 = 30. With inverted scrolling the sign
    // is turned round, so the direction follows the device's movement and not the content's.
    const qreal dx = event->pixelDelta().isNull() ? angle.x() / 4.0 : event->pixelDelta().x();
    sideways(event->inverted() ? -dx : dx, event->phase() == Qt::ScrollEnd);
    event->accept();
}

void MessagesPage::sideways(qreal delta, bool ended)
{
    // The inner tabs take the swipe first.
    const qreal dragged = m_swipe.dragged() + delta;
    if (m_index == chatsTab && dragged <= -PrimaryTabBoundarySwipe::threshold) {
        m_swipe.cancel();
        setCurrentTab(friendsTab);
        return;
    }
    if (m_index == friendsTab && dragged >= PrimaryTabBoundarySwipe::threshold) {
        m_swipe.cancel();
        setCurrentTab(chatsTab);
        return;
    }
    // Reached when the threshold is not met, or when the drag points outwards, such as right from
    // chats. The gesture then tracks the step itself, and its callback hands an outward swipe to
    // m_swipeConsumer.
    m_swipe.move(delta, ended, m_index, chatsTab, friendsTab);
}

} // namespace orvat
