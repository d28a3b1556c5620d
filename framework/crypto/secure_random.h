#pragma once

#include <QByteArray>

namespace orvat {

// Cryptographically secure random values from the system source. A failing
// source raises CryptoException(RandomUnavailable); there is no weaker fallback.
class SecureRandom
{
public:
    static QByteArray bytes(qsizetype count);
    static quint32 nextUInt32();
    static quint64 nextUInt64();
};

} // namespace orvat
