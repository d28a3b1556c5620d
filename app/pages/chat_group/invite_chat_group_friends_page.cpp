/*
 * Lets a chat group member choose friends, or members of other groups they manage, and invite them
 * in one request. Three provider states drive the page: bootstrap data says whether inviting is
 * allowed and how many people fit, exclusions say who can't be chosen, and friend candidates fill
 * the list. Their listeners lead to render(), which redraws from those providers, the selection,
 * the submitting flag and the search text. Exclusions depend on a scope taken from the bootstrap
 * data, so that data has to come first. Flows that wait run as coroutines holding the page weakly,
 * since it can close meanwhile.
 */
#include "invite_chat_group_friends_page.h"

#include "app/components/chat_group/invite_candidate_row.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/input/orvat_search_row.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/viewmodels/chat_group/chat_group_friend_candidates.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "managed_group_member_picker_launch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("chat_group.invite");

// Closes the page through the router it sits under, and ends quietly when the page is gone or has
// no router. Nothing touches page after the await, because popping may destroy it.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    auto popping = router->pop();
    co_await std::move(popping);
}

} // namespace

// The flows that suspend. They are static and take a QPointer, so a page closed during an await
// turns into null instead of a dangling this; code that uses the page after a suspension tests the
// pointer first. Bootstrap data comes in by value because the provider's own copy can be replaced
// while a flow waits.
struct InviteChatGroupFlows
{
    // Sends the selection: waits for the exclusion scan, filters the selection again, creates the
    // invitations, then refreshes the state they outdate. The page must be alive at the call,
    // since it is used before the first check.
    static QCoro::Task<> submit(QPointer<InviteChatGroupFriendsPage> page,
                                ChatGroupInviteBootstrapData data)
    {
        // Held apart from page because the invalidation and the membership refresh after a
        // successful send run even if the page has been closed by then.
        ProviderContainer *container = &page->m_container;
        const ChatGroupInviteExclusionScope scope = data.exclusionScope();
        // Set before the first await, so a second submit(), a toggle() or openManagedGroup()
        // returns early while this one waits. The returns below that still have a page set it back
        // to false.
        page->m_submitting = true;
        page->render();

        // The check below must see the finished scan.
        QCoro::Task<> scanned =
            container->read(chatGroupInviteExclusionsProvider(scope).notifier()).latestRefresh();
        co_await std::move(scanned);
        if (!page)
            co_return;

        const int max = data.maxSelectionCount();
        // Filters against the exclusions as they stand after the scan. If the selection still
        // holds 5 entries and sendable() gives back 4, the sizes differ: the 4 become the new
        // selection, a toast tells the user, and nothing is sent until the button is pressed
        // again.
        const QList<ChatGroupInvitee> kept = page->m_selection.sendable(
            data.currentUserId, page->excludedUserIds(), data.canUseManagedGroupSources());
        if (kept.size() != page->m_selection.size() || kept.size() > max) {
            // The entries were filtered just above, so the exclusion set passed here is empty and
            // the limit is the list's own length.
            page->m_selection.replaceWith(kept, data.currentUserId, {}, int(kept.size()));
            page->m_submitting = false;
            page->render();
            page->toast(QStringLiteral("已移除在群成员或待处理邀请，请确认后重试"));
            co_return;
        }
        // submit() turns away an empty selection, but exclusionsChanged() can drop entries during
        // the wait above. If it drops them all, both sizes are 0, the comparison before this
        // passes, and this branch stops an empty request.
        if (kept.isEmpty()) {
            page->m_submitting = false;
            page->render();
            page->toast(QStringLiteral("请选择可邀请的用户"));
            co_return;
        }

        // Asked for after the checks, when m_selection and kept have the same number of entries.
        const QString key = page->m_selection.requestKey();
        const std::shared_ptr<ChatGroupRepository> repository =
            container->read(chatGroupRepositoryProvider);
        // Stays without a value when the call throws. A returned list counts as success even if it
        // has no entries.
        std::optional<QList<ChatGroupInvitationSummary>> created;
        QString failure;
        try {
            auto sending = repository->createInvitations(data.detail.id, key, kept);
            created = co_await std::move(sending);
        } catch (const ApiException &e) {
            failure = e.message();
        } catch (...) {
            failure = QStringLiteral("邀请发送失败，请稍后重试");
        }
        if (!created) {
            if (!page)
                co_return;
            // A message made up of blanks would show as an empty toast, so the general text takes
            // its place. The selection is left alone, which lets the user try again without
            // choosing anew.
            page->toast(failure.trimmed().isEmpty() ? QStringLiteral("邀请发送失败，请稍后重试")
                                                    : failure);
            page->m_submitting = false;
            page->render();
            co_return;
        }

        // The cached bootstrap data was loaded before these invitations were created, so it is
        // dropped whether or not the page is still open.
        container->invalidate(chatGroupInviteBootstrapProvider({data.detail.id}));
        if (page) {
            spawn(container->read(chatGroupInviteExclusionsProvider(scope).notifier()).refresh(),
                  kTag);
        }
        spawn(container->read(chatGroupMembershipRefreshProvider.notifier())
                  .refreshAfterMembershipChange(data.detail),
              kTag);
        if (!page)
            co_return;
        page->toast(invitationResultText(*created));
        Router *router = Router::of(page);
        if (router && router->canPop()) {
            // Everything on the page is reset before the pop starts, as the page may not outlive
            // it.
            page->m_selection.clear();
            page->m_submitting = false;
            spawn(popPage(page.data()), kTag);
            co_return;
        }
        // There is no page to go back to, so this one stays open and starts over with nothing
        // selected.
        page->m_selection.clear();
        page->m_submitting = false;
        page->render();
    }

