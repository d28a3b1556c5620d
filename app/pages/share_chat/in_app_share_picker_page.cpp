/*
 * Lets the user pick a chat or friend, confirm, and send a shared link there. The page follows the
 * session and both recipient lists through a watcher, and refresh picks one of three views: the
 * tabs with the lists, a notice that the session changed, or a notice that the result of a send is
 * unclear. A choice runs as a coroutine that confirms, sends and then closes the page or refreshes
 * it. The flags for confirming, sending, a lost session and an unclear result decide what is still
 * allowed at each point.
 */
#include "in_app_share_picker_page.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/friend/friend_providers.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/input/orvat_search_row.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/components/post/post_card_text.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/services/share/in_app_share_sender.h"
#include "app/session/session_store.h"
#include "app/viewmodels/share_chat/share_chat_recipients.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "share_recipient_list_view.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.share_chat");
const QString kSessionText = QStringLiteral("登录状态已变化，请返回重试");
const QString kLoading = QStringLiteral("正在读取列表…");
// Used as the text of the retry button, while the other list texts go into the pane's label.
const QString kLoadFailed = QStringLiteral("列表读取失败，点击重试");
const QString kNoMatch = QStringLiteral("没有找到匹配的聊天或好友");
const QString kNoFriends = QStringLiteral("暂无可发送的好友");
const QString kNoChats = QStringLiteral("暂无聊天，可从好友中选择");
// Takes the place of the link's summary in the confirmation when the link is restricted.
const QString kRestricted = QStringLiteral("对方打开后仍需符合内容访问条件");

// The modifiers must match exactly: Escape alone and Alt+Left count, but Shift+Escape or
// Ctrl+Alt+Left do not.
bool isBackKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) ||
           (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
}

QLabel *centredText(const QString &text, const QString &name, QWidget *parent)
{
    QLabel *label = orvatTextLabel(
        text, OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(24, 24, 24, 24);
    label->setAccessibleName(text);
    return label;
}

// A cut text of up to two lines whose least height is one line: the
// layout's minimum otherwise counts two lines for each and leaves the
// dialog's content taller than its card.
PostCardText *cutText(const OrvatTextStyle &style, const QString &text, const QString &name,
                      QWidget *parent)
{
    auto *label = new PostCardText(style, 2, parent);
    label->setObjectName(name);
    label->setText(text);
    label->setAccessibleName(text);
    label->setMinimumHeight(QFontMetrics(style.font()).height());
    return label;
}

// Any kind other than c2c is routed as a group, with a group id of 0 if the recipient has none.
QString conversationLocation(const ChatShareRecipient &recipient)
{
    const QString target = recipient.conversation.targetId.trimmed();
    if (recipient.conversation.kind == ImConversationKind::c2c)
        return AppRoutes::c2cConversationPath(target, recipient.title, recipient.avatarUrl);
    return AppRoutes::groupConversationPath(target, recipient.chatGroupId.value_or(0),
                                            recipient.title, recipient.avatarUrl);
}

// Runs after the picker has closed, so it works from the widget that opened the picker and holds
// it weakly.
QCoro::Task<> openChatFrom(QPointer<QWidget> origin, QString location)
{
    auto pushing = GuardedNavigation::pushGuarded(origin, std::move(location));
    co_await std::move(pushing);
}

} // namespace

// The widgets of one tab. The stack holds the list, the text and a box around the retry button, in
// that order; updatePane relies on it.
struct InAppSharePickerPage::Pane
{
    QStackedWidget *stack = nullptr;
    ShareRecipientListView *list = nullptr;
    QLabel *text = nullptr;
    QPushButton *retry = nullptr;
};

