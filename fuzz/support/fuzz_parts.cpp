/*
 * Splits the input at each separator once, in the constructor; the readers then index the stored
 * parts or join them again.
 */
#include "fuzz_parts.h"

namespace orvat::fuzz {

FuzzParts::FuzzParts(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray mark(separator);
    // "a\n--\nb" finds the mark at 1, stores "a" and goes on from 1 + 4 = 5.
    qsizetype start = 0;
    for (;;) {
        const qsizetype found = input.indexOf(mark, start);
        if (found < 0)
            break;
        m_parts.append(input.mid(start, found - start));
        start = found + mark.size();
    }
    // Runs even with nothing left, so empty input still gives one empty part.
    m_parts.append(input.mid(start));
}

QByteArray FuzzParts::at(qsizetype index) const
{
    return index < m_parts.size() ? m_parts.at(index) : QByteArray();
}

QByteArray FuzzParts::from(qsizetype index) const
{
    QByteArray joined;
    for (qsizetype i = index; i < m_parts.size(); ++i) {
        if (i > index)
            joined += separator;
        joined += m_parts.at(i);
    }
    return joined;
}

} // namespace orvat::fuzz
