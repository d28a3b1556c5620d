/*
 * Pins down how a typed bookmark group name becomes a display text and a comparison key, and which
 * message refuses it. parse() is driven with inputs that pass and inputs that fail, the latter
 * through failureOf(), which turns the exception into a string. The counting functions are checked
 * apart from parse(), since they accept text that parse() would refuse. A last test bounds the
 * time spent on a hostile-length paste.
 */
#include "app/core/errors/format_exception.h"
#include "app/core/text/bookmark_group_name.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

const QString invalidScalar = QStringLiteral("名称包含无效字符");
const QString empty = QStringLiteral("请输入分组名称");
const QString control = QStringLiteral("名称不能包含控制字符或换行");
const QString tooLong = QStringLiteral("名称最多 20 个字符");
const QString tooManyBytes = QStringLiteral("名称组合字符过多，请简化后重试");
const QString systemName = QStringLiteral("请勿使用系统分组名称");

QString repeated(const QString &unit, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Two regional indicators, so four UTF-16 units that count as one character.
const QString flag = QStringLiteral("\U0001F1E8\U0001F1F3");
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

// The message parse() fails with, or "" when it passes.
QString failureOf(const QString &text)
{
    try {
        BookmarkGroupName::parse(text);
    } catch (const FormatException &e) {
        return e.message();
    }
    // An empty string stands for success, so the expected messages in the refusal table must be
    // non-empty to mean anything.
    return {};
}

} // namespace

