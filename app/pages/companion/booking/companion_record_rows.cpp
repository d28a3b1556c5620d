/*
 * Paints record lines and a timeline directly instead of building a label for each text. Both
 * widgets take their strings at construction and derive the accessible text from them there, since
 * assistive technology cannot read painted text. Heights come from the constants below and the
 * drawing offsets are chosen to fit them, so the two must be changed together.
 */
#include "companion_record_rows.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace orvat {

namespace {
constexpr int kRowHeight = 52;
constexpr int kGap = 8;
constexpr int kEventHeight = 48;
} // namespace

CompanionRecordRow::CompanionRecordRow(QString title, QString detail, QString trailing,
                                       QWidget *parent)
    : QAbstractButton(parent)
    , m_title(std::move(title))
    , m_detail(std::move(detail))
    , m_trailing(std::move(trailing))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent draws from the members and not from this text, which serves the inherited button
    // interface.
    setText(m_title);
    QStringList parts{m_title};
    if (!m_detail.isEmpty())
        parts << m_detail;
    if (!m_trailing.isEmpty())
        parts << m_trailing;
    setAccessibleName(parts.join(QStringLiteral("，")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CompanionRecordRow::sizeHint() const
{
    return {240, kRowHeight};
}

void CompanionRecordRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = rect();
    // The ring is inset by 1 because a pen 2 wide is centred on its path; without the inset its
    // outer half would be clipped at the widget's edge.
    if (hasFocus()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 8, 8);
    }
    const QFont trailingFont = OrvatTextStyles::labelMedium.font();
    // The gap is counted only when there is a trailing text. At width 240 and a text 40 wide this
    // gives 48: title and detail get 192, and the trailing text is drawn from 200 to the right
    // edge.
    const int trailingWidth =
        m_trailing.isEmpty() ? 0 : QFontMetrics(trailingFont).horizontalAdvance(m_trailing) + kGap;
    const QRect text = box.adjusted(0, 6, -trailingWidth, -6);
    const QFont titleFont = OrvatTextStyles::bodyLarge.font();
    const QFont detailFont = OrvatTextStyles::bodySmall.font();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    painter.setFont(titleFont);
    painter.setPen(OrvatColors::text);
    // At the height of 52 the text area runs from 6 and is 40 high, so the title has 20 from y 6
    // and the detail 20 from y 25.
    painter.drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, text.width()));
    painter.setFont(detailFont);
    painter.setPen(OrvatColors::secondaryText);
    painter.drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     detailMetrics.elidedText(m_detail, Qt::ElideRight, text.width()));
    if (!m_trailing.isEmpty()) {
        painter.setFont(trailingFont);
        painter.setPen(OrvatColors::brand);
        painter.drawText(box.adjusted(box.width() - trailingWidth + kGap, 0, 0, 0),
                         Qt::AlignRight | Qt::AlignVCenter, m_trailing);
    }
}

CompanionTimelineList::CompanionTimelineList(QList<Entry> entries, QWidget *parent)
    : QWidget(parent)
    , m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("companion-booking-events"));
    setAccessibleName(QStringLiteral("预约记录"));
    QStringList lines;
    lines.reserve(m_entries.size());
    for (const Entry &entry : std::as_const(m_entries))
        lines.append(entry.label + QLatin1Char(' ') + entry.time);
    setAccessibleDescription(lines.join(QLatin1Char('\n')));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Three entries give 144; an empty list gives a height of 0.
    setFixedHeight(int(m_entries.size()) * kEventHeight);
}

QSize CompanionTimelineList::sizeHint() const
{
    return {240, int(m_entries.size()) * kEventHeight};
}

QSize CompanionTimelineList::minimumSizeHint() const
{
    return sizeHint();
}

void CompanionTimelineList::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QFont labelFont = OrvatTextStyles::bodyMedium.font();
    const QFont timeFont = OrvatTextStyles::bodySmall.font();
    const QFontMetrics labelMetrics(labelFont);
    const int width = this->width();
    const QRect exposed = event->rect();
    // Only rows touching the exposed area are drawn. An area from y 100 to 199 covers rows 2 to 4,
    // cut to the last entry if there are fewer. With no entries `last` is -1 and the loop does not
    // run.
    const int first = std::max(0, exposed.top() / kEventHeight);
    const int last = std::min(int(m_entries.size()) - 1, exposed.bottom() / kEventHeight);
    for (int i = first; i <= last; ++i) {
        const Entry &entry = m_entries[i];
        const int top = i * kEventHeight;
        painter.setFont(labelFont);
        painter.setPen(OrvatColors::text);
        painter.drawText(QRect(0, top + 4, width, kEventHeight / 2 - 2),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         labelMetrics.elidedText(entry.label, Qt::ElideRight, width));
        painter.setFont(timeFont);
        painter.setPen(OrvatColors::secondaryText);
        painter.drawText(QRect(0, top + kEventHeight / 2, width, kEventHeight / 2 - 4),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.time);
    }
}

} // namespace orvat
