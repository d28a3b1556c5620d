/*
 * Paints a conversation as rows of bubbles, with button rows for the latest and earlier messages
 * and a text row for an empty conversation. The view hands its rows to the model, and the delegate
 * looks each one up again by index to measure and paint it. One function computes the geometry of
 * a bubble for measuring, painting and hit rectangles, so these agree as long as they pass the
 * same width. Activating a button row only emits a signal; loading is left to the listener.
 */
#include "companion_message_list.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/companion/companion_display.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

// The paddings count on both sides: a text box of 100 by 21 gives a bubble of 100 + 24 = 124 by 21
// + 18 = 39.
constexpr qreal kPadX = 12;
constexpr qreal kPadY = 9;
constexpr qreal kGap = 4;
constexpr qreal kRowGap = 8;
constexpr qreal kRadius = 14;
constexpr qreal kSenderRadius = 4;
constexpr int kButtonRowHeight = 44;
constexpr int kEmptyRowHeight = 160;

QFont senderFont()
{
    return orvatFont(12, 500);
}
QFont bodyFont()
{
    return orvatFont(15);
}
QFont timeFont()
{
    return orvatFont(11);
}

QString buttonLabel(CompanionMessageRow::Kind kind)
{
    return kind == CompanionMessageRow::Kind::Latest ? QStringLiteral("返回最新消息")
                                                     : QStringLiteral("查看更早消息");
}

// The painted row and the accessible label both take the text from here, so they cannot differ.
const QString &emptyText()
{
    static const QString text = QStringLiteral("暂无服务消息，可以在这里沟通集合时间和行程安排。");
    return text;
}

// Chinese wraps between characters under the line-breaking rules, a word
// that is longer than the line wherever it must.
QTextOption wrapOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The size `text` takes wrapped at `width`.
QSizeF wrappedSize(const QString &text, const QFont &font, qreal width)
{
    // An empty text is measured as a single space, so its bubble still has the height of a line.
    QTextLayout layout(text.isEmpty() ? QStringLiteral(" ") : text, font);
    layout.setTextOption(wrapOption());
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    // Each line is placed below the previous one, with the font's leading added before it. The
    // widest natural width is kept, so a short text gets a narrow box and not the full `width`.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {std::ceil(widest), std::ceil(height)};
}

// Where a bubble's parts lie in a row `width` wide whose top is 0.
struct BubbleLayout
{
    QRectF sender;
    QRectF bubble;
    QRectF text;
    QRectF time;
    qreal height = 0;
};

// Stacks sender, bubble and time downwards from y = 0. With a sender 17 high, a text 21 high and a
// time 16 high, the bubble starts at 8 + 17 + 4 = 29 and is 39 high, the time starts at 68 + 4 =
// 72, and the row is 72 + 16 + 8 = 96 high.
BubbleLayout layoutBubble(const CompanionMessageRow &row, qreal width)
{
    BubbleLayout l;
    // A view narrower than its insets gives 0 here, and the text width below is then held at 1 or
    // more, so the line layout never gets a zero or negative width.
    const qreal usable = std::max<qreal>(0, width - 2 * CompanionMessageListView::sideInset);
    const qreal maxBubble = std::floor(usable * CompanionMessageListView::maxBubbleShare);
    const qreal maxText = std::max<qreal>(1, maxBubble - 2 * kPadX);
    const QSizeF textBox = wrappedSize(row.message.text, bodyFont(), maxText);
    // Keeps the bubble within its share of the row even if a single glyph is wider than the line.
    const qreal textWidth = std::min(maxText, textBox.width());
    const qreal textHeight = textBox.height();
    const qreal bubbleWidth = textWidth + 2 * kPadX;
    // Own bubbles end at the right inset and grow leftwards; the others start at the left inset.
    const qreal left = row.own ? width - CompanionMessageListView::sideInset - bubbleWidth
                               : CompanionMessageListView::sideInset;
    // The sender and time boxes span the whole usable width for both sides; painting aligns the
    // text inside them.
    const qreal lineLeft = CompanionMessageListView::sideInset;
    const qreal senderHeight = std::ceil(QFontMetricsF(senderFont()).height());
    const qreal timeHeight = std::ceil(QFontMetricsF(timeFont()).height());
    qreal y = kRowGap;
    l.sender = QRectF(lineLeft, y, usable, senderHeight);
    y += senderHeight + kGap;
    l.bubble = QRectF(left, y, bubbleWidth, textHeight + 2 * kPadY);
    l.text = l.bubble.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    y += l.bubble.height() + kGap;
    l.time = QRectF(lineLeft, y, usable, timeHeight);
    y += timeHeight + kRowGap;
    l.height = y;
    return l;
}

