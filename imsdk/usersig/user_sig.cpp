/*
 * Issues and checks the login signature, a text of three parts joined by dots: version, encoded
 * claims and MAC. Both directions compute the MAC through the same two helpers, so a change to
 * either helper invalidates the signatures already issued. Checking authenticates the text first
 * and reads the claims only afterwards.
 */
#include "user_sig.h"

#include "framework/crypto/base64.h"
#include "framework/json/json.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdexcept>

namespace orvat {

namespace {

const QString kPrefix = QStringLiteral("v1");
// Bounds the decoding and hashing work spent on input that has not been authenticated yet.
constexpr qsizetype kMaxSigLength = 4096;

QByteArray hmacSha256(const QByteArray &secret, const QByteArray &data)
{
    // The buffer has room for the largest digest OpenSSL knows; HMAC reports the length used, 32
    // bytes for SHA-256, and the rest is cut off.
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret.constData(), int(secret.size()),
              reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
              reinterpret_cast<unsigned char *>(out.data()), &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    out.resize(length);
    return out;
}

QByteArray signedPart(const QString &payload)
{
    // The MAC covers the version and the encoded text rather than the JSON, so the checking side
    // never has to reproduce the same JSON bytes.
    return (kPrefix + QLatin1Char('.') + payload).toUtf8();
}

} // namespace

QString issueUserSig(qint64 sdkAppId, const QString &userId, qint64 expiresAtEpochSeconds,
                     const QByteArray &secret)
{
    if (secret.size() < UserSigMinSecretSize)
        throw std::invalid_argument("user signature secret is too short");
    if (sdkAppId < 1 || userId.isEmpty())
        throw std::invalid_argument("user signature needs an app id and a user id");
    OrderedJson claims = OrderedJson::object();
    claims["app"] = sdkAppId;
    claims["user"] = userId.toStdString();
    claims["exp"] = expiresAtEpochSeconds;
    const QString payload = Base64::encodeUrl(toJsonBytes(claims));
    const QString mac = Base64::encodeUrl(hmacSha256(secret, signedPart(payload)));
    return kPrefix + QLatin1Char('.') + payload + QLatin1Char('.') + mac;
}

UserSigVerdict verifyUserSig(const QString &userSig, qint64 sdkAppId, const QString &userId,
                             qint64 nowEpochSeconds, const QByteArray &secret)
{
    UserSigVerdict verdict;
    if (secret.size() < UserSigMinSecretSize || userSig.size() > kMaxSigLength)
        return verdict;
    // The base64url alphabet has no dot, so a well-formed signature splits into exactly three
    // parts.
    const QStringList parts = userSig.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0] != kPrefix)
        return verdict;
    const auto payloadBytes = Base64::decodeUrl(parts[1]);
    const auto mac = Base64::decodeUrl(parts[2]);
    if (!payloadBytes || !mac)
        return verdict;
    const QByteArray expected = hmacSha256(secret, signedPart(parts[1]));
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. It takes the same time wherever the bytes differ, so timing does not tell how much of
    // a guess was right.
    if (mac->size() != expected.size() ||
        CRYPTO_memcmp(mac->constData(), expected.constData(), size_t(expected.size())) != 0) {
        verdict.check = UserSigCheck::badSignature;
        return verdict;
    }
    const auto claims = tryParseJson(*payloadBytes);
    if (!claims || !claims->is_object())
        return verdict;
    const auto app = claims->find("app");
    const auto user = claims->find("user");
    const auto exp = claims->find("exp");
    if (app == claims->end() || !app->is_number_integer() || user == claims->end() ||
        !user->is_string() || exp == claims->end() || !exp->is_number_integer())
        return verdict;
    // Set before the remaining checks, so the caller also gets the expiry for otherApp, otherUser
    // and expired. The expiry second itself no longer counts: with exp 1000, a login at 999 is
    // valid and one at 1000 is expired.
    verdict.expiresAtEpochSeconds = exp->get<qint64>();
    if (app->get<qint64>() != sdkAppId)
        verdict.check = UserSigCheck::otherApp;
    else if (QString::fromStdString(user->get<std::string>()) != userId)
        verdict.check = UserSigCheck::otherUser;
    else if (verdict.expiresAtEpochSeconds <= nowEpochSeconds)
        verdict.check = UserSigCheck::expired;
    else
        verdict.check = UserSigCheck::valid;
    return verdict;
}

} // namespace orvat
