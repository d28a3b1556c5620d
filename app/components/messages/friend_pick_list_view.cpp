/*
 * Shows friends and letter headers as painted rows and turns a click or key press on a friend into
 * a request carrying that friend's user id. The delegate and the input handlers tell the two kinds
 * of row apart by that id. Nothing here changes the check state: a new mark appears once the
 * model's Qt::CheckStateRole changes. Avatars are painted through the base view, which the
 * delegate also asks for images still to be fetched.
 */
#include "friend_pick_list_view.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/grapheme_count.h"
#include "messages_avatar_painter.h"
#include "messages_list_painting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace orvat {

namespace {

namespace Paint = MessagesListPainting;

constexpr int avatarSide = 36;
constexpr qreal markSide = 20;

// A row without the role gives an empty variant, which converts to 0 and so counts as a header; an
// invalid index does the same.
bool isPerson(const QModelIndex &index)
{
    return index.data(FriendPickListView::UserIdRole).toLongLong() > 0;
}

void paintCheckMark(QPainter &painter, const QRectF &box, bool checked)
{
    painter.setPen(QPen(checked ? OrvatColors::brand : OrvatColors::outline, 1.5));
    painter.setBrush(checked ? QBrush(OrvatColors::brand) : QBrush(Qt::white));
    // Half of the 1.5 pen width is taken off each side, so the outline stays inside the box.
    painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    if (!checked)
        return;
    QPen tick(Qt::white, 2);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    painter.setPen(tick);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    // The points are fixed offsets from the centre, so changing markSide moves the tick but does
    // not scale it.
    painter.drawPolyline(
        QList<QPointF>{c + QPointF(-4.5, 0), c + QPointF(-1.2, 3.4), c + QPointF(4.8, -3.2)});
}

} // namespace

class FriendPickListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(FriendPickListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return {0, isPerson(index) ? personRowHeight : headerRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r(option.rect);
        const QString name = index.data(Qt::DisplayRole).toString();
        if (!isPerson(index)) {
            painter->fillRect(r, OrvatColors::pageBackground);
            Paint::paintLine(*painter, r.adjusted(16, 0, -16, 0), name, orvatFont(13, 600),
                             OrvatColors::secondaryText);
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(r, OrvatColors::pageBackground);
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QRectF mark(r.left() + 16, r.center().y() - markSide / 2, markSide, markSide);
        paintCheckMark(*painter, mark, checked);
        const QRectF avatar(mark.right() + 12, r.center().y() - avatarSide / 2.0, avatarSide,
                            avatarSide);
        const MessagesAvatar look{index.data(AvatarUrlRole).toString(),
                                  leadingGraphemes(name.trimmed(), 1), false};
        if (auto missing = paintMessagesAvatar(*painter, avatar, look, m_view->imageLoader()))
            m_view->requestImage(*missing);
        const QString note = index.data(NoteRole).toString();
        // The 28 is the 12 px gap after the avatar plus a 16 px right margin. In a row 400 wide
        // the avatar ends at 84, so the text starts at 96, is 288 wide and ends at 384.
        const QRectF text(avatar.right() + 12, r.top(), r.right() - avatar.right() - 28,
                          r.height());
        if (note.isEmpty()) {
            Paint::paintLine(*painter, text, name, orvatFont(16, 500), OrvatColors::text);
        } else {
            // In a 56 px row the name gets the band from 6 to 30 and the note the one from 28 to
            // 50.
            Paint::paintLine(*painter, text.adjusted(0, 6, 0, -r.height() / 2 + 2), name,
                             orvatFont(16, 500), OrvatColors::text);
            Paint::paintLine(*painter, text.adjusted(0, r.height() / 2, 0, -6), note, orvatFont(12),
                             OrvatColors::secondaryText);
        }
        if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
            painter->setPen(QPen(OrvatColors::brand, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(r.adjusted(3, 3, -3, -3), 10, 10);
        }
        painter->restore();
    }

private:
    FriendPickListView *m_view;
};

FriendPickListView::FriendPickListView(QWidget *parent)
    : MessagesListView(parent)
{
    setItemDelegate(new Delegate(this));
    // Friends and headers differ in height; with uniform sizes the view would use one row's size
    // for the rest.
    setUniformItemSizes(false);
    setMouseTracking(true);
}

FriendPickListView::~FriendPickListView() = default;

void FriendPickListView::toggle(const QModelIndex &index)
{
    if (index.isValid() && isPerson(index))
        emit toggleRequested(index.data(UserIdRole).toLongLong());
}

void FriendPickListView::mouseReleaseEvent(QMouseEvent *event)
{
    // The row is looked up before the base class handles the release. Empty space gives an invalid
    // index, which `toggle` ignores.
    const QModelIndex index = indexAt(event->position().toPoint());
    MessagesListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        toggle(index);
}

void FriendPickListView::keyPressEvent(QKeyEvent *event)
{
    // These keys are accepted on a header too, where `toggle` does nothing, so the base class does
    // not act on them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        toggle(currentIndex());
        event->accept();
        return;
    }
    MessagesListView::keyPressEvent(event);
}

void FriendPickListView::wheelEvent(QWheelEvent *event)
{
    pullOrScroll(event);
}

} // namespace orvat