// A rounded box whose top corner at the sender's side is less rounded.
QPainterPath bubblePath(const QRectF &r, bool own)
{
    // Own messages get the tight corner, 4 instead of 14, at the top right, the others at the top
    // left. The path then runs clockwise, each curve using the box's corner as its control point.
    const qreal tl = own ? kRadius : kSenderRadius;
    const qreal tr = own ? kSenderRadius : kRadius;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - kRadius);
    path.quadTo(r.right(), r.bottom(), r.right() - kRadius, r.bottom());
    path.lineTo(r.left() + kRadius, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - kRadius);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    path.closeSubpath();
    return path;
}

} // namespace

// Button and empty rows return from the switch with the same text that is painted. A message
// leaves the switch and is read as sender, text and time.
QString CompanionMessageModel::labelOf(const CompanionMessageRow &row)
{
    switch (row.kind) {
    case CompanionMessageRow::Kind::Latest:
    case CompanionMessageRow::Kind::Earlier:
        return buttonLabel(row.kind);
    case CompanionMessageRow::Kind::Empty:
        return emptyText();
    case CompanionMessageRow::Kind::Message:
        break;
    }
    return row.sender + QStringLiteral("：") + row.message.text + QStringLiteral("，") +
           companionTime(row.message.createdAt);
}

// Measures and paints the rows. sizeHint() takes the viewport's width and paintBubble() the width
// of the row's rectangle; the two must match, or the text would wrap into more or fewer lines than
// the row has room for.
class CompanionMessageListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(CompanionMessageListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {}

    qreal width() const { return m_view->viewport()->width(); }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const CompanionMessageRow *row = m_view->m_model->rowAt(index.row());
        if (!row)
            return {0, 0};
        const int w = int(width());
        switch (row->kind) {
        case CompanionMessageRow::Kind::Latest:
        case CompanionMessageRow::Kind::Earlier:
            return {w, kButtonRowHeight};
        case CompanionMessageRow::Kind::Empty:
            return {w, kEmptyRowHeight};
        case CompanionMessageRow::Kind::Message:
            break;
        }
        // Rounded up, so a fractional height does not cut off the bottom of the row.
        return {w, int(std::ceil(layoutBubble(*row, width()).height))};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const CompanionMessageRow *row = m_view->m_model->rowAt(index.row());
        if (!row)
            return;
        QPainter &painter = *p;
        // The view paints its rows with a shared painter, so the font, pen and brush set here are
        // restored before the next row.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = option.rect;
        painter.fillRect(r, OrvatColors::surface);
        switch (row->kind) {
        case CompanionMessageRow::Kind::Latest:
        case CompanionMessageRow::Kind::Earlier: {
            if (option.state & QStyle::State_MouseOver)
                painter.fillRect(r, OrvatColors::brandTint);
            painter.setFont(orvatFont(14, 500));
            painter.setPen(OrvatColors::brand);
            painter.drawText(r, Qt::AlignCenter, buttonLabel(row->kind));
            break;
        }
        case CompanionMessageRow::Kind::Empty:
            painter.setFont(OrvatTextStyles::bodyMedium.font());
            painter.setPen(OrvatColors::secondaryText);
            painter.drawText(r.adjusted(sideInset * 2, 0, -sideInset * 2, 0),
                             Qt::AlignCenter | Qt::TextWordWrap, emptyText());
            break;
        case CompanionMessageRow::Kind::Message:
            paintBubble(painter, r, *row);
            break;
        }
        // The ring marks the current row only while the list itself has the keyboard focus.
        if ((option.state & QStyle::State_HasFocus) && m_view->hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(r.adjusted(3, 3, -3, -3), 8, 8);
        }
        painter.restore();
    }

