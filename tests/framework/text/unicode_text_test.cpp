/*
 * Checks Unicode normalisation, case folding, cluster boundaries and their data tables, partly
 * against generated case files and partly against cases written out here. codePointsOf and hexOf
 * convert between hexadecimal fields and code points, and caseLines reads a case file. The
 * normalisation and folding sweeps count every mismatch but report only the first ten, so a broken
 * table does not flood the log. Timed tests use very long inputs, for which quadratic work would
 * break the limit.
 */
#include "framework/text/unicode_text.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace orvat::unicode;

namespace {

// Reads "41 301" as U+0041 U+0301. Empty parts are skipped, so an empty field gives an empty text;
// a part that is not hexadecimal would become U+0000.
std::u32string codePointsOf(QStringView field)
{
    std::u32string out;
    for (const QStringView hex : field.split(u' ', Qt::SkipEmptyParts))
        out.push_back(char32_t(hex.toUInt(nullptr, 16)));
    return out;
}

QString hexOf(std::u32string_view text)
{
    QStringList parts;
    for (const char32_t c : text)
        parts << QString::number(uint(c), 16).toUpper();
    return parts.join(u' ');
}

// The case lines of a generated file, without its comments.
QStringList caseLines(const char *name)
{
    QFile file(QStringLiteral(UNICODE_CASES_DIR "/") + QLatin1String(name));
    // An unreadable file gives no lines; the conformance tests assert a minimum count, so they
    // fail instead of passing on nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // Lines starting with @ are let through, and callers have to skip or interpret them.
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines << line;
    }
    return lines;
}

template <typename Entry, typename KeyOf>
bool strictlyAscending(std::span<const Entry> table, KeyOf key)
{
    // Starts at 1, so a table with no or one entry passes. The comparison is strict: two equal
    // keys fail.
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (!(key(table[i - 1]) < key(table[i])))
            return false;
    }
    return true;
}

template <typename Range> bool sortedWithoutOverlap(std::span<const Range> ranges)
{
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Both ends are inclusive: after a range ending at 5 the next may start at 6 but not at 5.
        if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first))
            return false;
    }
    return true;
}

} // namespace

TEST(UnicodeTablesTest, HoldTheUnicode13EntriesSortedForBinarySearch)
{
    // Fixed counts catch a table generated from other data even when it is sorted correctly.
    EXPECT_EQ(combiningClassesTable().size(), 872u);
    EXPECT_EQ(decompositionsTable().size(), 2061u);
    EXPECT_EQ(compositesTable().size(), 941u);
    EXPECT_EQ(caseFoldingsTable().size(), 1490u);
    EXPECT_EQ(graphemeBreaksTable().size(), 1344u);
    EXPECT_EQ(extendedPictographicsTable().size(), 78u);

    EXPECT_TRUE(strictlyAscending(combiningClassesTable(),
                                  [](const CombiningClassEntry &e) { return e.codePoint; }));
    EXPECT_TRUE(strictlyAscending(decompositionsTable(),
                                  [](const DecompositionEntry &e) { return e.codePoint; }));
    EXPECT_TRUE(
        strictlyAscending(compositesTable(), [](const CompositeEntry &e) { return e.pair; }));
    EXPECT_TRUE(strictlyAscending(caseFoldingsTable(),
                                  [](const CaseFoldingEntry &e) { return e.codePoint; }));
    EXPECT_TRUE(sortedWithoutOverlap(graphemeBreaksTable()));
    EXPECT_TRUE(sortedWithoutOverlap(extendedPictographicsTable()));
}

TEST(UnicodeTablesTest, LeaveOutWhatLaterVersionsAdded)
{
    struct Case
    {
        const char *name;
        char32_t codePoint;
        int combiningClass;
        GraphemeBreak breakClass;
    };
    const Case cases[] = {
        // Combining marks of 14.0: unassigned in 13.0, so starters of class Other.
        {"U+1DFA, a mark of 14.0", 0x1DFA, 0, GraphemeBreak::Other},
        {"U+0898, a mark of 14.0", 0x0898, 0, GraphemeBreak::Other},
        // Break classes that later versions changed keep their 13.0 values.
        {"U+1734, Extend in 13.0", 0x1734, 9, GraphemeBreak::Extend},
        {"U+11720, SpacingMark in 13.0", 0x11720, 0, GraphemeBreak::SpacingMark},
        {"U+0301, unchanged", 0x0301, 230, GraphemeBreak::Extend},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(combiningClass(c.codePoint), c.combiningClass);
        EXPECT_EQ(graphemeBreak(c.codePoint), c.breakClass);
    }
}

