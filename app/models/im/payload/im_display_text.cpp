/*
 * Counts, cuts and filters short texts by code point instead of by UTF-16 unit. Counting, cutting
 * and filtering all step with nextIndex, so they agree on where a character ends and none of them
 * splits a surrogate pair.
 */
#include "im_display_text.h"

namespace orvat {

namespace {
// Where the code point at `index` ends; an unpaired surrogate counts as one.
qsizetype nextIndex(QStringView text, qsizetype index)
{
    // The bound check lets a text end in a lone high surrogate without a read past the end.
    if (text.at(index).isHighSurrogate() && index + 1 < text.size() &&
        text.at(index + 1).isLowSurrogate())
        return index + 2;
    return index + 1;
}

char32_t codePointAt(QStringView text, qsizetype index, qsizetype end)
{
    if (end - index == 2)
        return QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
    return text.at(index).unicode();
}

QString mapHidden(const QString &text, QStringView replacement)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = nextIndex(text, i);
        if (isHiddenFormatCharacter(codePointAt(text, i, end)))
            out += replacement;
        else
            out += QStringView(text).mid(i, end - i);
        i = end;
    }
    return out;
}
} // namespace

qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i = nextIndex(text, i))
        ++count;
    return count;
}

QString cutToCodePoints(const QString &text, qsizetype limit)
{
    // The ellipsis takes one place of the limit: with limit 5, "abcdefg" keeps four code points
    // and becomes "abcd…", five in all.
    if (codePointCount(text) <= limit)
        return text;
    qsizetype end = 0;
    for (qsizetype kept = 0; kept < limit - 1 && end < text.size(); ++kept)
        end = nextIndex(text, end);
    return text.left(end) + QStringLiteral("…");
}

bool isHiddenFormatCharacter(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString withoutHiddenFormatCharacters(const QString &text)
{
    // An empty replacement appends nothing, so removal and substitution can share one loop.
    return mapHidden(text, {});
}

QString hiddenFormatCharactersAsSpaces(const QString &text)
{
    return mapHidden(text, u" ");
}

} // namespace orvat
