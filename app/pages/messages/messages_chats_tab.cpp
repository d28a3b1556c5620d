/*
 * Fills the chat list from watched providers and carries out what the user does with its rows.
 * update gathers names, pictures and counts, turns conversations into m_rows and builds the fixed
 * entries; applyRows then filters by the search text and writes the model, so typing repeats just
 * that second half. Row actions arrive as keys, are looked up in m_rows and go on in static
 * coroutines, which hold the tab weakly because it can be destroyed while they wait. The status
 * panel lies over the list's viewport and is placed by hand below the fixed entries.
 */
#include "messages_chats_tab.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/friend/friend_providers.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/messages/conversation_delete_swipe.h"
#include "app/components/messages/conversation_list_view.h"
#include "app/components/messages/messages_status_panel.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/services/offline/refresh_primary_page.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/friend/visible_friends.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/stores/messages/chat_group_conversation_profile_lookup.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/viewmodels/messages/messages_chats_source.h"
#include "app/viewmodels/messages/messages_text.h"
#include "framework/async/spawn.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

using Kind = ConversationListItem::Kind;

// The parameters are taken by value, so they live in the coroutine's frame; references to a
// caller's temporaries would dangle after the first wait.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

MessagesChatsTab::MessagesChatsTab(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
    , m_search(new OrvatInputField(
          orvatInputDecoration(QStringLiteral("搜索聊天"), {}, OrvatInputKind::Search), this))
    , m_clear(new QToolButton(this))
    , m_connecting(new QProgressBar(this))
    , m_list(new ConversationListView(this))
    , m_status(new MessagesStatusPanel(m_list->viewport()))
{
    setObjectName(QStringLiteral("messages-chats-tab"));
    m_watcher.useContainer(container);
    m_search->setObjectName(QStringLiteral("messages-chats-search"));
    m_clear->setText(QStringLiteral("清除"));
    m_clear->setAccessibleName(QStringLiteral("清除搜索"));
    m_clear->setToolTip(QStringLiteral("清除搜索"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->hide();
    m_connecting->setObjectName(QStringLiteral("messages-connecting"));
    m_connecting->setAccessibleName(QStringLiteral("正在连接"));
    // An empty range turns the bar into a busy indicator that shows no progress value.
    m_connecting->setRange(0, 0);
    m_connecting->setTextVisible(false);
    m_connecting->setFixedHeight(2);
    m_connecting->hide();
    // The panel is a child of the list's viewport and belongs to no layout, so placeStatus has to
    // give it its geometry.
    m_status->hide();

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->setSpacing(8);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(searchRow);
    layout->addWidget(m_connecting);
    layout->addWidget(m_list, 1);

    auto clock = container.read(clockProvider);
    m_list->setClock(clock.get());
    m_list->setImageLoader(container.read(networkImageLoaderProvider).get());

    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        // The clear button follows the raw text, while the rows follow the normalized query. An
        // edit that normalizes to the same query leaves the model untouched.
        const QString query = normalizedSearchQuery(text);
        if (query == m_query)
            return;
        m_query = query;
        applyRows();
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->lineEdit()->clear(); });
    connect(m_list, &ConversationListView::entryActivated, this, &MessagesChatsTab::openEntry);
    connect(m_list, &ConversationListView::conversationActivated, this,
            &MessagesChatsTab::openConversation);
    connect(m_list, &ConversationListView::avatarActivated, this, &MessagesChatsTab::openProfile);
    connect(m_list, &ConversationListView::deleteRequested, this,
            &MessagesChatsTab::deleteConversation);
    connect(m_list, &ConversationListView::refreshRequested, this,
            [this] { spawn(refresh(), QStringLiteral("messages.chats_refresh")); });
    connect(m_status, &MessagesStatusPanel::actionClicked, this, [this] {
        // A retry reloads the conversations alone; F5 and the list's own refresh request go
        // through the wider refresh below.
        if (m_source)
            spawn(m_source->refresh(), QStringLiteral("messages.chats_retry"));
    });
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is anywhere inside this tab, and not when it is in another part of
    // the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this,
            [this] { spawn(refresh(), QStringLiteral("messages.chats_refresh")); });

    setTabOrder(m_search->lineEdit(), m_clear);
    setTabOrder(m_clear, m_list);
    // Comes last because the first update writes to the list, the connecting bar and the status
    // panel, which must be set up and wired by then.
    m_watcher.updateNow();
}