// The steps that await. Each holds the page weakly and checks it after every await.
struct InAppSharePickerFlows
{
    // Page and recipient are taken by value, because the coroutine outlives the click and the
    // list's row may be gone when it resumes.
    static QCoro::Task<> select(QPointer<InAppSharePickerPage> page, ChatShareRecipient recipient)
    {
        // Blocks a second choice while the dialog is open; select tests it.
        page->m_confirming = true;
        // Remembered on the page so that refresh can close the dialog when the session changes.
        page->m_dialog = page->makeConfirmation(recipient);
        QCoro::Task<std::any> shown = showOrvatDialog(page.data(), page->m_dialog.data());
        const std::any answer = co_await std::move(shown);
        if (!page)
            co_return;
        page->m_confirming = false;
        // A dialog closed without pressing an action gives no bool, and the null pointer then
        // counts as a cancel.
        const bool *send = std::any_cast<bool>(&answer);
        // The session is tested again, since it may have changed while the dialog was open.
        // refresh then switches to the session notice by itself.
        if (!send || !*send || !page->isCurrent()) {
            page->refresh();
            co_return;
        }

        // From here until the answer the page can't be left: the back button is disabled, leave
        // does nothing and eventFilter stops back keys.
        page->m_sending = true;
        page->updateChrome();
        const std::shared_ptr<InAppShareSender> sender =
            page->m_container->read(inAppShareSenderProvider);
        // Gives the sender a way to ask whether the session still holds. The page is held weakly,
        // so a page that is gone counts as no longer current.
        std::function<bool()> isCurrent = [page] { return page && page->isCurrent(); };
        QCoro::Task<ChatShareSendResult> sending =
            sender->send(std::move(isCurrent), page->m_link, recipient);
        const ChatShareSendResult result = co_await std::move(sending);
        if (!page)
            co_return;
        page->m_sending = false;
        // Comes before the result is looked at: after a session change not even a success is
        // announced, because it belongs to the former account.
        if (!page->isCurrent() || result.state == ChatShareSendState::sessionChanged) {
            page->m_sessionLost = true;
            page->refresh();
            co_return;
        }
        switch (result.state) {
        case ChatShareSendState::sent:
            OrvatToast::show(page.data(), result.message, OrvatToastType::Success);
            // Closes without a value, so openInAppSharePicker opens no chat. The coroutine returns
            // at once and leaves the closed page alone.
            closePushedPage(page.data());
            co_return;
        case ChatShareSendState::failed:
            OrvatToast::show(page.data(), result.message, OrvatToastType::Error);
            break;
        case ChatShareSendState::unknown:
            // The link may or may not have arrived. Keeping the recipient makes refresh show the
            // result view, makes select refuse further sends and tells openChat where to go.
            page->m_unknown = recipient;
            break;
        // Already handled above; listed so that the switch covers all states.
        case ChatShareSendState::sessionChanged:
            break;
        }
        page->refresh();
    }
};

