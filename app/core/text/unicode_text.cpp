#include "unicode_text.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace orvat::unicode {

namespace {

constexpr char32_t hangulFirst = 0xAC00;
constexpr char32_t hangulLast = 0xD7A3;
constexpr char32_t jamoLFirst = 0x1100;
constexpr char32_t jamoVFirst = 0x1161;
constexpr char32_t jamoTBase = 0x11A7; // one before the first trailing consonant
constexpr char32_t jamoLCount = 19;
constexpr char32_t jamoVCount = 21;
constexpr char32_t jamoTCount = 28;
constexpr char32_t hangulBlock = jamoVCount * jamoTCount; // 588

// The entry of a point table for a code point, by binary search.
template <typename Entry, typename Key, typename KeyOf>
const Entry *findEntry(std::span<const Entry> table, Key key, KeyOf keyOf)
{
    const auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [&](const Entry &entry, Key value) { return keyOf(entry) < value; });
    if (it == table.end() || keyOf(*it) != key)
        return nullptr;
    return &*it;
}

template <typename Range> const Range *findRange(std::span<const Range> ranges, char32_t codePoint)
{
    // The first range that ends at or after the code point.
    const auto it = std::partition_point(
        ranges.begin(), ranges.end(), [codePoint](const Range &r) { return r.last < codePoint; });
    if (it == ranges.end() || it->first > codePoint)
        return nullptr;
    return &*it;
}

const DecompositionEntry *findDecomposition(char32_t codePoint)
{
    return findEntry(decompositionsTable(), codePoint,
                     [](const DecompositionEntry &e) { return e.codePoint; });
}

const CaseFoldingEntry *findCaseFolding(char32_t codePoint)
{
    return findEntry(caseFoldingsTable(), codePoint,
                     [](const CaseFoldingEntry &e) { return e.codePoint; });
}

// What the routines ask about a code point of the basic plane, gathered from
// the tables once: the editor checks a name on every keystroke, and a binary
// search per table per code point would cost several times the budget.
// Code points beyond the plane are rare in names and searched directly.
struct BasicInfo
{
    std::uint8_t combiningClass = 0;
    GraphemeBreak breakClass = GraphemeBreak::Other;
    std::uint8_t flags = 0;
};

enum BasicFlag : std::uint8_t {
    Pictographic = 1,
    Decomposes = 2,
    Folds = 4,
    ComposesAsSecond = 8,
};

constexpr char32_t basicPlaneSize = 0x10000;

std::vector<BasicInfo> gatherBasicPlane()
{
    std::vector<BasicInfo> info(basicPlaneSize);
    for (const CombiningClassEntry &e : combiningClassesTable()) {
        if (e.codePoint < basicPlaneSize)
            info[e.codePoint].combiningClass = e.combiningClass;
    }
    for (const GraphemeBreakRange &r : graphemeBreaksTable()) {
        for (char32_t c = r.first; c <= r.last && c < basicPlaneSize; ++c)
            info[c].breakClass = r.breakClass;
    }
    for (const CodePointRange &r : extendedPictographicsTable()) {
        for (char32_t c = r.first; c <= r.last && c < basicPlaneSize; ++c)
            info[c].flags |= Pictographic;
    }
    for (const DecompositionEntry &e : decompositionsTable()) {
        if (e.codePoint < basicPlaneSize)
            info[e.codePoint].flags |= Decomposes;
    }
    for (const CaseFoldingEntry &e : caseFoldingsTable()) {
        if (e.codePoint < basicPlaneSize)
            info[e.codePoint].flags |= Folds;
    }
    for (const CompositeEntry &e : compositesTable()) {
        const char32_t second = char32_t(e.pair & 0x1FFFFF);
        if (second < basicPlaneSize)
            info[second].flags |= ComposesAsSecond;
    }
    // Vowels and trailing consonants join Hangul syllables arithmetically.
    for (char32_t c = jamoVFirst; c < jamoVFirst + jamoVCount; ++c)
        info[c].flags |= ComposesAsSecond;
    for (char32_t c = jamoTBase + 1; c < jamoTBase + jamoTCount; ++c)
        info[c].flags |= ComposesAsSecond;
    return info;
}

// Gathered on first use, so a check made while other globals are still being
// built finds it ready too.
const BasicInfo *basicPlaneInfo()
{
    static const std::vector<BasicInfo> plane = gatherBasicPlane();
    return plane.data();
}