MessagesChatsTab::~MessagesChatsTab() = default;

QLineEdit *MessagesChatsTab::searchEdit() const
{
    return m_search->lineEdit();
}

// Rebuilds everything the tab shows. It runs from the watcher, so each provider watched here can
// bring it about again.
void MessagesChatsTab::update()
{
    const auto source = m_watcher.watch(messagesChatsSourceProvider);
    // The old connection is cut before the source is swapped; otherwise a source still held
    // elsewhere would go on triggering updates here. Changes inside a source arrive through its
    // signal, while the watch covers its replacement.
    if (source != m_source) {
        disconnect(m_sourceConnection);
        m_source = source;
        if (m_source)
            m_sourceConnection = connect(m_source.get(), &MessagesChatsSource::changed, this,
                                         [this] { m_watcher.scheduleUpdate(); });
    }
    const auto summary = m_watcher.watch(visibleMessageCenterSummaryProvider);
    const ImConnectionState connection = m_watcher.watch(imConnectionStateProvider);
    const auto &friends = m_watcher.watch(visibleFriendsProvider);
    const auto &profiles = m_watcher.watch(chatGroupConversationProfilesProvider);
    const auto &membershipRefreshes = m_watcher.watch(chatGroupMembershipProfileRefreshesProvider);
    const auto &profileOverrides = m_watcher.watch(chatGroupConversationProfileOverridesProvider);

    MessagesChatLookups lookups;
    lookups.groupTitleOverrides = m_watcher.watch(chatGroupTitleOverridesProvider);
    lookups.groupAvatarOverrides = m_watcher.watch(chatGroupAvatarOverridesProvider);
    lookups.groupRemarks = m_watcher.watch(chatGroupConversationRemarksProvider).remarks;
    lookups.friendRemarks = m_watcher.watch(friendConversationRemarksProvider).remarks;
    if (const auto *page = friends.valueOrNull()) {
        // Friends are indexed by their trimmed IM id. A blank id is left out, since it would
        // collect unrelated people under one key.
        for (const FriendSummary &person : page->items) {
            const QString imId = person.imUserId.trimmed();
            if (!imId.isEmpty())
                lookups.friendsByImId.insert(imId, person);
        }
    }
    // Later layers win, because insert replaces the value under a key: overrides first, then
    // loaded profiles, then membership refreshes. A group found in all three ends with the
    // refreshed profile.
    lookups.groupProfiles = profileOverrides;
    if (const auto *loaded = profiles.valueOrNull()) {
        for (auto it = loaded->cbegin(); it != loaded->cend(); ++it)
            lookups.groupProfiles.insert(it.key(), it.value());
    }
    for (auto it = membershipRefreshes.cbegin(); it != membershipRefreshes.cend(); ++it) {
        // An entry without a value leaves the profile from the earlier layers as it is.
        if (it.value())
            lookups.groupProfiles.insert(it.key(), *it.value());
    }

    m_connecting->setVisible(connection == ImConnectionState::connecting);

    const MessagesChatsState state = m_source ? m_source->state() : MessagesChatsState{};
    // Once the profiles are in, a group whose profile has no picture looks
    // itself up (rare: a new group, or one the profiles missed).
    if (profiles.valueOrNull()) {
        for (const ImConversation &conversation : state.conversations) {
            const QString target = conversation.key.targetId.trimmed();
            if (conversation.key.kind != ImConversationKind::group || target.isEmpty())
                continue;
            const auto known = lookups.groupProfiles.constFind(target);
            // A null pointer stands for a group that has no profile at all, as opposed to one
            // whose profile lacks a picture.
            if (hasChatGroupConversationAvatar(
                    known == lookups.groupProfiles.cend() ? nullptr : &known.value()))
                continue;
            // There are two levels to unpack: the lookup may still be loading or have failed, and
            // once loaded it may have found nothing. In both cases the group keeps what the layers
            // above gave it.
            const auto &found = m_watcher.watch(chatGroupConversationProfileLookupProvider(target));
            if (const auto *value = found.valueOrNull(); value && *value)
                lookups.groupProfiles.insert(target, **value);
        }
    }
    // Read once, so that every row is measured against the same moment.
    const QDateTime now = m_container.read(clockProvider)->nowUtc();
    m_rows.clear();
    m_rows.reserve(state.conversations.size());
    for (const ImConversation &conversation : state.conversations)
        m_rows.append(messagesChatRowOf(conversation, lookups, now));

    QList<ConversationListItem> entries;
    ConversationListItem announcements;
    announcements.kind = Kind::announcements;
    announcements.title = QStringLiteral("Sorvane 官方公告");
    announcements.subtitle = QStringLiteral("查看平台公告、活动与创作者招募信息");
    // Without a summary the badges count 0.
    announcements.badge = summary ? summary->announcementUnreadCount : 0;
    ConversationListItem system;
    system.kind = Kind::systemMessages;
    system.title = QStringLiteral("系统消息");
    system.subtitle = QStringLiteral("您有新的系统通知");
    system.badge = summary ? summary->systemMessageUnreadCount : 0;
    entries << announcements << system;
    // placeStatus measures this many rows from the top of the model to find where the panel
    // starts, so the fixed entries have to come first.
    m_entryRows = int(entries.size());

    // An error shows its layout only when there is nothing to show beside it.
    m_status->hide();
    if (!state.hasData && state.error) {
        // Errors from the IM client carry a message that is shown to the user; others get a
        // general text.
        m_status->show(state.error->fromImClient
                           ? QStringLiteral("会话列表加载失败：") + state.error->message
                           : QStringLiteral("会话列表加载失败，请重试"),
                       {}, QStringLiteral("重新连接"));
        // With the rows gone, the list under the panel holds just the two fixed entries, and row
        // actions find nothing to act on.
        m_rows.clear();
    }
    m_entries = entries;
    applyRows();
}

