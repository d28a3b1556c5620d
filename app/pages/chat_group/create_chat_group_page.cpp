/*
 * Draws the page on which a user picks friends, or members of groups they manage, and starts a
 * group chat with them. The draft, the service's limits and the friend candidates live in
 * providers; listeners set up in the constructor call rebuild(), which picks a page of the stack
 * and redraws it from the current provider values. Handlers write to the providers' notifiers and
 * let the change come back through those listeners. The page itself keeps the search text, its
 * debounce timer and flags for an upload or a member picker in progress. Work that waits runs in
 * static coroutines, which hold the page by QPointer and test it before touching the page again.
 */
#include "create_chat_group_page.h"

#include "app/api/media/image_upload_repository.h"
#include "app/components/chat_group/group_composite_avatar.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/input/orvat_search_row.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/messages/friend_pick_list_view.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/pages/chat_group/managed_group_member_picker_launch.h"
#include "app/services/chat_group/chat_group_creation_draft_store.h"
#include "app/services/chat_group/group_readiness.h"
#include "app/services/media/image_picker.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/viewmodels/chat_group/chat_group_friend_candidates.h"
#include "app/viewmodels/chat_group/create_chat_group_bootstrap.h"
#include "app/viewmodels/chat_group/create_chat_group_rules.h"
#include "app/viewmodels/conversation/conversation_page_args.h"
#include "app/viewmodels/messages/friend_sections.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWidget>

namespace orvat {

namespace {

// Each edit restarts this wait, so keystrokes at 0, 100 and 200 ms lead to one search at about 450
// ms.
constexpr std::chrono::milliseconds kSearchDebounce{250};

// Works on a copy of the palette because palette() returns a const reference, and changes only
// WindowText, the role QLabel draws plain text with.
void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Takes the page by value as a QPointer, so the coroutine frame holds its own guarded copy. A page
// that is gone, or one without a router, ends it quietly. With nothing to pop, for example when
// this page is the first one, it goes to the messages route instead.
QCoro::Task<> backTo(QPointer<QWidget> page)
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

} // namespace

// Builds the widgets first and listens afterwards, because rebuild() touches labels, lists and
// buttons without null checks. The flow has to exist by then too, since busy() dereferences it.
// The closing rebuild() draws the first state without relying on a provider to change.
CreateChatGroupPage::CreateChatGroupPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_stack(new QStackedWidget(this))
    , m_scaffold(nullptr)
{
    setObjectName(QStringLiteral("create_chat_group_page"));
    // The flow receives this page as its host by raw pointer, so the destructor has to detach it.
    m_flow = std::make_shared<ChatGroupCreationFlow>(container,
                                                     static_cast<ChatGroupCreationHost *>(this));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("发起群聊"), this);
    bar->backButton()->setToolTip(QStringLiteral("返回"));
    bar->backButton()->setAccessibleName(QStringLiteral("返回"));
    connect(bar, &OrvatSecondaryAppBar::backRequested, this, [this] { backToMessages(); });
    m_complete = new QPushButton(QStringLiteral("完成(0)"), bar);
    m_complete->setObjectName(QStringLiteral("create_chat_group_complete"));
    OrvatTheme::applyButtonVariant(m_complete, OrvatButtonVariant::Filled);
    connect(m_complete, &QPushButton::clicked, this, &CreateChatGroupPage::complete);
    bar->addTrailingWidget(m_complete);
    outer->addWidget(bar);
    outer->addWidget(m_stack, 1);

