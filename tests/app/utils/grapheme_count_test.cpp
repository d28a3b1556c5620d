/*
 * Tests counting and cutting text by what a reader sees as one character, the Unicode grapheme
 * cluster, instead of by QString's UTF-16 units.
 */
#include "app/utils/grapheme_count.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(GraphemeCount, CountsWhatAReaderSeesAsOneCharacter)
{
    struct Case
    {
        const char *what;
        QString text;
        int count;
    };
    const Case cases[] = {
        {"empty", QString(), 0},
        {"latin and han", QStringLiteral("ab阿青"), 4},
        {"emoji with a skin tone", QStringLiteral("👍🏽👍🏽"), 2},
        {"family joined by ZWJ", QStringLiteral("👨‍👩‍👧"), 1},
        {"flag", QStringLiteral("🇨🇳"), 1},
        {"combining accent", QStringLiteral("e\u0301"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(graphemeCount(c.text), c.count);
    }
}

TEST(GraphemeCount, LeadingGraphemesNeverSplitACluster)
{
    // Each thumb with its tone is 4 units, so this text has 12 units but 3 graphemes. A limit of 5
    // is above that and returns the text whole, and a limit of 0 returns an empty one.
    const QString thumbs = QStringLiteral("👍🏽").repeated(3);
    EXPECT_EQ(leadingGraphemes(thumbs, 2), QStringLiteral("👍🏽👍🏽"));
    EXPECT_EQ(leadingGraphemes(thumbs, 5), thumbs);
    EXPECT_EQ(leadingGraphemes(thumbs, 0), QString());
    EXPECT_EQ(leadingGraphemes(QStringLiteral("阿👨‍👩‍👧b"), 2),
              QStringLiteral("阿👨‍👩‍👧"));
}

} // namespace
} // namespace orvat
