#include "notification_settings_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

void drawGlyph(QPainter &painter, NotificationGlyph glyph, const QColor &color, qreal side)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = side / 18.0;
    QPen pen(color, 1.6 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case NotificationGlyph::warning: {
        QPainterPath triangle;
        triangle.moveTo(9 * u, 2 * u);
        triangle.lineTo(16.5 * u, 15.5 * u);
        triangle.lineTo(1.5 * u, 15.5 * u);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(9 * u, 7 * u), QPointF(9 * u, 10.5 * u));
        painter.drawPoint(QPointF(9 * u, 13 * u));
        break;
    }
    case NotificationGlyph::sync: {
        const QRectF ring(2.5 * u, 2.5 * u, 13 * u, 13 * u);
        painter.drawArc(ring, 30 * 16, 150 * 16);
        painter.drawArc(ring, 210 * 16, 150 * 16);
        painter.drawLine(QPointF(14.6 * u, 2.8 * u), QPointF(14.8 * u, 6 * u));
        painter.drawLine(QPointF(14.8 * u, 6 * u), QPointF(11.7 * u, 5.8 * u));
        painter.drawLine(QPointF(3.4 * u, 15.2 * u), QPointF(3.2 * u, 12 * u));
        painter.drawLine(QPointF(3.2 * u, 12 * u), QPointF(6.3 * u, 12.2 * u));
        break;
    }
    case NotificationGlyph::sound: {
        QPainterPath speaker;
        speaker.moveTo(2.5 * u, 7 * u);
        speaker.lineTo(5.5 * u, 7 * u);
        speaker.lineTo(9.5 * u, 3.5 * u);
        speaker.lineTo(9.5 * u, 14.5 * u);
        speaker.lineTo(5.5 * u, 11 * u);
        speaker.lineTo(2.5 * u, 11 * u);
        speaker.closeSubpath();
        painter.drawPath(speaker);
        painter.drawArc(QRectF(8 * u, 6 * u, 6 * u, 6 * u), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(7 * u, 3.5 * u, 10 * u, 11 * u), -60 * 16, 120 * 16);
        break;
    }
    case NotificationGlyph::moon: {
        QPainterPath moon;
        moon.addEllipse(QRectF(2.5 * u, 2.5 * u, 13 * u, 13 * u));
        QPainterPath bite;
        bite.addEllipse(QRectF(7 * u, 0.5 * u, 11 * u, 11 * u));
        painter.drawPath(moon.subtracted(bite));
        break;
    }
    case NotificationGlyph::device: {
        painter.drawRoundedRect(QRectF(4.5 * u, 1.8 * u, 9 * u, 14.4 * u), 2 * u, 2 * u);
        painter.drawLine(QPointF(7.8 * u, 13.3 * u), QPointF(10.2 * u, 13.3 * u));
        break;
    }
    }
}

// Draws at whatever size and pixel ratio the icon is asked for.
class GlyphEngine : public QIconEngine
{
public:
    GlyphEngine(NotificationGlyph glyph, QColor color)
        : m_glyph(glyph)
        , m_color(color)
    {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->translate(rect.topLeft());
        drawGlyph(*painter, m_glyph, m_color, qMin(rect.width(), rect.height()));
        painter->restore();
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
    QIconEngine *clone() const override { return new GlyphEngine(m_glyph, m_color); }

private:
    NotificationGlyph m_glyph;
    QColor m_color;
};

} // namespace

QIcon notificationGlyph(NotificationGlyph glyph, const QColor &color)
{
    return QIcon(new GlyphEngine(glyph, color));
}

} // namespace orvat
