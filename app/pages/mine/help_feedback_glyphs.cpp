#include "help_feedback_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

QPainterPath glyphPath(HelpFeedbackGlyph glyph, const QRectF &b)
{
    const auto at = [&b](qreal x, qreal y) {
        return QPointF(b.left() + x * b.width(), b.top() + y * b.height());
    };
    QPainterPath path;
    switch (glyph) {
    case HelpFeedbackGlyph::ChevronDown:
        path.moveTo(at(0.25, 0.38));
        path.lineTo(at(0.5, 0.63));
        path.lineTo(at(0.75, 0.38));
        break;
    case HelpFeedbackGlyph::ChevronUp:
        path.moveTo(at(0.25, 0.62));
        path.lineTo(at(0.5, 0.37));
        path.lineTo(at(0.75, 0.62));
        break;
    case HelpFeedbackGlyph::Close:
        path.moveTo(at(0.28, 0.28));
        path.lineTo(at(0.72, 0.72));
        path.moveTo(at(0.72, 0.28));
        path.lineTo(at(0.28, 0.72));
        break;
    case HelpFeedbackGlyph::Plus:
        path.moveTo(at(0.5, 0.22));
        path.lineTo(at(0.5, 0.78));
        path.moveTo(at(0.22, 0.5));
        path.lineTo(at(0.78, 0.5));
        break;
    case HelpFeedbackGlyph::Check:
        path.moveTo(at(0.22, 0.52));
        path.lineTo(at(0.42, 0.72));
        path.lineTo(at(0.78, 0.3));
        break;
    }
    return path;
}

class GlyphIconEngine final : public QIconEngine
{
public:
    GlyphIconEngine(HelpFeedbackGlyph glyph, QColor color)
        : m_glyph(glyph)
        , m_color(color)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(0.4f);
        const qreal side = std::min(rect.width(), rect.height());
        const QRectF box(rect.center().x() - side / 2.0 + 0.5, rect.center().y() - side / 2.0 + 0.5,
                         side, side);
        paintHelpFeedbackGlyph(*painter, m_glyph, box, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    HelpFeedbackGlyph m_glyph;
    QColor m_color;
};

} // namespace

void paintHelpFeedbackGlyph(QPainter &painter, HelpFeedbackGlyph glyph, const QRectF &box,
                            const QColor &color, qreal stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyphPath(glyph, box));
    painter.restore();
}

QIcon helpFeedbackGlyphIcon(HelpFeedbackGlyph glyph, const QColor &color)
{
    return QIcon(new GlyphIconEngine(glyph, color));
}

} // namespace orvat
