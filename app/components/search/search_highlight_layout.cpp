/*
 * Breaks a text into a bounded number of lines and prepares each one for painting with the keyword
 * coloured. `of` looks in a shared cache first and calls `make` only on a miss; `make` breaks the
 * text with one QTextLayout, then gives each shown line a single-line layout of its own, which
 * `draw` paints at its stored offset. Finished layouts are handed out as const, so several holders
 * can share one. The cache and the counter are plain statics without a lock, so all use must stay
 * on one thread.
 */
#include "search_highlight_layout.h"

#include "app/models/search/search_highlight.h"

#include <QCache>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace orvat {

// One shown line: its text (ending in "…" when cut) and where the keyword is.
struct SearchHighlightLayout::Line
{
    QString text;
    // QTextLayout can't be copied; holding it by pointer lets a Line be moved into the vector.
    std::unique_ptr<QTextLayout> layout;
    // Pixels below the point given to `draw`.
    int top = 0;
};

namespace {

struct Cached
{
    // QCache deletes an entry when it is evicted; the shared pointer keeps the layout alive for
    // callers that still hold it.
    std::shared_ptr<const SearchHighlightLayout> layout;
};

QCache<QString, Cached> &cache()
{
    // Entries are inserted at the default cost of 1, so the capacity is a number of layouts.
    static QCache<QString, Cached> shared(SearchHighlightLayout::cacheCapacity);
    return shared;
}

qint64 &madeCount()
{
    static qint64 made = 0;
    return made;
}

// The spans of the whole text that fall in [start, start + length), moved to
// the line's own offsets.
QList<SearchHighlightSpan> spansWithin(const QList<SearchHighlightSpan> &spans, qsizetype start,
                                       qsizetype length)
{
    QList<SearchHighlightSpan> out;
    for (const SearchHighlightSpan &span : spans) {
        // Clips the span to the line. A span at 5 of length 4 and a line at 7 of length 10 give
        // from = 7 and to = 9, stored as {0, 2}. Spans outside the line end up with from >= to and
        // are dropped.
        const qsizetype from = std::max(span.start, start);
        const qsizetype to = std::min(span.start + span.length, start + length);
        if (from < to)
            out.append({from - start, to - from});
    }
    return out;
}

} // namespace

// Defined here because destroying the vector needs the full definition of Line, which the header
// only declares.
SearchHighlightLayout::~SearchHighlightLayout() = default;

std::shared_ptr<const SearchHighlightLayout>
SearchHighlightLayout::of(const QString &text, const QString &keyword, const QFont &font,
                          const QColor &highlight, int width, int maxLines)
{
    // Everything that shapes the result is in the key, including the highlight colour, which is
    // baked into the formats. The plain text colour is left out because it is given only to
    // `draw`. The separator keeps "ab" + "c" apart from "a" + "bc".
    const QString key = QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5\x1f%6")
                            .arg(text, keyword, font.key(), highlight.name(QColor::HexArgb))
                            .arg(width)
                            .arg(maxLines);
    if (const Cached *hit = cache().object(key))
        return hit->layout;
    std::shared_ptr<const SearchHighlightLayout> made =
        make(text, keyword, font, highlight, width, maxLines);
    cache().insert(key, new Cached{made});
    return made;
}

std::shared_ptr<const SearchHighlightLayout>
SearchHighlightLayout::make(const QString &text, const QString &keyword, const QFont &font,
                            const QColor &highlight, int width, int maxLines)
{
    ++madeCount();
    auto layout = std::shared_ptr<SearchHighlightLayout>(new SearchHighlightLayout);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();
    const QList<SearchHighlightSpan> spans = searchHighlightSpans(text, keyword);
    QString flat = text;
    // One character replaces one character, so the spans found in the original text still fit the
    // flattened one.
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));

    QTextLayout breaker(flat, font);
    QTextOption option;
    // Breaks between words where possible, and inside a word that is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    breaker.setTextOption(option);
    breaker.beginLayout();
    int top = 0;
    // A limit of zero or less still lays out one line.
    const int lines = std::max(1, maxLines);
    for (int i = 0; i < lines; ++i) {
        QTextLine line = breaker.createLine();
        // The text is used up, so a short text gives fewer lines than the limit.
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        const qsizetype start = line.textStart();
        qsizetype length = line.textLength();
        Line shown;
        shown.top = top;
        QList<SearchHighlightSpan> within;
        const bool last = i == lines - 1;
        if (last && start + length < flat.size()) {
            // The rest does not fit: cut it with "…"; what stays keeps its offsets.
            shown.text = metrics.elidedText(flat.mid(start), Qt::ElideRight, std::max(1, width));
            // The added "…" is no part of the source text and must not count. If 8 characters are
            // shown with "…" as the last, 7 are kept, and a span at 5 of length 4 shrinks to {5,
            // 2}.
            const qsizetype kept = shown.text.endsWith(QChar(0x2026)) ? shown.text.size() - 1
                                                                       : shown.text.size();
            within = spansWithin(spans, start, kept);
        } else {
            shown.text = flat.mid(start, length);
            within = spansWithin(spans, start, length);
        }
        QList<QTextLayout::FormatRange> formats;
        for (const SearchHighlightSpan &span : within) {
            QTextLayout::FormatRange range;
            range.start = int(span.start);
            range.length = int(span.length);
            range.format.setForeground(highlight);
            formats.append(range);
        }
        shown.layout = std::make_unique<QTextLayout>(shown.text, font);
        shown.layout->setFormats(formats);
        shown.layout->beginLayout();
        QTextLine one = shown.layout->createLine();
        // The text was already broken or elided to fit; the huge width keeps this layout from
        // wrapping it again and losing the rest, since only one line is created.
        if (one.isValid())
            one.setLineWidth(1e6);
        shown.layout->endLayout();
        layout->m_lines.push_back(std::move(shown));
        top += lineHeight;
    }
    breaker.endLayout();
    // The height is at least one line; two lines of 20 pixels give 40.
    layout->m_height = std::max(lineHeight, top);
    return layout;
}

int SearchHighlightLayout::lineCount() const
{
    return int(m_lines.size());
}

QString SearchHighlightLayout::lineText(int line) const
{
    if (line < 0 || line >= int(m_lines.size()))
        return {};
    return m_lines[std::size_t(line)].text;
}

void SearchHighlightLayout::draw(QPainter &painter, QPointF topLeft, const QColor &color) const
{
    painter.save();
    painter.setPen(color);
    // The pen colours only text without a foreground format, so the highlighted ranges keep their
    // own colour.
    for (const Line &line : m_lines)
        line.layout->draw(&painter, topLeft + QPointF(0, line.top));
    painter.restore();
}

qint64 SearchHighlightLayout::layoutsMade()
{
    return madeCount();
}

void SearchHighlightLayout::clearCache()
{
    // Layouts still held by callers stay valid, and the counter restarts with the empty cache.
    cache().clear();
    madeCount() = 0;
}

} // namespace orvat
