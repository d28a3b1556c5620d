/*
 * Draws the chats list and turns mouse, wheel and keyboard input into swipes, pulls, scrolling or
 * activation. A left press stays undecided until the pointer has moved far enough, then keeps one
 * gesture until the release; a release while still undecided is a tap and goes to activate(). Row
 * offsets live in m_swipe, which the delegate reads when painting and the hit tests read for their
 * geometry, so both have to agree. Chats are reported by key in signals, and the owner reports a
 * running delete back through setDeleteRunning().
 */
#include "conversation_list_view.h"

#include "app/components/chat_group/group_composite_avatar.h"
#include "app/components/common/detail/paint_pixel_ratio.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/viewmodels/messages/conversation_delete_swipe_rule.h"
#include "app/viewmodels/messages/messages_text.h"
#include "conversation_delete_swipe.h"
#include "messages_avatar_painter.h"
#include "messages_list_painting.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orvat {

namespace {

using Kind = ConversationListItem::Kind;
namespace Paint = MessagesListPainting;

// Distance in px on either axis that ends the undecided state: a move of (5, 5) still counts as a
// tap.
constexpr int dragSlop = 6;
// Not every wheel or touchpad reports the end of a scroll, so a pause of this length also counts
// as letting go.
constexpr auto wheelSwipeIdle = std::chrono::milliseconds(120);
// Just the latest stretch of a drag counts for the release speed, so a slow drag that ends in a
// flick is judged by the flick.
constexpr qint64 velocityWindowMs = 100;

} // namespace

