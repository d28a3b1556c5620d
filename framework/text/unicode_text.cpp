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

// Kept out of line so the look-up below stays small enough to inline.
[[gnu::noinline]] std::vector<BasicInfo> gatherBasicPlane()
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

// Orders a run holding marks of at most four classes: the classes are found,
// then each mark is written straight to its place, without a branch on its
// class; false, untouched, when the run holds more.
bool gatherByClass(std::span<Marked> run, std::vector<Marked> &scratch)
{
    constexpr int none = 256; // above every class
    std::array<int, 4> classes{none, none, none, none};
    std::size_t count = 0;
    for (const Marked &mark : run) {
        const int cls = mark.combiningClass;
        if (cls == classes[0] || cls == classes[1] || cls == classes[2] || cls == classes[3])
            continue;
        if (count == classes.size())
            return false;
        classes[count++] = cls;
    }
    // The slots not found hold `none` and sort last.
    std::sort(classes.begin(), classes.end());
    // The place of each class among the ones found.
    std::array<std::uint8_t, 256> rank;
    for (std::size_t c = 0; c < count; ++c)
        rank[std::size_t(classes[c])] = std::uint8_t(c);
    std::array<std::size_t, 4> next{};
    for (const Marked &mark : run)
        ++next[rank[std::size_t(mark.combiningClass)]];
    std::size_t offset = 0;
    for (std::size_t &slot : next)
        offset += std::exchange(slot, offset);
    scratch.resize(run.size());
    for (const Marked &mark : run)
        scratch[next[rank[std::size_t(mark.combiningClass)]]++] = mark;
    return true;
}

// Sorts a run of marks stably by class, in place or into `scratch`; returns
// where the sorted run lies. Short runs by insertion, which is
// quickest for the few marks a letter usually has; a long run of a few
// classes by gathering each class in turn; any other run by a bottom-up
// merge, so a run of n marks costs n log n at worst.
std::span<const Marked> sortByClass(std::span<Marked> run, std::vector<Marked> &scratch)
{
    constexpr std::size_t chunk = 16;
    const std::size_t n = run.size();
    if (n < 2 || std::is_sorted(run.begin(), run.end(), byClass))
        return run;
    if (n > chunk && gatherByClass(run, scratch))
        return {scratch.data(), n};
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
        return run;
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
    return {from, n};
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
    // Names seldom leave the basic plane: then each code point is one unit.
    if (std::all_of(codePoints.begin(), codePoints.end(),
                    [](char32_t c) { return !QChar::requiresSurrogates(c); })) {
        QString out(qsizetype(codePoints.size()), Qt::Uninitialized);
        std::transform(codePoints.begin(), codePoints.end(), out.data(),
                       [](char32_t c) { return QChar(char16_t(c)); });
        return out;
    }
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

namespace {

// Canonical composition over code points that arrive in canonical order.
class Composer
{
public:
    explicit Composer(std::size_t expected) { m_out.reserve(expected); }

    void feed(char32_t codePoint, int cls)
    {
        if (m_out.empty()) {
            m_out.push_back(codePoint);
            m_lastClass = cls;
            return;
        }
        // A blocked mark is not looked up: its composite could not be used.
        if (m_lastClass == 0 || m_lastClass < cls) {
            const char32_t first = m_out[m_starter];
            if (first != m_refusedStarter || codePoint != m_refusedMark) {
                if (const std::optional<char32_t> combined = composite(first, codePoint)) {
                    m_out[m_starter] = *combined;
                    return;
                }
                m_refusedStarter = first;
                m_refusedMark = codePoint;
            }
        }
        m_out.push_back(codePoint);
        if (cls == 0)
            m_starter = m_out.size() - 1;
        m_lastClass = cls;
    }

    void feed(std::span<const Marked> marks)
    {
        for (const Marked &mark : marks)
            feed(mark.codePoint, mark.combiningClass);
    }

    std::u32string result() const { return std::u32string(m_out.begin(), m_out.end()); }

private:
    std::vector<char32_t> m_out;
    std::size_t m_starter = 0;
    int m_lastClass = 0;
    // The last pair found not to join: a run of one mark after a starter asks
    // the same question again and again.
    char32_t m_refusedStarter = 0;
    char32_t m_refusedMark = 0;
};

// What toNfc() needs to know of a code point below the Hangul syllables
// without a look-up of its own: it neither decomposes nor lies beyond.
bool isPlain(const BasicInfo *plane, char32_t codePoint)
{
    return codePoint < hangulFirst && (plane[codePoint].flags & Decomposes) == 0;
}

// A starter nothing before it can reach: it neither decomposes nor joins the
// starter before it, and as a starter it blocks every mark after it. Text on
// either side of it normalises on its own.
bool isStableStarter(const BasicInfo *plane, char32_t codePoint)
{
    if (codePoint >= basicPlaneSize)
        return false;
    const BasicInfo info = plane[codePoint];
    return info.combiningClass == 0 && (info.flags & (Decomposes | ComposesAsSecond)) == 0;
}

} // namespace

std::u32string toNfc(std::u32string_view text)
{
    // Most names have no mark, no decomposable letter and nothing that could
    // join the letter before it: such a text is its own Form C.
    const BasicInfo *const plane = basicPlaneInfo();
    const bool unchanged = std::all_of(text.begin(), text.end(),
                                       [plane](char32_t c) { return isStableStarter(plane, c); });
    if (unchanged)
        return std::u32string(text);

    // One pass: each code point is decomposed, each run of non-starters is
    // put in canonical order when the next starter ends it, and everything
    // is composed as it comes. Moving marks one at a time past their
    // neighbours would cost quadratic time on a pasted flood of marks.
    Composer composer(text.size());
    std::vector<Marked> run;
    run.reserve(32);
    std::vector<Marked> scratch;
    const auto endRun = [&] {
        composer.feed(sortByClass(run, scratch));
        run.clear();
    };
    const auto take = [&](char32_t codePoint, int cls) {
        if (cls != 0) {
            run.push_back({codePoint, cls});
            return;
        }
        if (!run.empty())
            endRun();
        composer.feed(codePoint, 0);
    };
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char32_t codePoint = text[i];
        if (isPlain(plane, codePoint)) {
            const int cls = plane[codePoint].combiningClass;
            if (cls != 0 && run.empty()) {
                // A run of plain marks ended by a plain starter (or the end)
                // is read where it lies; in order, as it usually is, it goes
                // straight to composition.
                std::size_t end = i;
                bool ordered = true;
                int last = 0;
                while (end < size && isPlain(plane, text[end]) &&
                       plane[text[end]].combiningClass != 0) {
                    const int next = plane[text[end]].combiningClass;
                    ordered = ordered && last <= next;
                    last = next;
                    ++end;
                }
                if (end == size || isPlain(plane, text[end])) {
                    if (ordered) {
                        for (std::size_t k = i; k < end; ++k)
                            composer.feed(text[k], plane[text[k]].combiningClass);
                    } else {
                        for (std::size_t k = i; k < end; ++k)
                            run.push_back({text[k], plane[text[k]].combiningClass});
                        endRun();
                    }
                    i = end - 1;
                    continue;
                }
            }
            take(codePoint, cls);
            continue;
        }
        char32_t parts[4];
        const std::size_t length = decompose(codePoint, parts);
        for (std::size_t k = 0; k < length; ++k)
            take(parts[k], combiningClass(parts[k]));
    }
    if (!run.empty())
        endRun();
    return composer.result();
}