TEST(BookmarkGroupNameTest, ParseTrimsNormalisesAndFoldsTheKey)
{
    struct Case
    {
        const char *name;
        QString input;
        QString display;
        QString key;
    };
    // Display and key differ only by case folding: the angstrom sign U+212B is first composed to
    // U+00C5 for display, then folded to U+00E5 for the key. Folding may lengthen the text, as ß
    // becomes ss, which gives Straße and STRASSE the same key while each keeps its own display
    // text.
    const Case cases[] = {
        {"spaces around 旅行", QStringLiteral("  旅行  "), QStringLiteral("旅行"),
         QStringLiteral("旅行")},
        {"line feeds at the ends", QStringLiteral("\n旅行\n"), QStringLiteral("旅行"),
         QStringLiteral("旅行")},
        {"line separators at the ends", QStringLiteral("\u2028旅行\u2028"), QStringLiteral("旅行"),
         QStringLiteral("旅行")},
        {"ideographic space and no-break space", QStringLiteral("\u3000美食\u00A0"),
         QStringLiteral("美食"), QStringLiteral("美食")},
        {"interior space stays", QStringLiteral(" 周末 出游 "), QStringLiteral("周末 出游"),
         QStringLiteral("周末 出游")},
        {"e and a combining acute", QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00E9"),
         QStringLiteral("caf\u00E9")},
        {"conjoining jamo", QStringLiteral("\u1100\u1161\u11A8"), QStringLiteral("\uAC01"),
         QStringLiteral("\uAC01")},
        {"a syllable and a trailing jamo", QStringLiteral("\uAC00\u11A8"), QStringLiteral("\uAC01"),
         QStringLiteral("\uAC01")},
        {"marks out of canonical order", QStringLiteral("a\u0301\u0323"),
         QStringLiteral("\u1EA1\u0301"), QStringLiteral("\u1EA1\u0301")},
        {"the angstrom sign", QStringLiteral("\u212B"), QStringLiteral("\u00C5"),
         QStringLiteral("\u00E5")},
        {"Straße", QStringLiteral("Straße"), QStringLiteral("Straße"), QStringLiteral("strasse")},
        {"STRASSE", QStringLiteral("STRASSE"), QStringLiteral("STRASSE"),
         QStringLiteral("strasse")},
        {"capital I with dot above", QStringLiteral("\u0130"), QStringLiteral("\u0130"),
         QStringLiteral("i\u0307")},
        {"a folding into two letters", QStringLiteral("\u1F88"), QStringLiteral("\u1F88"),
         QStringLiteral("\u1F00\u03B9")},
        {"soft hyphen accepted", QStringLiteral("收\u00AD藏"), QStringLiteral("收\u00AD藏"),
         QStringLiteral("收\u00AD藏")},
        {"20 flags", repeated(flag, 20), repeated(flag, 20), repeated(flag, 20)},
        {"a system name inside a longer one", QStringLiteral("未分组2"), QStringLiteral("未分组2"),
         QStringLiteral("未分组2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BookmarkGroupName name = BookmarkGroupName::parse(c.input);
        EXPECT_EQ(name.displayText(), c.display);
        EXPECT_EQ(name.key(), c.key);
    }
}

TEST(BookmarkGroupNameTest, ParseRefusesWithTheFirstFailingRule)
{
    QString lowSurrogateFirst;
    lowSurrogateFirst += QChar(0xDC00);
    lowSurrogateFirst += QChar(0xD800);
    // 20 clusters of a letter and 60 marks: 2 420 bytes.
    const QString markedLetters =
        repeated(QStringLiteral("a") + repeated(QStringLiteral("\u0316"), 60), 20);
    // Within the limit as shown (20 x 101 bytes) but not folded: U+1F80 folds to
    // U+1F00 U+03B9, two bytes more per cluster.
    const QString longKey =
        repeated(QStringLiteral("\u1F80") + repeated(QStringLiteral("\u0316"), 49), 20);

    struct Case
    {
        const char *name;
        QString input;
        QString message;
    };
    // The messages also fix the order of the rules where an input breaks several. Two spaces and a
    // lone surrogate report the surrogate, and 30 letters with a tab inside report the control
    // character, not the length. Line breaks are trimmed at the ends and refused only in the
    // interior. U+FA72 normalises to 全, so system names must be compared after normalisation,
    // otherwise a lookalike would pass.
    const Case cases[] = {
        {"a lone high surrogate", QString(QChar(0xD800)) + QStringLiteral("旅行"), invalidScalar},
        {"a lone low surrogate at the end", QStringLiteral("旅行") + QChar(0xDC00), invalidScalar},
        {"surrogates in the wrong order", lowSurrogateFirst, invalidScalar},
        {"an unpaired surrogate beats emptiness", QStringLiteral("  ") + QChar(0xD800),
         invalidScalar},
        {"empty", QString(), empty},
        {"white space only", QStringLiteral(" \t\u3000\u2028 "), empty},
        {"a line feed inside", QStringLiteral("旅\n行"), control},
        {"a line separator inside", QStringLiteral("旅\u2028行"), control},
        {"a paragraph separator inside", QStringLiteral("旅\u2029行"), control},
        {"a C1 control inside", QStringLiteral("旅\u0085行"), control},
        {"a delete inside", QStringLiteral("旅\u007F行"), control},
        {"a control beats the length", repeated(QStringLiteral("a"), 30) + QStringLiteral("\t."),
         control},
        {"21 letters", repeated(QStringLiteral("a"), 21), tooLong},
        {"21 flags", repeated(flag, 21), tooLong},
        {"20 marked letters over the byte limit", markedLetters, tooManyBytes},
        {"a key over the byte limit", longKey, tooManyBytes},
        {"全部收藏", QStringLiteral("全部收藏"), systemName},
        {"未分组 trimmed", QStringLiteral(" 未分组\n"), systemName},
        {"a compatibility ideograph for 全", QStringLiteral("\uFA72部收藏"), systemName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.input), c.message);
    }
    // Exactly 20 characters is still accepted; the table above has 21 refused.
    EXPECT_EQ(failureOf(repeated(QStringLiteral("a"), 20)), QString());
    // One mark fewer brings the key from 2060 to 2058 bytes, which is still over the limit.
    EXPECT_EQ(failureOf(longKey.left(longKey.size() - 1)), tooManyBytes);
}

TEST(BookmarkGroupNameTest, CountsUserPerceivedCharacters)
{
    struct Case
    {
        const char *name;
        QString input;
        int count;
    };
    // White space at the ends is trimmed before counting, so blank input gives 0. Regional
    // indicators pair up from the left: three of them make one flag and one left over, hence 2. A
    // soft hyphen breaks on both sides, so a, hyphen and b count as 3, while CR LF stays together
    // as one.
    const Case cases[] = {
        {"empty", QString(), 0},
        {"white space only", QStringLiteral("  \n "), 0},
        {"trimmed", QStringLiteral("  旅行  "), 2},
        {"e and a combining acute", QStringLiteral("e\u0301"), 1},
        {"conjoining jamo", QStringLiteral("\u1100\u1161\u11A8"), 1},
        {"a family joined with zero-width joiners", family, 1},
        {"an emoji with a skin tone", QStringLiteral("\U0001F44D\U0001F3FD"), 1},
        {"a flag", flag, 1},
        {"three regional indicators", QStringLiteral("\U0001F1E8\U0001F1F3\U0001F1EF"), 2},
        {"soft hyphen stands alone", QStringLiteral("a\u00ADb"), 3},
        {"CR LF is one, controls are not refused here", QStringLiteral("a\r\nb"), 3},
        {"a prepended mark joins what follows", QStringLiteral("\u0600\u0661"), 1},
        // 13.0 has no rule for Indic conjuncts: KA VIRAMA | SSA I.
        {"a Devanagari conjunct", QStringLiteral("\u0915\u094D\u0937\u093F"), 2},
        // A spacing mark in 13.0, an ordinary letter later.
        {"Ahom KA with vowel sign A", QStringLiteral("\U00011700\U00011720"), 1},
        // U+1DFA came with 14.0: unassigned here, so it stands alone.
        {"a mark of a later version", QStringLiteral("a\u1DFA"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BookmarkGroupName::countGraphemes(c.input), c.count);
        // For well-formed text both functions must give the same number; they part only on
        // unpaired surrogates, which the next test covers.
        EXPECT_EQ(bookmarkGroupNameLength(c.input), c.count);
    }
}

TEST(BookmarkGroupNameTest, AnUnpairedSurrogateHasLengthZeroButCountingFails)
{
    const QString text = QStringLiteral("旅行") + QChar(0xD83D);
    // The length function reports 0 instead of throwing, so a caller can use it on text that is
    // not valid, whereas countGraphemes() throws the same message as parse().
    EXPECT_EQ(bookmarkGroupNameLength(text), 0);
    try {
        BookmarkGroupName::countGraphemes(text);
        ADD_FAILURE() << "counting should fail";
    } catch (const FormatException &e) {
        EXPECT_EQ(e.message(), invalidScalar);
    }
}

TEST(BookmarkGroupNameTest, AHundredThousandPastedMarksAreRefusedQuickly)
{
    // The two marks have different combining classes, 230 and 220, so normalising has to move
    // every U+0316 ahead of every U+0301. That makes the alternating run a hard case for the sort.
    // The size is 1 + 50000 x 2 = 100001 units.
    const QString paste = QStringLiteral("旅") + repeated(QStringLiteral("\u0301\u0316"), 50000);
    ASSERT_EQ(paste.size(), 100001);
    QElapsedTimer timer;
    timer.start();
    // All the marks attach to the one ideograph, so the text counts as a single character and only
    // the byte limit can refuse it. The timer covers this parse and the count that follows.
    EXPECT_EQ(failureOf(paste), tooManyBytes);
    EXPECT_EQ(bookmarkGroupNameLength(paste), 1);
    // Generous for a debug build on a busy machine; quadratic ordering of the
    // marks takes seconds.
    EXPECT_LT(timer.elapsed(), 1000);
}