// Reads whole items from the view's model instead of going through data(), as painting needs many
// fields at once. Images that are missing while painting are asked for through the view.
class ConversationListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(ConversationListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    // A skeleton row has the height of a conversation, so rows keep their place when loaded chats
    // replace the skeletons.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const ConversationListItem *item = m_view->m_model->item(index.row());
        const bool entry =
            item && (item->kind == Kind::announcements || item->kind == Kind::systemMessages);
        return {0, entry ? entryRowHeight : conversationRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ConversationListItem *item = m_view->m_model->item(index.row());
        if (!item)
            return;
        // The same painter serves row after row; restoring it keeps one row's font, pen and render
        // hints out of the next.
        painter->save();
        switch (item->kind) {
        case Kind::skeleton:
            Paint::paintSkeleton(*painter, option.rect);
            break;
        case Kind::announcements:
        case Kind::systemMessages:
            paintEntry(*painter, option, *item);
            break;
        case Kind::conversation:
            paintConversation(*painter, option, item->chat);
            break;
        }
        painter->restore();
    }

private:
    // The current row gets the ring just while the list itself has the keyboard focus. The inset
    // of 3 px keeps the 2 px stroke inside the row.
    void paintFocus(QPainter &painter, const QStyleOptionViewItem &option) const
    {
        if (!(option.state & QStyle::State_HasFocus) || !m_view->hasFocus())
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(option.rect).adjusted(3, 3, -3, -3), 10, 10);
        painter.restore();
    }

    void paintEntry(QPainter &painter, const QStyleOptionViewItem &option,
                    const ConversationListItem &item) const
    {
        const QRectF r = option.rect;
        if (option.state & QStyle::State_MouseOver)
            painter.fillRect(r, OrvatColors::pageBackground);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(r.left() + 16, r.center().y() - avatarSide / 2.0, avatarSide, avatarSide);
        const bool announcements = item.kind == Kind::announcements;
        painter.setPen(Qt::NoPen);
        painter.setBrush(announcements ? QColor(0xFF, 0xF1, 0xE0) : OrvatColors::brandTint);
        painter.drawEllipse(icon);
        painter.setPen(announcements ? QColor(0xE0, 0x7B, 0x10) : OrvatColors::brand);
        painter.setFont(orvatFont(18, 700));
        painter.drawText(icon, Qt::AlignCenter,
                         announcements ? QStringLiteral("告") : QStringLiteral("系"));
        const qreal textLeft = icon.right() + 12;
        const QString badge = unreadBadgeText(item.badge);
        // A badge reserves 36 px at the right: in a row 360 px wide the text ends at 308 with a
        // badge and at 344 without.
        const qreal right = r.right() - 16 - (badge.isEmpty() ? 0 : 36);
        Paint::paintLine(painter, QRectF(textLeft, r.top() + 12, right - textLeft, 24), item.title,
                         orvatFont(16, 500), OrvatColors::text);
        Paint::paintLine(painter, QRectF(textLeft, r.top() + 36, right - textLeft, 20),
                         item.subtitle, orvatFont(13), OrvatColors::secondaryText);
        Paint::paintBadge(painter, QPointF(r.right() - 30, r.center().y()), badge);
        paintFocus(painter, option);
    }

    // Paints from back to front: the delete strip, the row's surface shifted by the offset, its
    // tint, and then the avatar and the texts. The content is placed relative to the shifted
    // rectangle, so it travels with the row.
    void paintConversation(QPainter &painter, const QStyleOptionViewItem &option,
                           const MessagesChatRow &chat) const
    {
        const QString key = chat.key.value();
        // Whole pixels keep the moving text and avatar sharp; avatarRect() rounds in the same way,
        // so taps match what is drawn.
        const qreal offset = std::round(m_view->m_swipe->offsetOf(key));
        const QRectF full = option.rect;
        painter.setRenderHint(QPainter::Antialiasing);
        if (offset < 0) {
            // The action behind the row, revealed as the row moves left.
            const QRectF action(full.right() + 1 + offset, full.top(), -offset, full.height());
            painter.fillRect(action, OrvatColors::destructive);
            // The label is laid out at the full open width and clipped to the strip, so it stands
            // still while the row uncovers it. At an offset of -30 the strip is 30 px wide and the
            // label's box is still 76.
            const QRectF label(full.right() + 1 + ConversationDeleteSwipeRule::openOffset,
                               full.top(), -ConversationDeleteSwipeRule::openOffset, full.height());
            painter.save();
            painter.setClipRect(action);
            if (m_view->isDeleteRunning(key)) {
                painter.setPen(QPen(OrvatColors::surface, 2, Qt::SolidLine, Qt::RoundCap));
                // Qt counts angles in sixteenths of a degree: the arc starts at twelve o'clock and
                // the negative span takes it clockwise through three quarters of a circle.
                painter.drawArc(QRectF(label.center() - QPointF(8, 8), QSizeF(16, 16)), 90 * 16,
                                -270 * 16);
            } else {
                painter.setPen(OrvatColors::surface);
                painter.setFont(orvatFont(15, 600));
                painter.drawText(label, Qt::AlignCenter, QStringLiteral("删除"));
            }
            painter.restore();
        }
        const QRectF r = full.translated(offset, 0);
        painter.fillRect(r, OrvatColors::surface);
        // The pinned tint takes precedence over the hover tint, and a row that is moved aside
        // shows no hover.
        if (chat.pinned) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brandTint);
            painter.drawRoundedRect(r.adjusted(8, 3, -8, -3), 12, 12);
        } else if (option.state & QStyle::State_MouseOver && offset == 0) {
            painter.fillRect(r, OrvatColors::pageBackground);
        }

        const QRectF avatarBox(r.left() + 16, r.center().y() - avatarSide / 2.0, avatarSide,
                               avatarSide);
        // The composite needs a loader; without one a group is drawn like a single chat, by the
        // branch below.
        if (chat.isGroup() && m_view->imageLoader()) {
            const GroupCompositeAvatarSpec group{chat.avatarMembers, chat.avatarUrl, QString()};
            const qreal ratio = paintPixelRatio(painter);
            for (const ImageRequest &missing : paintGroupCompositeAvatar(
                     painter, avatarBox, group, *m_view->imageLoader(), ratio))
                m_view->requestImage(missing);
        } else {
            const MessagesAvatar look{chat.avatarUrl, chat.fallbackLetter(), chat.isGroup()};
            if (auto missing = paintMessagesAvatar(painter, avatarBox, look, m_view->imageLoader()))
                m_view->requestImage(*missing);
        }
        const qreal textLeft = avatarBox.right() + 12;
        // A wide count ("99+") grows to the left rather than into the title.
        const QString badge = unreadBadgeText(chat.unreadCount);
        // With the avatar's right edge at a, this is the smaller of a - 2 and a + 8 - width / 2.
        // Up to a width of 20 the badge is centred at a - 2; at 30 the centre moves to a - 7,
        // which keeps its right edge 4 px short of the text.
        const qreal badgeCentre =
            std::min(avatarBox.right() - 2, textLeft - 4 - Paint::badgeWidth(badge) / 2);
        Paint::paintBadge(painter, QPointF(badgeCentre, avatarBox.top() + 4), badge);

        const QFont timeFont = orvatFont(12);
        // A missing time takes no width, so the title may then run to within 8 px of the right
        // margin.
        const qreal timeWidth =
            chat.time.isEmpty() ? 0 : QFontMetricsF(timeFont).horizontalAdvance(chat.time) + 2;
        const qreal right = r.right() - 16;
        Paint::paintLine(painter, QRectF(right - timeWidth, r.top() + 14, timeWidth, 22), chat.time,
                         timeFont, OrvatColors::secondaryText, Qt::AlignRight | Qt::AlignVCenter);
        Paint::paintLine(painter,
                         QRectF(textLeft, r.top() + 13, right - timeWidth - 8 - textLeft, 24),
                         chat.title, orvatFont(16, 500), OrvatColors::text);
        qreal previewLeft = textLeft;
        const QFont previewFont = orvatFont(13);
        // The mention is a separate piece in the error colour; the preview starts after it and
        // loses the same width, so its right edge does not change.
        if (chat.mention) {
            const QString mention = QStringLiteral("@你");
            const qreal width = QFontMetricsF(previewFont).horizontalAdvance(mention) + 4;
            Paint::paintLine(painter, QRectF(previewLeft, r.top() + 38, width, 20), mention,
                             previewFont, OrvatColors::error);
            previewLeft += width;
        }
        Paint::paintLine(painter, QRectF(previewLeft, r.top() + 38, right - previewLeft, 20),
                         chat.shownPreview(), previewFont, OrvatColors::secondaryText);
        // The ring follows the row's resting rectangle, not the shifted one, so it is left out
        // while the row is moved aside.
        if (offset == 0)
            paintFocus(painter, option);
    }

    ConversationListView *m_view;
};