    // 0: nothing yet; 1: a message (denied or failed); 2: the creation page.
    m_stack->addWidget(new QWidget(m_stack));
    auto *blockingPage = new QWidget(m_stack);
    auto *blockingColumn = new QVBoxLayout(blockingPage);
    blockingColumn->addStretch(1);
    m_blocking = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium, blockingPage);
    m_blocking->setObjectName(QStringLiteral("create_chat_group_blocking"));
    m_blocking->setAlignment(Qt::AlignCenter);
    blockingColumn->addWidget(m_blocking);
    m_blockingRetry = new QPushButton(QStringLiteral("重试"), blockingPage);
    OrvatTheme::applyButtonVariant(m_blockingRetry, OrvatButtonVariant::Outlined);
    connect(m_blockingRetry, &QPushButton::clicked, this, &CreateChatGroupPage::refresh);
    blockingColumn->addWidget(m_blockingRetry, 0, Qt::AlignHCenter);
    blockingColumn->addStretch(1);
    // The order of the addWidget() calls fixes the indexes that rebuild(), showCreationPage() and
    // blockingText() use as plain numbers. A further page belongs after the last one, or those
    // numbers must change with it.
    m_stack->addWidget(blockingPage);

    auto *page = new QWidget(m_stack);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    // The group's picture.
    m_avatarSection = new QWidget(page);
    m_avatarSection->setObjectName(QStringLiteral("create_chat_group_avatar"));
    auto *avatarRow = new QHBoxLayout(m_avatarSection);
    avatarRow->setContentsMargins(16, 4, 16, 4);
    m_avatarButton = new QPushButton(m_avatarSection);
    m_avatarButton->setObjectName(QStringLiteral("create_chat_group_avatar_tile"));
    m_avatarButton->setFixedSize(56, 56);
    // The uploaded picture fills the tile; clicks go to the button beneath.
    m_avatarImage = new OrvatNetworkImage(QString(), m_avatarButton);
    m_avatarImage->setObjectName(QStringLiteral("create_chat_group_avatar_image"));
    // Leaves a 2 pixel rim of the button visible on each side: 2 + 52 + 2 = 56.
    m_avatarImage->setGeometry(2, 2, 52, 52);
    m_avatarImage->setFit(ImageFit::Cover);
    m_avatarImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_avatarImage->hide();
    connect(m_avatarButton, &QPushButton::clicked, this, &CreateChatGroupPage::pickAvatar);
    avatarRow->addWidget(m_avatarButton);
    auto *avatarTexts = new QVBoxLayout;
    m_avatarTitle = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium, m_avatarSection);
    m_avatarNote = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, m_avatarSection);
    avatarTexts->addWidget(m_avatarTitle);
    avatarTexts->addWidget(m_avatarNote);
    avatarRow->addLayout(avatarTexts, 1);
    m_avatarRemove = new QPushButton(QStringLiteral("移除"), m_avatarSection);
    m_avatarRemove->setToolTip(QStringLiteral("移除群头像"));
    m_avatarRemove->setAccessibleName(QStringLiteral("移除群头像"));
    OrvatTheme::applyButtonVariant(m_avatarRemove, OrvatButtonVariant::Text);
    // Two empty values clear both the address and the asset id in the draft. The click is ignored
    // while busy, because an upload in progress would write its picture into the draft after the
    // removal. No redraw is needed here: the draft's listener does it.
    connect(m_avatarRemove, &QPushButton::clicked, this, [this] {
        if (busy())
            return;
        spawn(m_container.read(chatGroupCreationDraftProvider.notifier())
                  .updateAvatar(std::nullopt, std::nullopt),
              QStringLiteral("chat_group.avatar"));
    });
    avatarRow->addWidget(m_avatarRemove);
    column->addWidget(m_avatarSection);

    // Members of the groups the user manages.
    m_managedSection = new QWidget(page);
    m_managedSection->setObjectName(QStringLiteral("create_chat_group_managed"));
    auto *managedColumn = new QVBoxLayout(m_managedSection);
    managedColumn->setContentsMargins(16, 0, 16, 0);
    managedColumn->setSpacing(4);
    managedColumn->addWidget(orvatTextLabel(QStringLiteral("从群聊中添加"),
                                            OrvatTextStyles::bodySmall.withWeight(600),
                                            m_managedSection));
    m_managedRows = new QVBoxLayout;
    m_managedRows->setSpacing(0);
    managedColumn->addLayout(m_managedRows);
    m_managedStatus = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, m_managedSection);
    managedColumn->addWidget(m_managedStatus);
    m_managedRetry = new QPushButton(QStringLiteral("重试"), m_managedSection);
    OrvatTheme::applyButtonVariant(m_managedRetry, OrvatButtonVariant::Text);
    // Reloads just the bootstrap data; the friend candidates have their own retry button and stay
    // as they are.
    connect(m_managedRetry, &QPushButton::clicked, this,
            [this] { m_container.invalidate(createChatGroupBootstrapProvider); });
    managedColumn->addWidget(m_managedRetry, 0, Qt::AlignLeft);
    column->addWidget(m_managedSection);

    // The search and the policy.
    auto *searchRow =
        new OrvatSearchRow(QStringLiteral("搜索好友"), QStringLiteral("create_chat_group_search"),
                           QMargins(16, 0, 16, 0), page);
    m_search = searchRow->lineEdit();
    m_searchClear = searchRow->clearButton();
    connect(m_searchClear, &QPushButton::clicked, this, &CreateChatGroupPage::clearSearch);
    column->addWidget(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, &CreateChatGroupPage::onSearchChanged);
    m_policyHint = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, page);
    m_policyHint->setObjectName(QStringLiteral("create_chat_group_policy"));
    auto *hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(16, 0, 16, 0);
    hintRow->addWidget(m_policyHint);
    column->addLayout(hintRow);

    // Friends by letter.
    m_friendsStatus = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium, page);
    m_friendsStatus->setObjectName(QStringLiteral("create_chat_group_friends_status"));
    m_friendsStatus->setAlignment(Qt::AlignCenter);
    column->addWidget(m_friendsStatus);
    m_friendsRetry = new QPushButton(QStringLiteral("重试"), page);
    OrvatTheme::applyButtonVariant(m_friendsRetry, OrvatButtonVariant::Outlined);
    column->addWidget(m_friendsRetry, 0, Qt::AlignHCenter);
    // The page owns the model, as a view does not take ownership of the model it is given.
    m_friendModel = new QStandardItemModel(this);
    m_friendList = new FriendPickListView(page);
    m_friendList->setObjectName(QStringLiteral("create_chat_group_friends"));
    m_friendList->setAccessibleName(QStringLiteral("好友"));
    m_friendList->setModel(m_friendModel);
    m_friendList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_friendList->setFrameShape(QFrame::NoFrame);
    m_friendList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list gets bare pointers from get(), so the loader and the clock must stay alive for as
    // long as the list uses them.
    m_friendList->setImageLoader(container.read(networkImageLoaderProvider).get());
    m_friendList->setClock(container.read(clockProvider).get());
    connect(m_friendList, &FriendPickListView::toggleRequested, this,
            &CreateChatGroupPage::toggleFriend);
    // The wheel past the top reloads, as F5 does.
    connect(m_friendList, &FriendPickListView::refreshRequested, this, [this] {
        // Ends the list's own refreshing state at once. While the candidates report isLoading,
        // showFriends() hides the list and shows the loading text in its place.
        m_friendList->setRefreshing(false);
        refresh();
    });
    connect(m_friendList->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CreateChatGroupPage::onScrolled);
    // Refilling the list can change its range while the value stays the same, say at 0. Listening
    // to both signals catches the end coming near in that case as well.
    connect(m_friendList->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &CreateChatGroupPage::onScrolled);
    auto *listRow = new QHBoxLayout;
    listRow->setContentsMargins(12, 0, 0, 0);
    listRow->addWidget(m_friendList);
    column->addLayout(listRow, 1);

    auto *footer = new QHBoxLayout;
    m_footerBusy = orvatTextLabel(QStringLiteral("正在加载…"), OrvatTextStyles::bodySmall, page);
    m_footerBusy->setAlignment(Qt::AlignCenter);
    footer->addWidget(m_footerBusy, 1);
    m_footerButton = new QPushButton(page);
    m_footerButton->setObjectName(QStringLiteral("create_chat_group_more"));
    OrvatTheme::applyButtonVariant(m_footerButton, OrvatButtonVariant::Text);
    footer->addWidget(m_footerButton, 0, Qt::AlignHCenter);
    column->addLayout(footer);
    // One button serves both cases that showFooter() sets up: loading the next friends when there
    // are more, and otherwise reloading after an error. The state is read at the click, not when
    // the label was set.
    connect(m_footerButton, &QPushButton::clicked, this, [this] {
        auto &candidates = m_container.read(chatGroupFriendCandidatesProvider.notifier());
        const auto &state = m_container.read(chatGroupFriendCandidatesProvider);
        if (state.hasMore)
            spawn(candidates.loadMore(), QStringLiteral("chat_group.candidates"));
        else
            spawn(candidates.refresh(), QStringLiteral("chat_group.candidates"));
    });
    m_stack->addWidget(page);

    // Generic, because the providers below pass values of different types. Neither handler uses
    // what it is given: rebuild() reads the providers again and finds values and errors there.
    // Both capture a bare this, so the subscriptions are kept as members of the page.
    const auto onAny = [this](const auto &...) { rebuild(); };
    const auto onError = [this](std::exception_ptr) { rebuild(); };
    m_subscriptions.push_back(
        m_container.listen(createChatGroupEligibilityProvider, onAny, onError));
    m_subscriptions.push_back(m_container.listen(chatGroupCreationDraftProvider, onAny, onError));
    m_subscriptions.push_back(m_container.listen(createChatGroupBootstrapProvider, onAny, onError));
    m_subscriptions.push_back(
        m_container.listen(chatGroupFriendCandidatesProvider, onAny, onError));
    // Row titles come from userName(), so a change of display names must redraw the list even when
    // the candidates have not changed.
    if (auto data = m_container.read(userDisplayNameDataProvider))
        connect(data.get(), &UserDisplayNameData::changed, this, [this] { rebuild(); });
    // The button is shared by two failures that showFriends() reports. A failed draft is tested
    // first, in line with the order there, and is loaded anew; otherwise the friend candidates are
    // refreshed.
    connect(m_friendsRetry, &QPushButton::clicked, this, [this] {
        if (m_container.read(chatGroupCreationDraftProvider).hasError()) {
            m_container.invalidate(chatGroupCreationDraftProvider);
            return;
        }
        spawn(m_container.read(chatGroupFriendCandidatesProvider.notifier()).refresh(),
              QStringLiteral("chat_group.candidates"));
    });
    rebuild();
}

