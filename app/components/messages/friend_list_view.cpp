/*
 * Paints the friends list, turns clicks and keys into activation signals, and links the scroll
 * position with the section letters in both directions. A letter passed in is resolved to its
 * header row and animated into place through the vertical scroll bar. Each scroll, whether from
 * that animation or the user, passes through scrollContentsBy, which works out the active letter
 * and emits it if it changed. A model reset queues the same report. The delegate reads its rows
 * straight from the model and asks the view for avatar images it lacks.
 */
#include "friend_list_view.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/viewmodels/messages/messages_text.h"
#include "messages_avatar_painter.h"
#include "messages_list_painting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

using Kind = FriendListItem::Kind;
namespace Paint = MessagesListPainting;

// Shared by the card icons and the friends' avatars, so the titles of both start at the same x: 16
// + 40 + 12 = 68 from the left.
constexpr int avatarSide = 40;

// Gives the text drawn for a friend's avatar: "  李雷" yields "李", and a blank title yields "友".
// Cutting at a grapheme boundary keeps a surrogate pair or a letter with combining marks whole,
// where left(1) could split it.
QString firstGrapheme(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("友");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1);
}

int rowHeight(Kind kind)
{
    switch (kind) {
    case Kind::newFriends:
    case Kind::groupNotices:
        return FriendListView::cardRowHeight;
    case Kind::divider:
        return FriendListView::dividerRowHeight;
    case Kind::header:
        return FriendListView::headerRowHeight;
    case Kind::person:
    case Kind::skeleton:
        return FriendListView::personRowHeight;
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new kind is left out.
    return FriendListView::personRowHeight;
}

} // namespace

class FriendListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(FriendListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const FriendListItem *item = m_view->m_model->item(index.row());
        // Heights depend on the kind alone, never on the text or the option, so a row's height
        // can't change without a model change.
        return {0, item ? rowHeight(item->kind) : 0};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const FriendListItem *item = m_view->m_model->item(index.row());
        if (!item)
            return;
        // Paired with the restore at the end, so one row's pen, brush and font don't leak into the
        // next. Cases must leave by break, not return.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Text, badges and hover fills keep clear of the right inset, while the divider, skeleton
        // and header bands use the full option.rect.
        const QRectF r = QRectF(option.rect).adjusted(0, 0, -m_view->m_rightInset, 0);
        switch (item->kind) {
        case Kind::divider:
            painter->fillRect(QRectF(option.rect).adjusted(0, 4, 0, -4),
                              OrvatColors::pageBackground);
            break;
        case Kind::skeleton:
            Paint::paintSkeleton(*painter, option.rect);
            break;
        case Kind::header:
            painter->fillRect(option.rect, OrvatColors::pageBackground);
            Paint::paintLine(*painter, r.adjusted(16, 0, -16, 0), item->text, orvatFont(13, 600),
                             OrvatColors::secondaryText);
            break;
        case Kind::newFriends:
        case Kind::groupNotices: {
            if (option.state & QStyle::State_MouseOver)
                painter->fillRect(r, OrvatColors::pageBackground);
            const QRectF icon(r.left() + 16, r.center().y() - avatarSide / 2.0, avatarSide,
                              avatarSide);
            painter->setPen(Qt::NoPen);
            painter->setBrush(OrvatColors::brandTint);
            painter->drawRoundedRect(icon, 10, 10);
            painter->setPen(OrvatColors::brand);
            painter->setFont(orvatFont(16, 700));
            painter->drawText(icon, Qt::AlignCenter,
                              item->kind == Kind::newFriends ? QStringLiteral("友")
                                                             : QStringLiteral("群"));
            const QString badge = unreadBadgeText(item->badge);
            // The title starts 68 from the left and is 120 narrower than the row, so it ends 52
            // before the right edge and leaves room for the badge.
            Paint::paintLine(*painter,
                             QRectF(icon.right() + 12, r.top(), r.width() - 120, r.height()),
                             item->text, orvatFont(16, 500), OrvatColors::text);
            Paint::paintBadge(*painter, QPointF(r.right() - 30, r.center().y()), badge);
            break;
        }
        case Kind::person: {
            if (option.state & QStyle::State_MouseOver)
                painter->fillRect(r, OrvatColors::pageBackground);
            const QRectF avatar(r.left() + 16, r.center().y() - avatarSide / 2.0, avatarSide,
                                avatarSide);
            const MessagesAvatar look{item->person.avatarUrl, firstGrapheme(item->text), false};
            // Painting doesn't wait for the image: what the painter reports as missing is handed
            // to the view to request.
            if (auto missing = paintMessagesAvatar(*painter, avatar, look, m_view->imageLoader()))
                m_view->requestImage(*missing);
            // The 28 is the 12 gap after the avatar plus a 16 margin at the right edge.
            Paint::paintLine(
                *painter,
                QRectF(avatar.right() + 12, r.top(), r.right() - avatar.right() - 28, r.height()),
                item->text, orvatFont(16, 500), OrvatColors::text);
            break;
        }
        }
        // Headers are enabled and so can become current, but activating one does nothing, so no
        // focus frame is drawn on them.
        if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus() &&
            item->kind != Kind::header && item->kind != Kind::divider) {
            painter->setPen(QPen(OrvatColors::brand, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(r.adjusted(3, 3, -3, -3), 10, 10);
        }
        painter->restore();
    }

private:
    FriendListView *m_view;
};

