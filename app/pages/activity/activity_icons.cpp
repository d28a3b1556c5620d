/*
 * Draws the activity pages' pictures from coordinates in a unit square, so one description serves
 * each size and colour. paintActivityIcon() does the drawing; ActivityIconEngine offers it as a
 * QIcon for buttons, and ActivityIconWidget paints it straight onto itself. A new picture needs an
 * enum value and a case in the switch, since a value without a case draws nothing.
 */
#include "activity_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace orvat {

namespace {

// Draws afresh for the size and mode it is asked for and caches nothing. pixmap() goes through
// paint(), so both ways give the same picture.
class ActivityIconEngine : public QIconEngine
{
public:
    ActivityIconEngine(ActivityIcon icon, QColor color)
        : m_icon(icon)
        , m_color(color)
    {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // Keeps the colour and takes 60 % of its alpha, so opaque white is drawn at 0.6. The other
        // modes look alike.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.6);
        paintActivityIcon(*painter, m_icon, rect, color);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap has undefined contents, so without this the picture could stand on leftover
        // pixels.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    // QIcon clones the engine when a shared icon has to detach. The icon and the colour are the
    // whole state, and the caller owns the copy.
    QIconEngine *clone() const override { return new ActivityIconEngine(m_icon, m_color); }

private:
    ActivityIcon m_icon;
    QColor m_color;
};

} // namespace

void paintActivityIcon(QPainter &painter, ActivityIcon icon, const QRectF &box,
                       const QColor &color)
{
    // The cases change the pen and the brush freely, and restore() at the end gives the caller's
    // painter back as it was. A case must therefore break rather than return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture is drawn in the largest centred square: a box of 30 by 20 gives s = 20 with the
    // square starting at x = 5, and at(0.5, 0.5) is the box's centre.
    const qreal s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const auto at = [&r, s](qreal x, qreal y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // The stroke grows with the picture but is never thinner than 1.2: a side of 15 gives 1.25,
    // and below 14.4 the minimum applies.
    QPen pen(color, std::max<qreal>(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case ActivityIcon::calendar: {
        painter.drawRoundedRect(QRectF(at(0.14, 0.22), at(0.86, 0.88)), s * 0.08, s * 0.08);
        painter.drawLine(at(0.14, 0.40), at(0.86, 0.40));
        painter.drawLine(at(0.34, 0.12), at(0.34, 0.28));
        painter.drawLine(at(0.66, 0.12), at(0.66, 0.28));
        // Set only now, so that the frame above stays hollow and just the dot is filled.
        painter.setBrush(color);
        painter.drawEllipse(QRectF(at(0.30, 0.55), at(0.40, 0.65)));
        break;
    }
    case ActivityIcon::viewEntry: {
        painter.drawRoundedRect(QRectF(at(0.18, 0.12), at(0.82, 0.88)), s * 0.08, s * 0.08);
        painter.drawLine(at(0.32, 0.34), at(0.68, 0.34));
        painter.drawLine(at(0.32, 0.50), at(0.68, 0.50));
        painter.drawLine(at(0.32, 0.66), at(0.54, 0.66));
        break;
    }
    case ActivityIcon::compose: {
        QPainterPath pencil;
        pencil.moveTo(at(0.18, 0.82));
        pencil.lineTo(at(0.22, 0.64));
        pencil.lineTo(at(0.66, 0.20));
        pencil.lineTo(at(0.80, 0.34));
        pencil.lineTo(at(0.36, 0.78));
        pencil.closeSubpath();
        painter.drawPath(pencil);
        // Runs parallel to the pencil's upper end, shifted 0.08 down and to the left.
        painter.drawLine(at(0.58, 0.28), at(0.72, 0.42));
        break;
    }
    case ActivityIcon::person: {
        // Filled shapes go without a pen, whose stroke would make them larger than their
        // coordinates say.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(at(0.34, 0.14), at(0.66, 0.46)));
        QPainterPath body;
        body.moveTo(at(0.16, 0.86));
        // The curve does not reach its control points: its top lies at about 0.635, which leaves a
        // gap below the head's edge at 0.46.
        body.cubicTo(at(0.18, 0.56), at(0.82, 0.56), at(0.84, 0.86));
        body.closeSubpath();
        painter.drawPath(body);
        break;
    }
    case ActivityIcon::play: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath triangle;
        triangle.moveTo(at(0.32, 0.20));
        triangle.lineTo(at(0.82, 0.50));
        triangle.lineTo(at(0.32, 0.80));
        triangle.closeSubpath();
        painter.drawPath(triangle);
        break;
    }
    case ActivityIcon::like: {
        QPainterPath heart;
        // Starts and ends at the bottom tip. The right half mirrors the left about x = 0.5, as
        // 0.28 becomes 0.72, so a change to one side needs the same on the other.
        heart.moveTo(at(0.50, 0.84));
        heart.cubicTo(at(0.10, 0.56), at(0.06, 0.30), at(0.28, 0.20));
        heart.cubicTo(at(0.40, 0.15), at(0.48, 0.24), at(0.50, 0.30));
        heart.cubicTo(at(0.52, 0.24), at(0.60, 0.15), at(0.72, 0.20));
        heart.cubicTo(at(0.94, 0.30), at(0.90, 0.56), at(0.50, 0.84));
        painter.drawPath(heart);
        break;
    }
    case ActivityIcon::comment: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.12, 0.16), at(0.88, 0.70)), s * 0.12, s * 0.12);
        painter.drawPath(bubble);
        painter.drawLine(at(0.30, 0.70), at(0.24, 0.86));
        painter.drawLine(at(0.24, 0.86), at(0.46, 0.70));
        break;
    }
    case ActivityIcon::share: {
        painter.drawLine(at(0.50, 0.14), at(0.50, 0.60));
        painter.drawLine(at(0.32, 0.30), at(0.50, 0.14));
        painter.drawLine(at(0.68, 0.30), at(0.50, 0.14));
        QPainterPath tray;
        // Left open at the top, without closeSubpath(), so the arrow's shaft can run down into it.
        tray.moveTo(at(0.20, 0.50));
        tray.lineTo(at(0.20, 0.86));
        tray.lineTo(at(0.80, 0.86));
        tray.lineTo(at(0.80, 0.50));
        painter.drawPath(tray);
        break;
    }
    }
    painter.restore();
}

QIcon activityIcon(ActivityIcon icon, const QColor &color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new ActivityIconEngine(icon, color));
}

ActivityIconWidget::ActivityIconWidget(ActivityIcon icon, QColor color, int side,
                                       const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
    , m_side(side)
{
    setFixedSize(side, side);
    // Clicks on the picture go to the widget behind it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!name.isEmpty())
        setAccessibleName(name);
}

void ActivityIconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintActivityIcon(painter, m_icon, rect(), m_color);
}

} // namespace orvat