inline BasicInfo basicInfo(char32_t codePoint)
{
    return basicPlaneInfo()[codePoint];
}

bool hasFlag(char32_t codePoint, BasicFlag flag)
{
    return codePoint >= basicPlaneSize || (basicInfo(codePoint).flags & flag) != 0;
}

// The full decomposition of a code point into `out`; returns its length.
std::size_t decompose(char32_t codePoint, char32_t (&out)[4])
{
    if (codePoint >= hangulFirst && codePoint <= hangulLast) {
        const char32_t s = codePoint - hangulFirst;
        out[0] = jamoLFirst + s / hangulBlock;
        out[1] = jamoVFirst + (s % hangulBlock) / jamoTCount;
        if (s % jamoTCount == 0)
            return 2;
        out[2] = jamoTBase + s % jamoTCount;
        return 3;
    }
    if (hasFlag(codePoint, Decomposes)) {
        if (const DecompositionEntry *entry = findDecomposition(codePoint)) {
            std::copy_n(entry->mapping, entry->length, out);
            return entry->length;
        }
    }
    out[0] = codePoint;
    return 1;
}

std::optional<char32_t> composite(char32_t first, char32_t second)
{
    if (first >= jamoLFirst && first < jamoLFirst + jamoLCount && second >= jamoVFirst &&
        second < jamoVFirst + jamoVCount) {
        return hangulFirst +
               ((first - jamoLFirst) * jamoVCount + (second - jamoVFirst)) * jamoTCount;
    }
    if (first >= hangulFirst && first <= hangulLast && (first - hangulFirst) % jamoTCount == 0 &&
        second > jamoTBase && second < jamoTBase + jamoTCount) {
        return first + (second - jamoTBase);
    }
    if (!hasFlag(second, ComposesAsSecond))
        return std::nullopt;
    const std::uint64_t pair = (std::uint64_t(first) << 21) + second;
    const CompositeEntry *entry =
        findEntry(compositesTable(), pair, [](const CompositeEntry &e) { return e.pair; });
    if (!entry)
        return std::nullopt;
    return entry->composite;
}

struct Marked
{
    char32_t codePoint;
    int combiningClass;
};

bool byClass(const Marked &a, const Marked &b)
{
    return a.combiningClass < b.combiningClass;
}

// Sorts a run of marks stably by class: short chunks by insertion, which is
// quickest for the few marks a letter usually has, then merged bottom up, so
// a run of n marks costs n log n at worst.
void sortByClass(std::span<Marked> run, std::vector<Marked> &scratch)
{
    constexpr std::size_t chunk = 16;
    const std::size_t n = run.size();
    if (n < 2 || std::is_sorted(run.begin(), run.end(), byClass))
        return;
    for (std::size_t start = 0; start < n; start += chunk) {
        const auto first = run.begin() + std::ptrdiff_t(start);
        const auto last = run.begin() + std::ptrdiff_t(std::min(n, start + chunk));
        for (auto next = first + 1; next < last; ++next) {
            const Marked mark = *next;
            auto to = next;
            for (; to != first && (to - 1)->combiningClass > mark.combiningClass; --to)
                *to = *(to - 1);
            *to = mark;
        }
    }
    if (n <= chunk)
        return;
    scratch.resize(n);
    Marked *from = run.data();
    Marked *to = scratch.data();
    for (std::size_t width = chunk; width < n; width *= 2) {
        for (std::size_t low = 0; low < n; low += 2 * width) {
            const std::size_t middle = std::min(n, low + width);
            const std::size_t high = std::min(n, low + 2 * width);
            // std::merge takes the first range's element on a tie: stable.
            std::merge(from + low, from + middle, from + middle, from + high, to + low, byClass);
        }
        std::swap(from, to);
    }
    if (from != run.data())
        std::copy(from, from + n, run.data());
}

} // namespace

std::optional<std::u32string> toCodePoints(QStringView text)
{
    std::u32string out(std::size_t(text.size()), U'\0');
    std::size_t length = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isSurrogate(unit)) {
            if (!QChar::isHighSurrogate(unit) || i + 1 >= size ||
                !QChar::isLowSurrogate(text[i + 1].unicode()))
                return std::nullopt;
            out[length++] = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        } else {
            out[length++] = unit;
        }
    }
    out.resize(length);
    return out;
}

