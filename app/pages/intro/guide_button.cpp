/*
 * Draws the push buttons of the guide in three looks from one scale factor. The owner sets the
 * scale first, which changes the size hint, the fonts and the outline, and then takes the hint for
 * the geometry. Hover and the ring's visibility come from the helper object and the pressed state
 * from QAbstractButton; the painter combines them on each repaint.
 */
#include "guide_button.h"

#include "app/components/common/buttons/hover_focus_ring.h"
#include "app/components/shell/primary_tab_glyphs.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QKeyEvent>
#include <QPainter>

namespace orvat {

GuideButton::GuideButton(Look look, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
    , m_ring(new HoverFocusRing(this))
{
    // The circle shows no words, so the text becomes its tooltip and accessible name, and text()
    // stays empty.
    if (look == Look::ArrowCircle) {
        setToolTip(text);
        setAccessibleName(text);
    } else {
        setText(text);
    }
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void GuideButton::setScale(qreal scale)
{
    m_scale = scale;
    updateGeometry();
    update();
}

QSize GuideButton::sizeHint() const
{
    switch (m_look) {
    case Look::OutlinedStadium:
        // QSize times a qreal rounds to whole pixels: at scale 1.5 this is 96 by 48.
        return QSize(64, 32) * m_scale;
    case Look::FilledStadium:
        return QSize(240, 52) * m_scale;
    case Look::ArrowCircle:
        return QSize(56, 56) * m_scale;
    }
    return {};
}

void GuideButton::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void GuideButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 pixel margin leaves room for the focus ring, whose 2 wide pen is centred 1 pixel
    // inside the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal radius = box.height() / 2;
    QColor fill = OrvatColors::accentGreen;
    if (isDown())
        fill = fill.darker(115);
    else if (m_ring->hovered())
        fill = fill.lighter(110);
    switch (m_look) {
    case Look::OutlinedStadium:
        painter.setPen(
            QPen(m_ring->hovered() ? OrvatColors::accentGreen : OrvatColors::outline.darker(115),
                 1.2 * m_scale));
        painter.setBrush(isDown() ? OrvatColors::brandTint : OrvatColors::surface);
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(OrvatColors::secondaryText);
        painter.setFont(orvatFont(14 * m_scale, 500));
        painter.drawText(box, Qt::AlignCenter, text());
        break;
    case Look::FilledStadium:
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(Qt::white);
        painter.setFont(orvatFont(17 * m_scale, 600));
        painter.drawText(box, Qt::AlignCenter, text());
        break;
    case Look::ArrowCircle: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(box);
        // A 56 wide button has a box of 52 and so a glyph side of 23.4.
        const qreal side = box.width() * 0.45;
        paintPrimaryTabGlyph(
            painter, PrimaryTabGlyph::ArrowForward, GlyphStyle::Outlined,
            QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
            Qt::white);
        break;
    }
    }
    if (m_ring->ringShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        // The ring runs 1 pixel outside the box, so its radius is 1 larger to keep the two curves
        // parallel.
        if (m_look == Look::ArrowCircle)
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        else
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 1, radius + 1);
    }
}

} // namespace orvat