ConversationListView::ConversationListView(QWidget *parent)
    : MessagesListView(parent)
    , m_model(new ConversationListModel(this))
    , m_swipe(new ConversationDeleteSwipe(this))
{
    setObjectName(QStringLiteral("messages-chats-list"));
    setAccessibleName(QStringLiteral("聊天列表"));
    // Entry rows and conversation rows have their own heights; uniform sizes would let the view
    // apply one row's size to all of them.
    setUniformItemSizes(false);
    setAutoScroll(false);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    connect(m_swipe, &ConversationDeleteSwipe::changed, viewport(), qOverload<>(&QWidget::update));
    // Pruning is needed just after a reset, since an update in place keeps the same keys. A row
    // that left the list thereby loses its offset and its open or dragged state.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        QSet<QString> keys;
        for (const auto &item : m_model->items()) {
            if (item.kind == Kind::conversation)
                keys.insert(item.chat.key.value());
        }
        m_swipe->retain(keys);
    });
}

ConversationListView::~ConversationListView()
{
    // The pending callback captures `this`, so it must not fire once the view is gone.
    m_wheelSwipeEnd.cancel();
}

void ConversationListView::aboutToRefresh()
{
    m_swipe->close();
}

// Gives the strip's resting place even while the row is still sliding open, and an empty rectangle
// for a row that is not open. QRect::right() is the last pixel inside, hence the + 1: a row
// covering 0 to 359 has its strip at 284 to 359.
QRect ConversationListView::deleteActionRect(int row) const
{
    const QString key = keyAt(row);
    if (key.isEmpty() || !m_swipe->isOpen(key))
        return {};
    const QRect r = visualRect(m_model->index(row));
    const int width = int(-ConversationDeleteSwipeRule::openOffset);
    return QRect(r.right() + 1 - width, r.top(), width, r.height());
}

