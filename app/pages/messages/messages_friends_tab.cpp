/*
 * Shows friends in letter sections, filters them while the user types and opens a chat with the
 * chosen one. A provider change runs update(), which copies the watched values into members, and
 * applyFriends() then derives the list, the rail letters and the status panel from those members.
 * A new query therefore needs only the second step. The rail and the panel lie over the list
 * outside the layout, so placeOverlays() positions them by hand after each content change or
 * resize. Pull to refresh and F5 share runRefresh(), which lets one run at a time through.
 */
#include "messages_friends_tab.h"

#include "app/api/friend/friend_providers.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/messages/alphabet_rail.h"
#include "app/components/messages/friend_list_view.h"
#include "app/components/messages/messages_status_panel.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/services/offline/refresh_primary_page.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/friend/visible_friends.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/viewmodels/messages/friend_sections.h"
#include "app/viewmodels/messages/messages_text.h"
#include "framework/async/spawn.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Both arguments are taken by value because the coroutine can be suspended after the signal
// handler that started it has returned; references to the handler's temporaries would dangle.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

// The status panel is a child of the list's viewport, so the list has to be created first.
// updateNow() comes last, once the widgets that update() fills exist and their signals are
// connected.
MessagesFriendsTab::MessagesFriendsTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
    , m_search(new OrvatInputField(
          orvatInputDecoration(QStringLiteral("搜索好友"), {}, OrvatInputKind::Search), this))
    , m_list(new FriendListView(this))
    , m_rail(new AlphabetRail(this))
    , m_status(new MessagesStatusPanel(m_list->viewport()))
{
    setObjectName(QStringLiteral("messages-friends-tab"));
    m_watcher.useContainer(container);
    m_search->setObjectName(QStringLiteral("messages-friends-search"));
    m_status->hide();
    m_rail->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 1);

    auto clock = container.read(clockProvider);
    m_list->setClock(clock.get());
    m_list->setImageLoader(container.read(networkImageLoaderProvider).get());
    // The rail floats over the right edge of the list, so the rows are inset by its width and do
    // not run underneath it.
    m_list->setRightInset(AlphabetRail::railWidth);

    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        // The normalized texts are compared, so an edit that normalizes to the same query does not
        // rebuild the list.
        const QString query = normalizedSearchQuery(text);
        if (query == m_query)
            return;
        m_query = query;
        applyFriends();
    });
    connect(m_list, &FriendListView::shortcutActivated, this, [this](FriendListItem::Kind kind) {
        spawn(pushTo(QPointer<QWidget>(this), kind == FriendListItem::Kind::newFriends
                                                  ? AppRoutes::newFriends
                                                  : AppRoutes::chatGroupInvitations),
              QStringLiteral("messages.open_shortcut"));
    });
    connect(m_list, &FriendListView::personActivated, this, &MessagesFriendsTab::openFriend);
    connect(m_list, &FriendListView::activeLetterChanged, m_rail, &AlphabetRail::setActiveLetter);
    connect(m_list, &FriendListView::refreshRequested, this,
            [this] { spawn(refresh(), QStringLiteral("messages.friends_refresh")); });
    connect(m_rail, &AlphabetRail::letterChosen, m_list, &FriendListView::scrollToLetter);
    connect(m_rail, &AlphabetRail::searchChosen, this,
            [this] { m_search->lineEdit()->setFocus(Qt::OtherFocusReason); });
    // Retry invalidates only the friends provider. It does not go through refresh(), so it neither
    // sets m_refreshing nor asks for the remarks and the summary again.
    connect(m_status, &MessagesStatusPanel::actionClicked, this,
            [this] { m_container.invalidate(friendsProvider); });
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The key works only while focus is in this tab or one of its children, which leaves F5 free
    // for other parts of the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this,
            [this] { spawn(refresh(), QStringLiteral("messages.friends_refresh")); });
    setTabOrder(m_search->lineEdit(), m_list);
    m_watcher.updateNow();
}

