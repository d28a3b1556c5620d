#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace orvat {

// A text laid out at a width in at most `maxLines` lines, the last one
// elided, with every occurrence of the keyword in the highlight colour.
// Layouts are kept in a cache shared by every search card (by text, keyword,
// font, width and line count), so a card scrolled back into view, or a row
// measured and then painted, lays nothing out again.
class SearchHighlightLayout
{
public:
    static constexpr int cacheCapacity = 1024;

    static std::shared_ptr<const SearchHighlightLayout>
    of(const QString &text, const QString &keyword, const QFont &font, const QColor &highlight,
       int width, int maxLines);

    ~SearchHighlightLayout();

    int height() const { return m_height; }
    int lineCount() const;
    // The shown text of a line (the last one ends in "…" when cut).
    QString lineText(int line) const;
    // `color` draws the plain text; the highlighted parts keep their colour.
    void draw(QPainter &painter, QPointF topLeft, const QColor &color) const;

    // For the benchmark and tests: layouts made since the cache was cleared.
    static qint64 layoutsMade();
    static void clearCache();

private:
    struct Line;
    SearchHighlightLayout() = default;
    static std::shared_ptr<const SearchHighlightLayout>
    make(const QString &text, const QString &keyword, const QFont &font, const QColor &highlight,
         int width, int maxLines);

    std::vector<Line> m_lines;
    int m_height = 0;
};

} // namespace orvat
