/*
 * Builds JSON text by appending to one byte buffer, with no tree in between. Every value and key
 * first passes through separate(), which decides on the comma from two flags, so the caller only
 * has to make the calls in document order. Nesting is not tracked or checked: each begin needs its
 * matching end, and each key exactly one value. Strings are converted from UTF-16 and escaped in a
 * single pass.
 */
#include "chat_json_text.h"

#include <charconv>

namespace orvat {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes `value` quoted and escaped at `out`, which has room for six bytes a
// code unit and two quotes; returns the end.
char *writeString(char *out, QStringView value)
{
    *out++ = '"';
    const char16_t *unit = value.utf16();
    const char16_t *const end = unit + value.size();
    while (unit < end) {
        const char16_t c = *unit++;
        if (c < 0x80) {
            switch (c) {
            case u'"':
                *out++ = '\\';
                *out++ = '"';
                break;
            case u'\\':
                *out++ = '\\';
                *out++ = '\\';
                break;
            case u'\b':
                *out++ = '\\';
                *out++ = 'b';
                break;
            case u'\f':
                *out++ = '\\';
                *out++ = 'f';
                break;
            case u'\n':
                *out++ = '\\';
                *out++ = 'n';
                break;
            case u'\r':
                *out++ = '\\';
                *out++ = 'r';
                break;
            case u'\t':
                *out++ = '\\';
                *out++ = 't';
                break;
            default:
                if (c < 0x20) {
                    *out++ = '\\';
                    *out++ = 'u';
                    *out++ = '0';
                    *out++ = '0';
                    *out++ = kHex[c >> 4];
                    *out++ = kHex[c & 0xf];
                } else {
                    *out++ = char(c);
                }
            }
        } else if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (c < 0xd800 || c > 0xdfff) {
            *out++ = char(0xe0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else if (c < 0xdc00 && unit < end && *unit >= 0xdc00 && *unit <= 0xdfff) {
            // Joins a surrogate pair and steps past its second half. For d83d de00: 0x10000 +
            // (0x3d << 10) + 0x200 = 0x1f600, written as f0 9f 98 80.
            const char32_t point = 0x10000 + ((char32_t(c) - 0xd800) << 10) + (*unit++ - 0xdc00);
            *out++ = char(0xf0 | (point >> 18));
            *out++ = char(0x80 | ((point >> 12) & 0x3f));
            *out++ = char(0x80 | ((point >> 6) & 0x3f));
            *out++ = char(0x80 | (point & 0x3f));
        } else {
            *out++ = '?';
        }
    }
    *out++ = '"';
    return out;
}

} // namespace

void ChatJsonText::clear()
{
    // Unlike clear(), truncating keeps the allocation.
    m_bytes.truncate(0);
    // Back to the state of a new object, so the first value gets no comma.
    m_opening = true;
    m_afterKey = false;
}

void ChatJsonText::separate()
{
    // For {"a":1,"b":2}: key a opens the object and gets no comma, 1 follows its key and gets
    // none, key b gets one, 2 again none.
    if (m_afterKey)
        m_afterKey = false;
    else if (!m_opening)
        m_bytes.append(',');
    m_opening = false;
}

void ChatJsonText::appendLatin1(std::string_view bytes)
{
    m_bytes.append(bytes.data(), qsizetype(bytes.size()));
}

void ChatJsonText::beginObject()
{
    separate();
    m_bytes.append('{');
    m_opening = true;
}

void ChatJsonText::endObject()
{
    m_bytes.append('}');
    // The closed container now counts as a written value of its parent, so the next item gets a
    // comma even if this one was empty. That is why two flags are enough without a stack.
    m_opening = false;
}

void ChatJsonText::beginArray()
{
    separate();
    m_bytes.append('[');
    m_opening = true;
}

void ChatJsonText::endArray()
{
    m_bytes.append(']');
    m_opening = false;
}

void ChatJsonText::key(std::string_view name)
{
    // Keys are our own ASCII names: nothing to escape.
    separate();
    m_bytes.append('"');
    appendLatin1(name);
    m_bytes.append("\":", 2);
    m_afterKey = true;
}

void ChatJsonText::text(QStringView value)
{
    separate();
    const qsizetype start = m_bytes.size();
    // Grows to the worst case first, so writeString needs no bounds checks: three code units
    // reserve 3 * 6 + 2 = 20 bytes. The pointer is taken only after this, because growing may move
    // the buffer.
    m_bytes.resize(start + value.size() * 6 + 2);
    char *const end = writeString(m_bytes.data() + start, value);
    // Cuts off the reserved bytes that were not used; without this they would end up in the text.
    m_bytes.truncate(end - m_bytes.constData());
}

void ChatJsonText::integer(qint64 value)
{
    separate();
    // The longest value, -9223372036854775808, has 20 characters, so to_chars always has room and
    // its error code needs no look.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    appendLatin1(std::string_view(digits, size_t(written.ptr - digits)));
}

void ChatJsonText::flag(bool value)
{
    separate();
    appendLatin1(value ? "true" : "false");
}

void ChatJsonText::null()
{
    separate();
    appendLatin1("null");
}

void ChatJsonText::optionalText(const std::optional<QString> &value)
{
    if (value)
        text(*value);
    else
        null();
}

void ChatJsonText::optionalInteger(const std::optional<qint64> &value)
{
    if (value)
        integer(*value);
    else
        null();
}

void ChatJsonText::json(const Json &value)
{
    separate();
    m_bytes.append(toJsonBytes(value));
}

} // namespace orvat