QLineEdit *MessagesFriendsTab::searchEdit() const
{
    return m_search->lineEdit();
}

void MessagesFriendsTab::update()
{
    const auto &friends = m_watcher.watch(visibleFriendsProvider);
    const auto summary = m_watcher.watch(visibleMessageCenterSummaryProvider);
    m_remarks = m_watcher.watch(friendConversationRemarksProvider).remarks;
    // A missing summary counts as zero, for this badge and the next.
    m_newFriendsBadge = summary ? summary->incomingFriendRequestCount : 0;
    m_groupNoticesBadge = summary ? summary->groupNotificationCount : 0;
    m_loaded = friends.hasValue();
    // An error counts as a failure only while there is no value. If both are present, the friends
    // stay on screen and the panel does not report the error.
    m_failed = !friends.hasValue() && friends.hasError();
    m_friends = friends.hasValue() ? friends.value().items : QList<FriendSummary>();
    applyFriends();
}

void MessagesFriendsTab::applyFriends()
{
    // Sections are rebuilt from the full friend list each time, so clearing the query brings
    // everyone back without a new load.
    const QList<FriendSection> sections = buildFriendSections(m_friends, m_remarks, m_query);
    // The first load shows placeholder rows where the friends will be.
    const int skeletonRows = !m_loaded && !m_failed ? 5 : 0;
    m_list->listModel()->setContent(m_newFriendsBadge, m_groupNoticesBadge, sections, skeletonRows);
    QStringList letters;
    for (const FriendSection &section : sections)
        letters.append(section.letter);
    m_rail->setPresentLetters(letters);
    // Without sections there is no letter to jump to, so the rail goes away, also when a query
    // matches nobody.
    m_rail->setVisible(!letters.isEmpty());
    // The order of these cases matters. Failure and loading come first because m_friends is empty
    // in both and would read as having no friends. The friend list is tested before the sections,
    // so a user without friends sees that message even with a query typed, not the one about no
    // match.
    if (m_failed)
        m_status->show(QStringLiteral("好友列表暂时加载失败"), {}, QStringLiteral("重试"));
    else if (!m_loaded)
        m_status->hide();
    else if (m_friends.isEmpty())
        m_status->show(QStringLiteral("还没有好友"),
                       QStringLiteral("通过搜索用户或接受好友申请后，可在这里查看好友。"));
    else if (sections.isEmpty())
        m_status->show(QStringLiteral("没有匹配的好友"),
                       QStringLiteral("可按昵称或拼音首字母搜索。"));
    else
        m_status->hide();
    // The panel gets its geometry only while visible, so this has to follow the show or hide
    // above.
    placeOverlays();
}

void MessagesFriendsTab::placeOverlays()
{
    const QRect listArea = m_list->geometry();
    const QSize rail = m_rail->sizeHint();
    // QRect::right() is left + width - 1, hence the + 1. For a list at x 0 that is 360 wide and a
    // rail 20 wide, x is 359 + 1 - 20 - 2 = 338, which leaves a gap of 2 pixels at the edge. A
    // rail of 300 in a list of 500 starts 100 down; one of 600 starts at the top and is cut to
    // 500.
    m_rail->setGeometry(listArea.right() + 1 - rail.width() - 2,
                        listArea.top() + std::max(0, (listArea.height() - rail.height()) / 2),
                        rail.width(), std::min(rail.height(), listArea.height()));
    m_rail->raise();
    if (m_status->isVisible()) {
        // The panel starts below the height of two cards and a divider, so the shortcuts stay
        // visible and usable while it shows. These are viewport coordinates, unlike the rail's,
        // because the panel is the viewport's child. A viewport shorter than that offset gives
        // height 0, not a negative one.
        const int top = FriendListView::cardRowHeight * 2 + FriendListView::dividerRowHeight;
        const QWidget *viewport = m_list->viewport();
        m_status->setGeometry(0, top, viewport->width() - AlphabetRail::railWidth,
                              std::max(0, viewport->height() - top));
        m_status->raise();
    }
}

void MessagesFriendsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void MessagesFriendsTab::openFriend(const FriendSummary &person)
{
    // An id of blanks only counts as missing: no chat can be addressed without it, so the user
    // gets a message and no page opens.
    const QString imId = person.imUserId.trimmed();
    if (imId.isEmpty()) {
        OrvatToast::show(this, QStringLiteral("该好友的聊天账号尚未就绪，请稍后再试"),
                         OrvatToastType::Error);
        return;
    }
    // QHash::value() gives an empty string for a friend without a remark, and the nickname then
    // stands next in line as the title.
    const QString remark = m_remarks.value(friendRemarkKey(person.imUserId, person.friendUserId));
    const QString location = AppRoutes::c2cConversationPath(
        imId, firstNonEmpty({remark, person.nickname}), person.avatarUrl);
    spawn(pushTo(QPointer<QWidget>(this), location), QStringLiteral("messages.open_friend"));
}

QCoro::Task<> MessagesFriendsTab::refresh()
{
    return runRefresh(QPointer<MessagesFriendsTab>(this), &m_container);
}

namespace {

// The guards first: a friendship reopened on the service (a request the other
// side accepted) is known from the guard feed, and without it the friend the
// list now holds stays hidden as an ended chat. A run already under way may
// have read the feed before the change, so this one waits for it and reads
// again.
QCoro::Task<> reloadFriends(ProviderContainer *container)
{
    // The provider may hold an empty function, which tests false; the friends provider is then
    // refreshed directly. When the function is set, that direct refresh is skipped.
    const FriendRelationshipSynchronize synchronize =
        container->read(friendRelationshipSynchronizeProvider);
    if (synchronize) {
        co_await synchronize(LocalTermination::Reconcile);
        co_return;
    }
    co_await container->refresh(friendsProvider);
}

// The steps run one after another, and the first two catch their own errors so that a failure in
// one does not stop the next. The summary step has no catch here, so its exception travels up to
// runRefresh(). The last parameter is unused but needed to fit the callback type.
QCoro::Task<> refreshFriends(ProviderContainer *container, QPointer<MessagesFriendsTab> self,
                             StoredCopies)
{
    try {
        co_await reloadFriends(container);
    } catch (...) {
        // The friends list shows its own failure; the remarks still refresh.
    }
    try {
        co_await container->read(friendConversationRemarksProvider.notifier()).refresh();
    } catch (...) {
        // The tab may have been destroyed during the wait, and the toast needs a living widget.
        if (self)
            OrvatToast::show(self, QStringLiteral("好友备注刷新失败，请稍后重试"),
                             OrvatToastType::Error);
    }
    co_await container->read(messageCenterSummaryProvider.notifier()).refreshSilently();
}

} // namespace

QCoro::Task<> MessagesFriendsTab::runRefresh(QPointer<MessagesFriendsTab> self,
                                             ProviderContainer *container)
{
    // A second pull or F5 during a run returns here without starting another load. The flag is set
    // before the first wait, so a call that arrives in the meantime sees it.
    if (!self || self->m_refreshing)
        co_return;
    self->m_refreshing = true;
    self->m_list->setRefreshing(true);
    try {
        // The bind stores copies of the container pointer and the weak tab pointer, leaving only
        // the StoredCopies argument for refreshPrimaryPage() to fill in.
        co_await refreshPrimaryPage<void>(
            *container, std::function<QCoro::Task<>(StoredCopies)>(
                            std::bind(refreshFriends, container, self, std::placeholders::_1)));
    } catch (...) {
        // The list shows its own failure; the pull only has to end below.
    }
    // Success and failure both arrive here, since the catch above swallows the exception. The
    // pointer is checked again because the tab can be gone after the wait; otherwise the flag and
    // the list's indicator are reset together.
    if (!self)
        co_return;
    self->m_refreshing = false;
    self->m_list->setRefreshing(false);
}

} // namespace orvat
