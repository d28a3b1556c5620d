/*
 * Paints a one-pixel line that leaves an indent free at the side where reading starts, and lets
 * mouse events through to what lies beneath.
 */
#include "mine_card_divider.h"

#include "app/constants/orvat_colors.h"

#include <QPainter>

namespace orvat {

MineCardDivider::MineCardDivider(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mine_card_divider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QSize MineCardDivider::sizeHint() const
{
    return {startIndent + 1, 1};
}

void MineCardDivider::paintEvent(QPaintEvent *)
{
    // At a width of 300 the line covers x 18 to 299, or 0 to 281 when mirrored.
    QRect line = rect();
    if (layoutDirection() == Qt::RightToLeft)
        line.setRight(line.right() - startIndent);
    else
        line.setLeft(line.left() + startIndent);
    QPainter(this).fillRect(line, OrvatColors::outline);
}

} // namespace orvat