// A pending search timer is cancelled, and the flow is detached because it holds this page as its
// host and is shared, so it may live longer than the page.
CreateChatGroupPage::~CreateChatGroupPage()
{
    m_debounce.cancel();
    m_flow->detach();
}

QLineEdit *CreateChatGroupPage::searchEdit() const
{
    return m_search;
}

// isVisibleTo(this) does not depend on the page itself being on screen, but it is false when a
// widget in between is hidden. The hint therefore reads as empty while the stack shows the
// blocking page.
QString CreateChatGroupPage::policyHint() const
{
    return m_policyHint->isVisibleTo(this) ? m_policyHint->text() : QString();
}

QString CreateChatGroupPage::blockingText() const
{
    return m_stack->currentIndex() == 1 ? m_blocking->text() : QString();
}

QString CreateChatGroupPage::friendsStatusText() const
{
    return m_friendsStatus->isVisibleTo(this) ? m_friendsStatus->text() : QString();
}

// Empty both while the draft is loading and after it failed. A caller that must tell these apart
// reads the provider itself, as showFriends() does.
std::optional<ChatGroupCreationDraft> CreateChatGroupPage::currentDraft() const
{
    const AsyncValue<ChatGroupCreationDraft> draft =
        m_container.read(chatGroupCreationDraftProvider);
    if (!draft.hasValue())
        return std::nullopt;
    return draft.value();
}

// Has three outcomes: the loaded policy, the default policy after a failure, and nothing while the
// data is still loading. Callers treat the last case differently: showFriends() shows the loading
// text, toggleFriend() falls back to the default, and complete() does nothing.
std::optional<ChatGroupCreationPolicy> CreateChatGroupPage::currentPolicy() const
{
    const AsyncValue<CreateChatGroupBootstrapData> bootstrap =
        m_container.read(createChatGroupBootstrapProvider);
    if (bootstrap.hasValue())
        return bootstrap.value().policy;
    // Without the service's limits the page still works by the built-in ones.
    if (bootstrap.hasError())
        return ChatGroupCreationPolicy::defaultPolicy();
    return std::nullopt;
}

