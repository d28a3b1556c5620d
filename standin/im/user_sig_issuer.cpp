/*
 * Issues and checks signed, expiring IM login signatures. The issuer encodes the claims as JSON
 * and appends an HMAC over the version and the encoded claims; verify recomputes it under the same
 * secret before reading any claim, and answers every refusal with nullopt.
 */
#include "user_sig_issuer.h"

#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "framework/json/json.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace orvat::standin {

namespace {
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char *>(data.constData()),
              static_cast<size_t>(data.size()), out, &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    return QByteArray(reinterpret_cast<const char *>(out), static_cast<qsizetype>(length));
}

// The version is part of the signed bytes, so changing it breaks the HMAC.
const QByteArray kVersion = QByteArrayLiteral("v1.");
} // namespace

UserSigIssuer HmacUserSig::issuer(QByteArray secret)
{
    // The returned function owns its copy of the secret, so it can outlive the caller's.
    return [secret = std::move(secret)](const UserSigClaims &claims) {
        Json payload = {{"app", claims.sdkAppId},
                        {"uid", toStdString(claims.imUserId)},
                        {"exp", claims.expiresAtEpochSeconds}};
        const QByteArray signedPart = kVersion + Base64::encodeUrl(toJsonBytes(payload)).toLatin1();
        return QString::fromLatin1(signedPart + '.' +
                                   Base64::encodeUrl(hmacSha256(secret, signedPart)).toLatin1());
    };
}

std::optional<UserSigClaims> HmacUserSig::verify(const QByteArray &secret, const QString &userSig,
                                                 qint64 nowEpochSeconds)
{
    if (userSig.size() > 2048)
        return std::nullopt;
    const QByteArray sig = userSig.toLatin1();
    const qsizetype dot = sig.lastIndexOf('.');
    // The last dot must leave room for claims after "v1.": in "v1.abc" it is at 2 and in "v1..abc"
    // at 3, so both are refused.
    if (!sig.startsWith(kVersion) || dot <= kVersion.size())
        return std::nullopt;
    const QByteArray signedPart = sig.left(dot);
    const auto mac = Base64::decodeUrl(QString::fromLatin1(sig.mid(dot + 1)));
    const QByteArray expected = hmacSha256(secret, signedPart);
    // CRYPTO_memcmp reads the same length from both sides, so the sizes must match first. Its time
    // does not depend on where the bytes differ.
    if (!mac || mac->size() != expected.size() ||
        CRYPTO_memcmp(mac->constData(), expected.constData(),
                      static_cast<size_t>(expected.size())) != 0)
        return std::nullopt;
    const auto payloadBytes =
        Base64::decodeUrl(QString::fromLatin1(signedPart.mid(kVersion.size())));
    if (!payloadBytes)
        return std::nullopt;
    const auto payload = tryParseJson(*payloadBytes);
    if (!payload || !payload->is_object())
        return std::nullopt;
    // Presence and types are checked first because get throws on a value of the wrong type, and
    // verify should answer nullopt.
    const auto app = payload->find("app");
    const auto uid = payload->find("uid");
    const auto exp = payload->find("exp");
    if (app == payload->end() || !app->is_number_integer() || uid == payload->end() ||
        !uid->is_string() || exp == payload->end() || !exp->is_number_integer())
        return std::nullopt;
    UserSigClaims claims{app->get<qint64>(), toQString(uid->get<std::string>()),
                         exp->get<qint64>()};
    // The expiry second itself is already too late: a signature with exp 1000 passes at 999 and
    // fails at 1000.
    if (claims.expiresAtEpochSeconds <= nowEpochSeconds)
        return std::nullopt;
    return claims;
}

QByteArray HmacUserSig::newSecret()
{
    return SecureRandom::bytes(32);
}

} // namespace orvat::standin
