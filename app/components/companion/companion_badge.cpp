#include "companion_badge.h"

#include "app/constants/orvat_text_styles.h"
#include "companion_accessible.h"

#include <QPainter>

namespace orvat {

namespace {

constexpr int padH = 10;
constexpr int padV = 4;
constexpr int radius = 24;

QFont badgeFont()
{
    return orvatFont(12, 700);
}

} // namespace

CompanionBadge::CompanionBadge(const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(color)
{
    setObjectName(QStringLiteral("companion-badge"));
    installCompanionAccessibility();
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CompanionBadge::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void CompanionBadge::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize CompanionBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(m_label) + 2 * padH, metrics.height() + 2 * padV};
}

void CompanionBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::withOpacity(m_color, 0.12));
    const qreal r = std::min<qreal>(radius, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), r, r);
    painter.setFont(badgeFont());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

} // namespace orvat
