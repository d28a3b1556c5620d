#include "base64.h"

namespace orvat {
namespace {

enum class Alphabet { Standard, Url };

int sextet(char16_t c, Alphabet alphabet)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == (alphabet == Alphabet::Standard ? u'+' : u'-'))
        return 62;
    if (c == (alphabet == Alphabet::Standard ? u'/' : u'_'))
        return 63;
    return -1;
}

std::optional<QByteArray> decodeWith(QStringView text, Alphabet alphabet)
{
    qsizetype length = text.size();
    if (text.endsWith(u'=')) {
        // Padding only completes the last group of four.
        if (length % 4 != 0)
            return std::nullopt;
        length -= text.endsWith(u"==") ? 2 : 1;
    }
    if (length % 4 == 1)
        return std::nullopt; // six bits cannot end a byte

    QByteArray out;
    out.reserve(length / 4 * 3 + 2);
    quint32 buffer = 0;
    int bits = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int value = sextet(text[i].unicode(), alphabet);
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 6) | quint32(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    // Left-over bits are padding of the last byte and must be zero, so every
    // byte string has exactly one accepted spelling (give or take the "=").
    if ((buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

} // namespace

QString Base64::encode(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toBase64(QByteArray::Base64Encoding));
}

std::optional<QByteArray> Base64::decode(QStringView text)
{
    return decodeWith(text, Alphabet::Standard);
}

QString Base64::encodeUrl(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding |
                                                            QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> Base64::decodeUrl(QStringView text)
{
    return decodeWith(text, Alphabet::Url);
}

} // namespace orvat