TEST(UnicodeTextTest, NormalisationMatchesTheConformanceCases)
{
    const QStringList lines = caseLines("normalization_cases.txt");
    ASSERT_GT(lines.size(), 18000);
    int failures = 0;
    int checked = 0;
    for (const QString &line : lines) {
        if (line.startsWith(u'@'))
            continue;
        const QStringList fields = line.split(u';');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        const std::u32string source = codePointsOf(fields[0]);
        // An empty field means "same as the source": the line "41;;" expects U+0041 in both forms.
        // Splitting keeps empty parts, so such a line still has three fields.
        const std::u32string nfc = fields[1].isEmpty() ? source : codePointsOf(fields[1]);
        const std::u32string nfd = fields[2].isEmpty() ? source : codePointsOf(fields[2]);
        ++checked;
        // Source, composed and decomposed text must all give the same Form C; the second input
        // also shows that normalising twice changes nothing.
        for (const std::u32string &input : {source, nfc, nfd}) {
            const std::u32string result = toNfc(input);
            // The counter is raised only on a mismatch, and still counts after reporting stops at
            // ten.
            if (result != nfc && ++failures <= 10) {
                ADD_FAILURE() << "NFC of " << hexOf(input).toStdString() << " gave "
                              << hexOf(result).toStdString() << ", expected "
                              << hexOf(nfc).toStdString();
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checked, 18000);
}

TEST(UnicodeTextTest, NormalisationKeepsEveryCodePointTheCasesDoNotList)
{
    QSet<char32_t> listed;
    for (const QString &line : caseLines("normalization_cases.txt")) {
        if (line.startsWith(u"@listed ")) {
            for (const char32_t c : codePointsOf(QStringView(line).mid(8)))
                listed.insert(c);
        }
    }
    ASSERT_GT(listed.size(), 13000);
    int failures = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values, and listed code points are left to the case lines.
        if ((c >= 0xD800 && c <= 0xDFFF) || listed.contains(c))
            continue;
        const char32_t single[] = {c};
        // The length is passed because the array has no terminating zero, and because U+0000
        // itself is tested.
        if (toNfc(std::u32string_view(single, 1)) != std::u32string_view(single, 1) &&
            ++failures <= 10) {
            ADD_FAILURE() << "NFC changed U+" << QString::number(uint(c), 16).toStdString();
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(UnicodeTextTest, ClusterBoundariesMatchTheConformanceCases)
{
    const QStringList lines = caseLines("grapheme_break_cases.txt");
    ASSERT_GT(lines.size(), 500);
    for (const QString &line : lines) {
        // Boundaries depend on earlier code points, so each line gets a fresh object.
        GraphemeBoundaries boundaries;
        QString got;
        for (const QStringView token : QStringView(line).split(u' ')) {
            // The plus marks a code point that joins the one before. It is used here only to find
            // the digits; what gets compared is rebuilt from startsCluster(). "61 +301" comes back
            // unchanged when U+0301 joins the a.
            const bool joins = token.startsWith(u'+');
            const char32_t c = char32_t(token.mid(joins ? 1 : 0).toUInt(nullptr, 16));
            const bool starts = boundaries.startsCluster(c);
            if (!got.isEmpty())
                got += u' ';
            got +=
                (starts ? QString() : QStringLiteral("+")) + QString::number(uint(c), 16).toUpper();
        }
        // The first code point always starts a cluster; the cases write it bare.
        EXPECT_EQ(got, line);
    }
}

TEST(UnicodeTextTest, CaseFoldingIsFullFolding)
{
    struct Case
    {
        std::u32string input;
        std::u32string folded;
    };
    // Folding may lengthen a text: "Straße" goes from six code points to seven, and U+FB03 becomes
    // three letters.
    const Case cases[] = {
        {U"STRASSE", U"strasse"},
        {U"Straße", U"strasse"},
        {U"\u0130", U"i\u0307"},            // capital I with dot above
        {U"\u1E9E", U"ss"},                 // capital sharp s
        {U"\u03A3\u03C2", U"\u03C3\u03C3"}, // capital and final sigma
        {U"\uFB03", U"ffi"},
        {U"\U00010400", U"\U00010428"}, // Deseret, outside the basic plane
        {U"\u0049", U"i"},              // no Turkic special case
        {U"旅行", U"旅行"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(caseFold(c.input), c.folded) << hexOf(c.input).toStdString();
}

TEST(UnicodeTextTest, FoldingFormCTextNormalisesAsFoldingAndNormalisingAll)
{
    // Every case's Form C alone and next to its neighbour, so stretches meet
    // at every kind of boundary, plus the folds whose result starts with a
    // mark or a letter that joins what is before it.
    std::vector<std::u32string> texts = {
        U"A\u0345\u0301", U"\u1100\u1161\u11A8", U"\u00C5\u0316\u0301", U"\u0130\u0301",
        U"\u1E9E\u0323",  U"\u03A3\u0345",       U"x\u0345\u0313"};
    std::u32string previous;
    for (const QString &line : caseLines("normalization_cases.txt")) {
        if (line.startsWith(u'@'))
            continue;
        const QStringList fields = line.split(u';');
        const std::u32string nfc = codePointsOf(fields[1].isEmpty() ? fields[0] : fields[1]);
        texts.push_back(nfc);
        // Two Form C texts joined need not be in Form C, as when the second starts with a mark, so
        // the pair is normalised again.
        texts.push_back(toNfc(previous + nfc));
        previous = nfc;
    }
    int failures = 0;
    for (const std::u32string &text : texts) {
        const std::u32string nfc = toNfc(text);
        // The reference folds everything and then normalises everything. U+1E9E U+0323 folds to s
        // s U+0323, and the last two compose to U+1E63, so folding alone would not be enough.
        const std::u32string expected = toNfc(caseFold(nfc));
        if (caseFoldNfc(nfc) != expected && ++failures <= 10)
            ADD_FAILURE() << "folding " << hexOf(nfc).toStdString();
    }
    EXPECT_EQ(failures, 0);
}

TEST(UnicodeTextTest, AFloodOfMarksIsOrderedInLinearithmicTime)
{
    // Marks of classes 230 and 220 in turn: ordering moves every 220 before
    // every 230, which mark-by-mark insertion does in quadratic time.
    std::u32string flood = U"a";
    for (int i = 0; i < 50000; ++i)
        flood += U"\u0301\u0316";

    QElapsedTimer timer;
    timer.start();
    const std::u32string result = toNfc(flood);
    const qint64 elapsedMs = timer.elapsed();

    // U+0316 (class 220) sorts before U+0301 (230). The lower class does not block the first acute
    // from composing with the a; U+00E1 takes no further acute, so 49999 remain.
    std::u32string expected = U"\u00E1"; // a with the first acute composed
    expected.append(50000, U'\u0316');
    expected.append(49999, U'\u0301');
    EXPECT_EQ(result, expected);
    EXPECT_EQ(countGraphemeClusters(flood), 1);
    // Generous for a debug build on a busy machine; quadratic ordering takes
    // seconds here.
    EXPECT_LT(elapsedMs, 1000);
}

TEST(UnicodeTextTest, LongRunsOfMarksAreOrderedStablyWhateverOrdersThem)
{
    // Marks that join no letter here, so Form C is the starter and its marks
    // sorted stably by class: 0334 (1), 0327 (202), 031B (216), 0316 (220),
    // 0317 (220), 0305 (230), 0340 (230, becomes 0300), 0345 (240).
    const auto expected = [](char32_t starter, std::u32string marks) {
        for (char32_t &m : marks)
            m = m == 0x0340 ? 0x0300 : m;
        // The sort must be stable: U+0316 and U+0317 share class 220 and keep their order in the
        // text.
        std::stable_sort(marks.begin(), marks.end(), [](char32_t a, char32_t b) {
            return combiningClass(a) < combiningClass(b);
        });
        return starter + marks;
    };
    const auto repeated = [](std::u32string_view pattern, int times) {
        std::u32string out;
        for (int i = 0; i < times; ++i)
            out += pattern;
        return out;
    };
    const struct
    {
        const char *name;
        std::u32string marks;
    } cases[] = {
        {"two classes, in order", repeated(U"̖̅", 1) + repeated(U"̅", 20)},
        {"two classes in turn", repeated(U"̖̗̅", 10)},
        {"four classes", repeated(U"̧̖̅ͅ", 8)},
        {"six classes", repeated(U"̴̧̛̖̅ͅ", 6)},
        {"a mark that decomposes inside the run", repeated(U"̖̅", 9) + U"̀" + repeated(U"̧̅", 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Ended by the text's end, by a plain letter and by a letter that
        // decomposes (and composes again).
        EXPECT_EQ(toNfc(U"x" + c.marks), expected(U'x', c.marks));
        EXPECT_EQ(toNfc(U"x" + c.marks + U"y"), expected(U'x', c.marks) + U"y");
        // Once decomposed, the é brings an accent of its own; its e is a starter, so that accent
        // must not be sorted into the run before it.
        EXPECT_EQ(toNfc(U"x" + c.marks + U"é"), expected(U'x', c.marks) + U"é");
    }
}

TEST(UnicodeTextTest, ALongRunOfRegionalIndicatorsIsCountedInLinearTime)
{
    const std::u32string flags(100001, U'\U0001F1E8');
    QElapsedTimer timer;
    timer.start();
    // Indicators pair up from the start: 100001 make 50000 pairs and one left alone. Counting back
    // through the run for every indicator would be quadratic.
    EXPECT_EQ(countGraphemeClusters(flags), 50001);
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(UnicodeTextTest, ScalarsAndTrimming)
{
    EXPECT_EQ(toCodePoints(u"a\U0001F600"), std::u32string(U"a\U0001F600"));
    const char16_t unpaired[][3] = {
        {0xD800, 0, 0}, {u'a', 0xDC00, 0}, {0xD800, u'a', 0}, {0xDC00, 0xD800, 0}};
    // Each view ends at the first zero of its array. A lone or reversed surrogate makes the whole
    // conversion fail instead of being replaced.
    for (const auto &units : unpaired)
        EXPECT_EQ(toCodePoints(QStringView(units)), std::nullopt);

    // Only the ends are trimmed; the space between the characters stays.
    EXPECT_EQ(trimWhiteSpace(U"\u3000\t 旅 行\u2029\u00A0\u0085"), U"旅 行");
    EXPECT_EQ(trimWhiteSpace(U"\u200B旅行\u200B"), U"\u200B旅行\u200B"); // not White_Space
    EXPECT_EQ(utf8Length(U"a\u00E9旅\U0001F600"), 1u + 2u + 3u + 4u);
}
