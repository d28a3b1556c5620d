/*
 * Draws random bytes from OpenSSL; the byte array and both integers go through one fill routine,
 * which throws rather than leave a caller with a buffer filled in part.
 */
#include "secure_random.h"

#include "crypto_exception.h"

#include <climits>
#include <cstring>
#include <openssl/rand.h>
#include <stdexcept>

namespace orvat {
namespace {

void fill(void *out, qsizetype count)
{
    auto *cursor = static_cast<unsigned char *>(out);
    while (count > 0) {
        // RAND_bytes takes an int, so a longer request goes in pieces of at most INT_MAX bytes.
        const int chunk = count > INT_MAX ? INT_MAX : int(count);
        if (RAND_bytes(cursor, chunk) != 1)
            throw CryptoException(CryptoError::RandomUnavailable);
        cursor += chunk;
        count -= chunk;
    }
}

} // namespace

QByteArray SecureRandom::bytes(qsizetype count)
{
    if (count < 0)
        throw std::invalid_argument("negative random byte count");
    QByteArray out(count, Qt::Uninitialized);
    fill(out.data(), count);
    return out;
}

quint32 SecureRandom::nextUInt32()
{
    quint32 value = 0;
    fill(&value, sizeof value);
    return value;
}

quint64 SecureRandom::nextUInt64()
{
    quint64 value = 0;
    fill(&value, sizeof value);
    return value;
}

} // namespace orvat
