#include "message_tab_icon.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/stores/shell/message_tab_sources.h"
#include "primary_tab_glyphs.h"

#include <QPainter>

namespace orvat {

namespace {
constexpr int iconSide = 24;
constexpr int badgeHeight = 16;
constexpr int badgeFontSize = 10;
// Room right of the icon for a three-character badge.
constexpr int overhang = 18;
} // namespace

MessageTabIcon::MessageTabIcon(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("message-tab-icon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MessageTabIcon::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void MessageTabIcon::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QString MessageTabIcon::badgeText() const
{
    return messageBadgeLabel(m_count);
}

QSize MessageTabIcon::sizeHint() const
{
    return {iconSide + 2 * overhang, iconSide + badgeHeight / 2};
}

void MessageTabIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF icon((width() - iconSide) / 2.0, height() - iconSide, iconSide, iconSide);
    paintPrimaryTabGlyph(painter, PrimaryTabGlyph::Messages,
                         m_selected ? GlyphStyle::Filled : GlyphStyle::Outlined, icon,
                         m_selected ? OrvatColors::brand : OrvatColors::secondaryText);
    const QString label = badgeText();
    if (label.isEmpty())
        return;
    const QFont font = orvatFont(badgeFontSize, 700);
    const QFontMetricsF metrics(font);
    const qreal width = std::max<qreal>(badgeHeight, metrics.horizontalAdvance(label) + 8);
    const QRectF badge(icon.right() - 8, icon.top() - badgeHeight / 2.0, width, badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::error);
    painter.drawRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(badge, Qt::AlignCenter, label);
}

} // namespace orvat