// Builds all views up front and switches between them later. The session identity is read once
// here, and isCurrent compares with it for as long as the page lives.
InAppSharePickerPage::InAppSharePickerPage(ProviderContainer &container, ShareLink link,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_watcher(this, [this] { refresh(); })
    , m_link(std::move(link))
    , m_identity(container.read(sessionIdentityProvider))
    , m_chats(std::make_unique<Pane>())
    , m_friends(std::make_unique<Pane>())
{
    setObjectName(QStringLiteral("in_app_share_picker_page"));
    setAccessibleName(QStringLiteral("发送给好友／聊天"));
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, Qt::white);
    setPalette(surface);
    m_watcher.useContainer(container);

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("发送给好友／聊天"), this);
    m_appBar->backButton()->setAccessibleName(QStringLiteral("返回"));
    m_appBar->backButton()->setToolTip(QStringLiteral("返回"));
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this, &InAppSharePickerPage::leave);

    // Made without a parent, like the other views below; the stacked widget they are added to
    // takes ownership.
    m_main = new QWidget;
    auto *search = new OrvatSearchRow(QStringLiteral("搜索聊天或好友"),
                                      QStringLiteral("share_chat_search"), {16, 8, 16, 8}, m_main);
    m_search = search->lineEdit();
    // An empty field sends no textChanged at the start, so the button has to be hidden by hand.
    search->clearButton()->hide();
    connect(m_search, &QLineEdit::textChanged, this, [this, search](const QString &text) {
        search->clearButton()->setVisible(!text.isEmpty());
        setSearchText(text);
    });
    connect(search->clearButton(), &QPushButton::clicked, m_search, &QLineEdit::clear);

    m_banner = new OrvatLabel(QStringLiteral("正在发送，请稍候…"), m_main);
    m_banner->setObjectName(QStringLiteral("share_chat_sending"));
    m_banner->setAccessibleName(m_banner->text());
    m_banner->setAlignment(Qt::AlignCenter);
    m_banner->setFont(orvatFont(13, 500));
    m_banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 8px; }")
                                .arg(OrvatColors::brandTint.name(), OrvatColors::brand.name()));
    m_banner->hide();

    m_tabs = new OrvatSecondaryTabBar({QStringLiteral("聊天"), QStringLiteral("好友")}, 0, nullptr,
                                      OrvatTabBarLayout::Expanded, m_main);
    m_tabs->setObjectName(QStringLiteral("share_chat_tabs"));
    connect(m_tabs, &OrvatSecondaryTabBar::tabSelected, this,
            [this](int index) { showTab(index == 1 ? Tab::friends : Tab::chats); });

    m_tabPages = new QStackedWidget(m_main);
    NetworkImageLoader *loader = container.read(networkImageLoaderProvider).get();
    // The order sets the page indexes, 0 for chats and 1 for friends, which showTab and the tab
    // titles share.
    for (Tab tab : {Tab::chats, Tab::friends}) {
        Pane &pane = tab == Tab::chats ? *m_chats : *m_friends;
        const bool chats = tab == Tab::chats;
        pane.stack = new QStackedWidget;
        pane.list =
            new ShareRecipientListView(chats ? QStringLiteral("聊天") : QStringLiteral("好友"));
        pane.list->setObjectName(chats ? QStringLiteral("share_chat_list")
                                       : QStringLiteral("share_friend_list"));
        pane.list->setImageLoader(loader);
        connect(pane.list, &ShareRecipientListView::recipientChosen, this,
                &InAppSharePickerPage::select);
        // The list only reports that group profiles are out of date; dropping the provider's value
        // here is what gets them read again.
        connect(pane.list, &ShareRecipientListView::groupProfilesRefreshRequested, this,
                [this] { m_container->invalidate(chatGroupConversationProfilesProvider); });
        pane.text = centredText(QString(),
                                chats ? QStringLiteral("share_chat_status")
                                      : QStringLiteral("share_friend_status"),
                                nullptr);
        pane.retry = new QPushButton(kLoadFailed);
        pane.retry->setObjectName(chats ? QStringLiteral("share_chat_retry")
                                        : QStringLiteral("share_friend_retry"));
        pane.retry->setAccessibleName(kLoadFailed);
        pane.retry->setFlat(true);
        pane.retry->setCursor(Qt::PointingHandCursor);
        pane.retry->setFont(orvatFont(14, 500));
        pane.retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; "
                                                 "padding: 24px; }")
                                      .arg(OrvatColors::brand.name()));
        // Captures `tab` by value, as the loop variable is gone by the time of the click.
        connect(pane.retry, &QPushButton::clicked, this, [this, tab] { retry(tab); });
        pane.stack->addWidget(pane.list);
        pane.stack->addWidget(pane.text);
        // The box keeps the button at its natural size in the middle; added to the stack directly,
        // it would be stretched over the whole pane.
        auto *retryBox = new QWidget;
        auto *retryLayout = new QVBoxLayout(retryBox);
        retryLayout->addWidget(pane.retry, 0, Qt::AlignCenter);
        pane.stack->addWidget(retryBox);
        m_tabPages->addWidget(pane.stack);
    }

    auto *mainLayout = new QVBoxLayout(m_main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(search);
    mainLayout->addWidget(m_banner);
    mainLayout->addWidget(m_tabs);
    // Takes all the height left over, so the lists shrink when the banner appears above them.
    mainLayout->addWidget(m_tabPages, 1);

    m_sessionText = centredText(kSessionText, QStringLiteral("share_chat_session"), nullptr);

    m_resultView = new QWidget;
    m_resultView->setObjectName(QStringLiteral("share_chat_unknown"));
    auto *resultLayout = new QVBoxLayout(m_resultView);
    resultLayout->setContentsMargins(32, 32, 32, 32);
    resultLayout->setSpacing(12);
    // One part of stretch above and two below put the block over the middle: of 300 spare pixels,
    // 100 go above and 200 below.
    resultLayout->addStretch(1);
    QLabel *resultTitle =
        orvatTextLabel(QStringLiteral("发送结果待确认"), OrvatTextStyles::titleLarge, m_resultView);
    resultTitle->setAlignment(Qt::AlignCenter);
    resultTitle->setAccessibleName(resultTitle->text());
    QLabel *resultText = orvatTextLabel(
        QStringLiteral("请到聊天中查看，避免重复发送。"),
        OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText), m_resultView);
    resultText->setAlignment(Qt::AlignCenter);
    resultText->setAccessibleName(resultText->text());
    auto *openChatButton = new QPushButton(QStringLiteral("查看聊天"), m_resultView);
    openChatButton->setObjectName(QStringLiteral("share_chat_open_chat"));
    openChatButton->setAccessibleName(openChatButton->text());
    openChatButton->setCursor(Qt::PointingHandCursor);
    openChatButton->setFont(orvatFont(15, 600));
    // The corner radius in the style below is half of this height, which gives the button round
    // ends. Change the two together.
    openChatButton->setMinimumSize(160, 44);
    openChatButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                       "border-radius: 22px; padding: 0 24px; }")
            .arg(OrvatColors::brand.name()));
    connect(openChatButton, &QPushButton::clicked, this, &InAppSharePickerPage::openChat);
    resultLayout->addWidget(resultTitle);
    resultLayout->addWidget(resultText);
    resultLayout->addSpacing(8);
    resultLayout->addWidget(openChatButton, 0, Qt::AlignHCenter);
    resultLayout->addStretch(2);

    m_body = new QStackedWidget(this);
    m_body->addWidget(m_main);
    m_body->addWidget(m_sessionText);
    m_body->addWidget(m_resultView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_body, 1);

    // Back actions reach the application before the overlay that would
    // close this page; while a send runs they stop here.
    qApp->installEventFilter(this);
    // Has to follow the building of all views, since refresh, the watcher's callback, touches the
    // body, both panes, the banner, the back button and the search field.
    m_watcher.updateNow();
}

