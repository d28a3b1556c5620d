/*
 * Draws small line icons from points given as fractions of a box, so one set of shapes serves
 * every size. glyphPath turns the fractions into a path, paintHelpFeedbackGlyph strokes it, and
 * helpFeedbackGlyphIcon wraps that painting in a QIcon.
 */
#include "help_feedback_glyphs.h"

#include "app/components/common/detail/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

QPainterPath glyphPath(HelpFeedbackGlyph glyph, const QRectF &b)
{
    // Maps fractions to the box, with y growing downwards: in a 28 x 28 box at the origin, (0.22,
    // 0.5) becomes (6.16, 14).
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
        // A second moveTo starts a separate line; lineTo would join the two strokes.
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

} // namespace

void paintHelpFeedbackGlyph(QPainter &painter, HelpFeedbackGlyph glyph, const QRectF &box,
                            const QColor &color, qreal stroke)
{
    // Callers go on painting with the same painter, so their pen, brush and hints are put back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Round caps reach half the stroke width past the end points.
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyphPath(glyph, box));
    painter.restore();
}

QIcon helpFeedbackGlyphIcon(HelpFeedbackGlyph glyph, const QColor &color)
{
    // Square and centred on the half pixel, so thin strokes land on whole pixels.
    return paintedIcon(
        [glyph](QPainter &painter, const QRectF &rect, const QColor &shade) {
            // The shorter side keeps the glyph undistorted: a 24 x 20 rectangle gives a 20 x 20
            // box.
            const qreal side = std::min(rect.width(), rect.height());
            const QRectF box(rect.center().x() - side / 2.0 + 0.5,
                             rect.center().y() - side / 2.0 + 0.5, side, side);
            // Uses the shade handed in for this painting rather than the colour passed to the
            // function.
            paintHelpFeedbackGlyph(painter, glyph, box, shade);
        },
        color);
}

} // namespace orvat