// The tap area of the avatar, moved along with the row. The + 1 makes up for integer centring: a
// row 72 px high at 0 has its QRect centre at 35, while the delegate's QRectF centre is 36.
QRect ConversationListView::avatarRect(int row) const
{
    const QRect r = visualRect(m_model->index(row));
    const int offset = int(std::round(m_swipe->offsetOf(keyAt(row))));
    return QRect(r.left() + 16 + offset, r.center().y() - avatarSide / 2 + 1, avatarSide,
                 avatarSide);
}

bool ConversationListView::isDeleteRunning(const QString &key) const
{
    // Idle is stored as an empty m_deleting, so the first test keeps an empty key from counting as
    // running.
    return !m_deleting.isEmpty() && m_deleting == key;
}

// Tracks one key at a time, and a new one replaces the last. An end reported for another key is
// ignored: with B stored, ending A leaves B running and drags stay blocked.
void ConversationListView::setDeleteRunning(const QString &key, bool running)
{
    if (running)
        m_deleting = key;
    else if (m_deleting == key)
        m_deleting.clear();
    m_swipe->setDeleting(!m_deleting.isEmpty());
    viewport()->update();
}

// The empty string stands for "not a conversation" and covers entries, skeletons and row -1, so
// callers test the key instead of the kind.
QString ConversationListView::keyAt(int row) const
{
    const ConversationListItem *item = m_model->item(row);
    return item && item->kind == Kind::conversation ? item->chat.key.value() : QString();
}

// Handles a tap. On the open row, the strip asks for the delete unless one is already running for
// it, and a tap elsewhere closes the row, except during a delete, when it has to stay open to show
// the progress.
void ConversationListView::activate(int row, const QPoint &pos)
{
    const ConversationListItem *item = m_model->item(row);
    if (!item)
        return;
    if (item->kind == Kind::announcements || item->kind == Kind::systemMessages) {
        m_swipe->close();
        emit entryActivated(item->kind);
        return;
    }
    if (item->kind != Kind::conversation)
        return;
    const QString key = item->chat.key.value();
    if (m_swipe->isOpen(key)) {
        if (deleteActionRect(row).contains(pos)) {
            if (!isDeleteRunning(key))
                emit deleteRequested(key);
            return;
        }
        // The open row's content ignores taps: a tap closes it.
        if (!m_deleting.isEmpty())
            return;
        m_swipe->close();
        return;
    }
    // With another row open, the tap is spent on closing that row and the tapped chat does not
    // open.
    if (m_swipe->openKey()) {
        m_swipe->close();
        return;
    }
    // Just a single chat's avatar leads to a person; a tap on a group's avatar opens the chat like
    // the rest of the row.
    if (!item->chat.isGroup() && avatarRect(row).contains(pos)) {
        emit avatarActivated(key);
        return;
    }
    emit conversationActivated(key);
}

// Left presses are not passed to QListView, so its own press and drag handling never competes with
// the gestures here. The position, row and first sample recorded now are what the later move and
// release are measured against.
void ConversationListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    m_pressPos = m_lastPos = event->position().toPoint();
    m_pressRow = indexAt(m_pressPos).row();
    m_gesture = Gesture::pending;
    m_samples = {{event->timestamp(), event->position().x()}};
    const QModelIndex index = indexAt(m_pressPos);
    // A skeleton row is not enabled and so does not become the current row.
    if (index.isValid() && (index.flags() & Qt::ItemIsEnabled))
        setCurrentIndex(index);
    event->accept();
}

void ConversationListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Moves without a gesture go to the base class, which keeps the hover state up to date.
    if (!(event->buttons() & Qt::LeftButton) || m_gesture == Gesture::none) {
        QListView::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = pos - m_pressPos;
    if (m_gesture == Gesture::pending) {
        if (std::abs(moved.x()) < dragSlop && std::abs(moved.y()) < dragSlop)
            return;
        // Sideways has to outweigh vertical: (8, 5) on a chat starts a swipe, while (5, 8) pulls
        // if the list is at its top and scrolls otherwise. beginDrag() is asked last because it
        // changes state; if it refuses during a delete, the move is tested for pull and scroll
        // instead.
        if (std::abs(moved.x()) > std::abs(moved.y()) && !keyAt(m_pressRow).isEmpty() &&
            m_swipe->beginDrag(keyAt(m_pressRow))) {
            m_gesture = Gesture::swipe;
            m_lastPos = m_pressPos;
        } else if (moved.y() > 0 &&
                   verticalScrollBar()->value() <= verticalScrollBar()->minimum()) {
            m_gesture = Gesture::pull;
            m_lastPos = m_pressPos;
        } else {
            m_gesture = Gesture::scroll;
            m_lastPos = m_pressPos;
        }
    }
    // m_lastPos stays at the press while undecided, so the first delta includes the slop distance
    // and the row or list catches up with the pointer.
    const QPoint delta = pos - m_lastPos;
    m_lastPos = pos;
    switch (m_gesture) {
    case Gesture::swipe:
        m_samples.append({event->timestamp(), event->position().x()});
        // Drops samples older than the window but keeps two, so a speed can still be computed
        // after a pause. With samples at 50, 120 and 160 ms, the one at 50 goes, being 110 ms old.
        while (m_samples.size() > 2 &&
               qint64(event->timestamp() - m_samples.front().first) > velocityWindowMs)
            m_samples.removeFirst();
        m_swipe->dragBy(delta.x());
        break;
    case Gesture::pull:
        pull(delta.y());
        break;
    case Gesture::scroll:
        // Subtracted so that the content follows the pointer: dragging down by 10 lowers the
        // scroll value by 10. The scroll bar itself limits the value to its range.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        break;
    default:
        break;
    }
    event->accept();
}

void ConversationListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Cleared before any signal goes out, so a handler that runs from here finds the view without
    // a gesture.
    const Gesture gesture = std::exchange(m_gesture, Gesture::none);
    if (gesture == Gesture::swipe) {
        qreal velocity = 0;
        const auto &first = m_samples.front();
        const qint64 elapsed = qint64(event->timestamp() - first.first);
        // Speed in px/s from the oldest kept sample: -30 px in 60 ms gives -500. With no time
        // elapsed it stays 0, which avoids the division by zero.
        if (elapsed > 0)
            velocity = (event->position().x() - first.second) * 1000.0 / qreal(elapsed);
        m_swipe->endDrag(velocity);
    } else if (gesture == Gesture::pull) {
        endPull();
    } else if (gesture == Gesture::pending) {
        const int row = indexAt(event->position().toPoint()).row();
        // A tap counts just when press and release hit the same row, so sliding onto a neighbour
        // within the slop does nothing.
        if (row >= 0 && row == m_pressRow)
            activate(row, event->position().toPoint());
    }
    m_pressRow = -1;
    event->accept();
}

void ConversationListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click is one more tap, not an edit.
    mousePressEvent(event);
}

