#pragma once

#include <QString>
#include <algorithm>

namespace orvat {

enum class TextAffinity { Upstream, Downstream };

// Offsets are UTF-16 code units; -1 marks "none".
struct TextRange
{
    int start = -1;
    int end = -1;

    bool isValid() const { return start >= 0 && end >= 0; }
    bool operator==(const TextRange &) const = default;
};

struct TextSelection
{
    int baseOffset = -1;
    int extentOffset = -1;
    TextAffinity affinity = TextAffinity::Downstream;
    bool isDirectional = false;

    static TextSelection collapsed(int offset) { return {offset, offset}; }

    int start() const { return std::min(baseOffset, extentOffset); }
    int end() const { return std::max(baseOffset, extentOffset); }
    bool isCollapsed() const { return baseOffset == extentOffset; }
    bool operator==(const TextSelection &) const = default;
};

// What a text field holds while it is being edited: its text, the selection
// and the range an input method is still composing.
struct TextEditingValue
{
    QString text;
    TextSelection selection;
    TextRange composing;

    bool operator==(const TextEditingValue &) const = default;
};

} // namespace orvat
