#pragma once

#include <cstdint>
#include <span>

// The six constant tables of our own Unicode routines, generated from the
// Unicode Character Database 13.0.0 into unicode_tables.cpp by
// scripts/generate-unicode-tables.py. Each is sorted by its first field.
namespace orvat::unicode {

// Grapheme_Cluster_Break values; the numbers are those the tables store.
enum class GraphemeBreak : std::uint8_t {
    Other,
    CR,
    LF,
    Control,
    Extend,
    ZWJ,
    RegionalIndicator,
    Prepend,
    SpacingMark,
    L,
    V,
    T,
    LV,
    LVT,
};

// A code point whose canonical combining class is not 0.
struct CombiningClassEntry
{
    char32_t codePoint;
    std::uint8_t combiningClass;
};

// A canonical decomposition applied to the end. Hangul syllables are absent:
// they decompose arithmetically.
struct DecompositionEntry
{
    char32_t codePoint;
    char32_t mapping[4];
    std::uint8_t length;
};

// A primary composite, keyed by first * 2^21 + second.
struct CompositeEntry
{
    std::uint64_t pair;
    char32_t composite;
};

// A full case folding (CaseFolding.txt statuses C and F).
struct CaseFoldingEntry
{
    char32_t codePoint;
    char32_t folding[3];
    std::uint8_t length;
};

// Code points first to last (inclusive) of one break class; any code point
// outside every range is Other.
struct GraphemeBreakRange
{
    char32_t first;
    char32_t last;
    GraphemeBreak breakClass;
};

struct CodePointRange
{
    char32_t first;
    char32_t last;
};

std::span<const CombiningClassEntry> combiningClassesTable(); // 872 entries
std::span<const DecompositionEntry> decompositionsTable();    // 2 061 entries
std::span<const CompositeEntry> compositesTable();            // 941 entries
std::span<const CaseFoldingEntry> caseFoldingsTable();        // 1 490 entries
std::span<const GraphemeBreakRange> graphemeBreaksTable();    // 1 344 ranges
std::span<const CodePointRange> extendedPictographicsTable(); // 78 ranges

} // namespace orvat::unicode
