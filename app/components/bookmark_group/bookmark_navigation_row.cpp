/*
 * Paints a whole clickable row by hand on top of QAbstractButton. The title is kept as the
 * button's own text and the subtitle in m_subtitle; the setters also update the accessible texts
 * and request a repaint, and paintEvent() reads both back together with the focus, pressed and
 * enabled states.
 */
#include "bookmark_navigation_row.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {
// Used for the size hint only; painting follows the real height.
constexpr int kHeight = 64;
constexpr int kInset = 16;
} // namespace

BookmarkNavigationRow::BookmarkNavigationRow(const QString &title, const QString &subtitle,
                                             QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTitle(title);
    setSubtitle(subtitle);
}

void BookmarkNavigationRow::setTitle(const QString &title)
{
    setText(title);
    setAccessibleName(title);
    update();
}

void BookmarkNavigationRow::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    update();
}

QSize BookmarkNavigationRow::sizeHint() const
{
    return {280, kHeight};
}

void BookmarkNavigationRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, keeping its straight edges
    // sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(hasFocus() ? OrvatColors::brand : OrvatColors::outline, 1));
    painter.setBrush(isDown() ? OrvatColors::brandTint : OrvatColors::surface);
    painter.drawRoundedRect(box, 12, 12);

    const bool enabled = isEnabled();
    // The extra 20 keeps the text clear of the chevron: in a row 280 wide the text ends at 16 +
    // 228 = 244 and the chevron starts at 254.
    const int textWidth = width() - 2 * kInset - 20;
    painter.setFont(orvatFont(15, 600));
    painter.setPen(enabled ? OrvatColors::text : OrvatColors::secondaryText);
    const QFontMetrics titleMetrics(painter.font());
    painter.drawText(QRect(kInset, 12, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(orvatFont(12));
    painter.setPen(OrvatColors::secondaryText);
    const QFontMetrics subMetrics(painter.font());
    // Anchored to the bottom edge while the title hangs from the top, so a taller row moves them
    // apart.
    painter.drawText(
        QRect(kInset, height() - 12 - subMetrics.height(), textWidth, subMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));

    QPainterPath chevron;
    // At width 280 x is 258, which puts the tip at 260 and the arms at 254.
    const qreal x = width() - kInset - 6;
    const qreal y = height() / 2.0;
    chevron.moveTo(x - 4, y - 6);
    chevron.lineTo(x + 2, y);
    chevron.lineTo(x - 4, y + 6);
    painter.setPen(QPen(enabled ? OrvatColors::secondaryText : OrvatColors::outline, 1.6,
                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
}

} // namespace orvat
