#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_invite_code.h"
#include "app/models/im/im_conversation_key.h"
#include "chat_group_settings_state.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The widgets the settings actions open. The page fills it with the real
// ones (makeChatGroupSettingsActionsUi); tests fill it with scripted answers.
// A member left empty opens nothing and answers no.
struct ChatGroupSettingsActionsUi
{
    // The QR dialog of a code that may be shown.
    std::function<void(ChatGroupDetail detail, ChatGroupInviteCode code)> showInviteCode;
    // The member removal page; ends when it closes.
    std::function<QCoro::Task<>(qint64 groupId)> openManagement;
    // The report page; true once a report was accepted.
    std::function<QCoro::Task<bool>(qint64 groupId)> openReport;
    std::function<void(ImConversationKey conversation)> openMessageSearch;
    // The clear-history question; true only when confirmed.
    std::function<QCoro::Task<bool>()> confirmClearHistory;
    // The viewer is no longer in the group: back to where the page came
    // from with true, or to the Messages tab.
    std::function<void()> returnAfterMembershipEnded;
};

// "该二维码N天内（M月d日前）有效" with whole days rounded up and the date in
// local time; the other two texts without an expiry or once it passed.
QString inviteExpiryText(const std::optional<QDateTime> &expiresAt, const QDateTime &now);

// The settings page's actions that leave its rows: the invite QR code, the
// member removal and report pages, the history search, clearing the history,
// leaving and dissolving the group. Each acts on the page's state, once at a
// time (its own flag), and only while the page is current.
class ChatGroupSettingsActions : public QObject
{
    Q_OBJECT
public:
    ChatGroupSettingsActions(ChatGroupSettingsState *state, ChatGroupSettingsActionsUi ui = {},
                             QObject *parent = nullptr);
    ~ChatGroupSettingsActions() override;

    void setUi(ChatGroupSettingsActionsUi ui);

    // "群二维码": a fresh code through the state's guard, shown when it may be.
    QCoro::Task<> showInviteCode();
    // "群管理": the removal page; the state reloads after it closes.
    QCoro::Task<> openGroupManagement();
    // "查找聊天记录".
    QCoro::Task<> searchMessages();
    // "清空聊天记录": asks, then says that this client cannot clear a group's history.
    QCoro::Task<> clearHistory();
    // "投诉举报".
    QCoro::Task<> reportGroup();
    // "退出群聊" (everyone but the owner).
    QCoro::Task<> leaveGroup();
    // "解散群聊" (the owner): needs the detail's confirmation token.
    QCoro::Task<> dissolveGroup();

    // The removal page is open from here.
    bool managementOpen() const { return m_managementOpen; }
    // The state's flows: the search and report pages share one.
    bool subPageOpen() const;
    bool clearing() const;
    bool leaving() const;

signals:
    void changed();

private:
    static QCoro::Task<> runInviteCode(QPointer<ChatGroupSettingsActions> self);
    static QCoro::Task<> runManagement(QPointer<ChatGroupSettingsActions> self);
    static QCoro::Task<> runReport(QPointer<ChatGroupSettingsActions> self);
    static QCoro::Task<> runClear(QPointer<ChatGroupSettingsActions> self);
    static QCoro::Task<> runLeave(QPointer<ChatGroupSettingsActions> self, bool dissolving);
    bool current() const;
    void setFlag(bool &flag, bool value);
    void endFlow(ChatGroupSettingsState::Flow flow);

    QPointer<ChatGroupSettingsState> m_state;
    ChatGroupSettingsActionsUi m_ui;
    bool m_managementOpen = false;
};

} // namespace orvat