// Covers both the creation request and an avatar upload. Choosing members checks only
// isSubmitting(), so the selection can still change while a picture uploads.
bool CreateChatGroupPage::busy() const
{
    return m_flow->isSubmitting() || m_uploadingAvatar;
}

// Runs after any listened change and may follow any earlier state, so each blocked branch sets the
// retry button, the complete button and the stack index afresh. Eligibility is settled before the
// policy, and only when neither blocks is the creation page filled.
void CreateChatGroupPage::rebuild()
{
    bool eligible = false;
    // Reading a failed provider throws. That is kept apart from a plain refusal: here the answer
    // is unknown, so a retry button is offered, while the refusals below hide it.
    try {
        eligible = m_container.read(createChatGroupEligibilityProvider);
    } catch (...) {
        m_blocking->setText(QStringLiteral("账号权限暂时无法确认"));
        m_blockingRetry->show();
        m_complete->hide();
        m_stack->setCurrentIndex(1);
        return;
    }
    if (!eligible) {
        m_blocking->setText(QStringLiteral("当前账号暂时无法发起群聊"));
        m_blockingRetry->hide();
        m_complete->hide();
        m_stack->setCurrentIndex(1);
        return;
    }
    const AsyncValue<CreateChatGroupBootstrapData> bootstrap =
        m_container.read(createChatGroupBootstrapProvider);
    // Blocks only when loaded data says so. While the bootstrap is loading or after it failed, the
    // creation page is shown.
    if (bootstrap.hasValue() && bootstrap.value().policy.canCreate == false) {
        m_blocking->setText(QStringLiteral("当前账号没有发起群聊权限"));
        m_blockingRetry->hide();
        m_complete->hide();
        m_stack->setCurrentIndex(1);
        return;
    }
    showCreationPage();
}

// Redraws the whole creation page from the current providers. Draft and policy can each be missing
// here, so the parts below cope with empty values.
void CreateChatGroupPage::showCreationPage()
{
    m_stack->setCurrentIndex(2);
    m_complete->show();
    const std::optional<ChatGroupCreationDraft> draft = currentDraft();
    const std::optional<ChatGroupCreationPolicy> policy = currentPolicy();
    // After a failed bootstrap currentPolicy() still yields the default policy, which is enough
    // for the hint. The complete button is given a policy only if the service's own one was
    // loaded, and nothing otherwise.
    const bool bootstrapLoaded = m_container.read(createChatGroupBootstrapProvider).hasValue();
    CreateChatGroupCompleteButton button =
        createChatGroupCompleteButton(draft, bootstrapLoaded ? policy : std::nullopt, busy());
    m_complete->setEnabled(button.enabled);
    m_complete->setText(button.busy ? QStringLiteral("…") : button.label);
    m_complete->setAccessibleName(button.busy ? QStringLiteral("正在处理") : button.label);

    showAvatar(draft);
    showManagedGroups();
    m_searchClear->setVisible(!m_query.trimmed().isEmpty());
    if (policy) {
        m_policyHint->setText(createChatGroupPolicyHint(*policy));
        const int selected = draft ? int(draft->selectedInvitees.size()) : 0;
        // Reaching the limit is still fine; only going past it turns the hint to the error colour.
        // With a limit of 5, five invitees keep the secondary colour and six change it.
        setLabelColor(m_policyHint, selected > policy->inviteeLimit() ? OrvatColors::error
                                                                      : OrvatColors::secondaryText);
        m_policyHint->show();
    } else {
        m_policyHint->hide();
    }
    showFriends(draft);
    showFooter();
}

// The section appears from two invitees on. Falling back to one merely hides it: a picture already
// in the draft stays there and shows again once a second person is chosen.
void CreateChatGroupPage::showAvatar(const std::optional<ChatGroupCreationDraft> &draft)
{
    const bool shown = draft && draft->selectedInvitees.size() >= 2;
    m_avatarSection->setVisible(shown);
    if (!shown)
        return;
    // Either field counts as having a picture, but only an address can be drawn. A draft with an
    // asset id and no address therefore shows the "+" tile together with the remove button.
    const bool hasAvatar = draft->avatarUrl.has_value() || draft->avatarAssetId.has_value();
    m_avatarButton->setAccessibleName(hasAvatar ? QStringLiteral("更换群头像")
                                                : QStringLiteral("设置群头像"));
    m_avatarButton->setToolTip(m_avatarButton->accessibleName());
    const QString url = draft->avatarUrl.value_or(QString()).trimmed();
    m_avatarImage->setAddress(url);
    m_avatarImage->setVisible(!url.isEmpty() && !m_uploadingAvatar);
    // The text is empty when there is a picture, as the image lies on top of the button. During an
    // upload the image is hidden and the dots take its place, even if an older picture exists.
    m_avatarButton->setText(m_uploadingAvatar ? QStringLiteral("…")
                            : url.isEmpty()   ? QStringLiteral("+")
                                              : QString());
    m_avatarTitle->setText(hasAvatar ? QStringLiteral("群头像已上传")
                                     : QStringLiteral("设置群头像（可选）"));
    m_avatarNote->setText(m_uploadingAvatar ? QStringLiteral("正在上传…")
                                            : QStringLiteral("点击头像从相册选择"));
    m_avatarRemove->setVisible(hasAvatar && !m_uploadingAvatar);
}

