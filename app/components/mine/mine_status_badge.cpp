/*
 * Paints a label centred on a rounded tint of its own colour. The widget has a fixed size policy,
 * so its size follows sizeHint(), which is measured from the font and the label; a new label
 * therefore needs a new layout, a new colour only a repaint.
 */
#include "mine_status_badge.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>

namespace orvat {

namespace {
constexpr int kPadY = 4;
} // namespace

MineStatusBadge::MineStatusBadge(const QString &label, const QColor &color, QWidget *parent)
    : MineStatusBadge(label, color, Style{}, parent)
{}

MineStatusBadge::MineStatusBadge(const QString &label, const QColor &color, Style style,
                                 QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_color(color)
{
    setObjectName(QStringLiteral("mine_status_badge"));
    setFont(orvatFont(12, m_style.weight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
}

void MineStatusBadge::setLabel(const QString &label)
{
    m_label = label;
    // Painted text: assistive technology reads the label as the name.
    setAccessibleName(label);
    updateGeometry();
    update();
}

void MineStatusBadge::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize MineStatusBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A label 40 wide with the default padding of 9 gives 40 + 18 = 58.
    return {metrics.horizontalAdvance(m_label) + 2 * m_style.padX, metrics.height() + 2 * kPadY};
}

void MineStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::withOpacity(m_color, 0.12));
    // Half the height is the limit: at a height of 20 the default radius of 12 becomes 10, a full
    // pill.
    const qreal radius = qMin(m_style.radius, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace orvat
