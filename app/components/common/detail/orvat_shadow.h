#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace orvat {

// A box shadow: `color` blurred by `blur` (as a design tool's blur radius) and
// moved by `offset`.
struct OrvatShadow
{
    QColor color;
    qreal blur = 0;
    QPointF offset;
};

// Paints the shadow of a rounded rectangle as a blurred copy of it would look.
// The shadow image is made for the box's size and the device pixel ratio and
// kept until either changes, so moving or repainting a surface costs a blit.
class OrvatShadowPainter
{
public:
    explicit OrvatShadowPainter(OrvatShadow shadow);

    void paint(QPainter &painter, const QRectF &box, qreal radius);
    // How far the shadow reaches beyond the box on each side.
    QMargins extent() const;

private:
    OrvatShadow m_shadow;
    QImage m_image;
    QSizeF m_boxSize;
    qreal m_radius = -1;
    qreal m_dpr = 0;
};

} // namespace orvat
