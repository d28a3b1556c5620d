#pragma once

// An input in parts: the bytes split at every "\n--\n", so that a stored input
// stays readable, one part after the other:
//
//   feed_post
//   --
//   {"id": 1}
//
// Harnesses that read several things (a decoder's name and its JSON, a path
// and a body) take them from here; a missing part reads as empty.

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

namespace orvat::fuzz {

class FuzzParts
{
public:
    FuzzParts(const std::uint8_t *data, std::size_t size);

    QByteArray at(qsizetype index) const;
    qsizetype size() const { return m_parts.size(); }
    // The parts from `index` on, joined again as they came.
    QByteArray from(qsizetype index) const;

    static constexpr char separator[] = "\n--\n";

private:
    QList<QByteArray> m_parts;
};

} // namespace orvat::fuzz
