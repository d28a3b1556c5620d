/*
 * Paints a separator line that is fixed at one pixel across and expands along its orientation to
 * the length the layout gives it.
 */
#include "orvat_divider.h"

#include "app/constants/orvat_colors.h"

#include <QPainter>

namespace orvat {

OrvatDivider::OrvatDivider(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // The line takes no mouse events, so clicks and hovering go to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize OrvatDivider::sizeHint() const
{
    // One pixel across; the layout gives the length.
    return {1, 1};
}

void OrvatDivider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvatColors::outline);
}

} // namespace orvat