// The model, animation and delegate are all children of the view and go with it; setItemDelegate
// itself takes no ownership.
FriendListView::FriendListView(QWidget *parent)
    : MessagesListView(parent)
    , m_model(new FriendListModel(this))
    , m_scroll(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("messages-friends-list"));
    setAccessibleName(QStringLiteral("好友列表"));
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    m_scroll->setDuration(scrollToLetterMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    // Moving the real scroll bar means an animated scroll takes the same path as a manual one and
    // reports letters on its way.
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // After the layout settled, on a later turn.
        QMetaObject::invokeMethod(this, &FriendListView::reportActiveLetter, Qt::QueuedConnection);
    });
}

FriendListView::~FriendListView() = default;

// The inset affects painting only, not row sizes, so a repaint is enough and no new layout is
// needed.
void FriendListView::setRightInset(int inset)
{
    m_rightInset = inset;
    viewport()->update();
}

void FriendListView::scrollToLetter(const QString &letter)
{
    const int row = m_model->headerRow(letter);
    if (row < 0)
        return;
    // After a model reset the layout may still be pending; without this, the header's rectangle
    // and the bar's range could be out of date.
    executeDelayedItemsLayout();
    QScrollBar *bar = verticalScrollBar();
    const QRect header = visualRect(m_model->index(row));
    // visualRect is relative to the viewport, so adding the bar's value gives a position in the
    // content that scrolling doesn't change.
    const int top = header.top() + bar->value();
    // Places the header at the scrollAlignment fraction of the free height. For instance, a
    // fraction of 0.1 with a 600 high viewport, a 40 high header and a top of 1000 gives 1000 - 56
    // = 944. The clamp matters for letters near either end, which can't reach that spot.
    const int target = std::clamp(
        int(std::round(top - scrollAlignment * (viewport()->height() - header.height()))),
        bar->minimum(), bar->maximum());
    // start() does nothing on a running animation, so a second letter chosen midway needs the stop
    // first, then sets off from the current position.
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

QString FriendListView::activeLetter() const
{
    FriendScrollPosition position;
    const QScrollBar *bar = verticalScrollBar();
    position.value = bar->value();
    position.minimum = bar->minimum();
    position.maximum = bar->maximum();
    // Matches the offset at which scrollToLetter leaves a header below the top; rounding up and
    // adding 1 absorbs its rounding, so the letter just scrolled to can count as reached.
    position.slack = int(std::ceil(scrollAlignment * (viewport()->height() - headerRowHeight))) + 1;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const FriendListItem *item = m_model->item(row);
        if (item->kind == Kind::header)
            position.headers.append(
                {item->text, visualRect(m_model->index(row)).top() + bar->value()});
    }
    return activeFriendSection(position);
}

void FriendListView::reportActiveLetter()
{
    const QString letter = activeLetter();
    // An empty result keeps the last reported letter, and repeats are dropped, so listeners hear
    // only changes even though this runs on each scroll step.
    if (letter.isEmpty() || letter == m_reported)
        return;
    m_reported = letter;
    emit activeLetterChanged(letter);
}

void FriendListView::scrollContentsBy(int dx, int dy)
{
    // The base class moves the contents first, so the letter is worked out from the new position.
    QListView::scrollContentsBy(dx, dy);
    reportActiveLetter();
}

void FriendListView::activate(int row)
{
    const FriendListItem *item = m_model->item(row);
    if (!item)
        return;
    switch (item->kind) {
    case Kind::newFriends:
    case Kind::groupNotices:
        emit shortcutActivated(item->kind);
        break;
    case Kind::person:
        emit personActivated(item->person);
        break;
    // Headers, dividers and skeleton rows have nothing to open.
    default:
        break;
    }
}

void FriendListView::mouseReleaseEvent(QMouseEvent *event)
{
    // The row is looked up before the base class handles the release, so anything that handling
    // sets off can't change which row is activated.
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        activate(index.row());
}

void FriendListView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        activate(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FriendListView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // A delta of (120, 30) counts as sideways and is only signalled, without scrolling the list; a
    // tie goes to the vertical path.
    if (std::abs(angle.x()) > std::abs(angle.y())) {
        emit sidewaysScrolled(sidewaysDelta(event), event->phase() == Qt::ScrollEnd);
        event->accept();
        return;
    }
    pullOrScroll(event);
}

} // namespace orvat
