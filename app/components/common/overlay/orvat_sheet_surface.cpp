/*
 * Paints a sheet with rounded top corners and fits one child widget into it above a bottom inset.
 * Size queries are passed to the child with the inset added, and layout takes the inset off again
 * before giving the child its geometry. The child is cut by a pixel mask, while the antialiased
 * shape is painted beneath it, so a change of size, radius or inset goes through the same layout
 * step.
 */
#include "orvat_sheet_surface.h"

#include "app/constants/orvat_colors.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvat {

namespace {

// The child's visible shape: the rectangle less the parts outside the rounded
// top corners. Pixels the curve only partly covers are left out; the surface
// paints the smooth edge under them.
QRegion roundedTopRegion(const QSize &size, int radius)
{
    const int w = size.width();
    const int h = size.height();
    // Limits the radius to half the width, so the two corners cannot overlap, and to the height.
    const int r = std::min({radius, w / 2, h});
    if (r <= 0)
        return QRegion(0, 0, w, h);
    QRegion region(0, r, w, h - r);
    for (int y = 0; y < r; ++y) {
        const qreal dy = r - y - 0.5;
        // Takes the circle at the row's middle and rounds the inset up. With radius 16, row 0 has
        // dy 15.5 and inset 16 - 3.97, rounded up to 13; row 15 has dy 0.5 and inset 1.
        const int inset = int(std::ceil(r - std::sqrt(std::max(0.0, qreal(r * r) - dy * dy))));
        if (w - 2 * inset > 0)
            region += QRect(inset, y, w - 2 * inset, 1);
    }
    return region;
}

} // namespace

OrvatSheetSurface::OrvatSheetSurface(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_color(OrvatColors::surface)
{
    setObjectName(QStringLiteral("orvat-sheet-surface"));
    if (child)
        setChild(child);
}

void OrvatSheetSurface::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    // The surface owns its child, so the old one goes here; the guarded pointer also turns null if
    // a child is destroyed elsewhere.
    delete m_child;
    m_child = child;
    if (child) {
        child->setParent(this);
        child->installEventFilter(this);
        // Reparenting hides a widget, so it has to be shown again.
        child->show();
    }
    relayout();
    updateGeometry();
}

void OrvatSheetSurface::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void OrvatSheetSurface::setCornerRadius(int radius)
{
    m_radius = std::max(0, radius);
    relayout();
    update();
}

void OrvatSheetSurface::setBottomInset(int inset)
{
    m_bottomInset = std::max(0, inset);
    relayout();
    updateGeometry();
}

QSize OrvatSheetSurface::sizeHint() const
{
    const QSize child = m_child ? m_child->sizeHint() : QSize(0, 0);
    return {child.width(), child.height() + m_bottomInset};
}

QSize OrvatSheetSurface::minimumSizeHint() const
{
    const QSize child = m_child ? m_child->minimumSizeHint() : QSize(0, 0);
    return {std::max(0, child.width()), std::max(0, child.height()) + m_bottomInset};
}

bool OrvatSheetSurface::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int OrvatSheetSurface::heightForWidth(int width) const
{
    if (!m_child)
        return m_bottomInset;
    // A child without height-for-width keeps its hinted height at any width.
    const int child = m_child->hasHeightForWidth() ? m_child->heightForWidth(width)
                                                   : m_child->sizeHint().height();
    return child + m_bottomInset;
}

void OrvatSheetSurface::relayout()
{
    if (!m_child)
        return;
    const QRect area(0, 0, width(), std::max(0, height() - m_bottomInset));
    m_child->setGeometry(area);
    // The mask is a fixed region that does not follow the widget, so it is rebuilt with each new
    // geometry.
    m_child->setMask(roundedTopRegion(area.size(), m_radius));
}

void OrvatSheetSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool OrvatSheetSurface::eventFilter(QObject *watched, QEvent *event)
{
    // The child's size needs have changed; this passes the news on to the layout that holds the
    // surface.
    if (watched == m_child && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void OrvatSheetSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // The same limits as in the child's mask, so the painted curve and the cut corners agree.
    const qreal r = std::min<qreal>({qreal(m_radius), w / 2, h});
    QPainterPath path;
    path.moveTo(0, h);
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    path.lineTo(w - r, 0);
    path.arcTo(QRectF(w - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(w, h);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawPath(path);
}

} // namespace orvat
