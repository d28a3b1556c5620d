#pragma once

#include "app/models/im/im_message.h"
#include "app/viewmodels/conversation/conversation_page_args.h"
#include "conversation_title.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class ConversationComposer;
class GroupInputRestrictionBanner;
class GroupNoticeBanner;
class ConversationComposerDismissSignal;
class ConversationLinks;
class MessageImagePreview;
class ConversationMentionController;
class ConversationMessageMenu;
class ConversationMessageTimeline;
class ConversationPageState;
class GroupPinnedMessageBanner;
class ConversationSettingsLauncher;
class OrvatSecondaryAppBar;
class ProviderContainer;

// The screen of one conversation: the bar (title, presence or connection
// line), the timeline with its history header and new-message button, the
// notices that say why nothing can be sent, and the composer. All logic is in
// ConversationPageState; this widget shows it and tells it what only a widget
// knows (scrolling, being covered, the window's size and lifecycle).
class ConversationPage : public ConsumerWidget
{
    Q_OBJECT
public:
    ConversationPage(ProviderContainer &container, ConversationPageArgs args,
                     QWidget *parent = nullptr);
    ~ConversationPage() override;

    ConversationPageState *state() const { return m_state.get(); }
    ConversationMessageTimeline *timeline() const { return m_timeline; }
    ConversationComposer *composer() const { return m_composer; }
    ConversationMentionController *textController() const { return m_text; }
    OrvatSecondaryAppBar *appBar() const { return m_bar; }
    QPushButton *newMessagesButton() const { return m_newMessages; }
    QPushButton *historyButton() const { return m_history; }
    // The message actions: menu, file dialog and the rest.
    ConversationMessageMenu *messageMenu() const { return m_messageMenu; }
    // Links and cards: the timeline's taps and the menu's "打开链接" / "复制链接".
    ConversationLinks *links() const { return m_links; }
    MessageImagePreview *imageViewer() const { return m_images; }
    // The header's settings action.
    ConversationSettingsLauncher *settingsLauncher() const { return m_settings; }

    // Pinned messages of a group: the banner, the list sheet and unpinning all.
    GroupPinnedMessageBanner *pinBanner() const { return m_pinBanner; }
    void openPinnedMessageList();
    void confirmAndUnpinAll();
    // Group context: the notice under the bar, the reason nothing can be sent.
    GroupNoticeBanner *noticeBanner() const { return m_notice; }
    GroupInputRestrictionBanner *restrictionBanner() const { return m_restriction; }

protected:
    void rebuild() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildBody();
    void refresh();
    void refreshTimeline();
    void refreshComposer();
    void showTitle();
    void placeFloating();
    void scrollToEnd(bool onOpen);
    void reportScroll();
    void goBack();
    void openReadMembers(const ImMessagePtr &message);
    void showFailureDialog(const QString &title, const QString &body, const QString &button);
    void refreshPins();

    std::unique_ptr<ConversationPageState> m_state;
    QString m_viewerImUserId;
    ConversationTitleSources m_titleSources;
    OrvatSecondaryAppBar *m_bar = nullptr;
    QLabel *m_subtitle = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_timelineView = nullptr;
    QPushButton *m_history = nullptr;
    ConversationMessageTimeline *m_timeline = nullptr;
    QPushButton *m_newMessages = nullptr;
    QWidget *m_readOnlyNotice = nullptr;
    QPushButton *m_readOnlyRetry = nullptr;
    // Group context.
    QWidget *m_noticeBox = nullptr;
    GroupNoticeBanner *m_notice = nullptr;
    GroupInputRestrictionBanner *m_restriction = nullptr;
    std::optional<QString> m_noticeOverride;
    bool m_showMemberNicknames = true;
    void refreshGroupContext();
    QLabel *m_sendWait = nullptr;
    ConversationMentionController *m_text = nullptr;
    ConversationComposerDismissSignal *m_dismiss = nullptr;
    ConversationComposer *m_composer = nullptr;
    ConversationMessageMenu *m_messageMenu = nullptr;
    bool m_readMembersShown = false;
    ConversationLinks *m_links = nullptr;
    MessageImagePreview *m_images = nullptr;
    ConversationSettingsLauncher *m_settings = nullptr;
    bool m_leaving = false;
    bool m_refreshing = false;

    // Pinned messages.
    GroupPinnedMessageBanner *m_pinBanner = nullptr;
};

} // namespace orvat
