#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace orvat::standin {

// What an IM user signature vouches for.
struct UserSigClaims
{
    qint64 sdkAppId = 0;
    QString imUserId;
    qint64 expiresAtEpochSeconds = 0;

    friend bool operator==(const UserSigClaims &, const UserSigClaims &) = default;
};

// Makes the `user_sig` of an IM session. The IM service checks it at login,
// so whoever runs both sides gives the server an issuer whose signatures the
// IM side can verify.
using UserSigIssuer = std::function<QString(const UserSigClaims &)>;

// The default issuer: "v1." + base64url(JSON claims) + "." + base64url of the
// HMAC-SHA256 of what precedes the last dot, under a secret key.
class HmacUserSig
{
public:
    static UserSigIssuer issuer(QByteArray secret);
    // The claims of a signature made under `secret`, when it is intact and not
    // expired at `nowEpochSeconds`; nothing otherwise.
    static std::optional<UserSigClaims> verify(const QByteArray &secret, const QString &userSig,
                                               qint64 nowEpochSeconds);
    // A fresh random key of 32 bytes.
    static QByteArray newSecret();
};

} // namespace orvat::standin
