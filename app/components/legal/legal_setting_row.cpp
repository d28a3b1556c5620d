/*
 * Paints a whole settings row by hand on top of a button: background, title, optional subtitle,
 * chevron and focus ring, in that order. The button base supplies the pressed state and the click,
 * while the enter and leave handlers keep a hover flag that the painting reads. Whether there is a
 * subtitle decides both the height and the text layout.
 */
#include "legal_setting_row.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {
constexpr int sidePadding = 16;
constexpr int chevronBox = 16;
} // namespace

LegalSettingRow::LegalSettingRow(const QString &title, const QString &subtitle, QWidget *parent)
    : FocusRingButton(parent)
    , m_subtitle(subtitle)
{
    setText(title);
    // The subtitle is only painted and is not part of text(), so it has to be added here for
    // screen readers to announce it.
    setAccessibleName(subtitle.isEmpty() ? title : title + QLatin1Char(' ') + subtitle);
    // Tab reaches the row, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LegalSettingRow::sizeHint() const
{
    return {240, m_subtitle.isEmpty() ? 56 : 68};
}

// The row may shrink in width, where painting elides the text, but not in height.
QSize LegalSettingRow::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

void LegalSettingRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // Pressed is tested before hovered because a row held down by the mouse is normally hovered
    // too, and the stronger tint should win.
    if (isDown())
        painter.fillRect(area, OrvatColors::withOpacity(OrvatColors::brand, 0.10));
    else if (m_hovered)
        painter.fillRect(area, OrvatColors::withOpacity(OrvatColors::brand, 0.05));

    // At width 240 this gives 200, so the text box runs from 16 to 200 and the chevron box starts
    // at 208, which leaves a gap of 8.
    const int textRight = width() - sidePadding - chevronBox - 8;
    const QFont titleFont = OrvatTextStyles::bodyLarge.font();
    painter.setFont(titleFont);
    painter.setPen(OrvatColors::text);
    const QFontMetrics titleMetrics(titleFont);
    if (m_subtitle.isEmpty()) {
        const QRect box(sidePadding, 0, textRight - sidePadding, height());
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                         titleMetrics.elidedText(text(), Qt::ElideRight, box.width()));
    } else {
        const QFont subFont = OrvatTextStyles::bodySmall.font();
        const QFontMetrics subMetrics(subFont);
        // Title and subtitle are centred as one block: with font heights of 20 and 16 the total is
        // 40, so in a row of height 68 the title starts at 14.
        const int total = titleMetrics.height() + 4 + subMetrics.height();
        const int top = (height() - total) / 2;
        const QRect titleBox(sidePadding, top, textRight - sidePadding, titleMetrics.height());
        painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                         titleMetrics.elidedText(text(), Qt::ElideRight, titleBox.width()));
        painter.setFont(subFont);
        painter.setPen(OrvatColors::secondaryText);
        const QRect subBox(sidePadding, titleBox.bottom() + 4, titleBox.width(),
                           subMetrics.height());
        painter.drawText(subBox, Qt::AlignVCenter | Qt::AlignLeft,
                         subMetrics.elidedText(m_subtitle, Qt::ElideRight, subBox.width()));
    }

    // The chevron: two strokes meeting at the right.
    const QRectF chevron(width() - sidePadding - chevronBox, (height() - chevronBox) / 2.0,
                         chevronBox, chevronBox);
    QPainterPath path;
    // The points are fractions of the 16-pixel box. In a row of 240 by 56 the box starts at (208,
    // 20), and the strokes run from (213.6, 23.2) to the tip at (219.2, 28) and back to (213.6,
    // 32.8).
    path.moveTo(chevron.left() + chevronBox * 0.35, chevron.top() + chevronBox * 0.2);
    path.lineTo(chevron.left() + chevronBox * 0.7, chevron.center().y());
    path.lineTo(chevron.left() + chevronBox * 0.35, chevron.bottom() - chevronBox * 0.2);
    painter.setPen(
        QPen(OrvatColors::secondaryText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    // Drawn last so that nothing covers it. With an inset of 2 and a pen of width 2, the ring
    // covers the band from 1 to 3 pixels inside the edge.
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.drawRoundedRect(area.adjusted(2, 2, -2, -2), 8, 8);
    }
}

void LegalSettingRow::keyPressEvent(QKeyEvent *event)
{
    // The base class sees only the keys that clicksOnEnter has not taken, so one key press is not
    // handled twice.
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

void LegalSettingRow::enterEvent(QEnterEvent *event)
{
    // The flag has to change before the repaint is requested, as paintEvent picks the tint from
    // it.
    m_hovered = true;
    update();
    FocusRingButton::enterEvent(event);
}

void LegalSettingRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    FocusRingButton::leaveEvent(event);
}

} // namespace orvat
