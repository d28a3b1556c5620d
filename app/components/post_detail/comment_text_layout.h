#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>

class QPainter;
class QPointF;

namespace orvat {

// What a comment's text says on screen: for a reply to a reply, "回复 @name："
// before the text, with "@name" marked so it is drawn in the accent colour.
struct CommentDisplayText
{
    QString text;
    int highlightStart = -1;
    int highlightLength = 0;

    bool operator==(const CommentDisplayText &) const = default;
};

CommentDisplayText commentDisplayText(const QString &content,
                                      const std::optional<QString> &replyToName);

// A comment's text broken into lines at one width: all of them when
// expanded, else at most four. `overflows` says whether the full text runs
// past four lines (then the row offers "展开" / "收起").
struct CommentTextLayout
{
    static constexpr int clippedLines = 4;

    std::shared_ptr<QTextLayout> layout;
    int shownLines = 0;
    int height = 0;
    bool overflows = false;

    void draw(QPainter &painter, const QPointF &at) const;
};

// Comment texts laid out once per (comment id, width, expanded) and reused by
// every paint and measure of the row until one of the three, or the text,
// changes. Rows scrolled far away keep their entry; the cache is bounded and
// forgets everything when full, which only costs a new layout.
class CommentTextLayoutCache
{
public:
    explicit CommentTextLayoutCache(QFont font, int maxEntries = 4000);

    // The reference holds until the next call; copy it to keep it longer.
    const CommentTextLayout &layout(qint64 commentId, const CommentDisplayText &text, int width,
                                    bool expanded);

    // Layouts built so far (not answered from the cache).
    int builds() const { return m_builds; }
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }
    const QFont &font() const { return m_font; }

private:
    struct Key
    {
        qint64 id;
        int width;
        bool expanded;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed)
    {
        return qHashMulti(seed, key.id, key.width, key.expanded);
    }
    struct Entry
    {
        CommentDisplayText text;
        CommentTextLayout layout;
    };

    CommentTextLayout build(const CommentDisplayText &text, int width, bool expanded) const;

    QFont m_font;
    int m_maxEntries;
    int m_builds = 0;
    QHash<Key, Entry> m_entries;
};

} // namespace orvat
