#pragma once

#include "app/models/friend/friend_request_summary.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class FriendAvatar;

// The label of a request that is no longer pending, as its side sees it.
QString friendRequestStatusLabel(const QString &status, bool incoming);

// One request of the new-friends page: avatar, the counterpart's shown name,
// the message (or the default line of its side), and either the actions of
// a pending request ("拒绝" and "同意" received, "撤回" sent) or its state.
class FriendRequestRow : public QWidget
{
    Q_OBJECT
public:
    explicit FriendRequestRow(bool incoming, QWidget *parent = nullptr);

    void bind(const FriendRequestSummary &request, bool busy);
    const FriendRequestSummary &request() const { return m_request; }

    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *rejectButton() const { return m_reject; }
    QPushButton *withdrawButton() const { return m_withdraw; }
    QLabel *statusLabel() const { return m_status; }
    QString shownName() const;
    QString messageText() const;

signals:
    void acceptClicked(const FriendRequestSummary &request);
    void rejectClicked(const FriendRequestSummary &request);
    void withdrawClicked(const FriendRequestSummary &request);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    const bool m_incoming;
    FriendRequestSummary m_request;
    bool m_busy = false;
    bool m_namesFollowed = false;
    FriendAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_message;
    QPushButton *m_reject;
    QPushButton *m_accept;
    QPushButton *m_withdraw;
    QLabel *m_status;
};

} // namespace orvat
