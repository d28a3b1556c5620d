#pragma once

#include <QByteArray>
#include <QString>

namespace orvat {

// The IM login credential. The REST side issues it for one SDK app, one IM user
// and one expiry; the IM service checks it on every login. It is an HMAC-SHA256
// over those three values with a secret the two sides share:
//   "v1." + base64url(JSON {"app", "user", "exp"}) + "." + base64url(HMAC)
// A secret shorter than MinSecretSize bytes is refused.

inline constexpr qsizetype UserSigMinSecretSize = 16;

// Why a signature was refused (or that it was not).
enum class UserSigCheck {
    valid,
    malformed,    // not a signature of ours at all
    badSignature, // tampered with, or made with another secret
    otherApp,     // made for another SDK app
    otherUser,    // made for another IM user
    expired,
};

struct UserSigVerdict
{
    UserSigCheck check = UserSigCheck::malformed;
    qint64 expiresAtEpochSeconds = 0; // set when the signature itself is sound
};

// Throws std::invalid_argument for a short secret, an app id below 1 or an empty user id.
QString issueUserSig(qint64 sdkAppId, const QString &userId, qint64 expiresAtEpochSeconds,
                     const QByteArray &secret);

UserSigVerdict verifyUserSig(const QString &userSig, qint64 sdkAppId, const QString &userId,
                             qint64 nowEpochSeconds, const QByteArray &secret);

} // namespace orvat
