/*
 * Paints chat group rows and turns clicks, keys and scrolling into signals; it does not itself
 * change a group or load a page. The view owns the model that holds the rows, and its delegate
 * draws them from there. Painting and clicking share joinButtonRect(), so the visible button and
 * its hit area agree. Pictures found missing while painting are requested through the view, and
 * each finished load repaints the viewport.
 */
#include "chat_group_collection_card.h"

#include "app/components/common/detail/paint_pixel_ratio.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "group_composite_avatar.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace orvat {

// Joins the parts in reading order, leaving out an absent role or join label. A title "读书会" with
// meta "12 人" and label "加入" reads "读书会，12 人，加入"; during a join the last part becomes "正在加入".
QString ChatGroupCollectionRow::accessibleText() const
{
    QStringList parts{title};
    if (role)
        parts.append(*role);
    parts.append(meta);
    if (joinLabel)
        parts.append(joining ? QStringLiteral("正在加入") : *joinLabel);
    return parts.join(QStringLiteral("，"));
}

// Expects a group row; the footer's text comes from footerText().
QString ChatGroupCollectionModel::rowText(int row) const
{
    return rowAt(row)->accessibleText();
}

QString ChatGroupCollectionModel::footerText(Footer footer) const
{
    return footer == Footer::loading ? QStringLiteral("正在加载") : QStringLiteral("加载更多");
}

namespace {

// Draws a single line, shortened with an ellipsis to fit the rectangle. The width is held at zero
// or more because a very narrow row can leave less than no room. The font and pen stay set on the
// painter afterwards.
void paintLine(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
               const QColor &color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    const QString shown =
        QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max<qreal>(0, rect.width()));
    painter.drawText(rect, int(align) | Qt::TextSingleLine, shown);
}

void paintSpinner(QPainter &painter, const QPointF &centre, const QColor &color)
{
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree. The arc starts at twelve o'clock and runs 270 degrees
    // clockwise, which leaves the upper left quarter open.
    painter.drawArc(QRectF(centre - QPointF(7, 7), QSizeF(14, 14)), 90 * 16, -270 * 16);
}

} // namespace

// Nested in the view so that it can reach the view's private model, loader and requestImage().
class ChatGroupCollectionListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(ChatGroupCollectionListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    // The height depends only on the kind of row, so new titles or a starting join never shift the
    // layout.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool footer = m_view->m_model->isFooter(index.row());
        return {option.rect.width(), footer ? footerHeight : rowHeight};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QPainter &painter = *p;
        // Every way out of this method has to restore the painter, including the early returns for
        // the footer and for a missing row.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = option.rect;
        painter.fillRect(r, OrvatColors::surface);
        if (option.state & QStyle::State_MouseOver)
            painter.fillRect(r, OrvatColors::pageBackground);
        const ChatGroupCollectionModel &model = *m_view->m_model;
        if (model.isFooter(index.row())) {
            if (model.footer() == ChatGroupCollectionModel::Footer::loading)
                paintSpinner(painter, r.center(), OrvatColors::secondaryText);
            else
                paintLine(painter, r, QStringLiteral("加载更多"), orvatFont(14, 500),
                          OrvatColors::brand, Qt::AlignCenter);
            paintFocus(painter, option);
            painter.restore();
            return;
        }
        const ChatGroupCollectionRow *row = model.rowAt(index.row());
        if (!row) {
            painter.restore();
            return;
        }
        // The line belongs to the top of a row, so the first row has none. It starts 16 in and
        // runs to the right edge.
        if (index.row() > 0)
            painter.fillRect(QRectF(r.left() + 16, r.top(), r.width() - 16, 1),
                             OrvatColors::outline);

        // The picture sits in a rounded frame.
        const QRectF frame(r.left() + 16, r.center().y() - avatarSide / 2.0, avatarSide,
                           avatarSide);
        QPainterPath clip;
        clip.addRoundedRect(frame, 12, 12);
        // The clip needs its own save and restore, or it would also cut off the button and the
        // text drawn later.
        painter.save();
        painter.setClipPath(clip);
        painter.fillRect(frame, OrvatColors::brandTint);
        // Without a loader the frame keeps its plain tint.
        if (NetworkImageLoader *loader = m_view->m_loader) {
            const GroupCompositeAvatarSpec look{row->group.avatarMembers, row->group.avatarUrl,
                                                QString()};
            // Painting draws the pictures at hand and returns requests for the others.
            // requestImage() ignores those already made, so repeated repaints do not load a
            // picture twice.
            for (const ImageRequest &missing :
                 paintGroupCompositeAvatar(painter, frame, look, *loader, paintPixelRatio(painter)))
                m_view->requestImage(missing);
        }
        painter.restore();

        // The right limit for the text. In a row 360 wide starting at 0 it is 344; with a join
        // button, which begins at 260, it moves to 248.
        qreal right = r.right() - 16;
        if (row->joinLabel) {
            const QRectF button = joinButtonRect(r);
            painter.setPen(Qt::NoPen);
            painter.setBrush(row->joining ? OrvatColors::brandTint : OrvatColors::brand);
            painter.drawRoundedRect(button, button.height() / 2, button.height() / 2);
            if (row->joining)
                paintSpinner(painter, button.center(), OrvatColors::brand);
            else
                paintLine(painter, button, *row->joinLabel, orvatFont(13, 600),
                          OrvatColors::surface, Qt::AlignCenter);
            right = button.left() - 12;
        }

        const qreal left = frame.right() + 12;
        const QFont titleFont = orvatFont(16, 600);
        qreal pillWidth = 0;
        const QFont pillFont = orvatFont(11, 500);
        if (row->role)
            pillWidth = QFontMetricsF(pillFont).horizontalAdvance(*row->role) + 12;
        // Room for the role pill is set aside before the title is measured. With 200 available and
        // a pill of 32, the title may take 162; a longer one is elided and the pill ends exactly
        // at 200. A title measuring 90 gets 91, the extra pixel guarding against elision by
        // rounding, and the pill follows 6 after it.
        const qreal titleRoom = std::max<qreal>(0, right - left - (pillWidth ? pillWidth + 6 : 0));
        const qreal titleWidth =
            std::min(titleRoom, QFontMetricsF(titleFont).horizontalAdvance(row->title) + 1);
        paintLine(painter, QRectF(left, r.top() + 14, titleWidth, 24), row->title, titleFont,
                  OrvatColors::text);
        if (row->role) {
            const QRectF pill(left + titleWidth + 6, r.top() + 17, pillWidth, 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brandTint);
            painter.drawRoundedRect(pill, 9, 9);
            paintLine(painter, pill, *row->role, pillFont, OrvatColors::brand, Qt::AlignCenter);
        }
        paintLine(painter, QRectF(left, r.top() + 42, right - left, 20), row->meta, orvatFont(13),
                  OrvatColors::secondaryText);
        paintFocus(painter, option);
        painter.restore();
    }