// Runs at the end of update and by itself when the query changes. It therefore reads the source's
// state afresh and takes the rows and entries from the members.
void MessagesChatsTab::applyRows()
{
    // One change of the model per update, so an open row stays open.
    QList<ConversationListItem> items = m_entries;
    const MessagesChatsState state = m_source ? m_source->state() : MessagesChatsState{};
    const bool failedEmpty = !state.hasData && state.error;
    // Neither data nor an error means the first load is still going on: five placeholders follow
    // the entries and the query is ignored.
    if (!state.hasData && !state.error) {
        for (int i = 0; i < 5; ++i) {
            ConversationListItem item;
            item.kind = Kind::skeleton;
            items.append(item);
        }
        m_list->listModel()->setItems(items);
        placeStatus();
        return;
    }
    const QList<MessagesChatRow> shown = filterChatRows(m_rows, m_query);
    for (const MessagesChatRow &row : shown) {
        ConversationListItem item;
        item.kind = Kind::conversation;
        item.chat = row;
        items.append(std::move(item));
    }
    m_list->listModel()->setItems(items);
    // The error panel that update has put up must survive, so the texts for an empty list are left
    // out in that case.
    if (!failedEmpty) {
        // m_rows is tested before the filtered list, to tell an empty account from a search
        // without hits. No rows gives the first text whatever the query is; three rows of which
        // none match gives the second.
        if (m_rows.isEmpty())
            m_status->show(QStringLiteral("还没有聊天消息"),
                           QStringLiteral("关注创作者、加入社群或添加好友后，在这里开始聊天。"));
        else if (shown.isEmpty())
            m_status->show(QStringLiteral("未找到相关聊天"),
                           QStringLiteral("可搜索聊天名称或最近一条消息"));
        else
            m_status->hide();
    }
    placeStatus();
}

