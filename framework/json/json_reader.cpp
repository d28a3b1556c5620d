/*
 * Walks JSON text in place without building a tree: the caller opens a container, asks for its
 * next entry, and reads or skips that entry's value before asking again. A cursor, a depth count
 * and a flag for a container just opened are the whole parsing state, so a fault shows only when
 * the cursor gets there, as an exception. The reader points into the caller's bytes, which must
 * outlive it and the views skipValue returns. Calling finish after the outermost value refuses
 * trailing text.
 */
#include "json_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <system_error>

namespace orvat {

namespace {

// Bytes a string holds as they are: printable ASCII but the quote and the
// backslash. Most of a reply's text is these.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    // 0x7F counts as plain too, since JSON bars raw control characters only below 0x20.
    for (int c = 0x20; c < 0x80; ++c)
        plain[size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Expects a code point up to U+10FFFF that is no surrogate, which appendEscape has made sure of.
// U+20AC becomes E2 82 AC.
void appendUtf8(std::string &out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Whether a number that a double cannot hold is too large rather than too
// small: its first significant digit's place plus the exponent is not
// negative. Too small reads as zero and is accepted, as parseJson does.
bool tooLarge(const char *p, const char *end)
{
    if (*p == '-')
        ++p;
    long long intDigits = 0;
    long long index = 0;
    long long place = -1; // of the first significant digit among all digits
    bool fraction = false;
    for (; p != end && (isDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        if (place < 0 && *p != '0')
            place = index;
        ++index;
        if (!fraction)
            ++intDigits;
    }
    // With no digit but zeros the number is zero whatever its exponent, as in 0e999.
    if (place < 0)
        return false;
    long long exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        // The cap keeps an exponent of very many digits from overflowing; its sign is applied
        // afterwards.
        for (; p != end; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), 1'000'000'000LL);
        if (negative)
            exponent = -exponent;
    }
    // 1e400 gives 1 - 1 - 0 + 400 = 400, too large; 0.001e-400 has its first significant digit at
    // place 3 and gives 1 - 1 - 3 - 400 = -403, too small.
    return intDigits - 1 - place + exponent >= 0;
}

} // namespace

JsonReader::JsonReader(QByteArrayView utf8)
    : m_begin(utf8.data())
    , m_pos(utf8.data())
    , m_end(utf8.data() + utf8.size())
{
    if (utf8.startsWith("\xEF\xBB\xBF"))
        m_pos += 3; // a byte order mark, which parseJson skips too
}

// The offset is where the cursor stands, counted from 0, whereas parseJson's errors count from 1.
void JsonReader::fail(const char *what) const
{
    // The offset and the fault only: the text may hold a secret.
    throw JsonFormatError("malformed JSON at byte " + std::to_string(m_pos - m_begin) + ": " +
                          what);
}

void JsonReader::skipWhitespace()
{
    while (m_pos != m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
        ++m_pos;
}

// Leaves the cursor on the character it returns, so that callers can look before they take it.
char JsonReader::next()
{
    skipWhitespace();
    if (m_pos == m_end)
        fail("unexpected end");
    return *m_pos;
}

void JsonReader::expect(char c)
{
    if (next() != c)
        fail("unexpected character");
    ++m_pos;
}

void JsonReader::enter()
{
    // The limit is parseJson's: 256 open containers pass and the 257th fails.
    if (++m_depth > kMaxJsonDepth)
        fail("nested too deeply");
    m_first = true;
}

JsonReader::Kind JsonReader::peek()
{
    switch (next()) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
    case 'f':
        return Kind::Boolean;
    case 'n':
        return Kind::Null;
    default:
        if (*m_pos == '-' || isDigit(*m_pos))
            return Kind::Number;
        fail("unexpected character");
    }
}

void JsonReader::beginObject()
{
    expect('{');
    enter();
}

// Steps to the next entry or past the closing bracket. In [1,2] the first call finds 1 and wants
// no comma, the second passes the comma, the third takes the bracket and answers false. After a
// trailing comma, as in [1,], it answers true, and the read that follows fails on the bracket. A
// value left unread fails the next call, which finds no comma.
bool JsonReader::nextInContainer(char closing)
{
    const char c = next();
    if (c == closing) {
        ++m_pos;
        --m_depth;
        // One flag serves all depths: the container just closed was an entry of the one around it,
        // where a comma must come next.
        m_first = false;
        return false;
    }
    if (!m_first) {
        if (c != ',')
            fail("expected a comma or the container's end");
        ++m_pos;
    }
    m_first = false;
    return true;
}

bool JsonReader::nextMember(std::string &key)
{
    if (!nextInContainer('}'))
        return false;
    if (next() != '"')
        fail("expected a key");
    scanString(&key);
    expect(':');
    return true;
}

void JsonReader::beginArray()
{
    expect('[');
    enter();
}

bool JsonReader::nextElement()
{
    return nextInContainer(']');
}

QString JsonReader::readString()
{
    if (next() != '"')
        fail("expected a string");
    const char *quote = m_pos;
    // Without escapes the bytes between the quotes are already the text: for "abc" the cursor has
    // moved 5 bytes, and 5 - 2 leaves 3. Otherwise a second pass from the quote decodes into
    // m_scratch.
    if (!scanString(nullptr))
        return QString::fromUtf8(quote + 1, m_pos - quote - 2);
    m_pos = quote;
    scanString(&m_scratch);
    return QString::fromStdString(m_scratch);
}

bool JsonReader::scanString(std::string *decoded)
{
    ++m_pos; // the opening quote
    if (decoded)
        decoded->clear();
    bool escaped = false;
    // Start of the bytes not yet copied; they are appended in one go at an escape or the closing
    // quote.
    const char *run = m_pos;
    for (;;) {
        while (m_pos != m_end && kPlain[static_cast<unsigned char>(*m_pos)])
            ++m_pos;
        if (m_pos == m_end)
            fail("unterminated string");
        const auto c = static_cast<unsigned char>(*m_pos);
        if (c == '"')
            break;
        if (c == '\\') {
            if (decoded)
                decoded->append(run, m_pos);
            appendEscape(decoded);
            run = m_pos;
            escaped = true;
            continue;
        }
        if (c < 0x80)
            fail("control character in string");
        // UTF-8 as RFC 3629 has it: no overlong forms, surrogates or values
        // past U+10FFFF.
        int trailing = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // The lead byte narrows the second: E0 80 would be overlong, ED A0 starts a surrogate and
        // F4 90 lies past U+10FFFF. Stray trailing bytes, C0, C1 and F5 upwards match no branch
        // and fail.
        if (c >= 0xC2 && c <= 0xDF) {
            trailing = 1;
        } else if (c == 0xE0) {
            trailing = 2;
            low = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            trailing = 2;
        } else if (c == 0xED) {
            trailing = 2;
            high = 0x9F;
        } else if (c == 0xF0) {
            trailing = 3;
            low = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            trailing = 3;
        } else if (c == 0xF4) {
            trailing = 3;
            high = 0x8F;
        } else {
            fail("invalid UTF-8");
        }
        // Checked before the trailing bytes are read, as the text may end inside a character.
        if (m_end - m_pos <= trailing)
            fail("invalid UTF-8");
        const auto second = static_cast<unsigned char>(m_pos[1]);
        if (second < low || second > high)
            fail("invalid UTF-8");
        for (int i = 2; i <= trailing; ++i) {
            if ((static_cast<unsigned char>(m_pos[i]) & 0xC0) != 0x80)
                fail("invalid UTF-8");
        }
        m_pos += trailing + 1;
    }
    if (decoded)
        decoded->append(run, m_pos);
    ++m_pos; // the closing quote
    return escaped;
}

void JsonReader::appendEscape(std::string *decoded)
{
    ++m_pos; // the backslash
    if (m_pos == m_end)
        fail("unterminated string");
    const char c = *m_pos++;
    char plain = 0;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        plain = c;
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u': {
        unsigned cp = readHex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            fail("lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (m_end - m_pos < 2 || m_pos[0] != '\\' || m_pos[1] != 'u')
                fail("lone high surrogate");
            m_pos += 2;
            const unsigned low = readHex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (decoded)
            appendUtf8(*decoded, cp);
        return;
    }
    default:
        fail("invalid escape");
    }
    if (decoded)
        *decoded += plain;
}

unsigned JsonReader::readHex4()
{
    if (m_end - m_pos < 4)
        fail("unterminated string");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *m_pos++;
        value <<= 4;
        if (isDigit(c))
            value |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= unsigned(c - 'A' + 10);
        else
            fail("invalid escape");
    }
    return value;
}

void JsonReader::skipNumber()
{
    const char *start = m_pos;
    const auto digits = [this] {
        if (m_pos == m_end || !isDigit(*m_pos))
            fail("invalid number");
        while (m_pos != m_end && isDigit(*m_pos))
            ++m_pos;
    };
    // Needs no end check, as peek has already seen a minus sign or a digit here.
    if (*m_pos == '-')
        ++m_pos;
    // A leading zero stands alone: 012 ends after the 0, and the 1 is then refused where a comma,
    // a closing bracket or the end is due.
    if (m_pos != m_end && *m_pos == '0')
        ++m_pos;
    else
        digits();
    bool integer = true;
    if (m_pos != m_end && *m_pos == '.') {
        ++m_pos;
        digits();
        integer = false;
    }
    if (m_pos != m_end && (*m_pos == 'e' || *m_pos == 'E')) {
        ++m_pos;
        if (m_pos != m_end && (*m_pos == '+' || *m_pos == '-'))
            ++m_pos;
        digits();
        integer = false;
    }
    // parseJson keeps an integer of up to 64 bits as it is; anything else
    // becomes a double, and one too large for a double is refused.
    if (integer && m_pos - start <= 19)
        return;
    // Integers of up to 19 characters have returned, as nineteen nines stay below 2^64. The rest
    // is converted only to see whether it fits a double.
    double value = 0;
    const auto [end, error] = std::from_chars(start, m_pos, value);
    if (error == std::errc::result_out_of_range && tooLarge(start, m_pos))
        fail("number out of range");
}

void JsonReader::skipLiteral(const char *word)
{
    // Compares no further than the word, so in truex the x is left for the next step to refuse.
    const auto length = std::ptrdiff_t(std::strlen(word));
    if (m_end - m_pos < length || std::memcmp(m_pos, word, size_t(length)) != 0)
        fail("invalid literal");
    m_pos += length;
}

QByteArrayView JsonReader::skipValue()
{
    const Kind kind = peek();
    // Taken after peek has skipped white space, so the view starts at the value's first byte.
    const char *start = m_pos;
    switch (kind) {
    case Kind::Object:
        beginObject();
        while (nextMember(m_scratch))
            skipValue();
        break;
    case Kind::Array:
        beginArray();
        while (nextElement())
            skipValue();
        break;
    case Kind::String:
        scanString(nullptr);
        break;
    case Kind::Number:
        skipNumber();
        break;
    case Kind::Boolean:
        skipLiteral(*m_pos == 't' ? "true" : "false");
        break;
    case Kind::Null:
        skipLiteral("null");
        break;
    }
    return QByteArrayView(start, m_pos - start);
}

void JsonReader::finish()
{
    skipWhitespace();
    if (m_pos != m_end)
        fail("text after the value");
}

} // namespace orvat
