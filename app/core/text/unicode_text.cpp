#include "unicode_text.h"

#include <algorithm>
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

template <typename Table, typename Key>
auto findEntry(const Table &table, Key key, Key (*keyOf)(const typename Table::value_type &))
    -> const typename Table::value_type *
{
    const auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [keyOf](const auto &entry, Key value) { return keyOf(entry) < value; });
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

void appendDecomposition(char32_t codePoint, std::u32string &out)
{
    if (codePoint >= hangulFirst && codePoint <= hangulLast) {
        const char32_t s = codePoint - hangulFirst;
        out.push_back(jamoLFirst + s / hangulBlock);
        out.push_back(jamoVFirst + (s % hangulBlock) / jamoTCount);
        if (s % jamoTCount != 0)
            out.push_back(jamoTBase + s % jamoTCount);
        return;
    }
    if (codePoint >= 0xC0) {
        const auto *entry = findEntry<std::span<const DecompositionEntry>, char32_t>(
            decompositionsTable(), codePoint,
            [](const DecompositionEntry &e) { return e.codePoint; });
        if (entry) {
            out.append(entry->mapping, entry->length);
            return;
        }
    }
    out.push_back(codePoint);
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
    const std::uint64_t pair = (std::uint64_t(first) << 21) + second;
    const auto *entry = findEntry<std::span<const CompositeEntry>, std::uint64_t>(
        compositesTable(), pair, [](const CompositeEntry &e) { return e.pair; });
    if (!entry)
        return std::nullopt;
    return entry->composite;
}

struct Marked
{
    char32_t codePoint;
    int combiningClass;
};

} // namespace

std::optional<std::u32string> toCodePoints(QStringView text)
{
    std::u32string out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return std::nullopt;
            out.push_back(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return std::nullopt;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

QString fromCodePoints(std::u32string_view codePoints)
{
    return QString::fromUcs4(codePoints.data(), qsizetype(codePoints.size()));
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
    if (codePoint < 0x300)
        return 0;
    const auto *entry = findEntry<std::span<const CombiningClassEntry>, char32_t>(
        combiningClassesTable(), codePoint,
        [](const CombiningClassEntry &e) { return e.codePoint; });
    return entry ? entry->combiningClass : 0;
}

std::u32string toNfc(std::u32string_view text)
{
    std::vector<Marked> marked;
    marked.reserve(text.size());
    std::u32string parts;
    for (const char32_t codePoint : text) {
        parts.clear();
        appendDecomposition(codePoint, parts);
        for (const char32_t part : parts)
            marked.push_back({part, combiningClass(part)});
    }

    // Canonical order: each run of non-starters sorted stably by class. Moving
    // marks one at a time past their neighbours would cost quadratic time on
    // a pasted flood of marks; a stable sort gives the same order.
    for (auto it = marked.begin(); it != marked.end();) {
        if (it->combiningClass == 0) {
            ++it;
            continue;
        }
        const auto runEnd =
            std::find_if(it, marked.end(), [](const Marked &m) { return m.combiningClass == 0; });
        if (runEnd - it > 1) {
            std::stable_sort(it, runEnd, [](const Marked &a, const Marked &b) {
                return a.combiningClass < b.combiningClass;
            });
        }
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
        const auto *entry = findEntry<std::span<const CaseFoldingEntry>, char32_t>(
            caseFoldingsTable(), codePoint, [](const CaseFoldingEntry &e) { return e.codePoint; });
        if (entry)
            out.append(entry->folding, entry->length);
        else
            out.push_back(codePoint);
    }
    return out;
}

GraphemeBreak graphemeBreak(char32_t codePoint)
{
    const auto *range = findRange(graphemeBreaksTable(), codePoint);
    return range ? range->breakClass : GraphemeBreak::Other;
}

bool isExtendedPictographic(char32_t codePoint)
{
    return findRange(extendedPictographicsTable(), codePoint) != nullptr;
}

bool GraphemeBoundaries::startsCluster(char32_t codePoint)
{
    using enum GraphemeBreak;
    const GraphemeBreak next = graphemeBreak(codePoint);
    const bool pictographic = isExtendedPictographic(codePoint);

    bool starts = true;
    if (m_started) {
        const GraphemeBreak p = m_previous;
        const auto control = [](GraphemeBreak c) { return c == CR || c == LF || c == Control; };
        if (p == CR && next == LF)
            starts = false;
        else if (control(p) || control(next))
            starts = true;
        else if (p == L && (next == L || next == V || next == LV || next == LVT))
            starts = false;
        else if ((p == LV || p == V) && (next == V || next == T))
            starts = false;
        else if ((p == LVT || p == T) && next == T)
            starts = false;
        else if (next == Extend || next == ZWJ || next == SpacingMark)
            starts = false;
        else if (p == Prepend)
            starts = false;
        else if (p == ZWJ && pictographic && m_pictographicBeforeLast)
            starts = false;
        else if (p == RegionalIndicator && next == RegionalIndicator)
            starts = m_regionalRun % 2 == 0;
    }

    m_started = true;
    m_previous = next;
    m_regionalRun = next == RegionalIndicator ? m_regionalRun + 1 : 0;
    m_pictographicBeforeLast = m_pictographicTail;
    if (next != Extend)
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