void MessagesChatsTab::placeStatus()
{
    if (!m_status->isVisible())
        return;
    // QRect::bottom is the last pixel inside, hence the 1. Two entries of 72 pixels end at 71 and
    // 143, so top becomes 144, and a viewport of 600 leaves 456 for the panel. Starting from 0
    // keeps the panel inside the viewport when the entries are scrolled out above.
    int top = 0;
    for (int row = 0; row < m_entryRows; ++row)
        top = std::max(top, m_list->visualRect(m_list->listModel()->index(row)).bottom() + 1);
    const QWidget *viewport = m_list->viewport();
    m_status->setGeometry(0, top, viewport->width(), std::max(0, viewport->height() - top));
    m_status->raise();
}

void MessagesChatsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeStatus();
}

void MessagesChatsTab::closeOpenRow()
{
    m_list->swipe()->close();
}

// Searches the unfiltered rows and returns null for an unknown key. The pointer goes into m_rows
// and is valid until the next update, so callers copy the row before they start a coroutine.
const MessagesChatRow *MessagesChatsTab::rowOf(const QString &key) const
{
    for (const MessagesChatRow &row : m_rows) {
        if (row.key.value() == key)
            return &row;
    }
    return nullptr;
}

void MessagesChatsTab::openEntry(ConversationListItem::Kind kind)
{
    // Whatever is not the announcements entry leads to the system messages.
    const QString location = kind == Kind::announcements ? AppRoutes::officialAnnouncementsPath()
                                                         : AppRoutes::systemMessagesPath();
    spawn(pushTo(QPointer<QWidget>(this), location), QStringLiteral("messages.open_entry"));
}

void MessagesChatsTab::openConversation(const QString &key)
{
    const MessagesChatRow *row = rowOf(key);
    if (!row)
        return;
    if (!row->isGroup()) {
        const QString location = AppRoutes::c2cConversationPath(
            row->key.targetId.trimmed(), row->routeTitle, row->routeAvatarUrl);
        spawn(pushTo(QPointer<QWidget>(this), location),
              QStringLiteral("messages.open_conversation"));
        return;
    }
    // A direct chat opens from the row alone. A group route also needs the group's own id, which
    // the row does not supply, so it has to be fetched first.
    spawn(runOpenGroup(QPointer<MessagesChatsTab>(this), &m_container, *row),
          QStringLiteral("messages.open_group"));
}

namespace {

// Looks the group up and opens it; a failure or a missing group ends in a toast and an empty
// result. The container is a plain pointer used again after the wait, so it has to outlive this
// coroutine.
QCoro::Task<std::any> findAndOpenGroup(QPointer<MessagesChatsTab> self,
                                       ProviderContainer *container, MessagesChatRow row)
{
    const auto repository = container->read(chatGroupRepositoryProvider);
    std::optional<ChatGroupDetail> group;
    try {
        group = co_await repository->findActiveByProviderGroupId(row.key.targetId.trimmed());
    } catch (const ApiException &failure) {
        if (self)
            OrvatToast::show(self, failure.message());
        co_return std::any();
    } catch (...) {
        if (self)
            OrvatToast::show(self, QStringLiteral("群聊信息加载失败，请稍后重试"));
        co_return std::any();
    }
    // With the tab gone there is nothing to open the page over, so the fetched group is dropped.
    if (!self)
        co_return std::any();
    if (!group) {
        OrvatToast::show(self, QStringLiteral("该群聊已不在你的有效群列表中"));
        co_return std::any();
    }
    // update watches these overrides, so caching the fetched group lets the title in the list
    // follow it.
    container->read(chatGroupTitleOverridesProvider.notifier()).cache(*group);
    // The user's own remark comes before the group's name: an empty remark and the name "Hiking"
    // give "Hiking" as the title.
    const QString location = AppRoutes::groupConversationPath(
        row.key.targetId.trimmed(), group->id, firstNonEmpty({row.remark, group->name}),
        row.routeAvatarUrl);
    // runOpenGroup has already started the guarded navigation, so this push takes place inside it
    // and does not begin another.
    co_return co_await GuardedNavigation::pushWithinGuard(QPointer<QWidget>(self.data()), location);
}

} // namespace

