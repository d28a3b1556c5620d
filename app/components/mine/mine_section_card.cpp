/*
 * Draws a rounded card in three layers: paintEvent fills the shape, the child rows paint over it,
 * and a Frame on top covers what the rows put outside the corners and strokes the border. The
 * frame is a child of the card but not in its layout, so addChild and resizeEvent have to keep it
 * raised and as large as the card. Fill, mask and border agree because both painters take their
 * outline from cardShape().
 */
#include "mine_section_card.h"

#include "app/constants/orvat_colors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

namespace {

// What shows around the card: the nearest ancestor that paints its own
// background, a card around this one included. Nothing when none does.
std::optional<QColor> backdropOf(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const MineSectionCard *>(w))
            return OrvatColors::surface;
        if (w->autoFillBackground())
            return w->palette().color(w->backgroundRole());
        if (w->isWindow())
            return w->palette().color(QPalette::Window);
    }
    return std::nullopt;
}

} // namespace

// Drawn over the rows: the backdrop outside the rounded corners, which is how
// the rows are clipped without losing the antialiased edge, then the border.
class MineSectionCard::Frame : public QWidget
{
public:
    explicit Frame(MineSectionCard *card)
        : QWidget(card)
        , m_card(card)
    {
        // The frame covers the whole card, so without this it would take the clicks meant for the
        // rows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = m_card->cardShape();
        // With no backdrop known the corners stay unmasked and only the border is drawn.
        if (const auto backdrop = backdropOf(m_card)) {
            QPainterPath outside;
            outside.addRect(m_card->cardRect());
            painter.fillPath(outside.subtracted(shape), *backdrop);
        }
        painter.setPen(QPen(OrvatColors::outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

private:
    MineSectionCard *m_card;
};

// Members are set in declaration order, so the frame is built before m_style: its constructor may
// keep the card pointer but not ask for the shape.
MineSectionCard::MineSectionCard(const QList<QWidget *> &children,
                                 const MineSectionCardStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_frame(new Frame(this))
    , m_style(style)
{
    setObjectName(QStringLiteral("mine_section_card"));
    m_layout->setContentsMargins(style.margin + style.padding);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    for (QWidget *child : children)
        addChild(child);
}

void MineSectionCard::addChild(QWidget *child)
{
    m_children.append(child);
    m_layout->addWidget(child);
    // A new child is stacked above its siblings, so the frame has to go back over it.
    m_frame->raise();
}

QList<QWidget *> MineSectionCard::cardChildren() const
{
    QList<QWidget *> live;
    for (const QPointer<QWidget> &child : m_children) {
        // m_children keeps its entry when a widget is deleted or moved to another parent; both
        // cases are dropped here.
        if (child && child->parentWidget() == this)
            live.append(child);
    }
    return live;
}

QRectF MineSectionCard::cardRect() const
{
    return QRectF(rect().marginsRemoved(m_style.margin));
}

QPainterPath MineSectionCard::cardShape() const
{
    // Half a pixel in, so the one-pixel border lies on whole pixels.
    const QRectF r = cardRect().adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius over half the shorter side would make two arcs overlap. A box 200 by 40 gives a
    // height of 39 here and a limit of 19.5, so a radius of 30 becomes 19.5.
    const qreal limit = std::min(r.width(), r.height()) / 2;
    const auto clamp = [limit](qreal radius) { return std::clamp(radius, 0.0, limit); };
    const MineCardRadii &radii = m_style.borderRadius;
    const qreal tl = clamp(radii.topLeft), tr = clamp(radii.topRight);
    const qreal br = clamp(radii.bottomRight), bl = clamp(radii.bottomLeft);

    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Qt counts angles anticlockwise, so a sweep of -90 turns clockwise. A radius of 0 gives a
    // null rectangle, which arcTo ignores, and the corner stays square.
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void MineSectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cardShape(), OrvatColors::surface);
}

void MineSectionCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_frame->setGeometry(rect());
    m_frame->raise();
}

} // namespace orvat