std::u32string caseFold(std::u32string_view text)
{
    // Written by index into room for the longest folding (three code points
    // each), then cut to size.
    const BasicInfo *const plane = basicPlaneInfo();
    std::u32string out(text.size() * 3, U'\0');
    char32_t *to = out.data();
    for (const char32_t codePoint : text) {
        const bool folds = codePoint >= basicPlaneSize || (plane[codePoint].flags & Folds) != 0;
        const CaseFoldingEntry *entry = folds ? findCaseFolding(codePoint) : nullptr;
        if (entry)
            to = std::copy_n(entry->folding, entry->length, to);
        else
            *to++ = codePoint;
    }
    out.resize(std::size_t(to - out.data()));
    return out;
}

std::u32string caseFoldNfc(std::u32string_view nfcText)
{
    const BasicInfo *const plane = basicPlaneInfo();
    std::u32string out;
    out.reserve(nfcText.size());
    std::size_t start = 0;
    while (start < nfcText.size()) {
        std::size_t end = start + 1;
        while (end < nfcText.size() && !isStableStarter(plane, nfcText[end]))
            ++end;
        const std::u32string_view segment = nfcText.substr(start, end - start);
        const std::u32string folded = caseFold(segment);
        if (folded == segment) {
            out.append(segment);
        } else {
            // A fold that begins with something the text before could reach
            // is normalised with everything: rare, and always right.
            if (start > 0 && (folded.empty() || !isStableStarter(plane, folded.front())))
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

// Inlined: counting a name calls it once per code point.
[[gnu::always_inline]] inline bool GraphemeBoundaries::advance(GraphemeBreak next,
                                                               bool pictographic)
{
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

bool GraphemeBoundaries::startsCluster(char32_t codePoint)
{
    if (codePoint < basicPlaneSize) {
        const BasicInfo info = basicInfo(codePoint);
        return advance(info.breakClass, (info.flags & Pictographic) != 0);
    }
    return advance(graphemeBreak(codePoint), isExtendedPictographic(codePoint));
}

int countGraphemeClusters(std::u32string_view text)
{
    const BasicInfo *const plane = basicPlaneInfo();
    GraphemeBoundaries boundaries;
    int count = 0;
    for (const char32_t codePoint : text) {
        bool starts;
        if (codePoint < basicPlaneSize) {
            const BasicInfo info = plane[codePoint];
            starts = boundaries.advance(info.breakClass, (info.flags & Pictographic) != 0);
        } else {
            starts = boundaries.startsCluster(codePoint);
        }
        count += starts ? 1 : 0;
    }
    return count;
}

std::size_t utf8Length(std::u32string_view text)
{
    // Without branches, so the compiler can take the text several at a time.
    std::size_t bytes = 0;
    for (const char32_t c : text)
        bytes += 1 + std::size_t(c >= 0x80) + std::size_t(c >= 0x800) + std::size_t(c >= 0x10000);
    return bytes;
}

} // namespace orvat::unicode
