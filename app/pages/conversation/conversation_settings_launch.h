#pragma once

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QWidget;

namespace orvat {

class ConversationPageState;
class ProviderContainer;

// The chat page's header action: the settings of its conversation. A group
// opens the group settings (or says why it cannot) and reads its context
// again on return; a private chat finds the friend and opens its settings.
// A settings page that closes with true closes the chat page too.
class ConversationSettingsLauncher : public QObject
{
    Q_OBJECT
public:
    ConversationSettingsLauncher(QWidget *page, ProviderContainer &container,
                                 ConversationPageState *state);

    void open();
    // While a private chat's settings are being opened the button waits.
    bool openingPrivateSettings() const { return m_openingPrivate; }
    bool groupEndDialogShown() const { return m_groupEndDialog; }

signals:
    void changed();

private:
    struct SessionScope
    {
        QString identity;
        qint64 generation = 0;
        friend bool operator==(const SessionScope &, const SessionScope &) = default;
    };

    std::optional<SessionScope> scopeNow() const;
    bool stillIn(const SessionScope &scope) const;
    void openGroupSettings();
    void openPrivateSettings();

    static QCoro::Task<> runGroup(QPointer<ConversationSettingsLauncher> self, SessionScope scope,
                                  qint64 chatGroupId);
    static QCoro::Task<> showGroupEnd(QPointer<ConversationSettingsLauncher> self, QString text);
    static QCoro::Task<> runPrivate(QPointer<ConversationSettingsLauncher> self,
                                    SessionScope scope);
    static QCoro::Task<> navigatePrivate(QPointer<ConversationSettingsLauncher> self,
                                         SessionScope scope);
    static QCoro::Task<> leavePage(QPointer<QWidget> page);

    QPointer<QWidget> m_page;
    ProviderContainer &m_container;
    QPointer<ConversationPageState> m_state;
    bool m_openingPrivate = false;
    bool m_groupEndDialog = false;
};

// The header button: "群聊设置" or "聊天详情", waiting while `launcher` opens
// a private chat's settings.
QAbstractButton *makeConversationSettingsButton(ConversationSettingsLauncher *launcher, bool group);

} // namespace orvat