private:
    // Marks the current row only while the view itself has focus. The inset of 3 keeps the 2 pixel
    // outline inside the row.
    void paintFocus(QPainter &painter, const QStyleOptionViewItem &option) const
    {
        if (!(option.state & QStyle::State_HasFocus) || !m_view->hasFocus())
            return;
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(option.rect).adjusted(3, 3, -3, -3), 8, 8);
    }

    ChatGroupCollectionListView *m_view;
};

ChatGroupCollectionListView::ChatGroupCollectionListView(QWidget *parent)
    : PaintedRowListView(QStringLiteral("社群列表"), parent)
    , m_model(new ChatGroupCollectionModel(this))
{
    setRowModel(m_model);
    setItemDelegate(new Delegate(this));
    passSidewaysWheel(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkNearEnd(); });
}

ChatGroupCollectionListView::~ChatGroupCollectionListView() = default;

void ChatGroupCollectionListView::setImageLoader(NetworkImageLoader *loader)
{
    m_loader = loader;
}

// Places an 84 by 30 button 16 from the right edge, centred vertically. A row of 360 by 80 at the
// origin gives x 260 and y 25.
QRectF ChatGroupCollectionListView::joinButtonRect(const QRectF &rowRect)
{
    const QSizeF size(84, 30);
    return {rowRect.right() - 16 - size.width(), rowRect.center().y() - size.height() / 2,
            size.width(), size.height()};
}

// Starts a load once for each distinct request; the entry in m_loads is what stops a second one.
// The callback ignores the result and only repaints, which makes the delegate look for the picture
// again. It holds the viewport weakly, so an answer after the view is gone does nothing.
void ChatGroupCollectionListView::requestImage(const ImageRequest &request)
{
    if (!m_loader || m_loads.count(request))
        return;
    QPointer<QWidget> target = viewport();
    m_loads.emplace(request, m_loader->load(request, [target](const ImageLoadResult &) {
        if (target)
            target->update();
    }));
}

// Emits on every check within the distance, not once per approach, so the receiver must cope with
// repeats. A list too short to scroll has a distance of 0.
void ChatGroupCollectionListView::checkNearEnd()
{
    const QScrollBar *bar = verticalScrollBar();
    if (std::max(0, bar->maximum() - bar->value()) < loadMoreDistance)
        emit nearEnd();
}

void ChatGroupCollectionListView::activateItem(int row)
{
    emit groupActivated(m_model->rowAt(row)->group);
}

// The position is in viewport coordinates, like visualRect(). A click on the button of a group
// being joined is swallowed, so it neither joins again nor opens the group. Everything else, the
// footer included, goes to activateRow().
void ChatGroupCollectionListView::clickRow(int row, const QPointF &position)
{
    const ChatGroupCollectionRow *item = m_model->rowAt(row);
    if (item && item->joinLabel &&
        joinButtonRect(visualRect(model()->index(row, 0))).contains(position)) {
        if (!item->joining)
            emit joinRequested(item->group);
        return;
    }
    activateRow(row);
}

bool ChatGroupCollectionListView::keyOnRow(int row, QKeyEvent *event)
{
    // Space presses the row's join button, as it would a focused button;
    // Enter opens the row.
    const ChatGroupCollectionRow *item = m_model->rowAt(row);
    if (event->key() == Qt::Key_Space && item && item->joinLabel) {
        // The key counts as handled even during a join, so the base class does not act on it.
        if (!item->joining)
            emit joinRequested(item->group);
        return true;
    }
    return PaintedRowListView::keyOnRow(row, event);
}

// At the very end a wheel turn no longer changes the scroll value, so valueChanged stays silent.
// Checking here still lets the viewer ask for more.
void ChatGroupCollectionListView::wheelEvent(QWheelEvent *event)
{
    PaintedRowListView::wheelEvent(event);
    checkNearEnd();
}

} // namespace orvat
