/*
 * Wraps a drawing function and a colour in an icon engine, so the icon is drawn anew for the size
 * requested. Both pixmap calls end in paint(), which makes it the single place where the disabled
 * look is applied.
 */
#include "painted_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace orvat {

namespace {

class PaintedIconEngine final : public QIconEngine
{
public:
    PaintedIconEngine(IconPainter paint, QColor color)
        : m_paint(std::move(paint))
        , m_color(color)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // Scales the colour's own alpha, so one at 0.5 fades to 0.2.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        m_paint(*painter, rect, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // A size of 24 at a scale of 2 makes a 48-pixel pixmap, while the drawing below still
        // works in a 24 by 24 rectangle.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap starts with undefined contents, so it is cleared before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new PaintedIconEngine(m_paint, m_color); }

private:
    IconPainter m_paint;
    QColor m_color;
};

} // namespace

QIcon paintedIcon(IconPainter paint, const QColor &color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new PaintedIconEngine(std::move(paint), color));
}

} // namespace orvat
