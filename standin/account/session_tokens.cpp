/*
 * Issues, checks and replaces the token pairs of sessions, which are rows of the sessions table.
 * Opening a session inserts a row and then fills it with the digests of freshly minted tokens;
 * authenticating hashes the presented access token and looks for that digest. Refreshing looks its
 * digest up first as a current and then as a previous refresh token, and either rotates the pair
 * or revokes the session. Revoked rows stay in the table, and every lookup by digest filters them
 * out.
 */
#include "session_tokens.h"

#include "framework/async/clock.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "framework/crypto/sha256.h"
#include "framework/json/json.h"
#include "http/api_error.h"
#include "world/database.h"

namespace orvat::standin {

namespace {
// A replay of a lost refresh answer is honoured this long after the rotation.
constexpr qint64 kReplayWindowMs = 120'000;

// No salt goes in: equal tokens must give equal digests, since rows are found by comparing the
// stored hash in the WHERE clause.
QString digest(const QString &token)
{
    return Sha256::hexOfUtf8(token);
}

// Shaped like a JWT so clients can read the account id from its `sub` claim;
// the last part is random and it is checked by lookup, never by its claims.
QString accessTokenFor(qint64 userId, qint64 sessionId, qint64 expiresAtMs)
{
    const Json header = {{"typ", "opaque"}};
    // The exp claim is in whole seconds, the row keeps milliseconds: 1,700,000,000,999 becomes
    // 1,700,000,000, so the claim can lie up to 999 ms before the expiry that authenticate()
    // applies.
    const Json claims = {{"sub", userId}, {"sid", sessionId}, {"exp", expiresAtMs / 1000}};
    return Base64::encodeUrl(toJsonBytes(header)) + QLatin1Char('.') +
           Base64::encodeUrl(toJsonBytes(claims)) + QLatin1Char('.') +
           Base64::encodeUrl(SecureRandom::bytes(32));
}

QString refreshToken()
{
    return QStringLiteral("srt_") + Base64::encodeUrl(SecureRandom::bytes(32));
}
} // namespace

SessionTokens::SessionTokens(Database &db, Clock &clock, Lifetimes lifetimes)
    : m_db(db)
    , m_clock(clock)
    , m_lifetimes(lifetimes)
{}

// Touches no row: the caller must store both digests and expiries, or the returned pair will match
// nothing later.
IssuedTokens SessionTokens::mint(qint64 sessionId, qint64 userId) const
{
    const qint64 now = m_clock.epochMillis();
    IssuedTokens tokens;
    tokens.sessionId = sessionId;
    tokens.userId = userId;
    tokens.accessExpiresAt =
        now + std::chrono::duration_cast<std::chrono::milliseconds>(m_lifetimes.access).count();
    tokens.refreshExpiresAt =
        now + std::chrono::duration_cast<std::chrono::milliseconds>(m_lifetimes.refresh).count();
    tokens.accessToken = accessTokenFor(userId, sessionId, tokens.accessExpiresAt);
    tokens.refreshToken = refreshToken();
    return tokens;
}

IssuedTokens SessionTokens::open(qint64 userId, const std::optional<QString> &deviceId)
{
    // Insert and update are committed together, so the row is not committed while it still holds
    // placeholders.
    Database::Transaction transaction(m_db);
    // The id is known only after the insert; the row starts with placeholder
    // digests that no token can have.
    const QString placeholder = QStringLiteral("pending-") + SecureRandom::bytes(16).toHex();
    m_db.prepare("INSERT INTO sessions (user_id, device_id, created_at, access_hash, "
                 "access_expires_at, refresh_hash, refresh_expires_at) "
                 "VALUES (?1, ?2, ?3, ?4, 0, ?5, 0)")
        .bindAll(userId, deviceId, m_clock.epochMillis(), placeholder + QLatin1Char('a'),
                 placeholder + QLatin1Char('r'))
        .run();
    const qint64 sessionId = m_db.lastInsertId();
    // The access token carries the session id as its sid claim, so it can be minted only after the
    // insert.
    IssuedTokens tokens = mint(sessionId, userId);
    m_db.prepare("UPDATE sessions SET access_hash = ?2, access_expires_at = ?3, "
                 "refresh_hash = ?4, refresh_expires_at = ?5 WHERE id = ?1")
        .bindAll(sessionId, digest(tokens.accessToken), tokens.accessExpiresAt,
                 digest(tokens.refreshToken), tokens.refreshExpiresAt)
        .run();
    transaction.commit();
    return tokens;
}

AuthSession SessionTokens::authenticate(const QString &accessToken) const
{
    auto statement = m_db.prepare("SELECT id, user_id, access_expires_at FROM sessions "
                                  "WHERE access_hash = ?1 AND revoked_at IS NULL");
    statement.bind(1, digest(accessToken));
    if (!statement.next())
        throw ApiError::invalidToken();
    // A token is dead from its expiry millisecond on: with an expiry of 5000 it passes at 4999 and
    // is refused at 5000.
    if (statement.integer(2) <= m_clock.epochMillis())
        throw ApiError::expiredToken();
    return {statement.integer(0), statement.integer(1)};
}

IssuedTokens SessionTokens::rotate(qint64 sessionId, qint64 userId,
                                   const QString &previousRefreshHash, const QString &requestId)
{
    // The new pair overwrites the old one in the same row, so the old access token stops matching
    // at once. Of the replaced tokens only one refresh digest is kept, as previous_refresh_hash.
    // No transaction is opened here; refresh() holds one around the call.
    IssuedTokens tokens = mint(sessionId, userId);
    m_db.prepare("UPDATE sessions SET access_hash = ?2, access_expires_at = ?3, "
                 "refresh_hash = ?4, refresh_expires_at = ?5, previous_refresh_hash = ?6, "
                 "last_refresh_request_id = ?7, rotated_at = ?8 WHERE id = ?1")
        .bindAll(sessionId, digest(tokens.accessToken), tokens.accessExpiresAt,
                 digest(tokens.refreshToken), tokens.refreshExpiresAt, previousRefreshHash,
                 requestId, m_clock.epochMillis())
        .run();
    return tokens;
}

IssuedTokens SessionTokens::refresh(const QString &refreshToken, const QString &requestId)
{
    const QString hash = digest(refreshToken);
    const qint64 now = m_clock.epochMillis();
    Database::Transaction transaction(m_db);

    auto current = m_db.prepare("SELECT id, user_id, refresh_expires_at FROM sessions "
                                "WHERE refresh_hash = ?1 AND revoked_at IS NULL");
    current.bind(1, hash);
    if (current.next()) {
        if (current.integer(2) <= now)
            throw ApiError::expiredToken();
        // The presented digest moves to previous_refresh_hash with the request id beside it, which
        // is how a resend of this same request is recognised below.
        IssuedTokens tokens = rotate(current.integer(0), current.integer(1), hash, requestId);
        transaction.commit();
        return tokens;
    }

    auto previous =
        m_db.prepare("SELECT id, user_id, last_refresh_request_id, rotated_at FROM sessions "
                     "WHERE previous_refresh_hash = ?1 AND revoked_at IS NULL");
    previous.bind(1, hash);
    if (!previous.next())
        throw ApiError::invalidToken();
    const qint64 sessionId = previous.integer(0);
    // For a rotation at 1,000,000 a resend still counts at 1,120,000, but not at 1,120,001.
    if (previous.text(2) == requestId && now - previous.integer(3) <= kReplayWindowMs) {
        // Passing the same old digest again lets the client resend once more if this answer is
        // lost too. rotated_at is renewed, so the replay window starts anew.
        IssuedTokens tokens = rotate(sessionId, previous.integer(1), hash, requestId);
        transaction.commit();
        return tokens;
    }
    revoke(sessionId);
    // Commit before throwing, or the revocation would not be stored.
    transaction.commit();
    throw ApiError::invalidToken();
}

void SessionTokens::revoke(qint64 sessionId)
{
    // The NULL test keeps the time of the first revocation when a session is revoked again.
    m_db.prepare("UPDATE sessions SET revoked_at = ?2 WHERE id = ?1 AND revoked_at IS NULL")
        .bindAll(sessionId, m_clock.epochMillis())
        .run();
}

void SessionTokens::revokeAllOf(qint64 userId)
{
    m_db.prepare("UPDATE sessions SET revoked_at = ?2 WHERE user_id = ?1 AND revoked_at IS NULL")
        .bindAll(userId, m_clock.epochMillis())
        .run();
}

} // namespace orvat::standin