    // Opens the member picker for one managed group and takes over its answer. The picker is given
    // all current entries to start from, because its result replaces the whole selection instead
    // of being added to it.
    static QCoro::Task<> pick(QPointer<InviteChatGroupFriendsPage> page,
                              ChatGroupInviteBootstrapData data, ChatGroupSummary group)
    {
        ManagedGroupMemberPickerRequest request;
        request.group = std::move(group);
        request.initialSelection = page->m_selection.entries();
        request.currentUserId = data.currentUserId;
        request.maxSelection = data.maxSelectionCount();
        request.excludedUserIds = page->excludedUserIds();
        // Blocks openManagedGroup() while a picker is open, so a second tap on a tile can't start
        // another one whose result would overwrite the first.
        page->m_picking = true;
        auto picking = pickManagedGroupMembers(page, std::move(request));
        const std::optional<QList<ChatGroupInvitee>> picked = co_await std::move(picking);
        if (!page)
            co_return;
        page->m_picking = false;
        // No value means there is no answer to apply, and the selection stays as it was. An empty
        // list is an answer and goes on to replaceWith().
        if (!picked)
            co_return;
        // The exclusions are read again here instead of reusing those in the request, since a scan
        // may have moved on while the picker was open.
        page->m_selection.replaceWith(*picked, data.currentUserId, page->excludedUserIds(),
                                      data.maxSelectionCount());
        page->render();
    }

    // Reloads the bootstrap data first, because the scope that names the exclusions provider comes
    // out of it. Friends and exclusions follow.
    static QCoro::Task<> refresh(QPointer<InviteChatGroupFriendsPage> page)
    {
        ProviderContainer *container = &page->m_container;
        const qint64 groupId = page->m_groupId;
        auto loading = container->refresh(chatGroupInviteBootstrapProvider({groupId}));
        const ChatGroupInviteBootstrapData data = co_await std::move(loading);
        if (!page)
            co_return;
        // Both refreshes are requested before either is awaited, so the exclusions needn't wait
        // for the friends to finish. The page is not used from here on.
        const SharedTask<> friends(
            container->read(chatGroupFriendCandidatesProvider.notifier()).refresh());
        const SharedTask<> exclusions(
            container->read(chatGroupInviteExclusionsProvider(data.exclusionScope()).notifier())
                .refresh());
        co_await friends;
        co_await exclusions;
    }
};

