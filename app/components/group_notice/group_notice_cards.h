#pragma once

#include "app/models/chat_group/group_notice.h"
#include "group_notice_section_header.h"

#include <QDateTime>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;

namespace orvat {

class FriendAvatar;
class OrvatImageSpinner;

// What the cards say.
QString groupNoticeJoinText(const QString &requestSource); // "申请加入 " or "受邀加入 "
QString groupNoticeMessageText(const QString &applicationMessage);
QString groupNoticeStatusText(const QString &status);
QString groupNoticeLeaveSourceText(const QString &leaveSource);
// "处理时间：" and the local "MM-dd HH:mm" of the first time given, or "时间未知".
QString groupNoticeRemovalTimeText(const std::optional<QDateTime> &leftAt,
                                   const std::optional<QDateTime> &occurredAt);
// The name shown for a user: the viewer's remark for a friend wins.
QString groupNoticeShownName(const QObject *context, qint64 userId, const QString &nickname);

// The picture, or the first character of the name ("澄" without a name).
void showGroupNoticeAvatar(FriendAvatar *avatar, const QString &imageUrl, const QString &name);

// A pending application: who asks to join what, the message, and the two
// answers (a busy mark instead while its decision runs).
class GroupNoticeApplicationCard : public GroupNoticeCard
{
    Q_OBJECT
public:
    explicit GroupNoticeApplicationCard(QWidget *parent = nullptr);

    void set(const ManagedGroupApplicationNotice &notice, bool busy);
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *rejectButton() const { return m_reject; }

signals:
    void decided(const QString &decision);

private:
    FriendAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_line;
    QLabel *m_message;
    QPushButton *m_reject;
    QPushButton *m_approve;
    OrvatImageSpinner *m_busy;
};

// A decided application, a row of the processed card.
class GroupNoticeProcessedRow : public QWidget
{
    Q_OBJECT
public:
    explicit GroupNoticeProcessedRow(const ManagedGroupApplicationNotice &notice,
                                     QWidget *parent = nullptr);
};

// A member who left or was removed.
class GroupNoticeRemovedCard : public GroupNoticeCard
{
    Q_OBJECT
public:
    explicit GroupNoticeRemovedCard(const ManagedGroupRemovalNotice &notice,
                                    QWidget *parent = nullptr);
};

} // namespace orvat
