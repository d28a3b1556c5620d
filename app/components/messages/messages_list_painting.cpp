/*
 * Holds stateless drawing helpers that work on the caller's painter. The badge is measured and
 * painted with one font and one height, so a width reserved through badgeWidth matches the pill
 * that paintBadge draws. paintBadge and paintSkeleton restore the painter, while paintLine leaves
 * its font and pen set.
 */
#include "messages_list_painting.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace orvat::MessagesListPainting {

namespace {

constexpr qreal badgeHeight = 18;

QFont badgeFont()
{
    return orvatFont(11, 600);
}

} // namespace

qreal badgeWidth(const QString &text)
{
    // The height is also the least width, so short text gives a circle: 7 px of text makes 17,
    // raised to 18, while 20 px makes 30.
    return std::max(badgeHeight, QFontMetricsF(badgeFont()).horizontalAdvance(text) + 10);
}

void paintBadge(QPainter &painter, const QPointF &anchor, const QString &text)
{
    if (text.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = badgeFont();
    const qreal height = badgeHeight;
    const qreal width = badgeWidth(text);
    const QRectF pill(anchor.x() - width / 2, anchor.y() - height / 2, width, height);
    // The pen is centred on the pill's edge, so 0.75 px of this ring lies outside the measured
    // size.
    painter.setPen(QPen(OrvatColors::surface, 1.5));
    painter.setBrush(OrvatColors::error);
    painter.drawRoundedRect(pill, height / 2, height / 2);
    painter.setPen(OrvatColors::surface);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, text);
    painter.restore();
}

void paintLine(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
               const QColor &color, Qt::Alignment alignment)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    painter.setFont(font);
    painter.setPen(color);
    // simplified() turns line breaks and runs of spaces into single spaces before measuring, so a
    // text of several lines still fits on one.
    const QString shown =
        QFontMetricsF(font).elidedText(text.simplified(), Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
}

void paintSkeleton(QPainter &painter, const QRectF &row)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xEE, 0xEF, 0xEC));
    const qreal cy = row.center().y();
    // The circle ends at 64 and both bars start at 76; in a row 300 px wide they are 105 and 165
    // px long.
    painter.drawEllipse(QRectF(row.left() + 16, cy - 24, 48, 48));
    painter.drawRoundedRect(QRectF(row.left() + 76, cy - 16, row.width() * 0.35, 12), 6, 6);
    painter.drawRoundedRect(QRectF(row.left() + 76, cy + 6, row.width() * 0.55, 10), 5, 5);
    painter.restore();
}

} // namespace orvat::MessagesListPainting