// Ends the filtering before the members go, so no event can reach eventFilter halfway through
// destruction.
InAppSharePickerPage::~InAppSharePickerPage()
{
    qApp->removeEventFilter(this);
}

// True while the identity is still the one from construction, the store is authenticated and the
// termination barrier is not up. A switch to another account fails the first test even though that
// account is signed in.
bool InAppSharePickerPage::isCurrent() const
{
    return m_container->read(sessionIdentityProvider) == m_identity &&
           m_container->read(sessionStoreProvider).isAuthenticated() &&
           !m_container->read(sessionTerminationBarrierProvider);
}

ShareRecipientListView *InAppSharePickerPage::list(Tab tab) const
{
    return tab == Tab::chats ? m_chats->list : m_friends->list;
}

// Gives null while the list itself is shown. The third stack page is the box, so the button inside
// it is returned instead.
QWidget *InAppSharePickerPage::listStatus(Tab tab) const
{
    const Pane &pane = tab == Tab::chats ? *m_chats : *m_friends;
    if (pane.stack->currentWidget() == pane.list)
        return nullptr;
    if (pane.stack->currentWidget() == pane.text)
        return pane.text;
    return pane.retry;
}

// Ignores the click while a dialog is open or a send runs, after an unclear result, after the
// session was lost, or for an invalid recipient.
void InAppSharePickerPage::select(const ChatShareRecipient &recipient)
{
    if (m_sending || m_confirming || m_unknown || !isCurrent() || m_sessionLost ||
        !recipient.isValid())
        return;
    spawn(InAppSharePickerFlows::select(this, recipient), kTag);
}

