/*
 * Renders a notification's summary as rich text with its emphasised terms in bold, optionally cut
 * to a number of lines. Setting an item splits the summary into runs, which stay uncut in the
 * label. Each refresh derives the displayed markup from them again, so a wider label can regain
 * text that a narrow one lost. With a line limit the runs are first laid out at the current width
 * and shortened, and a change of width repeats this; without one the label wraps the full text
 * itself.
 */
#include "notification_message_text.h"

#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QTextLayout>

namespace orvat {

namespace {

// Shared by the markup, the layout and the width measurement; if they differed, the cut would be
// computed for other glyph widths than those shown.
constexpr int kEmphasisWeight = 600;

QFont emphasisFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::Weight(kEmphasisWeight));
    return font;
}

QString joined(const QList<NotificationTextRun> &runs)
{
    QString out;
    for (const NotificationTextRun &run : runs)
        out += run.text;
    return out;
}

// Measures each run in its own weight and adds the advances, as emphasised glyphs are usually
// wider than plain ones.
qreal widthOf(const QList<NotificationTextRun> &runs, const QFont &base)
{
    const QFontMetricsF plain(base);
    const QFontMetricsF bold(emphasisFont(base));
    qreal width = 0;
    for (const NotificationTextRun &run : runs)
        width += (run.emphasised ? bold : plain).horizontalAdvance(run.text);
    return width;
}

// The runs' characters from `from` to `to`.
QList<NotificationTextRun> slice(const QList<NotificationTextRun> &runs, qsizetype from,
                                 qsizetype to)
{
    QList<NotificationTextRun> out;
    qsizetype start = 0;
    for (const NotificationTextRun &run : runs) {
        const qsizetype end = start + run.text.size();
        // Clips the wanted range to this run. Example: runs "ab" and "cde", from 1 to 4: the first
        // gives 1 to 2, "b"; the second spans 2 to 5 and gives 2 to 4, "cd".
        const qsizetype a = std::max(from, start);
        const qsizetype b = std::min(to, end);
        if (a < b)
            out.append({run.text.mid(a - start, b - a), run.emphasised});
        start = end;
    }
    return out;
}

} // namespace

NotificationMessageText::NotificationMessageText(const NotificationItem &item,
                                                 std::optional<int> maxLines, QWidget *parent)
    : OrvatLabel(parent)
    , m_maxLines(maxLines)
{
    useBuiltMarkup(this);
    setWordWrap(true);
    // Font first, item last: setItem() may fit the text at once and measures with the label's
    // font.
    setFont(OrvatTextStyles::bodyMedium.font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, OrvatTextStyles::bodyMedium.color);
    setPalette(palette);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setItem(item);
}

void NotificationMessageText::setItem(const NotificationItem &item)
{
    m_runs = notificationTextRuns(item.summary, notificationEmphasisTerms(item));
    setAccessibleName(item.summary);
    // No real width equals -1, so the next resize event refits under a line limit.
    m_fittedWidth = -1;
    updateText();
}

void NotificationMessageText::setMaxLines(std::optional<int> maxLines)
{
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    m_fittedWidth = -1;
    updateText();
}

void NotificationMessageText::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    // Click focus lets the keyboard selection and copy keys reach the label without adding it to
    // the tab order.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
}

QString NotificationMessageText::plainText() const
{
    return joined(m_runs);
}

QString NotificationMessageText::richTextOf(const QList<NotificationTextRun> &runs)
{
    // The style's height is a factor, written here as a percentage: 1.5 would become 150%.
    QString html = QStringLiteral("<p style=\"margin:0; line-height:%1%;\">")
                       .arg(qRound(OrvatTextStyles::bodyMedium.height * 100));
    for (const NotificationTextRun &run : runs) {
        // Escaped before the line breaks are replaced; the other way round the <br/> tags would be
        // escaped too and shown as text.
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        // The weight is substituted before the text, so a "%1" inside the message is not taken for
        // a placeholder.
        if (run.emphasised)
            html += QStringLiteral("<span style=\"font-weight:%1;\">%2</span>")
                        .arg(kEmphasisWeight)
                        .arg(text);
        else
            html += text;
    }
    return html + QStringLiteral("</p>");
}

// Lays the text out line by line, and if there are too many lines, shortens the last permitted one
// until an ellipsis fits behind it. Text that fits comes back unchanged.
QList<NotificationTextRun> NotificationMessageText::fitRuns(const QList<NotificationTextRun> &runs,
                                                            const QFont &base, qreal width,
                                                            int maxLines)
{
    const QString text = joined(runs);
    // Nothing can be fitted to a zero width, as before the first layout, or to no lines, so the
    // runs are returned whole.
    if (maxLines <= 0 || width <= 0 || text.isEmpty())
        return runs;
    QString laidOut = text;
    // QTextLayout breaks lines at the separator character, not at '\n'. One character replaces
    // one, so positions in the layout still hold for the runs.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, base);
    QList<QTextLayout::FormatRange> formats;
    qsizetype start = 0;
    for (const NotificationTextRun &run : runs) {
        if (run.emphasised) {
            QTextCharFormat format;
            format.setFontWeight(kEmphasisWeight);
            formats.append({int(start), int(run.text.size()), format});
        }
        start += run.text.size();
    }
    layout.setFormats(formats);
    QTextOption option;
    // Breaks inside a word when it is wider than the line, so a long word cannot run past the
    // width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append({line.textStart(), line.textLength()});
        // One line beyond the limit is enough to prove overflow: with a limit of 2, the loop stops
        // at the third line and leaves the rest unlaid.
        if (lines.size() > maxLines)
            break;
    }
    layout.endLayout();
    if (lines.size() <= maxLines)
        return runs;

    const QString ellipsis = QStringLiteral("…");
    const qsizetype lastStart = lines[maxLines - 1].first;
    qsizetype end = lastStart + lines[maxLines - 1].second;
    // Measured in the plain font because the ellipsis is appended as a plain run. With a width of
    // 200 and an ellipsis of 12, 188 remain for text.
    const qreal room = width - QFontMetricsF(base).horizontalAdvance(ellipsis);
    // Drops one character at a time but never goes before the start of the last line, so the
    // earlier lines stay whole; if nothing fits, that line is the ellipsis alone.
    while (end > lastStart && widthOf(slice(runs, lastStart, end), base) > room)
        --end;
    // A line break or spaces before the cut would push the ellipsis away.
    while (end > lastStart && text.at(end - 1).isSpace())
        --end;
    QList<NotificationTextRun> out = slice(runs, 0, end);
    out.append({ellipsis, false});
    return out;
}

void NotificationMessageText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A change of height alone is ignored, since the line breaks depend only on the width.
    if (m_maxLines && event->size().width() != m_fittedWidth)
        updateText();
}

void NotificationMessageText::updateText()
{
    if (!m_maxLines) {
        setText(richTextOf(m_runs));
        return;
    }
    const int width = contentsRect().width();
    // The widget's full width, not the contents width used for fitting, because resizeEvent()
    // compares it with the event's size.
    m_fittedWidth = this->width();
    setText(richTextOf(fitRuns(m_runs, font(), width, *m_maxLines)));
}

} // namespace orvat
