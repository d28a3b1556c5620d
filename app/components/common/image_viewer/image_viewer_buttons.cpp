/*
 * Paints the viewers' two kinds of button by hand. Both share the focus ring and the Enter key
 * handling, and both read their pressed and hover state while painting, so a change of state shows
 * only through a repaint. WA_Hover makes Qt repaint them as the pointer enters and leaves.
 */
#include "image_viewer_buttons.h"

#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace orvat {

namespace {

// The inset of one pixel keeps the whole 2 pixel stroke inside `box`.
void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius)
{
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
}

QFont buttonFont()
{
    return OrvatTextStyles::bodyLarge.font();
}

} // namespace

ImageViewerIconButton::ImageViewerIconButton(OrvatStatusGlyph glyph, const QString &tooltip,
                                             QWidget *parent)
    : FocusRingButton(parent)
    , m_glyph(glyph)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ImageViewerIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 44 by 44 the disc is 40 across and centred, while clicks count over the whole square.
    const qreal side = std::min(width(), height()) - 4;
    QRectF disc(0, 0, side, side);
    disc.moveCenter(QRectF(rect()).center());
    const int alpha = isDown() ? 150 : underMouse() ? 120 : 90;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, alpha));
    painter.drawEllipse(disc);
    if (focusRingShown())
        paintFocusRing(painter, disc, side / 2);
    QRectF glyphBox(0, 0, 22, 22);
    glyphBox.moveCenter(disc.center());
    paintOrvatStatusGlyph(painter, m_glyph, glyphBox, Qt::white, 2.2);
}

void ImageViewerIconButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that clicksOnEnter() does not take go on to QAbstractButton, which handles Space.
    if (!clicksOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

ImageViewerTextButton::ImageViewerTextButton(const QString &text, Frame frame, QWidget *parent)
    : FocusRingButton(parent)
    , m_frame(frame)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Measures with the same font paintEvent() draws with, so the text fits. Text 60 wide gives 100
// outlined and 84 plain; plain text 10 wide gives 34, raised to 44.
QSize ImageViewerTextButton::sizeHint() const
{
    const QFontMetrics metrics(buttonFont());
    const int padding = m_frame == Frame::Outline ? 40 : 24;
    return {std::max(44, metrics.horizontalAdvance(text()) + padding), 44};
}

void ImageViewerTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 4, -2, -4);
    if (m_frame == Frame::Outline) {
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1));
        painter.setBrush(Qt::NoBrush);
        // The half pixel inset centres the 1 pixel line on a row of pixels, so it stays sharp.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    // A disabled button shows no hover or press fill.
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, isDown() ? 46 : 28));
        painter.drawRoundedRect(box, 8, 8);
    }
    if (focusRingShown())
        paintFocusRing(painter, box, 8);
    painter.setFont(buttonFont());
    painter.setPen(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 150));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ImageViewerTextButton::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void ImageViewerTextButton::changeEvent(QEvent *event)
{
    // The text colour and the fill depend on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace orvat