// The lookup is passed into the guarded navigation and not awaited before it, so the guard spans
// the request as well as the push. std::bind stores copies of the arguments, which keeps them
// usable after the caller's row is gone.
QCoro::Task<> MessagesChatsTab::runOpenGroup(QPointer<MessagesChatsTab> self,
                                             ProviderContainer *container, MessagesChatRow row)
{
    co_await GuardedNavigation::runGuardedNavigation(
        QPointer<QWidget>(self.data()), std::bind(findAndOpenGroup, self, container, row));
}

void MessagesChatsTab::openProfile(const QString &key)
{
    const MessagesChatRow *row = rowOf(key);
    // A group has no single person behind it, so its avatar does nothing.
    if (!row || row->isGroup())
        return;
    spawn(runOpenProfile(QPointer<MessagesChatsTab>(this), &m_container, *row),
          QStringLiteral("messages.open_profile"));
}

namespace {

// A missing creator id and one of 0 both lead to the public profile: creatorId 0 with friendUserId
// 42 opens the profile of user 42.
QString profileLocation(const FriendSummary &person)
{
    if (person.creatorId && *person.creatorId > 0)
        return AppRoutes::creatorDetailPath(*person.creatorId);
    return AppRoutes::publicUserProfilePath(person.friendUserId);
}

QCoro::Task<std::any> findAndOpenProfile(QPointer<MessagesChatsTab> self,
                                         ProviderContainer *container, MessagesChatRow row)
{
    std::optional<FriendSummary> person = row.peer;
    bool synchronised = true;
    // A friend already attached to the row opens without a request. Otherwise the relationships
    // are synchronized and the friends list is searched for the chat's IM id.
    if (!person) {
        OrvatToast::show(self, QStringLiteral("正在更新好友资料…"), OrvatToastType::Loading,
                         std::chrono::seconds(2));
        const QString imId = row.key.targetId.trimmed();
        try {
            // The guards first: they tell an ended friendship from one not yet listed.
            const FriendRelationshipSynchronize synchronize =
                container->read(friendRelationshipSynchronizeProvider);
            const FriendRelationshipSyncResult result =
                co_await synchronize(LocalTermination::Keep);
            // The call can return normally without having refreshed the friends. That counts as a
            // failed synchronization when the message is chosen below.
            synchronised = result.friendsRefreshed;
            const CursorPage<FriendSummary> page =
                co_await container->read(friendsProvider.future());
            for (const FriendSummary &candidate : page.items) {
                if (candidate.imUserId.trimmed() == imId) {
                    person = candidate;
                    break;
                }
            }
        } catch (...) {
            // Covers both waits: a failure of the synchronization or of the friends list leaves
            // the person unknown.
            synchronised = false;
        }
    }
    if (!self)
        co_return std::any();
    // An id of 0 or less cannot be opened, so such a person is treated as not found.
    if (person && person->friendUserId > 0)
        co_return co_await GuardedNavigation::pushWithinGuard(QPointer<QWidget>(self.data()),
                                                              profileLocation(*person));
    // The failed synchronization is tested first, because the set of ended friendships may then be
    // out of date. After a good one, a peer in that set is no longer a friend, and one outside it
    // has just not been listed yet.
    if (!synchronised)
        OrvatToast::show(self, QStringLiteral("网络异常，请稍后重试"));
    else if (container->read(c2cTerminatedPeersProvider).contains(row.key.targetId.trimmed()))
        OrvatToast::show(self, QStringLiteral("你们已不是好友，暂无法查看资料"));
    else
        OrvatToast::show(self, QStringLiteral("好友关系正在同步，请稍后重试"));
    co_return std::any();
}

} // namespace

QCoro::Task<> MessagesChatsTab::runOpenProfile(QPointer<MessagesChatsTab> self,
                                               ProviderContainer *container, MessagesChatRow row)
{
    co_await GuardedNavigation::runGuardedNavigation(
        QPointer<QWidget>(self.data()), std::bind(findAndOpenProfile, self, container, row));
}

