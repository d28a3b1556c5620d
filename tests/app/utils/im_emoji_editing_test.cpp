/*
 * Tests the two edits on a text field's value: putting an emoji in place of the selection, and
 * deleting the selection or the character before the caret. Both take text, selection and
 * composing range and return a new value. They first widen the selection to whole grapheme
 * clusters, so no edit leaves half a character behind. After a change the caret is collapsed and
 * the composing range is gone. Offsets are UTF-16 units throughout.
 */
#include "app/utils/im_emoji_editing.h"

#include <gtest/gtest.h>

namespace orvat {

void PrintTo(const TextEditingValue &v, std::ostream *os)
{
    *os << "\"" << v.text.toStdString() << "\" sel " << v.selection.baseOffset << ".."
        << v.selection.extentOffset << " composing " << v.composing.start << ".."
        << v.composing.end;
}

namespace {

// Multi-code-point characters, each one user-perceived character.
const QString family = QStringLiteral("👨‍👩‍👧"); // joiner sequence, 8 units
const QString flag = QStringLiteral("🇨🇳");                   // regional indicator pair, 4 units
const QString keycap = QStringLiteral("1️⃣");            // digit, VS16, keycap, 3 units
const QString thumbsTone = QStringLiteral("👍🏽");       // emoji and skin tone, 4 units
const QString smile = QStringLiteral("😀");                   // surrogate pair
const QString heart = QStringLiteral("❤️");              // heart and VS16, 2 units

// A base above the extent stands for a selection made backwards.
TextEditingValue value(const QString &text, int base, int extent, TextRange composing = {})
{
    return TextEditingValue{text, TextSelection{base, extent}, composing};
}

// Joiners and variation selectors are invisible in the source, so a literal that lost one could
// look the same and still shift the carets expected below.
TEST(ImEmojiClusters, TheSampleCharactersHaveTheExpectedLengths)
{
    EXPECT_EQ(family.size(), 8);
    EXPECT_EQ(flag.size(), 4);
    EXPECT_EQ(keycap.size(), 3);
    EXPECT_EQ(thumbsTone.size(), 4);
    EXPECT_EQ(heart.size(), 2);
}

TEST(ReplaceImEmojiSelection, InsertsBehindTheWholeClusterTheCaretFallsInto)
{
    struct Case
    {
        const char *name;
        QString text;
        int caret;
        QString expectedText;
        int expectedCaret;
    };
    const QString a = QStringLiteral("a");
    // In the first case the smile fills units 1 and 2, so a caret at 2 splits its surrogate pair.
    // It moves to 3, the heart adds 2 units and the caret ends at 5. The family spans 1 to 9, so
    // carets 3 and 4 both move to 9 and end at 11. A caret already between two clusters stays
    // where it is.
    const Case cases[] = {
        {"surrogate pair", a + smile + "b", 2, a + smile + heart + "b", 5},
        {"joiner sequence", a + family, 4, a + family + heart, 11},
        {"joiner sequence, just after a joiner", a + family, 3, a + family + heart, 11},
        {"flag", flag + flag, 2, flag + heart + flag, 6},
        {"keycap", keycap, 1, keycap + heart, 5},
        {"skin tone", thumbsTone, 2, thumbsTone + heart, 6},
        {"between clusters", smile + smile, 2, smile + heart + smile, 4},
        {"start of text", QStringLiteral("你好"), 0, heart + QStringLiteral("你好"), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = replaceImEmojiSelection(value(c.text, c.caret, c.caret), heart);
        EXPECT_EQ(result.text, c.expectedText);
        EXPECT_EQ(result.selection, TextSelection::collapsed(c.expectedCaret));
        EXPECT_EQ(result.selection.affinity, TextAffinity::Downstream);
        EXPECT_FALSE(result.selection.isDirectional);
    }
}

TEST(ReplaceImEmojiSelection, WidensASelectionToWholeClustersAndClearsComposing)
{
    // The flag spans units 1 to 5 and the family 5 to 13. The selection from 8 back to 3 widens to
    // 1 to 13, so the smile goes in at 1 and the caret lands at 3.
    const QString text = QStringLiteral("x") + flag + family + QStringLiteral("y");
    // Selection from inside the flag to inside the family, given backwards.
    const auto result = replaceImEmojiSelection(value(text, 8, 3, TextRange{0, 2}), smile);
    EXPECT_EQ(result.text, QStringLiteral("x") + smile + QStringLiteral("y"));
    EXPECT_EQ(result.selection, TextSelection::collapsed(3));
    EXPECT_FALSE(result.composing.isValid());
}

TEST(ReplaceImEmojiSelection, OutOfRangeSelectionsActAtTheEnd)
{
    const QString text = QStringLiteral("你好");
    // Each pair has an offset outside 0 to 2, and one is enough to discard the selection: 0..5
    // replaces nothing and the emoji is appended.
    for (const auto &[base, extent] : {std::pair{-1, -1}, {0, 5}, {3, 3}, {-1, 1}}) {
        SCOPED_TRACE(testing::Message() << base << ".." << extent);
        const auto result = replaceImEmojiSelection(value(text, base, extent), smile);
        EXPECT_EQ(result.text, text + smile);
        EXPECT_EQ(result.selection, TextSelection::collapsed(4));
    }
}

TEST(DeleteImEmojiSelection, RemovesTheWholeCharacterBeforeTheCaret)
{
    struct Case
    {
        const char *name;
        QString before;
        QString removed;
    };
    // The flag case has two flags in a row, four regional indicators that must be paired from the
    // start of the run, so that exactly the second flag goes. A carriage return and line feed form
    // one cluster and go together.
    const Case cases[] = {
        {"joiner sequence", QStringLiteral("a"), family},
        {"flag", flag, flag},
        {"keycap", QStringLiteral("b"), keycap},
        {"skin tone", QString(), thumbsTone},
        {"variation selector", QStringLiteral("c"), heart},
        {"surrogate pair", QStringLiteral("d"), smile},
        {"Chinese character", QStringLiteral("你"), QStringLiteral("好")},
        {"line break pair", QStringLiteral("e"), QStringLiteral("\r\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString after = QStringLiteral("z");
        const int caret = int(c.before.size() + c.removed.size());
        const auto result =
            deleteImEmojiSelection(value(c.before + c.removed + after, caret, caret, {0, 1}));
        EXPECT_EQ(result.text, c.before + after);
        EXPECT_EQ(result.selection, TextSelection::collapsed(int(c.before.size())));
        EXPECT_FALSE(result.composing.isValid());
    }
}

TEST(DeleteImEmojiSelection, ACaretInsideAClusterDeletesThatWholeCluster)
{
    const QString text = QStringLiteral("a") + family + QStringLiteral("b");
    // The family spans units 1 to 9, so carets 2 to 8 all lie inside it, and the part behind the
    // caret is deleted too.
    for (int caret = 2; caret < 9; ++caret) {
        SCOPED_TRACE(caret);
        const auto result = deleteImEmojiSelection(value(text, caret, caret));
        EXPECT_EQ(result.text, QStringLiteral("ab"));
        EXPECT_EQ(result.selection, TextSelection::collapsed(1));
    }
}

TEST(DeleteImEmojiSelection, RemovesASelectionWidenedToWholeClusters)
{
    // The thumbs span units 3 to 7, with the skin tone starting at 5. A selection that ends there
    // would cut the tone off, so its end moves to 7.
    const QString text = smile + QStringLiteral("中") + thumbsTone + QStringLiteral("文");
    // From inside the smile to inside the thumbs: everything from 0 to the end of the thumbs.
    const auto result = deleteImEmojiSelection(value(text, 1, 5));
    EXPECT_EQ(result.text, QStringLiteral("文"));
    EXPECT_EQ(result.selection, TextSelection::collapsed(0));
}

TEST(DeleteImEmojiSelection, NothingBeforeTheCaretLeavesTheValueUnchanged)
{
    // Unchanged includes the composing range 0..2, which a real deletion would clear.
    const auto original = value(smile + QStringLiteral("x"), 0, 0, TextRange{0, 2});
    EXPECT_EQ(deleteImEmojiSelection(original), original);
    const auto empty = value(QString(), 0, 0);
    EXPECT_EQ(deleteImEmojiSelection(empty), empty);
}

TEST(DeleteImEmojiSelection, ASelectionBeyondTheTextRemovesTheLastCharacter)
{
    // The text is 5 units long. The selection 0..9 is not clamped to 0..5, which would delete
    // everything, but acts as a caret at the end, so the flag alone goes.
    const QString text = QStringLiteral("好") + flag;
    for (const auto &[base, extent] : {std::pair{0, 9}, {-1, -1}, {9, 9}}) {
        SCOPED_TRACE(testing::Message() << base << ".." << extent);
        const auto result = deleteImEmojiSelection(value(text, base, extent));
        EXPECT_EQ(result.text, QStringLiteral("好"));
        EXPECT_EQ(result.selection, TextSelection::collapsed(1));
    }
}

} // namespace
} // namespace orvat
