#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace orvat {

// One AES-GCM message. Stores keep it either as three fields or as the single
// blob nonce ‖ ciphertext ‖ tag.
struct SealedBox
{
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;

    QByteArray combined() const;
    // Splits nonce ‖ ciphertext ‖ tag; nullopt when too short to hold both.
    static std::optional<SealedBox> fromCombined(QByteArrayView bytes);
};

// AES-256-GCM with a fresh random 12-byte nonce per message and a 16-byte tag.
// Wrong sizes and failed authentication raise CryptoException; `open` never
// returns unauthenticated bytes.
class AesGcm
{
public:
    static constexpr qsizetype KeySize = 32;
    static constexpr qsizetype NonceSize = 12;
    static constexpr qsizetype TagSize = 16;

    // A new key from the secure random source.
    static QByteArray generateKey();

    static SealedBox seal(QByteArrayView key, QByteArrayView plaintext,
                          QByteArrayView associatedData = {});
    static QByteArray open(QByteArrayView key, const SealedBox &box,
                           QByteArrayView associatedData = {});
};

} // namespace orvat
