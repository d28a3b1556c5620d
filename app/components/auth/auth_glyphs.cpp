#include "auth_glyphs.h"

#include "app/components/common/detail/glyph_grid.h"
#include "auth_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvat {

namespace {

QPainterPath glyphPath(AuthGlyph glyph)
{
    QPainterPath path;
    switch (glyph) {
    case AuthGlyph::Eye:
    case AuthGlyph::EyeOff:
        path.moveTo(2.5, 12);
        path.cubicTo(5, 7, 8.5, 5, 12, 5);
        path.cubicTo(15.5, 5, 19, 7, 21.5, 12);
        path.cubicTo(19, 17, 15.5, 19, 12, 19);
        path.cubicTo(8.5, 19, 5, 17, 2.5, 12);
        path.addEllipse(QPointF(12, 12), 3, 3);
        if (glyph == AuthGlyph::EyeOff) {
            path.moveTo(4, 4);
            path.lineTo(20, 20);
        }
        break;
    case AuthGlyph::Person:
        path.addEllipse(QPointF(12, 8.5), 4, 4);
        path.moveTo(4.5, 20);
        path.cubicTo(5.5, 15.5, 8.5, 14, 12, 14);
        path.cubicTo(15.5, 14, 18.5, 15.5, 19.5, 20);
        break;
    case AuthGlyph::CameraAdd:
        path.moveTo(3, 8);
        path.lineTo(7, 8);
        path.lineTo(8.5, 5.5);
        path.lineTo(15.5, 5.5);
        path.lineTo(17, 8);
        path.lineTo(21, 8);
        path.lineTo(21, 19);
        path.lineTo(3, 19);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 13), 3.5, 3.5);
        break;
    }
    return path;
}

class AuthGlyphEngine : public QIconEngine
{
public:
    AuthGlyphEngine(AuthGlyph glyph, QColor color)
        : m_glyph(glyph)
        , m_color(color)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        paintAuthGlyph(*painter, m_glyph, rect, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new AuthGlyphEngine(m_glyph, m_color); }

private:
    AuthGlyph m_glyph;
    QColor m_color;
};

} // namespace

void paintAuthGlyph(QPainter &painter, AuthGlyph glyph, const QRectF &box, const QColor &color)
{
    const GlyphGrid grid(painter, box, color, 1.8);
    painter.drawPath(glyphPath(glyph));
}

QIcon authGlyphIcon(AuthGlyph glyph, const QColor &color)
{
    return QIcon(new AuthGlyphEngine(glyph, color));
}

void paintAgreementMark(QPainter &painter, const QRectF &box, bool ticked)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = box.center();
    if (ticked) {
        const qreal radius = 18 * 0.5 * 0.9; // the check circle's own inset
        painter.setPen(Qt::NoPen);
        painter.setBrush(AuthStyle::accent);
        painter.drawEllipse(centre, radius, radius);
        QPainterPath check;
        check.moveTo(centre + QPointF(-radius * 0.45, 0.02 * radius));
        check.lineTo(centre + QPointF(-radius * 0.1, radius * 0.36));
        check.lineTo(centre + QPointF(radius * 0.48, -radius * 0.3));
        QPen pen(Qt::white, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        const qreal radius = 14 * 0.5 * 0.85;
        painter.setPen(QPen(AuthStyle::agreementUnticked, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

} // namespace orvat
