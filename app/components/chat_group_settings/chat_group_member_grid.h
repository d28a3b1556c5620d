#pragma once

#include "app/models/chat_group/chat_group_member.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace orvat {

class FriendAvatar;

// The arithmetic of the member preview's rows.
namespace ChatGroupMemberGridLayout {
inline constexpr int gap = 4;
inline constexpr int namedGraphemes = 5;
// The size of the 11-unit name font as text scaling leaves it: the advance
// of one ideograph, the em of the names these tiles mostly show.
qreal textSize(const QFont &nameFont);
// Five times that size, at least 44.
qreal minTileWidth(qreal textSize);
// How many tiles share a row of `available` width: 2 to 5 (1 below 92).
int columns(qreal available, qreal minTileWidth);
// Each tile's width when `columns` share `available` with gaps between.
qreal tileWidth(qreal available, int columns);
// A name of more than five user-perceived characters keeps five and "…".
QString shortName(const QString &name);
} // namespace ChatGroupMemberGridLayout

// One member of the preview: the avatar over the shortened name; the whole
// name is the tooltip, and assistive technology hears "查看<name>的个人主页".
class ChatGroupMemberTile : public QAbstractButton
{
    Q_OBJECT
public:
    ChatGroupMemberTile(const ChatGroupMember &member, const QString &name,
                        QWidget *parent = nullptr);

    const ChatGroupMember &member() const { return m_member; }
    QString shownName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatGroupMember m_member;
    FriendAvatar *m_avatar;
    QLabel *m_name;
};

// The tile after the members that invites friends into the group.
class ChatGroupInviteTile : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ChatGroupInviteTile(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The member preview's tiles in rows of equal width: the first seven
// members and the invite tile for a viewer who may invite, else eight.
class ChatGroupMemberGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ChatGroupMemberGrid(QWidget *parent = nullptr);

    // `names` are the shown names, one per member.
    void setMembers(const QList<ChatGroupMember> &members, const QStringList &names,
                    bool canInvite);
    QList<ChatGroupMemberTile *> tiles() const { return m_tiles; }
    ChatGroupInviteTile *inviteTile() const { return m_invite; }
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void memberActivated(const orvat::ChatGroupMember &member);
    void inviteActivated();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<QWidget *> cells() const;
    void place();
    qreal minTile() const;
    int tileHeight() const;

    QList<ChatGroupMemberTile *> m_tiles;
    ChatGroupInviteTile *m_invite = nullptr;
};

} // namespace orvat