// Builds the rows anew on each pass. A failed load is reported here without blocking the friends
// below, and while the data is loading the section has neither rows nor a message.
void CreateChatGroupPage::showManagedGroups()
{
    // The button's parent is its row, so this removes avatar and button together. deleteLater()
    // matters because a rebuild may be running inside a signal of one of these very buttons.
    for (QPushButton *button : m_managedButtons)
        button->parentWidget()->deleteLater();
    // The rows will be gone by a later rebuild, so no pointer to them may remain in the list.
    m_managedButtons.clear();
    const AsyncValue<CreateChatGroupBootstrapData> bootstrap =
        m_container.read(createChatGroupBootstrapProvider);
    m_managedRetry->hide();
    m_managedStatus->hide();
    if (bootstrap.hasError()) {
        m_managedStatus->setText(QStringLiteral("管理群暂时加载失败，不影响选择好友"));
        m_managedStatus->show();
        m_managedRetry->show();
        return;
    }
    if (!bootstrap.hasValue())
        return;
    QList<ChatGroupSummary> groups;
    for (const ChatGroupSummary &group : bootstrap.value().managedGroups) {
        if (isManagedActiveChatGroup(group))
            groups.append(group);
    }
    if (groups.isEmpty()) {
        m_managedStatus->setText(QStringLiteral("暂无可作为成员来源的管理群"));
        m_managedStatus->show();
        return;
    }
    for (const ChatGroupSummary &group : groups) {
        auto *row = new QWidget(m_managedSection);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        auto *avatar = new GroupCompositeAvatar(
            GroupCompositeAvatarSpec{group.avatarMembers, group.avatarUrl, QString()}, 36, row);
        layout->addWidget(avatar);
        auto *button =
            new QPushButton(QStringLiteral("%1  %2人").arg(group.name).arg(group.memberCount), row);
        OrvatTheme::applyButtonVariant(button, OrvatButtonVariant::Text);
        button->setObjectName(QStringLiteral("create_chat_group_managed_%1").arg(group.id));
        // The group is captured by value, since the local list it comes from ends with this method
        // while the button lives on.
        connect(button, &QPushButton::clicked, this,
                [this, group] { selectManagedGroupMembers(group); });
        layout->addWidget(button, 1, Qt::AlignLeft);
        m_managedRows->addWidget(row);
        m_managedButtons.append(button);
    }
}

