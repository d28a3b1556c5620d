/*
 * Hashes bytes in one OpenSSL call; the hex forms build on the raw digest, so a library failure
 * reaches their callers as the same exception.
 */
#include "sha256.h"

#include "crypto_exception.h"

#include <openssl/evp.h>

namespace orvat {

QByteArray Sha256::digest(QByteArrayView bytes)
{
    QByteArray out(DigestSize, Qt::Uninitialized);
    unsigned int length = 0;
    // EVP_Digest reads nothing when the size is 0, but wants a non-null pointer.
    static const char empty = 0;
    const void *data = bytes.isEmpty() ? &empty : bytes.data();
    // A length other than 32 is a failure too, since the buffer starts out uninitialized.
    if (EVP_Digest(data, size_t(bytes.size()), reinterpret_cast<unsigned char *>(out.data()),
                   &length, EVP_sha256(), nullptr) != 1 ||
        length != DigestSize)
        throw CryptoException(CryptoError::Backend);
    return out;
}

QString Sha256::hex(QByteArrayView bytes)
{
    return QString::fromLatin1(digest(bytes).toHex());
}

QString Sha256::hexOfUtf8(QStringView text)
{
    return hex(text.toUtf8());
}

} // namespace orvat