// Builds the whole widget tree once; later changes go through render(), which sets texts and
// visibility and swaps rows and tiles. Connections and subscriptions come after the widgets, and
// bootstrapChanged() comes last, because render() touches nearly all of these members.
InviteChatGroupFriendsPage::InviteChatGroupFriendsPage(ProviderContainer &container, qint64 groupId,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_groupId(groupId)
{
    setObjectName(QStringLiteral("invite_chat_group_friends_page"));

    auto *actions = new QWidget;
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_submit = new OrvatAppBarTextAction(QString(), actions);
    m_submit->setObjectName(QStringLiteral("chat_group_invite_submit"));
    m_submitSpinner = new OrvatImageSpinner(OrvatColors::brand, 18, actions);
    m_submitSpinner->setAccessibleName(QStringLiteral("正在邀请"));
    m_submitSpinner->hide();
    // Button and spinner share the app bar slot; render() shows the spinner while submitting and
    // the button otherwise.
    actionsLayout->addWidget(m_submit);
    actionsLayout->addWidget(m_submitSpinner);
    connect(m_submit, &QAbstractButton::clicked, this, &InviteChatGroupFriendsPage::submit);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_state = new OrvatListStatus(QStringLiteral("chat_group_invite_state"),
                                  QStringLiteral("chat_group_invite_retry"), body);
    // The status view and the scroll area have the same stretch in one column, and render() shows
    // exactly one of them, so either fills the body.
    column->addWidget(m_state, 1);

    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("chat_group_invite_list"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 8, 0, 16);
    sections->setSpacing(0);

    m_sourcesBox = new QWidget(content);
    auto *sourcesColumn = new QVBoxLayout(m_sourcesBox);
    sourcesColumn->setContentsMargins(16, 4, 16, 8);
    sourcesColumn->setSpacing(8);
    auto *heading =
        orvatTextLabel(QString(), OrvatTextStyles::bodySmall.withWeight(600), m_sourcesBox);
    heading->setText(QStringLiteral("从群聊中添加"));
    sourcesColumn->addWidget(heading);
    // A layout of its own for the tiles keeps them between the heading and the label for no
    // sources, however often they are rebuilt.
    m_sourcesLayout = new QVBoxLayout;
    m_sourcesLayout->setSpacing(8);
    sourcesColumn->addLayout(m_sourcesLayout);
    m_noSources = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, m_sourcesBox);
    m_noSources->setObjectName(QStringLiteral("chat_group_invite_no_sources"));
    m_noSources->setText(QStringLiteral("暂无其他可作为成员来源的管理群"));
    sourcesColumn->addWidget(m_noSources);
    sections->addWidget(m_sourcesBox);

    auto *searchRow =
        new OrvatSearchRow(QStringLiteral("搜索好友"), QStringLiteral("chat_group_invite_search"),
                           QMargins(16, 8, 16, 4), content);
    m_search = searchRow->lineEdit();
    m_clear = searchRow->clearButton();
    sections->addWidget(searchRow);

    m_quota = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, content);
    m_quota->setObjectName(QStringLiteral("chat_group_invite_quota"));
    m_quota->setContentsMargins(16, 4, 16, 2);
    sections->addWidget(m_quota);
    m_notice = orvatTextLabel(
        QString(), OrvatTextStyles::bodySmall.withColor(OrvatColors::secondary), content);
    m_notice->setObjectName(QStringLiteral("chat_group_invite_exclusion_notice"));
    m_notice->setContentsMargins(16, 2, 16, 6);
    sections->addWidget(m_notice);

    m_friendsSpinner = new OrvatImageSpinner(OrvatColors::brand, 24, content);
    sections->addWidget(m_friendsSpinner, 0, Qt::AlignHCenter);
    m_emptyBox = new QWidget(content);
    auto *emptyLayout = new QVBoxLayout(m_emptyBox);
    emptyLayout->setContentsMargins(24, 24, 24, 12);
    auto *emptyIcon = orvatTextLabel(
        QString(), OrvatTextStyles::headlineMedium.withColor(OrvatColors::outline), m_emptyBox);
    emptyIcon->setText(QStringLiteral("☺"));
    emptyIcon->setAlignment(Qt::AlignHCenter);
    emptyIcon->setAccessibleName(QString());
    emptyLayout->addWidget(emptyIcon);
    m_emptyText = orvatTextLabel(
        QString(), OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText), m_emptyBox);
    m_emptyText->setObjectName(QStringLiteral("chat_group_invite_empty"));
    m_emptyText->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(m_emptyText);
    sections->addWidget(m_emptyBox);
    m_friendsBox = new QWidget(content);
    m_friendsLayout = new QVBoxLayout(m_friendsBox);
    m_friendsLayout->setContentsMargins(0, 0, 0, 0);
    m_friendsLayout->setSpacing(0);
    sections->addWidget(m_friendsBox);

    auto *footer = new QWidget(content);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 8, 16, 8);
    m_moreSpinner = new OrvatImageSpinner(OrvatColors::brand, 18, footer);
    footerLayout->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_loadMore = new QPushButton(footer);
    m_loadMore->setObjectName(QStringLiteral("chat_group_invite_friend_load_more"));
    OrvatTheme::applyButtonVariant(m_loadMore, OrvatButtonVariant::Outlined);
    footerLayout->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    m_footerText = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, footer);
    m_footerText->setObjectName(QStringLiteral("chat_group_invite_footer_text"));
    m_footerText->setAlignment(Qt::AlignHCenter);
    footerLayout->addWidget(m_footerText);
    sections->addWidget(footer);
    // Takes up the spare height when the content is shorter than the viewport, so the sections
    // stay at the top instead of spreading out.
    sections->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("邀请成员"), body, nullptr, {}, this);
    scaffold->appBar()->addTrailingWidget(actions);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(m_search, &QLineEdit::textChanged, this, &InviteChatGroupFriendsPage::searchChanged);
    connect(m_clear, &QPushButton::clicked, this, &InviteChatGroupFriendsPage::clearSearch);
    connect(m_state, &OrvatListStatus::retryRequested, this, [this] { spawn(refresh(), kTag); });
    connect(m_loadMore, &QPushButton::clicked, this, [this] {
        spawn(m_container.read(chatGroupFriendCandidatesProvider.notifier()).loadMore(), kTag);
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &InviteChatGroupFriendsPage::nearEnd);
    auto *refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on this page or a widget inside it, and doesn't react to keys
    // pressed elsewhere in the window.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { spawn(refresh(), kTag); });
    // Rows show resolved display names, so a change of names needs a redraw even though no
    // provider changed. Without such a scope above the page there is nothing to listen to.
    if (UserDisplayNameData *names = userDisplayNameData(this))
        connect(names, &UserDisplayNameData::changed, this, &InviteChatGroupFriendsPage::render);

    m_friendsSubscription = std::make_unique<ProviderSubscription>(
        m_container.listen(chatGroupFriendCandidatesProvider,
                           [this](const ChatGroupFriendCandidatesState &) { render(); }));
    m_bootstrapSubscription = std::make_unique<ProviderSubscription>(m_container.listen(
        chatGroupInviteBootstrapProvider({m_groupId}),
        [this](const AsyncValue<ChatGroupInviteBootstrapData> &) { bootstrapChanged(); }));
    // Draws the first state from whatever the provider holds now, and subscribes to the exclusions
    // at once if the data is already there.
    bootstrapChanged();
}