// Serves both typing and calls from code. Setting "ab" on an empty field makes textChanged call
// this method again; that inner call does the work, and the outer one then finds m_query equal and
// returns.
void InAppSharePickerPage::setSearchText(const QString &text)
{
    if (m_search->text() != text)
        m_search->setText(text);
    if (m_query == text)
        return;
    m_query = text;
    // Both tabs are filtered at once, so switching tabs keeps the search.
    m_chats->list->recipientModel()->setQuery(text);
    m_friends->list->recipientModel()->setQuery(text);
    refresh();
}

// Called by a tap on the bar as well as from code; the test avoids setting an index the bar
// already has.
void InAppSharePickerPage::showTab(Tab tab)
{
    const int index = tab == Tab::chats ? 0 : 1;
    if (m_tabs->selectedIndex() != index)
        m_tabs->setSelectedIndex(index);
    m_tabPages->setCurrentIndex(index);
}

// Guards the send on its own and does not count on the back button being disabled.
void InAppSharePickerPage::leave()
{
    if (m_sending)
        return;
    closePushedPage(this);
}

void InAppSharePickerPage::openChat()
{
    if (!m_unknown || !isCurrent())
        return;
    // Hands the location back as the page's result. It has to be a QString inside the std::any,
    // because openInAppSharePicker casts to exactly that type.
    closePushedPage(this, std::any(conversationLocation(*m_unknown)));
}

// Sees the events of the whole application, so it passes them on at once unless a send is running.
// Returning true swallows the event.
bool InAppSharePickerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_sending || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // Other windows of the application keep their back actions; only the window holding this page
    // is blocked.
    if (widget->window() != window())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && isBackKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::BackButton)
        return true;
    return QWidget::eventFilter(watched, event);
}

// Chooses the view in order of weight: a lost session comes before an unclear result, and that
// comes before the lists. updateChrome follows in each branch, because the banner depends on the
// view just set.
void InAppSharePickerPage::refresh()
{
    // Watched ahead of the early returns, so a session change is noticed whichever view is shown.
    m_watcher.watch(sessionIdentityProvider);
    m_watcher.watch(sessionStoreProvider);
    m_watcher.watch(sessionTerminationBarrierProvider);
    if (m_sessionLost || !isCurrent()) {
        // Stays set: even if the old identity came back, the page would keep the notice and has to
        // be opened again.
        m_sessionLost = true;
        // A confirmation of the old session has nothing left to confirm.
        if (m_dialog)
            closePushedPage(m_dialog.data());
        m_body->setCurrentWidget(m_sessionText);
        updateChrome();
        return;
    }
    if (m_unknown) {
        m_body->setCurrentWidget(m_resultView);
        updateChrome();
        return;
    }
    m_body->setCurrentWidget(m_main);
    updatePane(*m_chats, Tab::chats);
    updatePane(*m_friends, Tab::friends);
    updateChrome();
}

// A pane with a value shows it, even when the value carries an error; the retry button and the
// loading text appear only without one.
void InAppSharePickerPage::updatePane(Pane &pane, Tab tab)
{
    const AsyncValue<QList<ChatShareRecipient>> value =
        tab == Tab::chats ? m_watcher.watch(shareChatRecipientsProvider)
                          : m_watcher.watch(shareFriendRecipientsProvider);
    const QList<ChatShareRecipient> *rows = value.valueOrNull();
    if (!rows) {
        if (value.hasError()) {
            // The third page is the box around the retry button, which Pane doesn't keep, hence
            // the index.
            pane.stack->setCurrentIndex(2);
        } else {
            pane.text->setText(kLoading);
            pane.text->setAccessibleName(kLoading);
            pane.stack->setCurrentWidget(pane.text);
        }
        return;
    }
    ShareRecipientModel *model = pane.list->recipientModel();
    // An equal list is not set again, so a refresh for some other reason leaves the model alone.
    if (model->recipients() != *rows)
        model->setRecipients(*rows);
    // Asks the model, not the list from the provider, because the search text may have filtered
    // out all recipients.
    if (model->rowCount() > 0) {
        pane.stack->setCurrentWidget(pane.list);
        return;
    }
    // A query of spaces counts as none: with "  " an empty chats tab reads kNoChats, not kNoMatch.
    const QString empty =
        !m_query.trimmed().isEmpty() ? kNoMatch : (tab == Tab::friends ? kNoFriends : kNoChats);
    pane.text->setText(empty);
    pane.text->setAccessibleName(empty);
    pane.stack->setCurrentWidget(pane.text);
}