QString fromCodePoints(std::u32string_view codePoints)
{
    QString out(qsizetype(codePoints.size() * 2), Qt::Uninitialized);
    QChar *units = out.data();
    qsizetype length = 0;
    for (const char32_t c : codePoints) {
        if (QChar::requiresSurrogates(c)) {
            units[length++] = QChar(QChar::highSurrogate(c));
            units[length++] = QChar(QChar::lowSurrogate(c));
        } else {
            units[length++] = QChar(char16_t(c));
        }
    }
    out.truncate(length);
    return out;
}

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::u32string_view trimWhiteSpace(std::u32string_view text)
{
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

int combiningClass(char32_t codePoint)
{
    if (codePoint < basicPlaneSize)
        return basicInfo(codePoint).combiningClass;
    const CombiningClassEntry *entry =
        findEntry(combiningClassesTable(), codePoint,
                  [](const CombiningClassEntry &e) { return e.codePoint; });
    return entry ? entry->combiningClass : 0;
}

std::u32string toNfc(std::u32string_view text)
{
    // Most names have no mark, no decomposable letter and nothing that could
    // join the letter before it: such a text is its own Form C.
    const bool unchanged = std::all_of(text.begin(), text.end(), [](char32_t c) {
        if (c >= basicPlaneSize)
            return false;
        const BasicInfo info = basicInfo(c);
        return info.combiningClass == 0 && (info.flags & (Decomposes | ComposesAsSecond)) == 0;
    });
    if (unchanged)
        return std::u32string(text);

    std::vector<Marked> marked;
    marked.reserve(text.size());
    for (const char32_t codePoint : text) {
        if (codePoint < hangulFirst) {
            const BasicInfo info = basicInfo(codePoint);
            if ((info.flags & Decomposes) == 0) {
                marked.push_back({codePoint, info.combiningClass});
                continue;
            }
        }
        char32_t parts[4];
        const std::size_t length = decompose(codePoint, parts);
        for (std::size_t i = 0; i < length; ++i)
            marked.push_back({parts[i], combiningClass(parts[i])});
    }

    // Canonical order: each run of non-starters sorted stably by class. Moving
    // marks one at a time past their neighbours would cost quadratic time on
    // a pasted flood of marks; a stable merge sort gives the same order.
    std::vector<Marked> scratch;
    for (auto it = marked.begin(); it != marked.end();) {
        if (it->combiningClass == 0) {
            ++it;
            continue;
        }
        const auto runEnd =
            std::find_if(it, marked.end(), [](const Marked &m) { return m.combiningClass == 0; });
        sortByClass(std::span<Marked>(it, runEnd), scratch);
        it = runEnd;
    }

    std::u32string result;
    if (marked.empty())
        return result;
    result.reserve(marked.size());
    result.push_back(marked.front().codePoint);
    std::size_t starter = 0;
    int lastClass = marked.front().combiningClass;
    for (std::size_t i = 1; i < marked.size(); ++i) {
        const auto [codePoint, cls] = marked[i];
        // A blocked mark is not looked up: its composite could not be used.
        if (lastClass == 0 || lastClass < cls) {
            if (const std::optional<char32_t> combined = composite(result[starter], codePoint)) {
                result[starter] = *combined;
                continue;
            }
        }
        result.push_back(codePoint);
        if (cls == 0)
            starter = result.size() - 1;
        lastClass = cls;
    }
    return result;
}

std::u32string caseFold(std::u32string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t codePoint : text) {
        const CaseFoldingEntry *entry =
            hasFlag(codePoint, Folds) ? findCaseFolding(codePoint) : nullptr;
        if (entry)
            out.append(entry->folding, entry->length);
        else
            out.push_back(codePoint);
    }
    return out;
}

namespace {

// A starter nothing before it can reach: it neither decomposes nor joins the
// starter before it, and as a starter it blocks every mark after it. Text on
// either side of it normalises on its own.
bool isStableStarter(char32_t codePoint)
{
    if (codePoint >= basicPlaneSize)
        return false;
    const BasicInfo info = basicInfo(codePoint);
    return info.combiningClass == 0 && (info.flags & (Decomposes | ComposesAsSecond)) == 0;
}

} // namespace