// Stops a search still waiting in the debounce timer; its callback also checks a weak pointer to
// the page.
InviteChatGroupFriendsPage::~InviteChatGroupFriendsPage()
{
    m_debounce.cancel();
}

// Null while the provider has no value. The pointer leads into the provider's state, so use it at
// once and copy the data before anything that suspends, as submit() and openManagedGroup() do.
const ChatGroupInviteBootstrapData *InviteChatGroupFriendsPage::bootstrap() const
{
    return m_container.read(chatGroupInviteBootstrapProvider({m_groupId})).valueOrNull();
}

// Empty until bootstrapChanged() has set a scope, which means nobody counts as excluded before
// then.
QSet<qint64> InviteChatGroupFriendsPage::excludedUserIds() const
{
    if (!m_scope)
        return {};
    return m_container.read(chatGroupInviteExclusionsProvider(*m_scope)).excludedUserIds;
}

void InviteChatGroupFriendsPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

void InviteChatGroupFriendsPage::bootstrapChanged()
{
    const ChatGroupInviteBootstrapData *data = bootstrap();
    // An unset m_scope differs from any scope, so the first usable data passes this test. Later
    // data with the same scope only redraws and keeps the subscription.
    if (data && data->canInvite() && m_scope != data->exclusionScope()) {
        // Has to be set before exclusionsChanged() runs, because excludedUserIds() reads the
        // provider through m_scope. That call also renders, hence the return.
        m_scope = data->exclusionScope();
        m_exclusionsSubscription = std::make_unique<ProviderSubscription>(m_container.listen(
            chatGroupInviteExclusionsProvider(*m_scope),
            [this](const ChatGroupInviteExclusionsState &) { exclusionsChanged(); }));
        exclusionsChanged();
        return;
    }
    render();
}

