#pragma once

#include "auth_session.h"

#include <QString>
#include <chrono>
#include <optional>

namespace orvat {
class Clock;
}

namespace orvat::standin {

class Database;

// A fresh pair of tokens of one session. Times are milliseconds since the epoch.
struct IssuedTokens
{
    qint64 sessionId = 0;
    qint64 userId = 0;
    QString accessToken;
    QString refreshToken;
    qint64 accessExpiresAt = 0;
    qint64 refreshExpiresAt = 0;
};

// Sessions and their bearer tokens. Tokens are random and stored only as
// SHA-256 digests; every refresh rotates both tokens of the session.
class SessionTokens
{
public:
    struct Lifetimes
    {
        std::chrono::seconds access;
        std::chrono::seconds refresh;
    };

    SessionTokens(Database &db, Clock &clock, Lifetimes lifetimes);

    IssuedTokens open(qint64 userId, const std::optional<QString> &deviceId);

    // The session of a live access token; ApiError 40101 for an unknown or
    // revoked one, 40102 for an expired one.
    AuthSession authenticate(const QString &accessToken) const;

    // Rotates a session's tokens. A refresh token already rotated away is
    // refused (40101) and ends its session, since someone else holds it, unless
    // it comes back with the same request id shortly after: the client never
    // got the answer, so the pair it missed is replaced by a new one.
    // An expired refresh token is refused with 40102.
    IssuedTokens refresh(const QString &refreshToken, const QString &requestId);

    void revoke(qint64 sessionId);
    void revokeAllOf(qint64 userId);

private:
    IssuedTokens rotate(qint64 sessionId, qint64 userId, const QString &previousRefreshHash,
                        const QString &requestId);
    IssuedTokens mint(qint64 sessionId, qint64 userId) const;

    Database &m_db;
    Clock &m_clock;
    Lifetimes m_lifetimes;
};

} // namespace orvat::standin
