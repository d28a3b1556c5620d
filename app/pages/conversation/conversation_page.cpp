/*
 * Builds the chat page and keeps its widgets in step with ConversationPageState, which holds the
 * messages and takes the decisions. User input goes from the widgets to the state, and its changed
 * signal leads back to refresh, which refills the timeline, notices, composer and pin banner.
 * Values watched from providers, such as remarks and presence, enter through rebuild instead, and
 * are kept in members for refresh to use. Dialogs and sheets run in free coroutines that hold the
 * page and state weakly and report to the state or page when they close. The constructor's order
 * matters: the state comes before the widgets that connect to it.
 */
#include "conversation_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/conversation/actions/conversation_message_action_overlay.h"
#include "app/components/conversation/composer/conversation_composer.h"
#include "app/components/conversation/pins/group_pinned_message_banner.h"
#include "app/components/conversation/pins/group_pinned_message_list_sheet.h"
#include "app/components/conversation/composer/conversation_mention_panel.h"
#include "app/components/conversation/group/group_input_restriction_banner.h"
#include "app/components/conversation/group/group_notice_banner.h"
#include "app/components/conversation/read/group_read_members_dialog.h"
#include "app/components/conversation/read/group_read_members_source.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_message_list.h"
#include "app/models/im/im_reply_reference.h"
#include "app/services/chat_read/c2c_read_state.h"
#include "app/services/chat_read/group_read_state.h"
#include "app/services/chat_read/read_receipt_label.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/im/im_peer_presence_provider.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/chat_group_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/messages/group_member_nickname_preference.h"
#include "app/viewmodels/conversation/conversation_group_context.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "app/viewmodels/conversation/mention_controller.h"
#include "conversation_image_viewer.h"
#include "conversation_links.h"
#include "conversation_message_menu.h"
#include "conversation_settings_launch.h"
#include "conversation_title.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/pending_result.h"
#include "framework/routing/router.h"
#include "message_report_launch.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Gap in pixels between the new-messages button and the bottom of the timeline view.
constexpr int kFloatingMargin = 12;

// Leaves the chat in one of two ways: with a target the router goes there, and without one the
// page is popped and the pop awaited.
QCoro::Task<> leave(QPointer<ConversationPage> page, std::optional<QString> target)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (target) {
        router->go(*target);
        co_return;
    }
    auto popping = router->pop();
    co_await std::move(popping);
}

// Tells the state when the failure dialog has closed. Just the state is checked after the wait, as
// the page is no longer needed.
QCoro::Task<> showDialog(QPointer<ConversationPage> page, OrvatAlertDialog *dialog,
                         QPointer<ConversationPageState> state)
{
    auto showing = showOrvatDialog(page, dialog);
    co_await std::move(showing);
    if (state)
        state->failureDialogClosed();
}

QCoro::Task<> showReadMembers(QPointer<ConversationPage> page, GroupReadMembersDialog *dialog,
                              std::function<void()> closed)
{
    auto showing = showOrvatDialog(page, dialog);
    co_await std::move(showing);
    closed();
}

// Shows the pin list and acts on the choice. `shown` is the list as it was when the sheet opened,
// so the chosen id is looked up among the entries the user saw, even if the pins changed
// meanwhile.
QCoro::Task<> pinListFlow(QPointer<ConversationPage> page, QPointer<ConversationPageState> state,
                          GroupPinnedMessageListSheet *sheet, QList<GroupPinnedMessage> shown)
{
    auto showing = showGroupPinnedMessageList(page, sheet);
    const std::optional<GroupPinnedMessageListChoice> choice = co_await std::move(showing);
    // Pairs with beginPinListOpen in openPinnedMessageList, so it must run on each way out, before
    // the early return below.
    if (state)
        state->pinListClosed();
    if (!page || !state || !choice)
        co_return;
    using Kind = GroupPinnedMessageListChoice::Kind;
    // Unpinning everything does not start here; it goes through a second dialog that asks for
    // confirmation.
    if (choice->kind == Kind::unpinAll) {
        page->confirmAndUnpinAll();
        co_return;
    }
    // An id that matches no entry does nothing. Any kind other than locate is treated as unpin at
    // this point, since unpinAll has returned above.
    for (const GroupPinnedMessage &pin : shown) {
        if (pin.id != choice->pinId)
            continue;
        if (choice->kind == Kind::locate)
            spawn(state->locatePinnedMessage(pin), QStringLiteral("conversation.pins.locate"));
        else
            spawn(state->unpinPinnedEntry(pin), QStringLiteral("conversation.pins.unpin"));
        break;
    }
}