void MessagesChatsTab::deleteConversation(const QString &key)
{
    const MessagesChatRow *row = rowOf(key);
    // The running mark makes a second request for the same row do nothing until runDelete takes
    // the mark away.
    if (!row || !m_source || m_list->isDeleteRunning(key))
        return;
    m_list->setDeleteRunning(key, true);
    // The source and the key are handed over as copies, so the removal can finish even when the
    // tab is closed or given another source meanwhile.
    spawn(runDelete(QPointer<MessagesChatsTab>(this), m_source, row->key),
          QStringLiteral("messages.delete_conversation"));
}

QCoro::Task<> MessagesChatsTab::runDelete(QPointer<MessagesChatsTab> self,
                                          std::shared_ptr<MessagesChatsSource> source,
                                          ImConversationKey key)
{
    bool removed = false;
    QString failure;
    try {
        co_await source->removeFromList(key);
        removed = true;
    } catch (const ImClientException &error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("删除会话失败，请稍后重试");
    }
    if (!self)
        co_return;
    // Cleared after success and failure alike; otherwise a failed row could not be deleted at the
    // next try.
    self->m_list->setDeleteRunning(key.value(), false);
    if (!removed) {
        OrvatToast::show(self, failure);
        co_return;
    }
    // The user may have opened another row during the wait, and that one stays open. After a
    // failure the return above leaves this row open as well.
    if (self->m_list->swipe()->isOpen(key.value()))
        self->m_list->swipe()->close();
}

QCoro::Task<> MessagesChatsTab::refresh()
{
    return runRefresh(QPointer<MessagesChatsTab>(this), &m_container, m_source);
}

namespace {

// Reloads in order: group memberships, conversations, friend remarks, message counts, and last the
// friends and group profiles invalidated at the start. Apart from the conversations and the
// counts, a failing step does not stop the ones after it.
QCoro::Task<> refreshChats(ProviderContainer *container, QPointer<MessagesChatsTab> self,
                           std::shared_ptr<MessagesChatsSource> source, StoredCopies)
{
    if (source)
        source->startConnecting();
    container->invalidate(friendsProvider);
    // In update these entries outrank the loaded profiles, so old ones left here would hide what
    // the reload brings.
    container->read(chatGroupMembershipProfileRefreshesProvider.notifier()).clear();
    container->invalidate(chatGroupConversationProfilesProvider);
    if (source) {
        try {
            co_await source->synchronizeGroupMemberships();
        } catch (...) {
            // The reload below still shows what the service lists now.
        }
        // Not caught here: a failure leaves this coroutine and skips the remaining steps.
        co_await source->refresh();
    }
    try {
        co_await container->read(friendConversationRemarksProvider.notifier()).refresh();
    } catch (...) {
        if (self)
            OrvatToast::show(self, QStringLiteral("好友备注刷新失败，请稍后重试"),
                             OrvatToastType::Error);
    }
    co_await container->read(messageCenterSummaryProvider.notifier()).refreshSilently();
    try {
        co_await container->read(friendsProvider.future());
    } catch (...) {
        // Awaited only for fresh names; the friends tab shows its failure.
    }
    try {
        co_await container->read(chatGroupConversationProfilesProvider.future());
    } catch (...) {
        // Awaited only for fresh names; rows keep the names they have.
    }
}

} // namespace

QCoro::Task<> MessagesChatsTab::runRefresh(QPointer<MessagesChatsTab> self,
                                           ProviderContainer *container,
                                           std::shared_ptr<MessagesChatsSource> source)
{
    // The key and the list's own request can both arrive while a refresh is running; the second
    // one ends here without effect.
    if (!self || self->m_refreshing)
        co_return;
    self->m_refreshing = true;
    self->closeOpenRow();
    self->m_list->setRefreshing(true);
    try {
        // The container, the guarded tab and the source are bound by value, which leaves
        // StoredCopies as the one argument refreshPrimaryPage supplies.
        co_await refreshPrimaryPage<void>(
            *container, std::function<QCoro::Task<>(StoredCopies)>(std::bind(
                            refreshChats, container, self, source, std::placeholders::_1)));
    } catch (...) {
        // The list shows its own failure; the pull only has to end below.
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, since the catch above lets nothing through. If the
    // flag stayed set, every later refresh would be dropped.
    self->m_refreshing = false;
    self->m_list->setRefreshing(false);
}

} // namespace orvat
