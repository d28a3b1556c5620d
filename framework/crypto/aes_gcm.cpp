/*
 * Encrypts and decrypts whole messages with AES-256-GCM through OpenSSL's EVP calls. seal() and
 * open() both take a keyed context from start(), then pass update() the associated data and after
 * it the text. seal() reads the tag once the message is finalised, while open() sets it
 * beforehand, since finalising is what compares it. A failed EVP call surfaces as CryptoException.
 */
#include "aes_gcm.h"

#include "crypto_exception.h"
#include "secure_random.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace orvat {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

enum class Direction { Encrypt, Decrypt };

// Success is exactly 1; zero and negative results both count as failure.
void check(int result)
{
    if (result != 1)
        throw CryptoException(CryptoError::Backend);
}

const unsigned char *bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

// GCM authenticates at most 2^36 - 32 bytes of plaintext in one message.
constexpr qint64 MaxMessageSize = (qint64(1) << 36) - 32;

CipherContext start(Direction direction, QByteArrayView key, QByteArrayView nonce)
{
    // EVP takes bare pointers without lengths, so a short key or nonce would be read past its end.
    if (key.size() != AesGcm::KeySize)
        throw CryptoException(CryptoError::InvalidKey);
    if (nonce.size() != AesGcm::NonceSize)
        throw CryptoException(CryptoError::InvalidNonce);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        throw CryptoException(CryptoError::Backend);
    const int encrypt = direction == Direction::Encrypt ? 1 : 0;
    // The cipher is chosen without key or nonce first, because the nonce length must be set before
    // the second init hands the nonce over.
    check(EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt));
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr));
    check(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce), encrypt));
    return ctx;
}

// Feeds `input` in pieces the int-sized EVP interface can take; with a null
// `output` the bytes are associated data.
void update(EVP_CIPHER_CTX *ctx, QByteArrayView input, char *output)
{
    qsizetype offset = 0;
    while (offset < input.size()) {
        // A 3 GiB input goes in as three chunks of 1,073,741,823 bytes and one of 3; an empty
        // input makes no call.
        const int chunk = int(std::min<qsizetype>(input.size() - offset, INT_MAX / 2));
        int written = 0;
        auto *out = output ? reinterpret_cast<unsigned char *>(output + offset) : nullptr;
        check(EVP_CipherUpdate(ctx, out, &written, bytesOf(input) + offset, chunk));
        // GCM gives out one byte for each byte taken in, which is why one offset serves both
        // buffers.
        if (output && written != chunk)
            throw CryptoException(CryptoError::Backend);
        offset += chunk;
    }
}

} // namespace

QByteArray SealedBox::combined() const
{
    return nonce + ciphertext + tag;
}

std::optional<SealedBox> SealedBox::fromCombined(QByteArrayView bytes)
{
    // The least is 28 bytes, 12 of nonce and 16 of tag around an empty ciphertext; 40 bytes leave
    // 12 of text.
    if (bytes.size() < AesGcm::NonceSize + AesGcm::TagSize)
        return std::nullopt;
    const qsizetype textSize = bytes.size() - AesGcm::NonceSize - AesGcm::TagSize;
    return SealedBox{bytes.first(AesGcm::NonceSize).toByteArray(),
                     bytes.sliced(AesGcm::NonceSize, textSize).toByteArray(),
                     bytes.last(AesGcm::TagSize).toByteArray()};
}

QByteArray AesGcm::generateKey()
{
    return SecureRandom::bytes(KeySize);
}

SealedBox AesGcm::seal(QByteArrayView key, QByteArrayView plaintext, QByteArrayView associatedData)
{
    if (plaintext.size() > MaxMessageSize)
        throw CryptoException(CryptoError::InputTooLarge);
    SealedBox box;
    // Drawn here rather than taken from the caller, because repeating a nonce under one key breaks
    // GCM.
    box.nonce = SecureRandom::bytes(NonceSize);
    const CipherContext ctx = start(Direction::Encrypt, key, box.nonce);
    update(ctx.get(), associatedData, nullptr);
    box.ciphertext = QByteArray(plaintext.size(), Qt::Uninitialized);
    update(ctx.get(), plaintext, box.ciphertext.data());
    int written = 0;
    unsigned char rest[16];
    check(EVP_CipherFinal_ex(ctx.get(), rest, &written));
    if (written != 0)
        throw CryptoException(CryptoError::Backend);
    box.tag = QByteArray(TagSize, Qt::Uninitialized);
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(TagSize), box.tag.data()));
    return box;
}

QByteArray AesGcm::open(QByteArrayView key, const SealedBox &box, QByteArrayView associatedData)
{
    // EVP would accept a shorter, more easily forged tag, and the set-tag call below reads TagSize
    // bytes.
    if (box.tag.size() != TagSize)
        throw CryptoException(CryptoError::InvalidTag);
    if (box.ciphertext.size() > MaxMessageSize)
        throw CryptoException(CryptoError::InputTooLarge);
    const CipherContext ctx = start(Direction::Decrypt, key, box.nonce);
    update(ctx.get(), associatedData, nullptr);
    QByteArray plaintext(box.ciphertext.size(), Qt::Uninitialized);
    update(ctx.get(), box.ciphertext, plaintext.data());
    QByteArray tag = box.tag; // EVP wants a writable buffer
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(TagSize), tag.data()));
    int written = 0;
    unsigned char rest[16];
    // A wrong key, nonce, associated data, ciphertext or tag of the right size shows up only here,
    // and all end in the same error.
    if (EVP_CipherFinal_ex(ctx.get(), rest, &written) != 1 || written != 0) {
        // The bytes were decrypted before the tag was checked; drop them unseen.
        OPENSSL_cleanse(plaintext.data(), size_t(plaintext.size()));
        throw CryptoException(CryptoError::AuthenticationFailed);
    }
    return plaintext;
}

} // namespace orvat
