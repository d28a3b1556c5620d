#pragma once

#include "unicode_tables.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Our own Unicode 13.0 routines over the generated tables. Platform text
// libraries are not used: they carry other Unicode versions, and a name's key
// must not change with the machine it is computed on.
namespace orvat::unicode {

// The code points of a UTF-16 text; none when a surrogate is unpaired.
std::optional<std::u32string> toCodePoints(QStringView text);
QString fromCodePoints(std::u32string_view codePoints);

// The Unicode White_Space property.
bool isWhiteSpace(char32_t codePoint);
std::u32string_view trimWhiteSpace(std::u32string_view text);

int combiningClass(char32_t codePoint);

// Normalization Form C.
std::u32string toNfc(std::u32string_view text);

// Full case folding, code point by code point; the result is not normalised.
std::u32string caseFold(std::u32string_view text);

// toNfc(caseFold(text)) for a text already in Form C, normalising again only
// the stretches folding changed.
std::u32string caseFoldNfc(std::u32string_view nfcText);

GraphemeBreak graphemeBreak(char32_t codePoint);
bool isExtendedPictographic(char32_t codePoint);

// Feeds a text code point by code point and tells where extended grapheme
// clusters begin. Keeps what the rules look back at as state, so a long run
// of regional indicators or extending marks costs linear time.
class GraphemeBoundaries
{
public:
    // Whether a cluster begins at this code point, the next of the text.
    bool startsCluster(char32_t codePoint);

private:
    friend int countGraphemeClusters(std::u32string_view text);
    // The same, from the code point's break class and whether it is
    // Extended_Pictographic.
    bool advance(GraphemeBreak next, bool pictographic);

    bool m_started = false;
    GraphemeBreak m_previous = GraphemeBreak::Other;
    int m_regionalRun = 0;                 // regional indicators ending at the previous one
    bool m_pictographicTail = false;       // the text so far ends in Extended_Pictographic Extend*
    bool m_pictographicBeforeLast = false; // the same, one code point earlier
};

int countGraphemeClusters(std::u32string_view text);

std::size_t utf8Length(std::u32string_view text);

} // namespace orvat::unicode
