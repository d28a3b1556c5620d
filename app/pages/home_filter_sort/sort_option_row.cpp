/*
 * Draws a radio button as a full-width row, label at the left and circle at the right, while
 * checking and signals stay with QRadioButton. Size and painting share one scaled font, so the row
 * grows with the text scale and the label is measured as it is drawn. The focus and mouse handlers
 * set a flag that tells focus reached by keyboard from focus taken by a click, and the painter
 * shows the focus ring by it.
 */
#include "sort_option_row.h"

#include "app/components/home/home_text_scale.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 4;
constexpr int minimumRowHeight = 44;
constexpr int radioSide = 20;
constexpr int labelToRadio = 12;

QFont rowFont(const QWidget *row)
{
    return orvatFont(14 * homeTextScale(row), 500);
}

} // namespace

SortOptionRow::SortOptionRow(const QString &label, QWidget *parent)
    : QRadioButton(label, parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SortOptionRow::sizeHint() const
{
    const QFontMetricsF metrics(rowFont(this));
    const int text = int(std::ceil(metrics.horizontalAdvance(this->text())));
    // A font up to 36 high fits the 44 minimum with its 4 of padding above and below; a 40 high
    // font makes the row 48.
    const int height = std::max(minimumRowHeight,
                                int(std::ceil(metrics.height())) + 2 * verticalPadding);
    return {2 * horizontalPadding + text + labelToRadio + radioSide, height};
}

QSize SortOptionRow::minimumSizeHint() const
{
    // The label can be elided, so the width may shrink to the two paddings and the radio, 52 in
    // all; the height may not shrink.
    return {2 * horizontalPadding + radioSide, sizeHint().height()};
}

void SortOptionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), OrvatColors::surface);
    if (isDown() || underMouse())
        painter.fillRect(rect(),
                         OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.08 : 0.04));
    if (m_keyboardFocus && hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }

    const bool selected = isChecked();
    const QRectF radio(width() - horizontalPadding - radioSide, (height() - radioSide) / 2.0,
                       radioSide, radioSide);
    painter.setPen(QPen(selected ? OrvatColors::brand : OrvatColors::secondaryText, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(radio.adjusted(2, 2, -2, -2));
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brand);
        painter.drawEllipse(radio.adjusted(6, 6, -6, -6));
    }

    const QFont font = rowFont(this);
    // In a row 300 wide the radio starts at 264, which leaves the label 236 from x 16 before it is
    // elided.
    const QRectF label(horizontalPadding, 0, radio.left() - labelToRadio - horizontalPadding,
                       height());
    painter.setFont(font);
    painter.setPen(selected ? OrvatColors::brand : OrvatColors::text);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, label.width()));
}

void SortOptionRow::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason ||
                      event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    QRadioButton::focusInEvent(event);
    update();
}

void SortOptionRow::focusOutEvent(QFocusEvent *event)
{
    QRadioButton::focusOutEvent(event);
    update();
}

void SortOptionRow::mousePressEvent(QMouseEvent *event)
{
    // A click on a row that already has focus brings no new focus event, so the flag is cleared
    // here to drop the ring.
    m_keyboardFocus = false;
    QRadioButton::mousePressEvent(event);
}

void SortOptionRow::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        QRadioButton::keyPressEvent(event);
}

} // namespace orvat