// A sideways wheel movement over a chat acts as a drag of that row, and over other places it is
// offered to the page. Vertical movement goes to pullOrScroll().
void ConversationListView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
    // The closing event of a touchpad scroll may carry no movement and then does not count as
    // sideways; without this branch the row would wait for the idle timer.
    if (event->phase() == Qt::ScrollEnd && m_swipe->isDragging() && !sideways) {
        endWheelSwipe();
        event->accept();
        return;
    }
    if (sideways) {
        const int row = indexAt(event->position().toPoint()).row();
        // Once a drag has begun its row stays the target, even if the pointer is by now over
        // another one.
        const QString key = m_swipe->dragKey().value_or(keyAt(row));
        if (key.isEmpty()) {
            // Not a row: the page may turn its tabs.
            emit sidewaysScrolled(sidewaysDelta(event), event->phase() == Qt::ScrollEnd);
            event->accept();
            return;
        }
        // A refusal means a delete is running; the event is still consumed so that it does not
        // scroll or turn a tab.
        if (!m_swipe->isDragging() && !m_swipe->beginDrag(key)) {
            event->accept();
            return;
        }
        m_swipe->dragBy(sidewaysDelta(event));
        // Each further sideways event restarts the idle wait, so the timer fires just after the
        // movement has paused.
        m_wheelSwipeEnd.cancel();
        if (event->phase() == Qt::ScrollEnd)
            endWheelSwipe();
        else
            m_wheelSwipeEnd =
                animationClock().get().singleShot(wheelSwipeIdle, [this] { endWheelSwipe(); });
        event->accept();
        return;
    }
    pullOrScroll(event);
}

// Reached from the end phase or the timer. A speed of 0 leaves the decision to the row's offset,
// and endDrag() does nothing if the drag was cancelled meanwhile.
void ConversationListView::endWheelSwipe()
{
    m_wheelSwipeEnd.cancel();
    m_swipe->endDrag(0);
}

void ConversationListView::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // On entries and skeletons the key falls through to the base class.
        if (!keyAt(row).isEmpty()) {
            requestDelete(row);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Consumed just when there is a row to close; otherwise Escape keeps its usual handling.
        if (m_swipe->openKey()) {
            m_swipe->close();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // On the open row these keys close it instead of opening the chat. Unlike a tap, they open
        // the current chat even while another row is open. A skeleton consumes the key without a
        // signal.
        if (row >= 0) {
            const QString key = keyAt(row);
            if (!key.isEmpty() && m_swipe->isOpen(key))
                m_swipe->close();
            else if (const ConversationListItem *item = m_model->item(row);
                     item && item->kind == Kind::conversation)
                emit conversationActivated(key);
            else if (item && item->kind != Kind::skeleton)
                emit entryActivated(item->kind);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

// Shared by the keyboard and the context menu. A repeat for a key whose delete is running is
// dropped; otherwise the request is emitted right after the row starts to open, and the progress
// arc appears once the owner calls setDeleteRunning().
void ConversationListView::requestDelete(int row)
{
    const QString key = keyAt(row);
    if (key.isEmpty() || isDeleteRunning(key))
        return;
    // The same delete a drag reveals: the row opens and shows its progress.
    if (!m_swipe->isOpen(key))
        m_swipe->open(key);
    emit deleteRequested(key);
}

void ConversationListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened by keyboard has no useful pointer position, so it belongs to the current row
    // and is placed at that row's centre below.
    const int row = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()).row()
                                                                : currentIndex().row();
    const ConversationListItem *item = m_model->item(row);
    if (!item || item->kind != Kind::conversation) {
        event->ignore();
        return;
    }
    const QString key = item->chat.key.value();
    // popup() returns at once, so the menu has to outlive this method; it deletes itself on
    // closing. Its actions capture the key by value, because `item` may be invalid by the time one
    // is chosen.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(item->chat.title);
    menu->addAction(QStringLiteral("打开聊天"), this,
                    [this, key] { emit conversationActivated(key); });
    if (!item->chat.isGroup()) {
        menu->addAction(QStringLiteral("查看") + item->chat.title + QStringLiteral("的个人资料"),
                        this, [this, key] { emit avatarActivated(key); });
    }
    menu->addAction(QStringLiteral("删除"), this, [this, key] {
        // The list may have changed while the menu was open, so the row is looked up again; a chat
        // that has left the list is not deleted.
        const int current = m_model->rowOfKey(key);
        if (current >= 0)
            requestDelete(current);
    });
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(m_model->index(row)).center());
    menu->popup(at);
    event->accept();
}

} // namespace orvat
