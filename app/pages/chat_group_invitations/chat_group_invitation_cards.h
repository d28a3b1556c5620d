#pragma once

#include "app/models/chat_group/chat_group_invitation_summary.h"
#include "app/viewmodels/chat_group_invitations/chat_group_invitations_state.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class FriendAvatar;
class OrvatImageSpinner;

// A received invitation: the inviter's avatar, the group, who invites, the
// note, and "拒绝" / "接受" (or "处理中" while the answer is on its way).
class IncomingInvitationCard : public QWidget
{
    Q_OBJECT
public:
    explicit IncomingInvitationCard(QWidget *parent = nullptr);

    void bind(const ChatGroupInvitationSummary &invitation, bool deciding);
    const ChatGroupInvitationSummary &invitation() const { return m_invitation; }

    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *rejectButton() const { return m_reject; }
    QLabel *busyLabel() const { return m_busy; }
    QString inviterLine() const;

signals:
    void acceptClicked(const ChatGroupInvitationSummary &invitation);
    void rejectClicked(const ChatGroupInvitationSummary &invitation);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ChatGroupInvitationSummary m_invitation;
    bool m_deciding = false;
    bool m_namesFollowed = false;
    FriendAvatar *m_avatar;
    QLabel *m_group;
    QLabel *m_inviter;
    QLabel *m_note;
    QPushButton *m_reject;
    QPushButton *m_accept;
    OrvatImageSpinner *m_spinner;
    QLabel *m_busy;
};

// A sent invitation: the invitee's avatar, the group, "邀请 <name> · <status>"
// and, for a pending one of the older kind, "撤回".
class OutgoingInvitationCard : public QWidget
{
    Q_OBJECT
public:
    explicit OutgoingInvitationCard(QWidget *parent = nullptr);

    void bind(const ChatGroupInvitationSummary &invitation, bool cancelling);
    const ChatGroupInvitationSummary &invitation() const { return m_invitation; }

    QPushButton *withdrawButton() const { return m_withdraw; }
    QString inviteeLine() const;

signals:
    void withdrawClicked(const ChatGroupInvitationSummary &invitation);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    ChatGroupInvitationSummary m_invitation;
    bool m_cancelling = false;
    bool m_namesFollowed = false;
    FriendAvatar *m_avatar;
    QLabel *m_group;
    QLabel *m_invitee;
    QPushButton *m_withdraw;
    OrvatImageSpinner *m_spinner;
};

// Where the wait after an accepted invitation stands, with "进入群聊" once the
// chat can be entered and "手动刷新" when the wait ended otherwise.
class InvitationJoinProgressCard : public QWidget
{
    Q_OBJECT
public:
    explicit InvitationJoinProgressCard(QWidget *parent = nullptr);

    void bind(const ChatGroupInvitationJoinProgress &progress);
    QLabel *textLabel() const { return m_text; }
    QPushButton *enterButton() const { return m_enter; }
    QPushButton *manualRefreshButton() const { return m_manualRefresh; }

signals:
    void enterClicked();
    void manualRefreshClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted = false;
    OrvatImageSpinner *m_spinner;
    QLabel *m_text;
    QPushButton *m_enter;
    QPushButton *m_manualRefresh;
};

// "入群审核" with the number of loaded invitations as a badge.
class InvitationSectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit InvitationSectionHeader(QWidget *parent = nullptr);

    void setCount(qsizetype count);
    QLabel *badge() const { return m_badge; }

private:
    QLabel *m_title;
    QLabel *m_badge;
};

} // namespace orvat
