#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace orvat {

// SHA-256 digests; hex forms are 64 lower-case characters.
class Sha256
{
public:
    static constexpr qsizetype DigestSize = 32;

    static QByteArray digest(QByteArrayView bytes);
    static QString hex(QByteArrayView bytes);
    // Digest of the text's UTF-8 bytes.
    static QString hexOfUtf8(QStringView text);
};

} // namespace orvat
