/*
 * Draws notification pictograms as stroked outlines and wraps them in a fixed-size square widget.
 * A kind selects a path on the 24-unit grid, which is fitted to the largest centred square of the
 * box and stroked in one colour. paintNotificationPictogram() does this on any painter, and the
 * widget's paintEvent() uses it with its current visual. The widget also registers an
 * accessibility factory, so that assistive technology sees it as a graphic.
 */
#include "local_notification_type_icon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvat {

namespace {

// The routines draw on a 24-unit grid; the path is mapped into the box so the
// pen keeps its width at every size.
constexpr qreal kGrid = 24;

void strokeGrid(QPainter &painter, const QRectF &box, const QPainterPath &grid)
{
    // Points are scaled first and then moved: in a 48-pixel box at left 10, grid x 12 becomes 10 +
    // 12 * 2 = 34.
    QTransform toBox;
    toBox.translate(box.left(), box.top());
    toBox.scale(box.width() / kGrid, box.height() / kGrid);
    painter.drawPath(toBox.map(grid));
}

void roundedRect(QPainterPath &path, qreal x, qreal y, qreal w, qreal h, qreal r)
{
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
}

void line(QPainterPath &path, qreal x1, qreal y1, qreal x2, qreal y2)
{
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

QPainterPath paintAnnouncement()
{
    QPainterPath path;
    // The horn, its handle and two waves of sound.
    path.moveTo(4, 10);
    path.lineTo(7.5, 10);
    path.lineTo(14.5, 6);
    path.lineTo(14.5, 18);
    path.lineTo(7.5, 14);
    path.lineTo(4, 14);
    path.closeSubpath();
    // The handle starts on the horn's lower edge, at the corner (7.5, 14), and leans outwards as
    // it goes down.
    line(path, 7.5, 14, 8.8, 19);
    path.moveTo(17.5, 9.5);
    path.quadTo(19.3, 12, 17.5, 14.5);
    path.moveTo(19.5, 7.5);
    path.quadTo(22.5, 12, 19.5, 16.5);
    return path;
}

QPainterPath paintActivity()
{
    QPainterPath path;
    roundedRect(path, 4, 5.5, 16, 14.5, 2.5);
    line(path, 4, 10, 20, 10);
    // The two binding rings cross the top edge at y 5.5, from 3.5 to 7.5, and sit evenly about the
    // centre: 8.5 and 15.5 are both 3.5 away from 12.
    line(path, 8.5, 3.5, 8.5, 7.5);
    line(path, 15.5, 3.5, 15.5, 7.5);
    // A small flag on the day.
    path.moveTo(10, 17);
    path.lineTo(10, 13);
    path.lineTo(14.5, 14.2);
    path.lineTo(10, 15.4);
    return path;
}

QPainterPath paintComment()
{
    QPainterPath path;
    path.moveTo(7.5, 5);
    path.lineTo(16.5, 5);
    path.quadTo(20, 5, 20, 8.5);
    path.lineTo(20, 12.5);
    path.quadTo(20, 16, 16.5, 16);
    path.lineTo(12, 16);
    // The tail of the bubble: down to a point at (8, 19.5) and straight back up to the bottom
    // edge.
    path.lineTo(8, 19.5);
    path.lineTo(8, 16);
    path.quadTo(4, 16, 4, 12.5);
    path.lineTo(4, 8.5);
    path.quadTo(4, 5, 7.5, 5);
    path.closeSubpath();
    // Three dots: each line is a tenth of a unit long, and the pen's round caps make it a dot as
    // wide as the stroke.
    line(path, 8.5, 10.5, 8.6, 10.5);
    line(path, 12, 10.5, 12.1, 10.5);
    line(path, 15.5, 10.5, 15.6, 10.5);
    return path;
}

QPainterPath paintLike()
{
    QPainterPath path;
    // Starts at the bottom tip, runs up the left lobe to the notch at (12, 8) and down the right
    // one. The halves mirror about x = 12, so an x changed on one side needs 24 - x on the other,
    // as with 4.8 and 19.2.
    path.moveTo(12, 19.5);
    path.cubicTo(5, 14.5, 3, 10.5, 4.8, 7.6);
    path.cubicTo(6.6, 4.8, 10.2, 5, 12, 8);
    path.cubicTo(13.8, 5, 17.4, 4.8, 19.2, 7.6);
    path.cubicTo(21, 10.5, 19, 14.5, 12, 19.5);
    path.closeSubpath();
    return path;
}

QPainterPath paintFollow()
{
    QPainterPath path;
    path.addEllipse(QPointF(10, 8.5), 3.5, 3.5);
    path.moveTo(3.5, 19.5);
    path.cubicTo(3.5, 15.5, 6.5, 14, 10, 14);
    path.cubicTo(13.5, 14, 16.5, 15.5, 16.5, 19.5);
    // The plus sign beside the person, centred on (19, 10.5) with arms of 3 units. Its left end at
    // 16 stays above the shoulder curve, which ends at (16.5, 19.5).
    line(path, 19, 7.5, 19, 13.5);
    line(path, 16, 10.5, 22, 10.5);
    return path;
}

QPainterPath paintSecurity()
{
    QPainterPath path;
    // The shield is closed before the tick begins with its own moveTo(), so the tick stays an open
    // stroke.
    path.moveTo(12, 3.5);
    path.lineTo(19, 6.5);
    path.lineTo(19, 11.5);
    path.cubicTo(19, 15.8, 16, 19, 12, 20.5);
    path.cubicTo(8, 19, 5, 15.8, 5, 11.5);
    path.lineTo(5, 6.5);
    path.closeSubpath();
    path.moveTo(9, 12);
    path.lineTo(11.2, 14.2);
    path.lineTo(15.2, 10);
    return path;
}

QPainterPath paintModeration()
{
    QPainterPath path;
    roundedRect(path, 5.5, 5, 13, 15.5, 2.2);
    // The clip is centred on the board (9 + 3 and 5.5 + 6.5 both give 12) and straddles its top
    // edge at y 5. With no brush set, the edge shows through it.
    roundedRect(path, 9, 3.2, 6, 3.6, 1.2);
    path.moveTo(9, 13.2);
    path.lineTo(11.2, 15.4);
    path.lineTo(15.2, 11.2);
    return path;
}

QPainterPath paintChatGroup()
{
    QPainterPath path;
    path.addEllipse(QPointF(9, 9), 3, 3);
    path.moveTo(3.5, 19);
    path.cubicTo(3.5, 15.5, 6, 14, 9, 14);
    path.cubicTo(12, 14, 14.5, 15.5, 14.5, 19);
    path.addEllipse(QPointF(16.2, 8.2), 2.4, 2.4);
    // Only the right part of the second person's shoulders is drawn, starting at x 16, clear of
    // the first person's curve that ends at 14.5.
    path.moveTo(16, 13.2);
    path.cubicTo(18.8, 13.2, 20.5, 14.8, 20.5, 18);
    return path;
}

QPainterPath paintEnvelope()
{
    QPainterPath path;
    roundedRect(path, 3.5, 6, 17, 12.5, 2.2);
    path.moveTo(4.5, 7.5);
    path.lineTo(12, 13);
    path.lineTo(19.5, 7.5);
    return path;
}

QPainterPath paintBell()
{
    QPainterPath path;
    path.moveTo(5.5, 16.5);
    path.lineTo(18.5, 16.5);
    path.lineTo(17, 14.5);
    path.lineTo(17, 10.5);
    path.cubicTo(17, 7.5, 14.8, 5.5, 12, 5.5);
    path.cubicTo(9.2, 5.5, 7, 7.5, 7, 10.5);
    path.lineTo(7, 14.5);
    path.closeSubpath();
    // The clapper is a separate open curve below the closed body; the short line after it is the
    // knob, ending where the dome peaks at y 5.5.
    path.moveTo(10, 19);
    path.quadTo(12, 20.8, 14, 19);
    line(path, 12, 3.5, 12, 5.5);
    return path;
}

QPainterPath paintLevelBadge()
{
    QPainterPath path;
    // The circle spans 3.5 to 20.5, which leaves room for half the pen width inside the 24-unit
    // grid.
    path.addEllipse(QPointF(12, 12), 8.5, 8.5);
    path.moveTo(7.5, 14);
    path.lineTo(10.5, 11);
    path.lineTo(12.8, 13.2);
    path.lineTo(16.5, 9.2);
    return path;
}

QPainterPath pictogramPath(LocalNotificationIconKind kind)
{
    using Kind = LocalNotificationIconKind;
    switch (kind) {
    case Kind::announcement:
        return paintAnnouncement();
    case Kind::activity:
        return paintActivity();
    case Kind::comment:
        return paintComment();
    case Kind::like:
    // Likes and interactions share the heart.
    case Kind::interaction:
        return paintLike();
    case Kind::follow:
        return paintFollow();
    case Kind::security:
        return paintSecurity();
    case Kind::moderation:
        return paintModeration();
    case Kind::chatGroup:
        return paintChatGroup();
    case Kind::readAll:
        return paintEnvelope();
    case Kind::generic:
        return paintBell();
    case Kind::levelBadge:
        return paintLevelBadge();
    }
    // Reached only by a value that matches no case above. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return paintBell();
}

QAccessibleInterface *iconAccessible(const QString &className, QObject *object)
{
    // Qt asks the factory about other classes too; null leaves those to other factories. The name
    // comes from the meta-object, so it includes the namespace.
    if (className != QLatin1String(LocalNotificationTypeIcon::staticMetaObject.className()))
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::Graphic) : nullptr;
}

void installIconAccessibility()
{
    // A function-local static is initialised once, so the factory is installed with the first icon
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&iconAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

qreal notificationPictogramStrokeWidth(qreal side)
{
    // Proportional down to a floor: a side of 24 gives 2.04, while a side of 16 would give 1.36
    // and gets 1.6. The floor applies below a side of about 18.8.
    return std::max(0.085 * side, 1.6);
}

void paintNotificationPictogram(QPainter &painter, const QRectF &box,
                                LocalNotificationIconKind kind, const QColor &color)
{
    const qreal side = std::min(box.width(), box.height());
    // In a 40 by 24 box the side is 24 and the square starts 8 from the left, so the pictogram is
    // centred and not stretched.
    const QRectF square(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, notificationPictogramStrokeWidth(side), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    strokeGrid(painter, square, pictogramPath(kind));
    painter.restore();
}

LocalNotificationTypeIcon::LocalNotificationTypeIcon(const LocalNotificationVisual &visual,
                                                     int side, QWidget *parent)
    : QWidget(parent)
    , m_visual(visual)
    , m_side(side)
{
    installIconAccessibility();
    setFixedSize(side, side);
    setAccessibleName(visual.label);
    setAttribute(Qt::WA_TranslucentBackground);
}

void LocalNotificationTypeIcon::setVisual(const LocalNotificationVisual &visual)
{
    // Must be worked out before m_visual is replaced. A change of label alone needs no repaint,
    // since the label is not drawn.
    const bool looksOtherwise =
        visual.kind != m_visual.kind || visual.foreground != m_visual.foreground;
    m_visual = visual;
    // Setting the name can notify assistive technology, so an unchanged label is not set again.
    if (accessibleName() != visual.label)
        setAccessibleName(visual.label);
    if (looksOtherwise)
        update();
}

void LocalNotificationTypeIcon::setSide(int side)
{
    if (side == m_side)
        return;
    m_side = side;
    setFixedSize(side, side);
    update();
}

void LocalNotificationTypeIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintNotificationPictogram(painter, QRectF(rect()), m_visual.kind, m_visual.foreground);
}

} // namespace orvat