// Takes people out of the selection as soon as they become excluded, so the count on the submit
// button drops with them.
void InviteChatGroupFriendsPage::exclusionsChanged()
{
    m_selection.dropExcluded(excludedUserIds());
    render();
}

// Selects or deselects a friend. The viewer counts as excluded too, and the selection itself
// decides what the limit or an exclusion means, giving back a text when the user should be told.
// The render() at the end runs in either case and brings the row's check mark back in line with
// the selection.
void InviteChatGroupFriendsPage::toggle(qint64 friendId)
{
    const ChatGroupInviteBootstrapData *data = bootstrap();
    if (!data || m_submitting)
        return;
    const QSet<qint64> excluded = excludedUserIds();
    const bool isExcluded = friendId == data->currentUserId || excluded.contains(friendId);
    if (const auto notice =
            m_selection.toggleFriend(friendId, isExcluded, data->maxSelectionCount()))
        toast(*notice);
    render();
}

// Looks the group up by id in the current data, since a tile reports just its id; an id no longer
// listed does nothing. Refused for viewers without managed sources, during a submit and while a
// picker is open.
void InviteChatGroupFriendsPage::openManagedGroup(qint64 groupId)
{
    const ChatGroupInviteBootstrapData *data = bootstrap();
    if (!data || !data->canUseManagedGroupSources() || m_submitting || m_picking)
        return;
    for (const ChatGroupSummary &group : data->managedGroups) {
        if (group.id == groupId) {
            spawn(InviteChatGroupFlows::pick(this, *data, group), kTag);
            return;
        }
    }
}

void InviteChatGroupFriendsPage::submit()
{
    const ChatGroupInviteBootstrapData *data = bootstrap();
    if (!data || m_submitting || m_selection.isEmpty())
        return;
    spawn(InviteChatGroupFlows::submit(this, *data), kTag);
}

QCoro::Task<> InviteChatGroupFriendsPage::refresh()
{
    return InviteChatGroupFlows::refresh(this);
}

QAbstractButton *InviteChatGroupFriendsPage::clearButton() const
{
    return m_clear;
}

// Reads the rows from the layout because that holds them in the order shown, while m_rows is a
// hash without order.
QList<InviteCandidateRow *> InviteChatGroupFriendsPage::friendRows() const
{
    QList<InviteCandidateRow *> shown;
    for (int i = 0; i < m_friendsLayout->count(); ++i) {
        if (auto *row = qobject_cast<InviteCandidateRow *>(m_friendsLayout->itemAt(i)->widget()))
            shown.append(row);
    }
    return shown;
}

QList<ManagedGroupSourceTile *> InviteChatGroupFriendsPage::sourceTiles() const
{
    return m_tiles;
}

QString InviteChatGroupFriendsPage::quotaText() const
{
    return m_quota->text();
}

