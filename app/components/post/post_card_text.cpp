/*
 * Paints plain text in one style itself, without QLabel's own drawing. lines() is the single
 * source for both measuring and painting: it splits the text at a given width into ranges of the
 * original string, heightForWidth() turns their count into a height, and paintEvent() draws them.
 * Nothing is cached, so a new text or width takes effect at the next call.
 */
#include "post_card_text.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orvat {

PostCardText::PostCardText(const OrvatTextStyle &style, int maxLines, QWidget *parent)
    : OrvatLabel(parent)
    , m_color(style.color)
    , m_lineHeight(style.lineHeight())
    , m_maxLines(std::max(1, maxLines))
{
    setFont(style.font());
    // QLabel ties height-for-width to word wrap; the painting is ours.
    setWordWrap(m_maxLines > 1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    // Heights and paint steps are multiples of this value, so a style without a positive line
    // height falls back to the font's own spacing.
    if (m_lineHeight <= 0)
        m_lineHeight = QFontMetricsF(font()).lineSpacing();
}

QList<PostCardText::Line> PostCardText::lines(int width) const
{
    const QString full = text();
    if (full.isEmpty() || width <= 0)
        return {};
    if (m_maxLines == 1) {
        // One line: its own line breaks read as blanks.
        QString line = full;
        // One character replaces one, so the measured string and the original have the same
        // length.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return {{0, full.size(), QFontMetricsF(font()).horizontalAdvance(line) > width}};
    }
    // The text's own line breaks end lines too.
    QString laid = full;
    // Also one for one: textStart() and textLength() stay valid positions in full.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<Line> out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line beyond the limit exists, so the last kept one takes the rest of the text. With
        // two lines allowed, 25 characters and lines starting at 0, 10 and 20, the second becomes
        // start 10, length 15, cut.
        if (out.size() == m_maxLines) {
            out.last().length = full.size() - out.last().start;
            out.last().cut = true;
            break;
        }
        out.append({line.textStart(), line.textLength(), false});
    }
    layout.endLayout();
    return out;
}

int PostCardText::lineCount(int width) const
{
    return int(lines(width).size());
}

int PostCardText::heightForWidth(int width) const
{
    // Empty text has no lines but still takes the height of one.
    const int count = std::max(1, lineCount(width));
    return int(std::ceil(m_lineHeight * count));
}

QSize PostCardText::sizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : 300)};
}

QSize PostCardText::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void PostCardText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color);
    const QFontMetricsF metrics(font());
    const QString full = text();
    // Glyphs centred in their line box, as the line height asks.
    qreal y = (m_lineHeight - metrics.height()) / 2 + metrics.ascent();
    for (const Line &line : lines(width())) {
        QString shown = full.mid(line.start, line.length);
        if (m_maxLines == 1)
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        else
            shown.remove(QLatin1Char('\n'));
        if (line.cut) {
            QString elided = metrics.elidedText(shown, Qt::ElideRight, width());
            // Cut at a line break the rest may fit: the ellipsis still shows.
            if (elided == shown)
                elided = metrics.elidedText(shown + QChar(0x2026), Qt::ElideRight, width());
            shown = elided;
        }
        painter.drawText(QPointF(0, y), shown);
        y += m_lineHeight;
    }
}

} // namespace orvat
