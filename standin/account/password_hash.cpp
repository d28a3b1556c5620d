/*
 * Turns a password into a salted PBKDF2 string and checks a password against such a string. Both
 * directions go through derive, and the stored string carries the salt and round count that verify
 * needs to repeat the calculation. The password rule at the end stands apart: neither make nor
 * verify applies it.
 */
#include "password_hash.h"

#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <stdexcept>

namespace orvat::standin {

namespace {
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString &password, const QByteArray &salt, int rounds)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    // OpenSSL returns 1 on success. Throwing otherwise keeps the zero-filled buffer from being
    // used as a hash.
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          static_cast<int>(salt.size()), rounds, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}
} // namespace

QString PasswordHash::make(const QString &password, int rounds)
{
    // A new salt on each call lets the same password give different strings.
    const QByteArray salt = SecureRandom::bytes(16);
    return QStringList{kScheme, QString::number(rounds), Base64::encode(salt),
                       Base64::encode(derive(password, salt, rounds))}
        .join(QLatin1Char('$'));
}

bool PasswordHash::verify(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    const auto salt = Base64::decode(parts[2]);
    const auto expected = Base64::decode(parts[3]);
    // The upper bound limits the work one stored value can demand. The length must match because
    // the comparison below reads kHashBytes from both buffers.
    if (!ok || rounds < 1 || rounds > 10'000'000 || !salt || !expected ||
        expected->size() != kHashBytes)
        return false;
    const QByteArray actual = derive(password, *salt, rounds);
    // Unlike memcmp, the time this takes does not depend on where the bytes differ.
    return CRYPTO_memcmp(actual.constData(), expected->constData(), kHashBytes) == 0;
}

bool isAcceptablePassword(const QString &password)
{
    if (password.size() < 8 || password.size() > 64)
        return false;
    bool letter = false;
    bool digit = false;
    // Other characters are allowed but count as neither letter nor digit.
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digit = true;
        else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            letter = true;
    }
    return letter && digit;
}

} // namespace orvat::standin
