#pragma once

#include "app/components/chat_group/group_composite_avatar.h"

#include <QAbstractButton>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace orvat {

class FriendAvatar;

// One pickable person: round avatar, name, an optional small line under it
// and a check box at the end. A click anywhere on the row, or on the box,
// asks its owner through `toggleRequested`; the owner decides and calls
// setChecked, so the box never changes on its own. The box carries the
// row's name for assistive technology.
class InviteCandidateRow : public QWidget
{
    Q_OBJECT
public:
    explicit InviteCandidateRow(qint64 userId, QWidget *parent = nullptr);

    qint64 userId() const { return m_userId; }
    void set(const QString &name, const QString &avatarUrl, const QString &note);
    void setChecked(bool checked);
    bool isChecked() const;

    QString name() const;
    QString note() const;
    QCheckBox *checkBox() const { return m_check; }

signals:
    void toggleRequested(qint64 userId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qint64 m_userId;
    FriendAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_note;
    QCheckBox *m_check;
};

// A managed group offered as a source of invitees: its picture, its name on
// one line and how many active members it has; a click opens it.
class ManagedGroupSourceTile : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ManagedGroupSourceTile(const ChatGroupSummary &group, QWidget *parent = nullptr);

    qint64 groupId() const { return m_groupId; }
    QString title() const;
    QString subtitle() const;

signals:
    void opened(qint64 groupId);

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    qint64 m_groupId;
    QLabel *m_name;
    QLabel *m_count;
};

} // namespace orvat
