#include "orvat_glyphs.h"

#include "glyph_grid.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvat {

namespace {

// Paths on a 24-unit grid, stroked 2 units wide with round ends.
QPainterPath glyphPath(OrvatGlyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case OrvatGlyph::Back:
        path.moveTo(15, 4.5);
        path.lineTo(7.5, 12);
        path.lineTo(15, 19.5);
        break;
    case OrvatGlyph::Search:
        path.addEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        path.moveTo(15.3, 15.3);
        path.lineTo(20, 20);
        break;
    }
    return path;
}

class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(OrvatGlyph glyph, QColor color)
        : m_glyph(glyph)
        , m_color(color)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        paintOrvatGlyph(*painter, m_glyph, rect, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    OrvatGlyph m_glyph;
    QColor m_color;
};

} // namespace

void paintOrvatGlyph(QPainter &painter, OrvatGlyph glyph, const QRectF &box, const QColor &color)
{
    const GlyphGrid grid(painter, box, color, 2.0);
    painter.drawPath(glyphPath(glyph));
}

QIcon orvatGlyphIcon(OrvatGlyph glyph, const QColor &color)
{
    return QIcon(new GlyphIconEngine(glyph, color));
}

} // namespace orvat