// Must run after the body's view is set and after each change of m_sending. The banner lies in the
// main view, so it is shown only there.
void InAppSharePickerPage::updateChrome()
{
    m_banner->setVisible(m_sending && m_body->currentWidget() == m_main);
    m_appBar->backButton()->setEnabled(!m_sending);
    m_search->setReadOnly(m_sending);
}

// The friends tab drops the value of friendsProvider so that it is read again. The chats tab asks
// the conversations notifier to refresh, which is a task and has to be spawned.
void InAppSharePickerPage::retry(Tab tab)
{
    if (tab == Tab::friends) {
        m_container->invalidate(friendsProvider);
        return;
    }
    spawn(m_container->read(imConversationsProvider.notifier()).refresh(), kTag);
}

// Builds the dialog without showing it; select shows it and awaits the answer.
OrvatAlertDialog *InAppSharePickerPage::makeConfirmation(const ChatShareRecipient &recipient)
{
    auto *dialog = new OrvatAlertDialog;
    dialog->setObjectName(QStringLiteral("share_chat_confirm"));
    dialog->setTitle(QStringLiteral("确认发送"));

    QString name = recipient.title;
    // Only a single person can have a remark or other display name, so a group keeps the title it
    // came with. The title is also passed along as the given name for the lookup.
    if (recipient.conversation.kind == ImConversationKind::c2c) {
        UserNameQuery query;
        query.imUserId = recipient.conversation.targetId.trimmed();
        if (recipient.peerUserId)
            query.userId = QString::number(*recipient.peerUserId);
        name = userName(this, name, query);
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(cutText(OrvatTextStyles::bodyMedium, QStringLiteral("发送给：") + name,
                              QStringLiteral("share_chat_confirm_to"), content));

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("share_chat_preview"));
    // The selector names this frame alone, so the background and radius don't spread to the texts
    // inside. It has to match the object name above.
    card->setStyleSheet(QStringLiteral("QFrame#share_chat_preview { background: %1; "
                                       "border-radius: 12px; }")
                            .arg(OrvatColors::pageBackground.name()));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(6);
    cardColumn->addWidget(cutText(OrvatTextStyles::bodyLarge, m_link.presentation.title,
                                  QStringLiteral("share_chat_preview_title"), card));
    // A restricted link shows the access note instead of its summary. An unrestricted link with a
    // blank summary gets no second text, which avoids an empty line in the card.
    const QString below = m_link.restricted() ? kRestricted : m_link.presentation.summary.trimmed();
    if (!below.isEmpty()) {
        cardColumn->addWidget(cutText(OrvatTextStyles::bodySmall, below,
                                      QStringLiteral("share_chat_preview_summary"), card));
    }
    column->addWidget(card);
    dialog->setContentWidget(content);
    // The two values are what select reads as a bool: true sends, false cancels.
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("发送"), true);
    return dialog;
}

// Shows the picker and, if it was closed by "查看聊天", opens that chat from the widget that started
// it.
QCoro::Task<> openInAppSharePicker(QWidget *context, ShareLink link)
{
    // `context` may be destroyed while the picker is open, so only this weak pointer is used after
    // the await.
    const QPointer<QWidget> origin(context);
    // Without a widget, or outside a provider scope, there is no container for the page and
    // nothing is shown.
    ProviderContainer *container = context ? ProviderScope::containerOf(context) : nullptr;
    if (!container)
        co_return;
    QCoro::Task<std::any> shown =
        pushPageForResult(context, new InAppSharePickerPage(*container, std::move(link)));
    const std::any result = co_await std::move(shown);
    // "查看聊天" closed the page with the chat to open.
    if (const QString *location = std::any_cast<QString>(&result); location && origin)
        spawn(openChatFrom(origin, *location), kTag);
}

} // namespace orvat