private:
    void paintBubble(QPainter &painter, const QRectF &r, const CompanionMessageRow &row) const
    {
        // The layout assumes a row at the origin, so each rectangle is moved by the row's top left
        // corner before it is drawn.
        const BubbleLayout l = layoutBubble(row, r.width());
        const QPointF at = r.topLeft();
        const Qt::Alignment side = row.own ? Qt::AlignRight : Qt::AlignLeft;
        painter.setFont(senderFont());
        painter.setPen(OrvatColors::secondaryText);
        const QRectF sender = l.sender.translated(at);
        // The name is shortened to the box's width first, because a single-line draw does not
        // wrap.
        painter.drawText(
            sender, side | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetricsF(senderFont()).elidedText(row.sender, Qt::ElideRight, sender.width()));
        const QPainterPath path = bubblePath(l.bubble.translated(at), row.own);
        if (row.own) {
            painter.fillPath(path, OrvatColors::brand);
        } else {
            // The other side's bubble has the same colour as the row behind it, so the outline is
            // what makes it visible.
            painter.setPen(QPen(OrvatColors::outline, 1));
            painter.setBrush(OrvatColors::surface);
            // Half a pixel puts the centre of the one-pixel outline on pixel centres, which keeps
            // the straight edges sharp.
            painter.drawPath(path.translated(0.5, 0.5));
        }
        painter.setFont(bodyFont());
        painter.setPen(row.own ? OrvatColors::surface : OrvatColors::text);
        // Uses the font and wrap option the text was measured with, so the lines break where the
        // layout expects them to.
        painter.drawText(l.text.translated(at), row.message.text, wrapOption());
        painter.setFont(timeFont());
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(l.time.translated(at), side | Qt::AlignVCenter | Qt::TextSingleLine,
                         companionTime(row.message.createdAt));
    }

    CompanionMessageListView *m_view;
};

CompanionMessageListView::CompanionMessageListView(QWidget *parent)
    : PaintedRowListView(QStringLiteral("服务消息"), parent)
    , m_model(new CompanionMessageModel(this))
    , m_delegate(new Delegate(this))
{
    setObjectName(QStringLiteral("companion-messages-list"));
    setRowModel(m_model);
    setItemDelegate(m_delegate);
    // The bubbles' heights follow the width.
    setResizeMode(QListView::Adjust);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Equal rows return early, which leaves the scroll position alone. Any real change replaces them
// all and jumps back to the top.
void CompanionMessageListView::setRows(QList<CompanionMessageRow> rows)
{
    if (rows == m_model->rows())
        return;
    m_model->setRows(std::move(rows), PaintedListFooter::none);
    scrollToTop();
}

// The result is in viewport coordinates and rounded outwards to whole pixels, so it covers the
// entire bubble. Unknown rows and rows without a bubble give an empty rectangle.
QRect CompanionMessageListView::bubbleRect(int row) const
{
    const CompanionMessageRow *shown = m_model->rowAt(row);
    if (!shown || shown->kind != CompanionMessageRow::Kind::Message)
        return {};
    const QRect cell = visualRect(m_model->index(row));
    return layoutBubble(*shown, cell.width()).bubble.translated(cell.topLeft()).toAlignedRect();
}

// Only the two button rows react; message and empty rows are ignored, as is an index without a
// row.
void CompanionMessageListView::activateItem(int row)
{
    const CompanionMessageRow *shown = m_model->rowAt(row);
    if (!shown)
        return;
    if (shown->kind == CompanionMessageRow::Kind::Latest)
        emit latestRequested();
    else if (shown->kind == CompanionMessageRow::Kind::Earlier)
        emit earlierRequested();
}

// The layout is scheduled and not run at once, so several resizes in a row can share one pass over
// the rows.
void CompanionMessageListView::resizeEvent(QResizeEvent *event)
{
    PaintedRowListView::resizeEvent(event);
    // Heights depend on the width: lay the rows out again.
    scheduleDelayedItemsLayout();
}

} // namespace orvat
