/*
 * Checks how comment text is prepared and laid out for display. CommentTextLayoutCache is asked
 * for a layout by comment id, text, width and expanded state, and its build counter shows whether
 * the answer was reused or made anew. Further checks cover the four-line clip and the path from a
 * reply's mentioned name, through commentDisplayText, to a colour range in the finished
 * QTextLayout.
 */
#include "app/components/post_detail/comment_text_layout.h"
#include "app/constants/orvat_text_styles.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// Eight UTF-16 units repeated 60 times give 480 units without a line break, so the number of lines
// depends on width alone.
QString longText()
{
    return QString(QStringLiteral("很长的评论内容，")).repeated(60);
}

CommentTextLayoutCache makeCache()
{
    return CommentTextLayoutCache(OrvatTextStyles::bodyMedium.font());
}

TEST(CommentTextLayoutCache, ALayoutIsBuiltOncePerCommentWidthAndExpandedState)
{
    CommentTextLayoutCache cache = makeCache();
    // A start of -1 with length 0 means that nothing is highlighted.
    const CommentDisplayText text{longText(), -1, 0};

    const CommentTextLayout first = cache.layout(1, text, 300, false);
    const QTextLayout *built = first.layout.get();
    EXPECT_EQ(cache.layout(1, text, 300, false).layout.get(), built)
        << "a paint and a measure at the same width reuse the layout";
    EXPECT_EQ(cache.builds(), 1);

    struct Case
    {
        const char *what;
        qint64 id;
        int width;
        bool expanded;
    };
    const Case redone[] = {
        {"another width", 1, 240, false},
        {"expanded", 1, 300, true},
        {"another comment", 2, 300, false},
    };
    // Starts at the one build already made. The three cases raise it to 2, 3 and 4, and the edited
    // text below makes the fifth.
    int builds = 1;
    for (const Case &c : redone) {
        SCOPED_TRACE(c.what);
        cache.layout(c.id, text, c.width, c.expanded);
        EXPECT_EQ(cache.builds(), ++builds);
        cache.layout(c.id, text, c.width, c.expanded);
        EXPECT_EQ(cache.builds(), builds) << "then kept";
    }

    // The same comment with another text (an edited name in its prefix) is laid out again.
    cache.layout(1, {longText() + QStringLiteral("!"), -1, 0}, 300, false);
    EXPECT_EQ(cache.builds(), builds + 1);
}

TEST(CommentTextLayoutCache, ALongTextIsClippedAtFourLinesUntilExpanded)
{
    CommentTextLayoutCache cache = makeCache();
    const CommentDisplayText text{longText(), -1, 0};
    const CommentTextLayout clipped = cache.layout(1, text, 280, false);
    const CommentTextLayout full = cache.layout(1, text, 280, true);
    EXPECT_TRUE(clipped.overflows);
    EXPECT_EQ(clipped.shownLines, CommentTextLayout::clippedLines);
    EXPECT_GT(full.shownLines, CommentTextLayout::clippedLines);
    EXPECT_GT(full.height, clipped.height);

    // A wider row needs fewer lines, and a short text never offers "展开".
    EXPECT_LT(cache.layout(1, text, 560, true).shownLines, full.shownLines);
    const CommentTextLayout shortText =
        cache.layout(3, {QStringLiteral("好看"), -1, 0}, 280, false);
    EXPECT_FALSE(shortText.overflows);
    EXPECT_EQ(shortText.shownLines, 1);

    // Four lines exactly fit: nothing to expand.
    QString fourLines;
    for (int i = 0; i < 4; ++i)
        fourLines += QStringLiteral("第%1行\n").arg(i);
    // Dropping the last newline leaves three breaks and so four lines. Appending one more line
    // then crosses the limit by exactly one.
    fourLines.chop(1);
    EXPECT_FALSE(cache.layout(4, {fourLines, -1, 0}, 280, false).overflows);
    EXPECT_TRUE(
        cache.layout(5, {fourLines + QStringLiteral("\n第5行"), -1, 0}, 280, false).overflows);
}

TEST(CommentTextLayoutCache, AReplyToAReplyHighlightsTheMentionedName)
{
    const CommentDisplayText plain = commentDisplayText(QStringLiteral("同意"), std::nullopt);
    EXPECT_EQ(plain.text, QStringLiteral("同意"));
    EXPECT_LT(plain.highlightStart, 0);

    const CommentDisplayText reply =
        commentDisplayText(QStringLiteral("同意"), QStringLiteral("山野"));
    EXPECT_EQ(reply.text, QStringLiteral("回复 @山野：同意"));
    // The range takes in the @ sign but neither the reply prefix nor the colon: start 3, length 3.
    EXPECT_EQ(reply.text.mid(reply.highlightStart, reply.highlightLength), QStringLiteral("@山野"));

    CommentTextLayoutCache cache = makeCache();
    const CommentTextLayout layout = cache.layout(7, reply, 300, false);
    const QList<QTextLayout::FormatRange> formats = layout.layout->formats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].start, reply.highlightStart);
    EXPECT_EQ(formats[0].length, reply.highlightLength);
    // Only the presence of a text colour is checked, so the shade can change without breaking this
    // test.
    EXPECT_TRUE(formats[0].format.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_TRUE(cache.layout(8, plain, 300, false).layout->formats().isEmpty());
}

} // namespace
} // namespace orvat
