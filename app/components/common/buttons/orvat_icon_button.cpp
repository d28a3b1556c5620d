/*
 * Sizes and paints a round button that shows a glyph or a custom icon, and adds Enter to the keys
 * that click it. The appearance setters store a value and ask for a repaint; paintEvent() then
 * draws the backdrop and puts the glyph or icon over it, reading the hover, press and focus state
 * from the widget at that moment.
 */
#include "orvat_icon_button.h"

#include "app/constants/orvat_colors.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "round_button_backdrop.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {
constexpr int minimumTarget = 44;
} // namespace

OrvatIconButton::OrvatIconButton(OrvatGlyph glyph, const QString &tooltip, QWidget *parent)
    : FocusRingButton(parent)
    , m_glyph(glyph)
    , m_color(OrvatColors::text)
{
    setTooltipText(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not focus it, so clicking leaves the focus where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint on enter and leave, which paintEvent() relies on because it reads
    // underMouse().
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OrvatIconButton::setGlyph(OrvatGlyph glyph)
{
    m_glyph = glyph;
    update();
}

void OrvatIconButton::setCustomIcon(const QIcon &icon)
{
    m_customIcon = icon;
    update();
}

void OrvatIconButton::setGlyphSize(int size)
{
    m_glyphSize = size;
    // The glyph size feeds sizeHint(), so the layout has to ask for it again.
    updateGeometry();
    update();
}

void OrvatIconButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void OrvatIconButton::setTooltipText(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

QSize OrvatIconButton::sizeHint() const
{
    // The default glyph of 24 gives max(44, 40) = 44; a glyph of 32 gives 48.
    const int side = std::max(minimumTarget, m_glyphSize + 16);
    return {side, side};
}

bool OrvatIconButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void OrvatIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps 2 units free on each side, so a 44 by 44 button gets a circle 40 across.
    const qreal side = std::min(width(), height()) - 4;
    const QRectF circle(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2),
                        QSizeF(side, side));

    paintRoundButtonBackdrop(painter, circle, isEnabled() && (isDown() || underMouse()), isDown(),
                             focusRingShown());

    const QRectF glyphBox(
        QPointF(width() / 2.0 - m_glyphSize / 2.0, height() / 2.0 - m_glyphSize / 2.0),
        QSizeF(m_glyphSize, m_glyphSize));
    QColor color = m_color;
    // A disabled button drops the colour from setColor() altogether. A custom icon ignores this
    // colour and shows its own disabled mode instead.
    if (!isEnabled())
        color = OrvatColors::withOpacity(OrvatColors::secondaryText, 0.5);
    if (m_customIcon.isNull()) {
        paintOrvatGlyph(painter, m_glyph, glyphBox, color);
    } else {
        m_customIcon.paint(&painter, glyphBox.toAlignedRect(), Qt::AlignCenter,
                           isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
}

void OrvatIconButton::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace orvat
