/*
 * Draws a soft shadow by turning each pixel's distance from the rounded box into an opacity, and
 * caches the result as an image. paint() rebuilds that image when the box size, corner radius or
 * pixel ratio changes; the shadow's own settings need no check because they are fixed at
 * construction. extent() works from the same sigma and reach as paint(), so the two must change
 * together.
 */
#include "orvat_shadow.h"

#include "paint_pixel_ratio.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

// The blur radius as a Gaussian's standard deviation.
qreal sigmaOf(qreal blur)
{
    // A blur of 10 gives about 6.27. Zero means no blur, which paint() handles as a hard edge.
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

// Signed distance from `p` to a rounded box centred at the origin with half
// size `half` and corner `radius`; negative inside.
qreal roundedBoxDistance(qreal px, qreal py, qreal halfW, qreal halfH, qreal radius)
{
    // Measures from the centre of the corner arc. With half sizes of 10 and a radius of 4, the
    // point (13, 0) gives qx 7 and qy -6, so the distance is 7 + 0 - 4 = 3; the origin gives 0 - 6
    // - 4 = -10.
    const qreal qx = std::abs(px) - halfW + radius;
    const qreal qy = std::abs(py) - halfH + radius;
    const qreal outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    const qreal inside = std::min(std::max(qx, qy), 0.0);
    return outside + inside - radius;
}

} // namespace

OrvatShadowPainter::OrvatShadowPainter(OrvatShadow shadow)
    : m_shadow(std::move(shadow))
{}

QMargins OrvatShadowPainter::extent() const
{
    // Beyond 2.5 sigma less than one percent of the shadow's opacity is left, so it is cut off
    // there. A blur of 10 reaches 16.
    const int reach = int(std::ceil(2.5 * sigmaOf(m_shadow.blur)));
    const int dx = int(std::ceil(std::abs(m_shadow.offset.x())));
    const int dy = int(std::ceil(std::abs(m_shadow.offset.y())));
    // The offset widens just the side it points to: a reach of 16 with a y offset of 4 gives 16 at
    // the top and 20 at the bottom.
    return QMargins(
        reach + (m_shadow.offset.x() < 0 ? dx : 0), reach + (m_shadow.offset.y() < 0 ? dy : 0),
        reach + (m_shadow.offset.x() > 0 ? dx : 0), reach + (m_shadow.offset.y() > 0 ? dy : 0));
}

void OrvatShadowPainter::paint(QPainter &painter, const QRectF &box, qreal radius)
{
    if (m_shadow.color.alpha() == 0 || box.isEmpty())
        return;
    const qreal dpr = paintPixelRatio(painter);
    const qreal sigma = sigmaOf(m_shadow.blur);
    const qreal reach = std::ceil(2.5 * sigma);

    if (m_image.isNull() || m_boxSize != box.size() || m_radius != radius || m_dpr != dpr) {
        m_boxSize = box.size();
        m_radius = radius;
        m_dpr = dpr;
        // Counted in device pixels: a box 100 wide with a reach of 16 at a ratio of 2 needs 264
        // columns.
        const int w = int(std::ceil((box.width() + 2 * reach) * dpr));
        const int h = int(std::ceil((box.height() + 2 * reach) * dpr));
        m_image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        const QColor c = m_shadow.color;
        const qreal halfW = box.width() / 2;
        const qreal halfH = box.height() / 2;
        // Caps the radius at half the shorter side, so a larger one gives a pill shape.
        const qreal r = std::min({radius, halfW, halfH});
        const qreal scale = sigma > 0 ? 1.0 / (sigma * std::sqrt(2.0)) : 0;
        // The image is symmetric: work out one quadrant and mirror it.
        for (int y = 0; y < (h + 1) / 2; ++y) {
            // With an odd height the middle row is its own mirror, and both pointers name the same
            // line; rounding the loop limit up makes sure that row is filled.
            auto *top = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            auto *bottom = reinterpret_cast<QRgb *>(m_image.scanLine(h - 1 - y));
            // Takes the pixel's centre, converts it to logical units and measures it from the
            // middle of the box, as roundedBoxDistance() expects.
            const qreal py = (y + 0.5) / dpr - reach - halfH;
            for (int x = 0; x < (w + 1) / 2; ++x) {
                const qreal px = (x + 0.5) / dpr - reach - halfW;
                const qreal d = roundedBoxDistance(px, py, halfW, halfH, r);
                // The profile of a blurred straight edge: near 1 deep inside, exactly 0.5 on the
                // box's edge and near 0 far outside.
                const qreal coverage =
                    sigma > 0 ? 0.5 * std::erfc(d * scale) : (d <= 0 ? 1.0 : 0.0);
                const int a = int(std::lround(c.alpha() * coverage));
                // The image format stores premultiplied colour, so raw channel values would come
                // out too bright where the shadow is faint.
                const QRgb pixel = qPremultiply(qRgba(c.red(), c.green(), c.blue(), a));
                top[x] = top[w - 1 - x] = bottom[x] = bottom[w - 1 - x] = pixel;
            }
        }
        // Lets drawImage() place the image at its logical size; without it a ratio of 2 would draw
        // the shadow twice as large.
        m_image.setDevicePixelRatio(dpr);
    }
    painter.drawImage(box.topLeft() + m_shadow.offset - QPointF(reach, reach), m_image);
}

} // namespace orvat
