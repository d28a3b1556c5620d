/*
 * Lays out a small preview of group members as equal-width tiles in rows, with an invite tile at
 * the end when the viewer may invite. setMembers() throws the old tiles away, builds new ones and
 * passes their clicks on as the grid's own signals. place() then positions them, and runs again on
 * each resize and font change. The column arithmetic sits in free functions, so heightForWidth()
 * and place() reach the same row count for the same width. The tile height of 6 + avatar + 6 +
 * name + 6 is spelled out in the tiles' size hints and in tileHeight(), and these must change
 * together.
 */
#include "chat_group_member_grid.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/accessible_button.h"
#include "app/utils/grapheme_count.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int kAvatar = 44;
constexpr int kNameSize = 11;

QFont nameFont()
{
    return orvatFont(kNameSize, 500);
}

// Draws the pressed and focused feedback shared by both tile kinds. It opens its own painter on
// the button, so a caller must have ended its own painter first.
void paintPressed(QAbstractButton *button)
{
    if (!button->isDown() && !button->hasFocus())
        return;
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel focus line on a pixel row, which keeps it sharp
    // and inside the widget.
    const QRectF box = QRectF(button->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (button->isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, 0.06));
        painter.drawRoundedRect(box, 8, 8);
    }
    if (button->hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 8, 8);
    }
}

} // namespace

namespace ChatGroupMemberGridLayout {

qreal textSize(const QFont &nameFont)
{
    return QFontMetricsF(nameFont).horizontalAdvance(QChar(0x4E00));
}

qreal minTileWidth(qreal textSize)
{
    return std::max<qreal>(44, 5 * textSize);
}

// Each tile takes its width plus one gap, and the extra gap added to `available` makes up for the
// last tile having none. With 200 available and tiles of 55, (200 + 4) / 59 is 3.4, so three fit.
// The limit of 92 is two tiles of 44 and one gap; from there on two columns are kept even when a
// larger font asks for wider tiles.
int columns(qreal available, qreal minTileWidth)
{
    const int fitting = int(std::floor((available + gap) / (minTileWidth + gap)));
    return std::clamp(fitting, available < 92 ? 1 : 2, 5);
}

// Five columns in 300 leave 300 - 16 = 284, so 56.8 each. A width smaller than its gaps gives 0
// rather than a negative size.
qreal tileWidth(qreal available, int columns)
{
    return std::max<qreal>(0, (available - gap * (columns - 1)) / columns);
}

QString shortName(const QString &name)
{
    if (graphemeCount(name) <= namedGraphemes)
        return name;
    return leadingGraphemes(name, namedGraphemes) + QStringLiteral("…");
}

} // namespace ChatGroupMemberGridLayout

ChatGroupMemberTile::ChatGroupMemberTile(const ChatGroupMember &member, const QString &name,
                                         QWidget *parent)
    : QAbstractButton(parent)
    , m_member(member)
    , m_avatar(new FriendAvatar(kAvatar, this))
    , m_name(new OrvatLabel(this))
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("chat_group_member_tile_%1").arg(member.userId));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_avatar->setObjectName(QStringLiteral("chat_group_member_avatar_%1").arg(member.userId));
    m_avatar->set(member.avatarUrl, name);
    // The avatar and the label let mouse events through, so a press on them reaches the button
    // beneath.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_name->setFont(nameFont());
    m_name->setText(ChatGroupMemberGridLayout::shortName(name));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    {
        QPalette palette = m_name->palette();
        palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        m_name->setPalette(palette);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 6, 2, 6);
    column->setSpacing(6);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addWidget(m_name);
    // The button keeps the whole name as its text, while the label shows the shortened one;
    // paintEvent() does not draw this text.
    setText(name);
    setToolTip(name);
    setAccessibleName(QStringLiteral("查看") + name + QStringLiteral("的个人主页"));
}

QString ChatGroupMemberTile::shownName() const
{
    return m_name->text();
}

QSize ChatGroupMemberTile::sizeHint() const
{
    return {kAvatar + 4, 6 + kAvatar + 6 + QFontMetrics(nameFont()).height() + 6};
}

// Child widgets paint after their parent, so the highlight lies under the avatar and the name.
void ChatGroupMemberTile::paintEvent(QPaintEvent *)
{
    paintPressed(this);
}

ChatGroupInviteTile::ChatGroupInviteTile(QWidget *parent)
    : QAbstractButton(parent)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("chat_group_invite_tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(QStringLiteral("邀请"));
    setToolTip(QStringLiteral("邀请好友加入群聊"));
    setAccessibleName(QStringLiteral("邀请好友加入群聊"));
}

QSize ChatGroupInviteTile::sizeHint() const
{
    return {kAvatar + 4, 6 + kAvatar + 6 + QFontMetrics(nameFont()).height() + 6};
}

void ChatGroupInviteTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kAvatar) / 2.0, 6, kAvatar, kAvatar);
    painter.setPen(QPen(OrvatColors::outline, 1.5, Qt::DashLine));
    painter.setBrush(OrvatColors::surface);
    // The inset is half the 1.5 pen, which keeps the dashed line within the 44-wide circle.
    painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.setPen(QPen(OrvatColors::secondaryText, 2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = circle.center();
    painter.drawLine(c - QPointF(9, 0), c + QPointF(9, 0));
    painter.drawLine(c - QPointF(0, 9), c + QPointF(0, 9));
    painter.setFont(nameFont());
    painter.setPen(OrvatColors::secondaryText);
    painter.drawText(QRectF(0, circle.bottom() + 6, width(), height() - circle.bottom() - 6),
                     Qt::AlignHCenter | Qt::AlignTop, text());
    // Qt allows one active painter per widget, and paintPressed() opens another.
    painter.end();
    paintPressed(this);
}

ChatGroupMemberGrid::ChatGroupMemberGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chat_group_member_grid"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Pointers handed out earlier by tiles() or inviteTile() are dead after this call, as the old
// tiles are deleted at once.
void ChatGroupMemberGrid::setMembers(const QList<ChatGroupMember> &members,
                                     const QStringList &names, bool canInvite)
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
    delete m_invite;
    m_invite = nullptr;
    // Seven members and the invite tile, or eight members, come to at most eight cells either way.
    const int shown = std::min<int>(members.size(), canInvite ? 7 : 8);
    for (int i = 0; i < shown; ++i) {
        // A `names` list shorter than `members` falls back to the nickname for the rest.
        auto *tile = new ChatGroupMemberTile(members[i], names.value(i, members[i].nickname), this);
        const ChatGroupMember member = members[i];
        connect(tile, &QAbstractButton::clicked, this,
                [this, member] { emit memberActivated(member); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_tiles.append(tile);
    }
    if (canInvite) {
        m_invite = new ChatGroupInviteTile(this);
        connect(m_invite, &QAbstractButton::clicked, this, &ChatGroupMemberGrid::inviteActivated);
        m_invite->show();
    }
    // The wanted height depends on the number of cells, so the parent layout has to ask again.
    // place() is called directly because a grid that keeps its size gets no resize event.
    updateGeometry();
    place();
}

QList<QWidget *> ChatGroupMemberGrid::cells() const
{
    QList<QWidget *> out;
    for (ChatGroupMemberTile *tile : m_tiles)
        out.append(tile);
    if (m_invite)
        out.append(m_invite);
    return out;
}

qreal ChatGroupMemberGrid::minTile() const
{
    return ChatGroupMemberGridLayout::minTileWidth(ChatGroupMemberGridLayout::textSize(nameFont()));
}

int ChatGroupMemberGrid::columns() const
{
    return ChatGroupMemberGridLayout::columns(width(), minTile());
}

int ChatGroupMemberGrid::tileHeight() const
{
    return 6 + kAvatar + 6 + QFontMetrics(nameFont()).height() + 6;
}

int ChatGroupMemberGrid::heightForWidth(int width) const
{
    const int count = int(cells().size());
    if (count == 0)
        return 0;
    const int perRow = ChatGroupMemberGridLayout::columns(width, minTile());
    // Rounds up: eight cells at five per row give (8 + 4) / 5 = 2 rows, with one gap between them.
    const int rows = (count + perRow - 1) / perRow;
    return rows * tileHeight() + (rows - 1) * ChatGroupMemberGridLayout::gap;
}

QSize ChatGroupMemberGrid::sizeHint() const
{
    // Rounding the tile width up makes sure five columns fit at this width: a tile of 54.3 counts
    // as 55, giving 5 * 55 + 16 = 291.
    const int width = 5 * int(std::ceil(minTile())) + 4 * ChatGroupMemberGridLayout::gap;
    return {width, heightForWidth(width)};
}

void ChatGroupMemberGrid::place()
{
    const QList<QWidget *> all = cells();
    if (all.isEmpty())
        return;
    const int perRow = columns();
    const qreal tile = ChatGroupMemberGridLayout::tileWidth(width(), perRow);
    const int height = tileHeight();
    for (int i = 0; i < all.size(); ++i) {
        const int row = i / perRow;
        const int column = i % perRow;
        // Positions stay fractional until toRect(), so rounding does not add up along the row:
        // tiles of 56.8 start at 0, 60.8, 121.6 and so on.
        const qreal x = column * (tile + ChatGroupMemberGridLayout::gap);
        all[i]->setGeometry(
            QRectF(x, row * (height + ChatGroupMemberGridLayout::gap), tile, height).toRect());
    }
}

void ChatGroupMemberGrid::resizeEvent(QResizeEvent *)
{
    place();
}

void ChatGroupMemberGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        place();
}

} // namespace orvat