std::u32string caseFoldNfc(std::u32string_view nfcText)
{
    std::u32string out;
    out.reserve(nfcText.size());
    std::size_t start = 0;
    while (start < nfcText.size()) {
        std::size_t end = start + 1;
        while (end < nfcText.size() && !isStableStarter(nfcText[end]))
            ++end;
        const std::u32string_view segment = nfcText.substr(start, end - start);
        const std::u32string folded = caseFold(segment);
        if (folded == segment) {
            out.append(segment);
        } else {
            // A fold that begins with something the text before could reach
            // is normalised with everything: rare, and always right.
            if (start > 0 && (folded.empty() || !isStableStarter(folded.front())))
                return toNfc(caseFold(nfcText));
            out.append(toNfc(folded));
        }
        start = end;
    }
    return out;
}

GraphemeBreak graphemeBreak(char32_t codePoint)
{
    if (codePoint < basicPlaneSize)
        return basicInfo(codePoint).breakClass;
    const GraphemeBreakRange *range = findRange(graphemeBreaksTable(), codePoint);
    return range ? range->breakClass : GraphemeBreak::Other;
}

bool isExtendedPictographic(char32_t codePoint)
{
    if (codePoint < basicPlaneSize)
        return (basicInfo(codePoint).flags & Pictographic) != 0;
    return findRange(extendedPictographicsTable(), codePoint) != nullptr;
}

namespace {

// What the rules decide from the classes of two neighbours alone; the last
// two outcomes need what came before as well.
enum class PairRule : std::uint8_t { Break, Join, AfterZwj, RegionalPair };

constexpr int breakClassCount = int(GraphemeBreak::LVT) + 1;
using PairRules = std::array<std::array<PairRule, breakClassCount>, breakClassCount>;

constexpr PairRule pairRule(GraphemeBreak p, GraphemeBreak n)
{
    using enum GraphemeBreak;
    const auto control = [](GraphemeBreak c) { return c == CR || c == LF || c == Control; };
    if (p == CR && n == LF)
        return PairRule::Join;
    if (control(p) || control(n))
        return PairRule::Break;
    if (p == L && (n == L || n == V || n == LV || n == LVT))
        return PairRule::Join;
    if ((p == LV || p == V) && (n == V || n == T))
        return PairRule::Join;
    if ((p == LVT || p == T) && n == T)
        return PairRule::Join;
    if (n == Extend || n == ZWJ || n == SpacingMark)
        return PairRule::Join;
    if (p == Prepend)
        return PairRule::Join;
    if (p == ZWJ)
        return PairRule::AfterZwj;
    if (p == RegionalIndicator && n == RegionalIndicator)
        return PairRule::RegionalPair;
    return PairRule::Break;
}

constexpr PairRules pairRules = [] {
    PairRules rules{};
    for (int p = 0; p < breakClassCount; ++p) {
        for (int n = 0; n < breakClassCount; ++n)
            rules[p][n] = pairRule(GraphemeBreak(p), GraphemeBreak(n));
    }
    return rules;
}();

} // namespace

bool GraphemeBoundaries::startsCluster(char32_t codePoint)
{
    GraphemeBreak next;
    bool pictographic;
    if (codePoint < basicPlaneSize) {
        const BasicInfo info = basicInfo(codePoint);
        next = info.breakClass;
        pictographic = (info.flags & Pictographic) != 0;
    } else {
        next = graphemeBreak(codePoint);
        pictographic = isExtendedPictographic(codePoint);
    }

    bool starts = true;
    if (m_started) {
        switch (pairRules[std::size_t(m_previous)][std::size_t(next)]) {
        case PairRule::Break:
            starts = true;
            break;
        case PairRule::Join:
            starts = false;
            break;
        case PairRule::AfterZwj:
            // An emoji joined to an emoji before it, across extending marks.
            starts = !(pictographic && m_pictographicBeforeLast);
            break;
        case PairRule::RegionalPair:
            // Flags pair regional indicators from the start of their run.
            starts = m_regionalRun % 2 == 0;
            break;
        }
    }

    m_started = true;
    m_previous = next;
    m_regionalRun = next == GraphemeBreak::RegionalIndicator ? m_regionalRun + 1 : 0;
    m_pictographicBeforeLast = m_pictographicTail;
    if (next != GraphemeBreak::Extend)
        m_pictographicTail = pictographic;
    return starts;
}

int countGraphemeClusters(std::u32string_view text)
{
    GraphemeBoundaries boundaries;
    int count = 0;
    for (const char32_t codePoint : text) {
        if (boundaries.startsCluster(codePoint))
            ++count;
    }
    return count;
}

std::size_t utf8Length(std::u32string_view text)
{
    std::size_t bytes = 0;
    for (const char32_t c : text)
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return bytes;
}

} // namespace orvat::unicode