// Shows either a status message or the list, testing the cases in a fixed order: loading, a failed
// draft, failed candidates, no match, and then the rows. An error that arrives when friends are
// already loaded does not replace them; showFooter() displays it instead.
void CreateChatGroupPage::showFriends(const std::optional<ChatGroupCreationDraft> &draft)
{
    const AsyncValue<ChatGroupCreationDraft> draftState =
        m_container.read(chatGroupCreationDraftProvider);
    const ChatGroupFriendCandidatesState &candidates =
        m_container.read(chatGroupFriendCandidatesProvider);
    // Hides the list along with showing the text, so the two are not seen together. The path that
    // shows rows has to undo this by hand further down.
    const auto status = [this](const QString &text, bool retry) {
        m_friendsStatus->setText(text);
        m_friendsStatus->show();
        m_friendsRetry->setVisible(retry);
        m_friendList->hide();
    };
    // A draft with neither value nor error is still loading, and a missing policy means the same
    // for the bootstrap. As this test comes first, a reload of the candidates hides a draft error
    // until it is done.
    if ((!draftState.hasValue() && !draftState.hasError()) || candidates.isLoading ||
        !currentPolicy()) {
        status(QStringLiteral("正在加载…"), false);
        return;
    }
    if (draftState.hasError()) {
        status(QStringLiteral("建群草稿暂时无法恢复"), true);
        return;
    }
    if (candidates.friends.isEmpty() && candidates.errorMessage) {
        status(*candidates.errorMessage, true);
        return;
    }
    const qint64 owner = draft ? draft->ownerUserId : 0;
    const QString query = m_query.trimmed().toLower();
    QList<FriendSummary> shown;
    QHash<qint64, QString> titles;
    // Filters the friends already loaded, so typing has an effect before the delayed search
    // answers. Query and fields are lowercased: " AB " becomes "ab" and matches the title "Crab".
    // The displayed title is searched as well as the nickname, so a row can be found by what it
    // shows.
    for (const FriendSummary &person : candidates.friends) {
        // Leaves out entries without a positive id and the owner of the draft, who cannot be their
        // own invitee.
        if (person.friendUserId <= 0 || person.friendUserId == owner)
            continue;
        const QString title = userName(this, person.nickname,
                                       UserNameQuery{.userId = QString::number(person.friendUserId),
                                                     .imUserId = person.imUserId});
        const bool matches = query.isEmpty() || title.toLower().contains(query) ||
                             person.nickname.toLower().contains(query) ||
                             person.nicknameSortKey.toLower().contains(query);
        if (!matches)
            continue;
        shown.append(person);
        titles.insert(person.friendUserId, title);
    }
    // An empty result has different meanings: without a query there are no friends to invite, with
    // one it depends on hasMore whether further friends might still match.
    if (shown.isEmpty()) {
        if (query.isEmpty())
            status(QStringLiteral("还没有可邀请的好友\n请先添加好友，再发起群聊。"), false);
        else if (candidates.hasMore)
            status(QStringLiteral("当前已加载好友中没有匹配项，可继续加载更多"), false);
        else
            status(QStringLiteral("没有匹配的好友"), false);
        return;
    }
    m_friendsStatus->hide();
    m_friendsRetry->hide();
    m_friendList->show();

    // Keyed by user id, so each row below finds its invitee with one lookup instead of a walk
    // through the selection.
    QHash<qint64, ChatGroupInvitee> selected;
    if (draft) {
        for (const ChatGroupInvitee &invitee : draft->selectedInvitees)
            selected.insert(invitee.userId, invitee);
    }
    const QList<FriendSection> sections = buildFriendSections(shown, {}, QString());
    // Emptying the model loses the scroll position, so it is saved here and put back after the
    // refill. Otherwise ticking a friend far down would throw the user back to the top. setValue()
    // clamps to the range the bar has at that moment.
    const int scroll = m_friendList->verticalScrollBar()->value();
    m_friendModel->clear();
    for (const FriendSection &section : sections) {
        auto *header = new QStandardItem(section.letter);
        // Enabled but not selectable, and without a UserIdRole value, which sets letter rows apart
        // from friend rows.
        header->setFlags(Qt::ItemIsEnabled);
        header->setFont(OrvatTextStyles::bodySmall.withWeight(600).font());
        m_friendModel->appendRow(header);
        for (const FriendListEntry &entry : section.entries) {
            const qint64 id = entry.person.friendUserId;
            QString text = titles.value(id, entry.title);
            const auto pick = selected.constFind(id);
            // The test against cend() must come first, as the iterator may be read only when the
            // friend is selected.
            const bool fromManaged =
                pick != selected.cend() &&
                pick->sourceType == ChatGroupInvitationSourceType::managedGroup;
            const QString note = fromManaged ? QStringLiteral("已从管理群选择") : QString();
            auto *item = new QStandardItem(text);
            item->setData(id, FriendPickListView::UserIdRole);
            item->setData(entry.person.avatarUrl, FriendPickListView::AvatarUrlRole);
            item->setData(note, FriendPickListView::NoteRole);
            // Appends the note for assistive technology, so it is part of the row's spoken text
            // and not only drawn.
            item->setData(note.isEmpty() ? text : text + QStringLiteral("，") + note,
                          Qt::AccessibleTextRole);
            // The tick mirrors the draft. With no ItemIsUserCheckable flag below, the standard
            // item view does not flip it; a click goes through toggleRequested and returns as a
            // new draft.
            item->setData(pick != selected.cend() ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_friendModel->appendRow(item);
        }
    }
    m_friendList->verticalScrollBar()->setValue(scroll);
}

// Completes showFriends(): an error without any friends is shown there, one with friends already
// listed is shown here on the button. If more can be loaded, the error text replaces the usual
// label and a click tries loadMore() again; without more, a click refreshes.
void CreateChatGroupPage::showFooter()
{
    const ChatGroupFriendCandidatesState &state =
        m_container.read(chatGroupFriendCandidatesProvider);
    m_footerBusy->setVisible(state.isLoadingMore);
    m_footerButton->hide();
    if (state.isLoading || state.isLoadingMore)
        return;
    if (state.hasMore) {
        m_footerButton->setText(state.errorMessage.value_or(QStringLiteral("加载更多好友")));
        m_footerButton->show();
    } else if (state.errorMessage && !state.friends.isEmpty()) {
        m_footerButton->setText(*state.errorMessage);
        m_footerButton->show();
    }
}

// Works in two steps: the loaded friends are filtered at once by rebuild(), and the provider's
// search follows after the pause. The query must be stored first, as both steps read it.
void CreateChatGroupPage::onSearchChanged(const QString &text)
{
    m_query = text;
    m_debounce.cancel();
    QPointer<CreateChatGroupPage> self(this);
    // The callback reads m_query when it fires, not when it was scheduled, and trims it so that
    // outer spaces do not reach the search.
    m_debounce = m_container.read(clockProvider)->singleShot(kSearchDebounce, [self] {
        if (!self)
            return;
        spawn(self->m_container.read(chatGroupFriendCandidatesProvider.notifier())
                  .search(self->m_query.trimmed()),
              QStringLiteral("chat_group.candidates"));
    });
    rebuild();
}

// Searches for the empty text right away, without the debounce. Any pending timer is cancelled
// first.
void CreateChatGroupPage::clearSearch()
{
    m_debounce.cancel();
    // Keeps clear() from reaching onSearchChanged(), which would schedule a second search. Since
    // that slot is skipped, m_query has to be cleared and rebuild() called here.
    const QSignalBlocker blocker(m_search);
    m_search->clear();
    m_query.clear();
    spawn(m_container.read(chatGroupFriendCandidatesProvider.notifier()).search(QString()),
          QStringLiteral("chat_group.candidates"));
    rebuild();
}

// Passes on the distance left to the end: at value 900 of 1000 that is 100. A list that does not
// scroll is skipped, and the footer button remains the way to load more. Several signals can
// arrive near the end, so loadMore() may be asked repeatedly.
void CreateChatGroupPage::onScrolled()
{
    const QScrollBar *bar = m_friendList->verticalScrollBar();
    if (!m_friendList->isVisible() || bar->maximum() <= 0)
        return;
    if (createChatGroupShouldLoadMore(bar->maximum() - bar->value()))
        spawn(m_container.read(chatGroupFriendCandidatesProvider.notifier()).loadMore(),
              QStringLiteral("chat_group.candidates"));
}

// Reloads limits, managed groups and friends but leaves the draft alone, so the people already
// chosen stay chosen.
void CreateChatGroupPage::refresh()
{
    m_container.invalidate(createChatGroupBootstrapProvider);
    spawn(m_container.read(chatGroupFriendCandidatesProvider.notifier()).refresh(),
          QStringLiteral("chat_group.candidates"));
}

// The policy is fixed at the click and travels by value, so a bootstrap reload during the wait
// does not change the limits for this selection.
void CreateChatGroupPage::toggleFriend(qint64 userId)
{
    if (m_flow->isSubmitting())
        return;
    const ChatGroupCreationPolicy policy =
        currentPolicy().value_or(ChatGroupCreationPolicy::defaultPolicy());
    spawn(toggleFriendTask(this, &m_container, userId, policy),
          QStringLiteral("chat_group.selection"));
}

// Takes the container separately from the page, so the draft update does not depend on the page.
// The page is needed only for the message afterwards, and it is shown only if
// chatGroupSelectionText() has a text for the result.
QCoro::Task<> CreateChatGroupPage::toggleFriendTask(QPointer<CreateChatGroupPage> self,
                                                    ProviderContainer *container, qint64 userId,
                                                    ChatGroupCreationPolicy policy)
{
    auto &drafts = container->read(chatGroupCreationDraftProvider.notifier());
    const ChatGroupSelectionResult result =
        co_await drafts.toggleInviteeWithResult(ChatGroupInvitee::fromFriend(userId), policy);
    if (!self)
        co_return;
    if (const auto text = chatGroupSelectionText(result, policy))
        OrvatToast::show(self, *text);
}

// Requires a draft, because the task reads it without a check. The flag lets one picker be open at
// a time, so a second click on a group does nothing.
void CreateChatGroupPage::selectManagedGroupMembers(const ChatGroupSummary &group)
{
    const std::optional<ChatGroupCreationDraft> draft = currentDraft();
    if (m_flow->isSubmitting() || !draft || m_pickingMembers)
        return;
    const ChatGroupCreationPolicy policy =
        currentPolicy().value_or(ChatGroupCreationPolicy::defaultPolicy());
    spawn(pickMembersTask(this, &m_container, group, policy),
          QStringLiteral("chat_group.member_picker"));
}

// A QCoro task starts running when it is called, up to its first wait. The draft checked by the
// caller is thus still there, and m_pickingMembers is set before control returns to the caller.
QCoro::Task<> CreateChatGroupPage::pickMembersTask(QPointer<CreateChatGroupPage> self,
                                                   ProviderContainer *container,
                                                   ChatGroupSummary group,
                                                   ChatGroupCreationPolicy policy)
{
    const std::optional<ChatGroupCreationDraft> draft = self->currentDraft();
    ManagedGroupMemberPickerRequest request;
    request.group = group;
    request.initialSelection = draft->selectedInvitees;
    request.currentUserId = draft->ownerUserId;
    request.maxSelection = policy.inviteeLimit();
    self->m_pickingMembers = true;
    QCoro::Task<std::optional<QList<ChatGroupInvitee>>> picking =
        pickManagedGroupMembers(self, request);
    std::optional<QList<ChatGroupInvitee>> picked;
    try {
        picked = co_await std::move(picking);
    } catch (...) {
        picked.reset();
    }
    if (!self)
        co_return;
    self->m_pickingMembers = false;
    if (!picked)
        co_return;
    // The picker began with the current selection, so its result replaces the invitees rather than
    // being added to them. An empty list is a result too and is passed on, unlike no result at
    // all.
    co_await container->read(chatGroupCreationDraftProvider.notifier())
        .replaceInvitees(*picked, policy);
}

// Hands over the draft and policy as they are at the click. Nothing is submitted while either is
// still loading; after a failed bootstrap the policy is the default one.
void CreateChatGroupPage::complete()
{
    const std::optional<ChatGroupCreationDraft> draft = currentDraft();
    const std::optional<ChatGroupCreationPolicy> policy = currentPolicy();
    if (!draft || !policy)
        return;
    spawn(m_flow->complete(*draft, *policy), QStringLiteral("chat_group.create"));
}

void CreateChatGroupPage::pickAvatar()
{
    if (m_uploadingAvatar || m_flow->isSubmitting())
        return;
    spawn(pickAvatarTask(this, &m_container), QStringLiteral("chat_group.avatar"));
}

// Picks a picture, checks its type, uploads it and only then writes id and address to the draft.
// The page is tested after each wait; if it closes during the upload, the draft is not changed.
QCoro::Task<> CreateChatGroupPage::pickAvatarTask(QPointer<CreateChatGroupPage> self,
                                                  ProviderContainer *container)
{
    const auto picker = container->read(imagePickerProvider);
    ImagePickRequest request;
    // Only the width is bounded: a tall picture keeps its detail.
    request.maxSize = QSize(1280, QWIDGETSIZE_MAX);
    request.quality = 88;
    std::optional<PickedImage> picked;
    bool failed = false;
    try {
        QCoro::Task<std::optional<PickedImage>> picking = picker->pickImage(request);
        picked = co_await std::move(picking);
    } catch (...) {
        // Only noted here, because the page must be tested before a message can be shown. It also
        // separates a failure, which is reported, from a cancelled pick, which ends silently.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        OrvatToast::show(self, QStringLiteral("无法读取所选图片，请检查相册权限"));
        co_return;
    }
    if (!picked)
        co_return;
    // The file as picked decides: a GIF stays refused although it was re-encoded.
    const std::optional<QString> mimeType =
        chatGroupAvatarMimeType(picked->pickedMimeType, picked->pickedName);
    if (!mimeType) {
        OrvatToast::show(self, QStringLiteral("群头像仅支持 JPG、PNG 或 WebP"));
        co_return;
    }
    // The flag is a plain member that no provider announces, hence the explicit rebuild(). From
    // here on, a path that leaves the page alive must reach the reset at the end, or the tile
    // would stay in its uploading state.
    self->m_uploadingAvatar = true;
    self->rebuild();
    // The type check above looks at the file as picked, while the name and the upload use
    // mimeType, the type of the bytes actually sent.
    const QString name = chatGroupAvatarUploadName(picked->pickedName, picked->mimeType);
    std::optional<QString> failure;
    std::optional<UploadedImage> uploaded;
    try {
        const auto uploads = container->read(imageUploadRepositoryProvider);
        QCoro::Task<UploadedImage> uploading = uploads->uploadImage(
            picked->bytes, name, picked->mimeType, QStringLiteral("chat_group_avatar"));
        uploaded = co_await std::move(uploading);
        // The results are dropped on purpose: a missing id or address should fail inside this try
        // block, before the same calls are made again for the draft.
        uploaded->requireAssetId();
        uploaded->requireUrl();
    } catch (const ApiException &error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("群头像上传失败，请稍后重试");
    }
    if (!self)
        co_return;
    if (failure) {
        OrvatToast::show(self, *failure);
    } else {
        QCoro::Task<> updating =
            container->read(chatGroupCreationDraftProvider.notifier())
                .updateAvatar(uploaded->requireAssetId(), uploaded->requireUrl());
        try {
            co_await std::move(updating);
        } catch (...) {
            failure = QStringLiteral("群头像上传失败，请稍后重试");
        }
        // Writing the draft was another wait, so the page may have closed since the last test.
        if (!self)
            co_return;
        if (failure)
            OrvatToast::show(self, *failure);
    }
    // Reset only after the draft has been written. A rebuild set off by that write still shows the
    // dots, and this last one shows the new picture, or the previous state after a failure.
    self->m_uploadingAvatar = false;
    self->rebuild();
}

void CreateChatGroupPage::showText(const QString &text)
{
    OrvatToast::show(this, text);
}

void CreateChatGroupPage::backToMessages()
{
    spawn(backTo(this), QStringLiteral("orvat.router"));
}

// Without a router around the page there is nowhere to go, and enterConversation() would return
// without doing anything.
bool CreateChatGroupPage::canEnterConversation() const
{
    return Router::of(this) != nullptr;
}

void CreateChatGroupPage::enterConversation(const ChatGroupCreationEntry &entry)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // Stays empty unless a receipt is wanted. The receipt names the account and session generation
    // along with the group, and takes its UTC time from the provided clock instead of the system
    // clock directly.
    std::any extra;
    if (entry.withReceipt) {
        CreatedGroupConversationReceipt receipt;
        receipt.userId = entry.accountId;
        receipt.sessionGeneration = entry.sessionGeneration;
        receipt.chatGroupId = entry.chatGroupId;
        receipt.imGroupId = entry.imGroupId;
        receipt.createdAt = m_container.read(clockProvider)->nowUtc();
        extra = receipt;
    }
    router->go(entry.location, std::move(extra));
}

