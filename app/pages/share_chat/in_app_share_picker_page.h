#pragma once

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/models/share/chat_share_recipient.h"
#include "app/models/share/share_link.h"
#include "app/session/session_state.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace orvat {

class OrvatSecondaryAppBar;
class OrvatSecondaryTabBar;
class ProviderContainer;
class ShareRecipientListView;

// Shows the page that sends `link` into one of the user's chats over
// `context`'s window and completes once it has closed (sent, or left by the
// user). Without a provider scope or an overlay layer nothing is shown and the
// task completes at once.
QCoro::Task<> openInAppSharePicker(QWidget *context, ShareLink link);

// Picks a chat or a friend, confirms, and sends the link's URL there. The
// page belongs to the session it was opened in: once that is gone it shows
// only the session text and closes an open confirmation. While a send runs
// the page cannot be left. A send whose outcome is not known replaces the
// lists by a view that leads to the chat instead of offering a resend.
class InAppSharePickerPage : public QWidget
{
    Q_OBJECT
public:
    enum class Tab { chats, friends };

    InAppSharePickerPage(ProviderContainer &container, ShareLink link, QWidget *parent = nullptr);
    ~InAppSharePickerPage() override;

    // The session it was opened in still holds: same identity, signed in,
    // no sign-out under way.
    bool isCurrent() const;
    bool isSending() const { return m_sending; }
    bool isConfirming() const { return m_confirming; }
    const std::optional<ChatShareRecipient> &unknownRecipient() const { return m_unknown; }

    // The user's actions, as the widgets trigger them.
    void select(const ChatShareRecipient &recipient);
    void setSearchText(const QString &text);
    void showTab(Tab tab);
    void leave();
    void openChat();

    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *sendingBanner() const { return m_banner; }
    OrvatSecondaryTabBar *tabBar() const { return m_tabs; }
    ShareRecipientListView *list(Tab tab) const;
    // The text or retry button shown instead of a tab's list, when one is.
    QWidget *listStatus(Tab tab) const;
    QLabel *sessionText() const { return m_sessionText; }
    QWidget *resultView() const { return m_resultView; }
    OrvatAlertDialog *confirmation() const { return m_dialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend struct InAppSharePickerFlows;
    struct Pane;

    void refresh();
    void updatePane(Pane &pane, Tab tab);
    void updateChrome();
    void retry(Tab tab);
    OrvatAlertDialog *makeConfirmation(const ChatShareRecipient &recipient);

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
    const ShareLink m_link;
    const SessionIdentity m_identity;

    QString m_query;
    bool m_sending = false;
    bool m_confirming = false;
    bool m_sessionLost = false;
    std::optional<ChatShareRecipient> m_unknown;

    OrvatSecondaryAppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_main = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_banner = nullptr;
    OrvatSecondaryTabBar *m_tabs = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    std::unique_ptr<Pane> m_chats;
    std::unique_ptr<Pane> m_friends;
    QLabel *m_sessionText = nullptr;
    QWidget *m_resultView = nullptr;
    QPointer<OrvatAlertDialog> m_dialog;
};

} // namespace orvat