// `pins` is the set the dialog counted, passed on unchanged, so the user's consent and the request
// cover the same messages.
QCoro::Task<> unpinAllFlow(QPointer<ConversationPage> page, QPointer<ConversationPageState> state,
                           OrvatAlertDialog *dialog, GroupMessagePinState pins)
{
    auto showing = showOrvatDialog(page, dialog);
    const std::any chosen = co_await std::move(showing);
    if (state)
        state->unpinAllConfirmationClosed();
    // Just a result of true goes on. The cancel button gives false, and a dialog closed without a
    // value gives nothing; both end here, after the state was told.
    if (!page || !state || resultAs<bool>(chosen) != true)
        co_return;
    co_await state->unpinAll(std::move(pins));
}

// Made hidden; refresh shows it when the state asks for the notice.
QLabel *noticeLabel(QWidget *parent, const QString &name)
{
    auto *label = new OrvatLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(OrvatTextStyles::bodySmall.font());
    label->setContentsMargins(16, 6, 16, 6);
    label->hide();
    return label;
}

} // namespace

// Builds the page from top to bottom, then connects it. The layout order is the visual order: bar,
// subtitle, notice, pins, body, offline notice, restriction, send wait, composer.
ConversationPage::ConversationPage(ProviderContainer &container, ConversationPageArgs args,
                                   QWidget *parent)
    : ConsumerWidget(parent)
{
    setObjectName(QStringLiteral("conversation-page"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(p);

    // The text controller and the dismiss signal are created before the state and the composer
    // because both are handed on: the state reads the text, and the composer edits it and listens
    // for the dismissal.
    m_text = new ConversationMentionController(this);
    m_dismiss = new ConversationComposerDismissSignal(this);
    m_state = std::make_unique<ConversationPageState>(container, std::move(args));
    m_state->groupContext().setMentionController(m_text);
    // Gives the state three ways to the typed text without knowing the widget: the payload with
    // mentions for sending, the plain text, and clearing. Capturing this is sound because the page
    // owns the state.
    m_state->setComposer({
        [this] {
            const ConversationMentionPayload payload = m_text->payload();
            return ConversationComposerPayload{payload.text, payload.mentions};
        },
        [this] { return m_text->text(); },
        [this] { m_text->clear(); },
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new OrvatSecondaryAppBar(m_state->title(), this);
    m_bar->backButton()->setToolTip(QStringLiteral("返回"));
    connect(m_bar, &OrvatSecondaryAppBar::backRequested, this, &ConversationPage::goBack);
    // The conversation's settings.
    m_settings = new ConversationSettingsLauncher(this, container, m_state.get());
    m_bar->addTrailingWidget(makeConversationSettingsButton(m_settings, m_state->isGroup()));
    layout->addWidget(m_bar);
    m_subtitle = new OrvatLabel(this);
    m_subtitle->setObjectName(QStringLiteral("conversation-subtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setFont(OrvatTextStyles::labelSmall.font());
    m_subtitle->hide();
    layout->addWidget(m_subtitle);

    // Group context: the notice under the bar.
    m_noticeBox = new QWidget(this);
    {
        auto *box = new QVBoxLayout(m_noticeBox);
        box->setContentsMargins(12, 8, 12, 0);
        m_notice = new GroupNoticeBanner(m_noticeBox);
        box->addWidget(m_notice);
    }
    m_noticeBox->hide();
    layout->addWidget(m_noticeBox);
    // Pinned messages.
    m_pinBanner = new GroupPinnedMessageBanner(this);
    m_pinBanner->hide();
    connect(m_pinBanner, &QAbstractButton::clicked, this,
            [this] { m_state->cyclePinnedMessage(); });
    connect(m_pinBanner, &GroupPinnedMessageBanner::listRequested, this,
            &ConversationPage::openPinnedMessageList);
    layout->addWidget(m_pinBanner);

    // Also creates the timeline and the message menu, which the connections further down use, so
    // it cannot be moved below them.
    buildBody();
    layout->addWidget(m_body, 1);

    m_readOnlyNotice = new QWidget(this);
    m_readOnlyNotice->setObjectName(QStringLiteral("im-offline-readonly-notice"));
    {
        auto *row = new QHBoxLayout(m_readOnlyNotice);
        row->setContentsMargins(16, 6, 12, 6);
        auto *text = new OrvatLabel(QStringLiteral("聊天暂未连接，仅展示本地记录，联网后可发送"),
                                    m_readOnlyNotice);
        text->setWordWrap(true);
        text->setFont(OrvatTextStyles::bodySmall.font());
        row->addWidget(text, 1);
        m_readOnlyRetry = new QPushButton(QStringLiteral("重试连接"), m_readOnlyNotice);
        OrvatTheme::applyButtonVariant(m_readOnlyRetry, OrvatButtonVariant::Text);
        connect(m_readOnlyRetry, &QPushButton::clicked, this, [this] { m_state->retry(); });
        row->addWidget(m_readOnlyRetry);
        m_readOnlyNotice->setAccessibleName(text->text());
    }
    m_readOnlyNotice->hide();
    layout->addWidget(m_readOnlyNotice);
    m_restriction = new GroupInputRestrictionBanner(this);
    layout->addWidget(m_restriction);
    m_sendWait = noticeLabel(this, QStringLiteral("conversation-send-wait"));
    m_sendWait->setText(ConversationPageState::sendWaitText());
    m_sendWait->setAccessibleName(m_sendWait->text());
    layout->addWidget(m_sendWait);

    m_composer = new ConversationComposer(this);
    layout->addWidget(m_composer);

    // Every change of the state leads to a full refresh; the signals after it carry one-off events
    // such as toasts, scrolling and dialogs, which are not part of the state to redraw.
    connect(m_state.get(), &ConversationPageState::changed, this, &ConversationPage::refresh);
    connect(m_state.get(), &ConversationPageState::toast, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
    connect(m_state.get(), &ConversationPageState::scrollToEnd, this,
            &ConversationPage::scrollToEnd);
    connect(m_state.get(), &ConversationPageState::failureDialog, this,
            [this](const ConversationFailureDialog &dialog) {
                showFailureDialog(dialog.title, dialog.body, dialog.button);
            });
    connect(m_state.get(), &ConversationPageState::inputDismissed, m_dismiss,
            &ConversationComposerDismissSignal::fire);
    connect(m_text, &ConversationMentionController::changed, this,
            [this] { m_state->composerTextChanged(m_text->text()); });
    // A read receipt changes just the labels under the messages, so the footers are redrawn
    // without a full refresh. The footer callbacks read the receipt state anew each time.
    connect(&m_state->peerReadState(), &C2cReadState::changed, m_timeline,
            &ConversationMessageTimeline::refreshFooters);
    connect(&m_state->groupReadState(), &GroupReadState::changed, m_timeline,
            &ConversationMessageTimeline::refreshFooters);
    // Voice playback.
    connect(m_timeline, &ConversationMessageTimeline::playVoiceRequested, this,
            [this](const ImMessagePtr &message) { m_state->toggleVoicePlayback(message); });
    connect(m_state.get(), &ConversationPageState::voicePlaybackChanged, m_timeline,
            &ConversationMessageTimeline::setVoicePlayback);

    // The lifecycle may be absent. Its present value is passed on by hand first, because the
    // signal reports just later changes.
    if (AppLifecycle *lifecycle = container.read(appLifecycleProvider)) {
        m_state->setLifecycleState(lifecycle->state());
        connect(lifecycle, &AppLifecycle::stateChanged, this,
                [this](AppLifecycleState state) { m_state->setLifecycleState(state); });
    }
    m_timeline->setClock(container.read(clockProvider).get());
    // Links, cards and images.
    m_timeline->setProviderContainer(&container);
    m_links = new ConversationLinks(container, this);
    connect(m_links, &ConversationLinks::toast, this,
            [this](const QString &text) { OrvatToast::show(this, text); });
    // A link in text arrives as a bare address, while a card link brings its message too, which
    // lets ConversationLinks look at the message's own share card.
    connect(m_timeline, &ConversationMessageTimeline::linkOpenRequested, m_links,
            &ConversationLinks::open);
    connect(m_timeline, &ConversationMessageTimeline::linkCardOpenRequested, m_links,
            &ConversationLinks::openFrom);
    m_images = makeConversationImageViewer(container, this);
    connect(m_timeline, &ConversationMessageTimeline::showMessageRequested, this,
            [this](const ImMessagePtr &message) {
                openConversationImage(m_images, this, *m_state, message);
            });
    if (const auto loader = container.read(networkImageLoaderProvider))
        m_timeline->setImageLoader(loader.get());
    // The menu's link and report entries.
    m_links->setCloseMenu([menu = m_messageMenu] { menu->overlay()->dismiss(); });
    // The menu knows neither the links object nor the report page, so the page supplies these
    // actions. Until they are set, the matching entries do nothing.
    m_messageMenu->openLink = [this](const QUrl &url) { m_links->open(url); };
    m_messageMenu->copyLink = [this](const QUrl &url) { m_links->copy(url); };
    m_messageMenu->reportMessage = [this](const ImMessagePtr &message) {
        launchMessageReport(this, *m_state, message);
    };
    // Fills the widgets for the first time. It comes last because it touches nearly all of them,
    // the composer and the menu's timeline included.
    refresh();
}

// C++ destroys the page's members before the QWidget base deletes its children, so m_state would
// be gone while child widgets still stood. Deleting these two here, with the state alive, puts
// them in the right order.
ConversationPage::~ConversationPage()
{
    // The timeline and the composer read the state while they go.
    delete m_composer;
    delete m_timeline;
}

void ConversationPage::buildBody()
{
    // Three pages share the space: loading, error and timeline. refresh picks one of them, and the
    // others keep their content.
    m_body = new QStackedWidget(this);

    m_loadingView = new QWidget(m_body);
    {
        auto *box = new QVBoxLayout(m_loadingView);
        box->addStretch(1);
        auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28, m_loadingView);
        spinner->setAccessibleName(QStringLiteral("正在加载"));
        box->addWidget(spinner, 0, Qt::AlignCenter);
        box->addStretch(1);
    }
    m_body->addWidget(m_loadingView);

    m_errorView = new QWidget(m_body);
    {
        auto *box = new QVBoxLayout(m_errorView);
        box->setContentsMargins(32, 24, 32, 24);
        box->setSpacing(16);
        box->addStretch(1);
        m_errorText = new OrvatLabel(m_errorView);
        m_errorText->setObjectName(QStringLiteral("conversation-error"));
        m_errorText->setWordWrap(true);
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setFont(OrvatTextStyles::bodyMedium.font());
        box->addWidget(m_errorText);
        auto *retry = new QPushButton(QStringLiteral("重试连接"), m_errorView);
        retry->setObjectName(QStringLiteral("conversation-error-retry"));
        OrvatTheme::applyButtonVariant(retry, OrvatButtonVariant::Outlined);
        connect(retry, &QPushButton::clicked, this, [this] { m_state->retry(); });
        box->addWidget(retry, 0, Qt::AlignCenter);
        // One part of stretch above and two below put the text and button a little higher than the
        // middle.
        box->addStretch(2);
    }
    m_body->addWidget(m_errorView);

    m_timelineView = new QWidget(m_body);
    {
        auto *box = new QVBoxLayout(m_timelineView);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        // Doubles as a status line: refresh changes its text, and disables it while older messages
        // load.
        m_history = new QPushButton(m_timelineView);
        m_history->setObjectName(QStringLiteral("conversation-history-header"));
        OrvatTheme::applyButtonVariant(m_history, OrvatButtonVariant::Text);
        connect(m_history, &QPushButton::clicked, this, [this] {
            spawn(m_state->loadOlderMessages(), QStringLiteral("conversation.older"));
        });
        m_history->hide();
        box->addWidget(m_history, 0, Qt::AlignHCenter);
        m_timeline = new ConversationMessageTimeline(m_timelineView);
        m_timeline->setObjectName(QStringLiteral("conversation-timeline"));
        box->addWidget(m_timeline, 1);
    }
    m_body->addWidget(m_timelineView);

    // A child of the timeline view but in no layout, so it floats over the messages. placeFloating
    // sets its position by hand, and refresh raises it above the timeline.
    m_newMessages = new QPushButton(m_timelineView);
    m_newMessages->setObjectName(QStringLiteral("conversation-new-messages"));
    OrvatTheme::applyButtonVariant(m_newMessages, OrvatButtonVariant::Filled);
    m_newMessages->hide();
    connect(m_newMessages, &QPushButton::clicked, this, [this] { m_state->scrollToBottom(true); });

    connect(m_timeline, &ConversationMessageTimeline::olderMessagesWanted, this,
            [this] { m_state->onScrolledNearTop(); });
    connect(m_timeline, &ConversationMessageTimeline::reachedEnd, this,
            [this] { m_state->onReachedEnd(); });
    connect(m_timeline, &ConversationMessageTimeline::userDragged, m_dismiss,
            &ConversationComposerDismissSignal::fire);
    connect(m_timeline->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ConversationPage::reportScroll);
    // The range must be watched as well as the value: new messages make the content longer without
    // moving the scroll position, and the view can stop being near the end that way.
    connect(m_timeline->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &ConversationPage::reportScroll);
    connect(m_timeline, &ConversationMessageTimeline::sendFailureRequested, this,
            [this](const ImMessagePtr &message) { m_state->showMessageFailure(message); });
    // The label's text is ignored, as openReadMembers decides from the message whether there are
    // members to show.
    connect(m_timeline, &ConversationMessageTimeline::footerLabelTapped, this,
            [this](const ImMessagePtr &message, const QString &) { openReadMembers(message); });

    // Message actions.
    m_messageMenu = new ConversationMessageMenu(this, m_state.get(), m_timeline);
    m_messageMenu->showReadMembers = [this](const ImMessagePtr &message) {
        openReadMembers(message);
    };
}

// Reads everything that comes from providers. Group and direct chats watch different ones, so each
// is rebuilt just for what it shows, and the results are stored for refresh and refreshTimeline.
void ConversationPage::rebuild()
{
    const bool group = m_state->isGroup();
    ConversationTitleSources sources;
    sources.isGroup = group;
    sources.conversationId = m_state->conversation().targetId;
    sources.chatGroupId = m_state->args().chatGroupId;
    sources.pageTitle = m_state->title();
    if (group) {
        sources.groupRemarks = watch(chatGroupConversationRemarksProvider).remarks;
        sources.groupTitleOverrides = watch(chatGroupTitleOverridesProvider);
        // Group context: the notice and whether member nicknames show.
        watch(chatGroupNoticeOverridesProvider);
        // Nicknames show until the preference is known, and also when the chat has no positive
        // group id to ask with.
        m_showMemberNicknames = true;
        if (const std::optional<qint64> id = m_state->args().chatGroupId; id && *id > 0) {
            const auto show = watch(groupShowMemberNicknameProvider(*id));
            if (const bool *known = show.valueOrNull())
                m_showMemberNicknames = *known;
        }
        // The watched notice override is not read for its value; the text is taken from the group
        // context in this call.
        refreshGroupContext();
    } else {
        sources.friendRemarks = watch(friendConversationRemarksProvider).remarks;
    }
    m_titleSources = std::move(sources);
    showTitle();

    QString subtitle;
    if (!group) {
        const ImConnectionState connection = watch(imConnectionStateProvider);
        // Stays unknown unless the client is connected, the page is visible and a value has
        // arrived, so the subtitle does not show a presence left from before.
        ImUserPresence presence = ImUserPresence::unknown;
        // Presence is asked for only while the chat is on screen.
        if (connection == ImConnectionState::connected && isVisible()) {
            const auto value = watch(imPeerPresenceProvider(m_state->conversation().targetId));
            if (const ImUserPresence *known = value.valueOrNull())
                presence = *known;
        }
        subtitle = conversationSubtitle(connection, presence);
    }
    m_subtitle->setText(subtitle);
    m_subtitle->setAccessibleName(subtitle);
    // An empty subtitle is hidden, not left as a blank line. Groups end up here too, since theirs
    // is not filled.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void ConversationPage::refresh()
{
    // Filling the timeline reports the scroll position back to the state. Should that emit changed
    // again, the nested call is dropped instead of recursing.
    if (m_refreshing)
        return;
    m_refreshing = true;
    ConversationPageState &s = *m_state;
    const std::optional<QString> error = s.errorText();
    // The order sets the priority. An error replaces even loaded messages, while the spinner needs
    // an empty list, so a reload with messages on screen leaves them there.
    if (error) {
        m_errorText->setText(*error);
        m_errorText->setAccessibleName(*error);
        m_body->setCurrentWidget(m_errorView);
    } else if (s.loading() && s.messages().isEmpty()) {
        m_body->setCurrentWidget(m_loadingView);
    } else {
        m_body->setCurrentWidget(m_timelineView);
    }
    // Comes after the view was chosen, because refreshTimeline tells the state whether the
    // timeline is visible.
    refreshTimeline();

    switch (s.historyHeader()) {
    case ConversationHistoryHeader::hidden:
        m_history->hide();
        break;
    case ConversationHistoryHeader::loading:
        // Disabled during loading, so the button cannot start the same request twice.
        m_history->setText(QStringLiteral("正在加载历史消息"));
        m_history->setEnabled(false);
        m_history->show();
        break;
    case ConversationHistoryHeader::retry:
        m_history->setText(QStringLiteral("加载失败，点击重试"));
        m_history->setEnabled(true);
        m_history->show();
        break;
    case ConversationHistoryHeader::more:
        m_history->setText(QStringLiteral("加载更早消息"));
        m_history->setEnabled(true);
        m_history->show();
        break;
    }
    m_history->setAccessibleName(m_history->text());

    const int fresh = s.newMessageCount();
    // With 3 new messages the button appears in the timeline view, and stays hidden over the
    // loading and error views.
    m_newMessages->setVisible(fresh > 0 && m_body->currentWidget() == m_timelineView);
    if (fresh > 0) {
        m_newMessages->setText(QStringLiteral("%1 条新消息").arg(fresh));
        m_newMessages->setAccessibleName(m_newMessages->text());
        m_newMessages->adjustSize();
        // Must follow setVisible and setText: a hidden button is skipped, and the size depends on
        // the new text.
        placeFloating();
        m_newMessages->raise();
    }

    const std::optional<QString> reason = s.disabledReason();
    m_readOnlyNotice->setVisible(s.snapshotShown());
    m_readOnlyRetry->setEnabled(!s.loading());
    // The offline notice and the error view already explain why sending is off, so the restriction
    // banner speaks just when neither is shown.
    const bool restricted = reason && !s.snapshotShown() && !error;
    m_restriction->setReason(restricted ? reason : std::nullopt);
    refreshGroupContext();
    m_sendWait->setVisible(s.sendWaitNotice());

    refreshComposer();
    refreshPins();
    showTitle();
    m_refreshing = false;
}

// ---- group context ----------------------------------------------------------------

void ConversationPage::refreshGroupContext()
{
    // Also called from rebuild, so it waits until both the notice and the composer exist.
    if (!m_notice || !m_composer)
        return;
    // The panel's callbacks keep this plain pointer. They live in the composer, which the
    // destructor deletes before the state.
    ConversationPageState *state = m_state.get();
    const ConversationGroupContext &group = state->groupContext();
    const std::optional<QString> notice = group.noticeText();
    m_notice->setNotice(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
    m_noticeBox->setVisible(notice.has_value());
    // The pin banner sits closer under a notice.
    m_pinBanner->setTopSpacing(notice ? 8 : 16);

    const ConversationMentionSearch &search = group.mentionSearch();
    ConversationMentionPanelInputs inputs;
    // Whether there is a keyword counts, not its content, so an empty keyword still opens the
    // panel.
    inputs.visible = search.keyword.has_value();
    inputs.loading = search.loading;
    inputs.candidates = group.mentionCandidates();
    inputs.error = search.error;
    inputs.onSelected = [state](const ConversationMentionCandidate &candidate) {
        state->groupContext().selectMention(candidate);
    };
    inputs.onRetry = [state] { state->groupContext().scheduleMentionSearch(); };
    m_composer->mentionPanel()->setInputs(std::move(inputs));
}

void ConversationPage::showTitle()
{
    // The remarks and overrides are those of the last rebuild; the page's own
    // title is what the state knows now.
    m_titleSources.pageTitle = m_state->title();
    const QString title = conversationTitle(m_titleSources);
    m_bar->setTitle(title);
    setAccessibleName(title);
}

// Builds a complete new context from the state each time, so nothing from an earlier refresh, such
// as a finished recall, can stay behind in it.
void ConversationPage::refreshTimeline()
{
    const ConversationPageState &s = *m_state;
    ConversationTimelineContext context;
    context.viewerImUserId = m_viewerImUserId;
    context.isGroup = s.isGroup();
    context.recalledMessageIds = s.recalledIds();
    context.voicePlayback = s.voicePlayback();
    // Group context: who the senders are inside the group.
    if (s.isGroup()) {
        context.showMemberNicknames = m_showMemberNicknames;
        context.viewerRole = s.viewerGroupRole();
        // Keyed by member id. The role is added just when it is known, while name and avatar are
        // passed on for each profile.
        const auto &profiles = s.groupContext().memberProfiles();
        for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
            if (it->role)
                context.memberRoles.insert(it.key(), *it->role);
            context.memberLooks.insert(it.key(),
                                       TimelineMemberLook{it->displayName, it->avatarUrl});
        }
    } else {
        context.showMemberNicknames = false;
    }
    for (const ImMessagePtr &message : s.messages()) {
        // The state tracks recalls by provider message id, while the timeline knows messages by
        // their identity, so the ids are translated while walking the list.
        if (s.recallsInProgress().contains(message->providerMessageId))
            context.recallingIdentities.insert(imMessageIdentity(*message));
        if (const auto draft = s.mediaDraft(message->providerMessageId))
            context.mediaDrafts.insert(message->providerMessageId, *draft);
    }
    // The footer callbacks run later, whenever the timeline redraws footers, so they capture the
    // state and look up the receipt then. They hold no copy of the read state, which is what lets
    // refreshFooters show new receipts.
    const ConversationPageState *state = m_state.get();
    if (s.isGroup()) {
        context.footerLabel =
            [state](const ImMessage &message) -> std::optional<TimelineFooterLabel> {
            const auto label = groupReadReceiptLabel(message, state->groupReadState());
            if (!label)
                return std::nullopt;
            return TimelineFooterLabel{label->text, label->read, label->tappable, label->key};
        };
    } else {
        context.footerLabel =
            [state](const ImMessage &message) -> std::optional<TimelineFooterLabel> {
            const auto label = c2cReadReceiptLabel(message, state->peerReadState());
            if (!label)
                return std::nullopt;
            return TimelineFooterLabel{label->text, label->read, label->tappable, label->key};
        };
    }
    // The context goes in before the messages, so that new rows find their roles, names and
    // footers ready.
    m_timeline->setContext(std::move(context));
    m_timeline->setMessages(s.messages());
    m_state->setHasScrollPosition(m_timeline->isVisible());
    // New messages can change whether the view is near its end without the user scrolling, so it
    // is reported again.
    reportScroll();
}

// Hands the composer a full set of inputs on each refresh, so a field left unset here falls back
// to its default and does not keep its last value.
void ConversationPage::refreshComposer()
{
    const ConversationPageState &s = *m_state;
    ConversationComposerInputs inputs;
    inputs.controller = m_text;
    inputs.enabled = s.composerEnabled();
    inputs.sending = s.sending();
    inputs.canSendText = s.hasText();
    inputs.onSend = [this] { spawn(m_state->send(), QStringLiteral("conversation.send")); };
    // Returns what submitMedia returns, so the composer learns the outcome, unlike onSend, which
    // is spawned and not waited for.
    inputs.onSubmitMedia = [state = m_state.get()](ImMediaDraft draft) {
        return state->submitMedia(std::move(draft));
    };
    inputs.onMessage = [this](const QString &text) { OrvatToast::show(this, text); };
    // Without a target the field stays empty, which is how a cancelled reply disappears from the
    // composer.
    if (const ImMessagePtr target = s.replyTarget())
        inputs.replyTarget = ImReplyReference::fromMessage(*target);
    inputs.onCancelReply = [this] { m_state->setReplyTarget(nullptr); };
    inputs.onVoiceRecordingChanged = [](bool) {};
    inputs.dismissSignal = m_dismiss;
    m_composer->setInputs(std::move(inputs));
}

// Centres the button and keeps it above the bottom edge. In a view of 400 by 600 with a button of
// 120 by 36, x is (400 - 120) / 2 = 140, and y is 599 - 36 - 12 = 551, as QRect::bottom() is one
// less than the height.
void ConversationPage::placeFloating()
{
    if (!m_newMessages->isVisible())
        return;
    const QSize size = m_newMessages->sizeHint();
    const QRect area = m_timelineView->rect();
    m_newMessages->setGeometry((area.width() - size.width()) / 2,
                               area.bottom() - size.height() - kFloatingMargin, size.width(),
                               size.height());
}

void ConversationPage::scrollToEnd(bool onOpen)
{
    // On opening, the rows have no final heights yet, so the jump waits for the layout. Later
    // calls scroll at once.
    if (onOpen)
        m_timeline->jumpToEndAfterLayout();
    else
        m_timeline->scrollToEnd(true, m_state->metricsChangedRecently());
}

void ConversationPage::reportScroll()
{
    m_state->setNearEnd(m_timeline->isNearEnd());
}

// Being shown counts as being the current route, and hideEvent takes that back, so the state
// follows visibility without asking the router.
void ConversationPage::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    m_state->setHasScrollPosition(true);
    m_state->setRouteCurrent(true);
}

void ConversationPage::hideEvent(QHideEvent *event)
{
    ConsumerWidget::hideEvent(event);
    // A page another route covers is hidden.
    m_state->setRouteCurrent(false);
}

void ConversationPage::resizeEvent(QResizeEvent *event)
{
    ConsumerWidget::resizeEvent(event);
    m_state->windowMetricsChanged();
    placeFloating();
}

void ConversationPage::goBack()
{
    if (m_leaving)
        return;
    m_leaving = true;
    m_dismiss->fire();
    Router *router = Router::of(this);
    // With no router this passes false, the same as a router with nothing to pop. The state then
    // decides between a target to go to and a plain pop.
    const std::optional<QString> target = m_state->returnTarget(router && router->canPop());
    spawn(leave(this, target), QStringLiteral("conversation.leave"));
    m_leaving = false;
}

void ConversationPage::openReadMembers(const ImMessagePtr &tapped)
{
    if (!tapped || m_readMembersShown)
        return;
    const QString messageId = tapped->providerMessageId;
    // The tapped message may be an older copy, so the one now in the list with the same provider
    // id is used, the last if several match. If it has left the list, no dialog opens.
    ImMessagePtr message;
    for (const ImMessagePtr &listed : m_state->messages()) {
        if (listed->providerMessageId == messageId)
            message = listed;
    }
    const auto client = container().read(imChatClientProvider);
    if (!message || !client || !m_state->canShowGroupReadMembers(message))
        return;
    // Set after all the checks, since a refused tap opens no dialog whose closing could clear it
    // again.
    m_readMembersShown = true;
    QPointer<ConversationPageState> state = m_state.get();
    GroupReadState *readState = &m_state->groupReadState();
    auto *dialog = new GroupReadMembersDialog(
        messageId, readState,
        imGroupReadMembersSource(client, message, readState,
                                 [state] { return state && state->canReportGroupRead(); }),
        container().read(clockProvider));
    QPointer<ConversationPage> self = this;
    std::function<void()> closed = [self] {
        if (self)
            self->m_readMembersShown = false;
    };
    spawn(showReadMembers(this, dialog, std::move(closed)),
          QStringLiteral("conversation.read_members"));
}

void ConversationPage::showFailureDialog(const QString &title, const QString &body,
                                         const QString &button)
{
    auto *dialog = new OrvatAlertDialog(title, body);
    dialog->addAction(button);
    spawn(showDialog(this, dialog, m_state.get()), QStringLiteral("conversation.failure"));
}

// ---- pinned messages ---------------------------------------------------------------

void ConversationPage::refreshPins()
{
    const GroupPinBoard &pins = m_state->pins();
    // The banner is filled just when there is a pin to show, and hidden while the error view is
    // up. setContent therefore does not run with an empty pin.
    const std::optional<GroupPinnedMessage> shown = pins.displayed();
    const bool visible = shown && !m_state->errorText();
    if (visible) {
        m_pinBanner->setContent({pinnedMessagePreview(*shown), shown->providerMessageSequence,
                                 pins.displayedIndex(), pins.count()});
    }
    m_pinBanner->setVisible(visible);
}

void ConversationPage::openPinnedMessageList()
{
    // The state allows one list at a time. A true result has to be followed by pinListClosed,
    // which pinListFlow calls.
    if (!m_state->beginPinListOpen())
        return;
    // One copy feeds both the sheet's entries and the flow, so the ids the sheet returns can be
    // found again.
    const QList<GroupPinnedMessage> shown = m_state->pins().state->items;
    QList<GroupPinnedMessageListEntry> entries;
    for (const GroupPinnedMessage &pin : shown) {
        UserNameQuery query;
        query.imUserId = pin.senderImUserId;
        entries.append({pin.id, pinnedMessagePreview(pin),
                        userName(this, pin.senderDisplayName, query).trimmed()});
    }
    auto *sheet = new GroupPinnedMessageListSheet(entries, m_state->viewerCanManageMessagePins());
    spawn(pinListFlow(this, m_state.get(), sheet, shown), QStringLiteral("conversation.pins.list"));
}

void ConversationPage::confirmAndUnpinAll()
{
    // Gives the pins to remove, or nothing when the state refuses. The same set supplies the
    // number in the text, so 3 pins ask about 3, and it goes on to unpinAllFlow, which also
    // reports the closing.
    const std::optional<GroupMessagePinState> pins = m_state->beginUnpinAllConfirmation();
    if (!pins)
        return;
    auto *dialog =
        new OrvatAlertDialog(QStringLiteral("取消全部置顶？"),
                             QStringLiteral("将取消当前 %1 条置顶消息。").arg(pins->items.size()));
    dialog->setObjectName(QStringLiteral("im_group_message_pin_unpin_all_dialog"));
    // These two bool values are what unpinAllFlow tests, so their type must stay bool.
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("确认取消"), true);
    spawn(unpinAllFlow(this, m_state.get(), dialog, *pins),
          QStringLiteral("conversation.pins.unpin_all"));
}

} // namespace orvat