// Invalidating is enough, as the listener on this provider calls rebuild().
void CreateChatGroupPage::reloadBootstrap()
{
    m_container.invalidate(createChatGroupBootstrapProvider);
}

// The argument is not used: busy() asks the flow itself. The flow must therefore have updated
// isSubmitting() before it calls this.
void CreateChatGroupPage::submittingChanged(bool)
{
    rebuild();
}

// Returns the friends loaded so far, including those the search text currently hides from the
// list.
QList<ChatGroupAvatarMember> CreateChatGroupPage::candidateFaces() const
{
    QList<ChatGroupAvatarMember> faces;
    for (const FriendSummary &person : m_container.read(chatGroupFriendCandidatesProvider).friends)
        faces.append(ChatGroupAvatarMember{person.friendUserId, person.nickname, person.avatarUrl});
    return faces;
}

// Takes the groups as loaded, without the isManagedActiveChatGroup() filter that
// showManagedGroups() applies. Someone who belongs to two of the groups can appear twice. Empty
// until the bootstrap has a value.
QList<ChatGroupAvatarMember> CreateChatGroupPage::managedGroupFaces() const
{
    QList<ChatGroupAvatarMember> faces;
    const AsyncValue<CreateChatGroupBootstrapData> bootstrap =
        m_container.read(createChatGroupBootstrapProvider);
    if (!bootstrap.hasValue())
        return faces;
    for (const ChatGroupSummary &group : bootstrap.value().managedGroups)
        faces.append(group.avatarMembers);
    return faces;
}

} // namespace orvat