// Here and in the getters below, isVisibleTo(this) asks whether the widget would show if the page
// did, so the answer is right even while the page itself is hidden.
QString InviteChatGroupFriendsPage::exclusionNotice() const
{
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

QString InviteChatGroupFriendsPage::statusText() const
{
    if (m_state->isVisibleTo(this))
        return m_state->text();
    if (m_emptyBox->isVisibleTo(this))
        return m_emptyText->text();
    return {};
}

// The load-more button comes first, as it carries the error text itself when there is more to
// load.
QString InviteChatGroupFriendsPage::footerText() const
{
    if (m_loadMore->isVisibleTo(this))
        return m_loadMore->text();
    return m_footerText->isVisibleTo(this) ? m_footerText->text() : QString();
}

// Filters the friends already loaded at once, and asks the provider to search after 250 ms without
// typing. With "a" at 0 ms and "ab" at 100 ms, the first timer is cancelled and one search for
// "ab" starts at about 350 ms.
void InviteChatGroupFriendsPage::searchChanged(const QString &text)
{
    m_clear->setVisible(!text.isEmpty());
    render();
    m_debounce.cancel();
    QPointer<InviteChatGroupFriendsPage> self(this);
    m_debounce =
        m_container.read(clockProvider)->singleShot(std::chrono::milliseconds(250), [self] {
            if (self) {
                // Reads the field when the timer fires and trims it here; the local filter in
                // renderFriends() gets the text untrimmed.
                spawn(self->m_container.read(chatGroupFriendCandidatesProvider.notifier())
                          .search(self->m_search->text().trimmed()),
                      kTag);
            }
        });
}

// Clears without the debounce. The pending search is cancelled first, or it would start a second
// one, and signals are blocked so that clear() doesn't reach searchChanged() and set a new timer.
// What that slot would have done is done by hand below.
void InviteChatGroupFriendsPage::clearSearch()
{
    m_debounce.cancel();
    {
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_clear->hide();
    render();
    spawn(m_container.read(chatGroupFriendCandidatesProvider.notifier()).search(QString()), kTag);
}

// Loads more once the distance left to the bottom is within kLoadMoreExtent: at value 900 of 1000,
// 100 is left. A list too short to scroll has 0 left.
void InviteChatGroupFriendsPage::nearEnd()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    if (std::max(0, bar->maximum() - bar->value()) <= kLoadMoreExtent)
        spawn(m_container.read(chatGroupFriendCandidatesProvider.notifier()).loadMore(), kTag);
}

// Redraws the page from current state, so it can be called at any time and as often as needed. The
// submit button is updated before the early return below, which keeps it right while the list is
// hidden.
void InviteChatGroupFriendsPage::render()
{
    const AsyncValue<ChatGroupInviteBootstrapData> &value =
        m_container.read(chatGroupInviteBootstrapProvider({m_groupId}));
    const ChatGroupInviteBootstrapData *data = value.valueOrNull();

    m_submit->setText(QStringLiteral("邀请(%1)").arg(m_selection.size()));
    m_submit->setVisible(!m_submitting);
    m_submitSpinner->setVisible(m_submitting);
    m_submit->setEnabled(data && !m_selection.isEmpty() && !m_submitting);

    const bool usable = data && data->canInvite();
    m_state->setVisible(!usable);
    m_scroll->setVisible(usable);
    if (!usable) {
        // Three cases: no data and no error is still loading, no data with an error offers a
        // retry, and data that forbids inviting shows a plain text. An error alongside usable data
        // is not shown here, and the list stays.
        if (!data && !value.hasError())
            m_state->showLoading();
        else if (!data)
            m_state->showText(QStringLiteral("邀请好友列表加载失败"), true);
        else
            m_state->showText(QStringLiteral("仅 active 群成员可以邀请好友"));
        return;
    }
    renderFriends(*data);
}

// Fills the list part; called with data that allows inviting. Tiles are kept while their groups
// stay the same, and rows are reused by friend id.
void InviteChatGroupFriendsPage::renderFriends(const ChatGroupInviteBootstrapData &data)
{
    const bool manager = data.canUseManagedGroupSources();
    const int max = data.maxSelectionCount();

    m_sourcesBox->setVisible(manager);
    QList<qint64> shownGroups;
    for (const ManagedGroupSourceTile *tile : m_tiles)
        shownGroups.append(tile->groupId());
    QList<qint64> wantedGroups;
    for (const ChatGroupSummary &group : data.managedGroups)
        wantedGroups.append(group.id);
    // Without the right to use managed groups the wanted list is empty, so tiles left from earlier
    // data are removed below.
    if (!manager)
        wantedGroups.clear();
    // The lists are compared in order, so 3, 5 against 5, 3 rebuilds the tiles, while a plain
    // redraw leaves them in place.
    if (shownGroups != wantedGroups) {
        qDeleteAll(m_tiles);
        m_tiles.clear();
        if (manager) {
            for (const ChatGroupSummary &group : data.managedGroups) {
                auto *tile = new ManagedGroupSourceTile(group, m_sourcesBox);
                connect(tile, &ManagedGroupSourceTile::opened, this,
                        &InviteChatGroupFriendsPage::openManagedGroup);
                m_sourcesLayout->addWidget(tile);
                m_tiles.append(tile);
            }
        }
    }
    m_noSources->setVisible(manager && data.managedGroups.isEmpty());

    if (max > 0) {
        m_quota->setText((manager
                              ? QStringLiteral("可从 active 好友或管理群成员中选择；最多再邀请 ")
                              : QStringLiteral("普通成员仅可选择自己的 active 好友；最多再邀请 ")) +
                         QString::number(max) + QStringLiteral(" 人"));
    } else {
        m_quota->setText(QStringLiteral("群成员名额已满，暂时不能继续邀请"));
    }

    // Before a scope is known the scanning state stands in, as there is no provider to ask yet.
    const ChatGroupInviteExclusionsState exclusions =
        m_scope ? m_container.read(chatGroupInviteExclusionsProvider(*m_scope))
                : ChatGroupInviteExclusionsState::scanning();
    QString notice;
    // At most one notice shows, and the order decides which: a skipped scan outranks a partial
    // failure, and that outranks a running sync.
    if (exclusions.skipped)
        notice = QStringLiteral("不会读取完整群成员或待审核名单，是否重复由服务端提交时校验");
    else if (exclusions.partialFailure)
        notice = QStringLiteral("部分排除名单同步失败，提交时仍由服务端做最终校验");
    else if (exclusions.syncing)
        notice = QStringLiteral("正在后台同步已在群和待审核申请，不阻塞浏览候选");
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());

    const ChatGroupFriendCandidatesState &candidates =
        m_container.read(chatGroupFriendCandidatesProvider);
    // The filter gets the same name lookup the rows use below, so it can work with the names as
    // displayed.
    const QList<FriendSummary> listed = listedInviteFriends(
        candidates.friends, data.currentUserId, exclusions.excludedUserIds, m_search->text(),
        [this](const FriendSummary &f) {
            return userName(this, f.nickname,
                            UserNameQuery{.userId = QString::number(f.friendUserId)});
        });

    m_friendsSpinner->setVisible(candidates.isLoading);
    m_emptyBox->setVisible(!candidates.isLoading && listed.isEmpty());
    m_emptyText->setText(manager
                             ? QStringLiteral("暂无可直接选择的 active 好友，可从管理群选择成员")
                             : QStringLiteral("暂无可邀请的 active 好友"));

    QHash<qint64, InviteCandidateRow *> kept;
    // Deleting a layout item leaves its widget alive. The rows stay owned by m_friendsBox and
    // reachable through m_rows, ready to be added again in the new order.
    while (m_friendsLayout->count() > 0)
        delete m_friendsLayout->takeAt(0);
    if (!candidates.isLoading) {
        for (const FriendSummary &f : listed) {
            // Taking a row out of m_rows marks it as still in use. With rows 1, 2, 3 and friends
            // 3, 1 listed, rows 3 and 1 move to kept and row 2 is left behind for deletion.
            InviteCandidateRow *row = m_rows.take(f.friendUserId);
            if (!row) {
                row = new InviteCandidateRow(f.friendUserId, m_friendsBox);
                row->setObjectName(QStringLiteral("chat_group_invite_friend_") +
                                   QString::number(f.friendUserId));
                connect(row, &InviteCandidateRow::toggleRequested, this,
                        &InviteChatGroupFriendsPage::toggle);
            }
            // An entry found here may have been picked through a managed group instead of this
            // list; the row is checked either way and carries a label in that case.
            const ChatGroupInvitee *entry = m_selection.find(f.friendUserId);
            const bool fromGroup =
                entry && entry->sourceType == ChatGroupInvitationSourceType::managedGroup;
            row->set(userName(this, f.nickname,
                              UserNameQuery{.userId = QString::number(f.friendUserId)}),
                     f.avatarUrl, fromGroup ? QStringLiteral("来自管理群") : QString());
            row->setChecked(entry != nullptr);
            row->setEnabled(max > 0);
            m_friendsLayout->addWidget(row);
            row->show();
            kept.insert(f.friendUserId, row);
        }
    }
    // What is left had no place in the new list. During the first load the loop is skipped, so all
    // rows go.
    qDeleteAll(m_rows);
    m_rows = std::move(kept);

    const bool first = candidates.isLoading;
    m_moreSpinner->setVisible(!first && candidates.isLoadingMore);
    const bool canLoadMore = !first && !candidates.isLoadingMore && candidates.hasMore;
    const QString error = candidates.errorMessage.value_or(QString());
    // An error shows in one place: as the button's text when there is more to load, so pressing it
    // tries again, or as the footer text when there isn't. Both are hidden while a load is
    // running.
    m_loadMore->setVisible(canLoadMore);
    m_loadMore->setText(error.isEmpty() ? QStringLiteral("加载更多好友") : error);
    m_footerText->setText(error);
    m_footerText->setVisible(!first && !candidates.isLoadingMore && !candidates.hasMore &&
                             !error.isEmpty());
}

} // namespace orvat
