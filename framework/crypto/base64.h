#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace orvat {

// Base64 in the two alphabets of RFC 4648. Decoding is strict: a character
// outside the alphabet (white space included), misplaced or wrong "=" padding,
// an impossible length or non-zero unused bits give nullopt. Both decoders
// accept the text with or without its "=" padding.
class Base64
{
public:
    // Standard alphabet ("+", "/"), padded.
    static QString encode(QByteArrayView bytes);
    static std::optional<QByteArray> decode(QStringView text);

    // URL-safe alphabet ("-", "_"), unpadded.
    static QString encodeUrl(QByteArrayView bytes);
    static std::optional<QByteArray> decodeUrl(QStringView text);
};

} // namespace orvat
