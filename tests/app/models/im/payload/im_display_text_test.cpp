/*
 * Checks two kinds of text helpers: one cuts a text to a number of code points, the others remove
 * hidden direction and control characters or put a space in place of each.
 */
#include "app/models/im/payload/im_display_text.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(ImDisplayText, CutsByCodePointsWithoutSplittingPairs)
{
    struct Case
    {
        QString text;
        qsizetype limit;
        QString cut;
    };
    // The ellipsis uses up one of the allowed places, so "abcd" with limit 3 keeps two letters. A
    // text exactly as long as the limit is not touched.
    const Case cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abcd"), 3, QStringLiteral("ab…")},
        {QStringLiteral("😀😀😀"), 3, QStringLiteral("😀😀😀")}, // six UTF-16 units, three code points
        {QStringLiteral("😀😀😀😀"), 3, QStringLiteral("😀😀…")},
        {QString(), 3, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutToCodePoints(c.text, c.limit), c.cut) << c.text.toStdString();
}

TEST(ImDisplayText, HiddenFormatCharactersAreRemovedOrSpaced)
{
    // Holds two direction marks and a control character, then a zero-width space that both helpers
    // must leave alone.
    const QString text = QStringLiteral("a\u200Eb\u2067c\u009Fd\u200Be");
    // The zero-width space is not a direction or control character.
    EXPECT_EQ(withoutHiddenFormatCharacters(text), QStringLiteral("abcd\u200Be"));
    EXPECT_EQ(hiddenFormatCharactersAsSpaces(text), QStringLiteral("a b c d\u200Be"));
}
