/*
 * Ties a random token to a phone number and later trades the token back for that number. The table
 * holds a digest, so redeem must hash what it is given to find the row, and both methods take the
 * time from the same clock.
 */
#include "password_setups.h"

#include "framework/async/clock.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "framework/crypto/sha256.h"
#include "world/database.h"

namespace orvat::standin {

PasswordSetups::PasswordSetups(Database &db, Clock &clock, std::chrono::seconds lifetime)
    : m_db(db)
    , m_clock(clock)
    , m_lifetime(lifetime)
{}

PasswordSetups::Issued PasswordSetups::issue(const QString &phone)
{
    Issued issued;
    issued.token = QStringLiteral("pst_") + Base64::encodeUrl(SecureRandom::bytes(32));
    // The clock counts milliseconds, so a lifetime of 600 seconds adds 600000.
    issued.expiresAt = m_clock.epochMillis() +
                       std::chrono::duration_cast<std::chrono::milliseconds>(m_lifetime).count();
    m_db.prepare("INSERT INTO password_setups (token_hash, phone, expires_at) VALUES (?1, ?2, ?3)")
        .bindAll(Sha256::hexOfUtf8(issued.token), phone, issued.expiresAt)
        .run();
    return issued;
}

std::optional<QString> PasswordSetups::redeem(const QString &token)
{
    const QString hash = Sha256::hexOfUtf8(token);
    // A token whose expires_at equals the current time is already refused.
    auto row = m_db.prepare("SELECT phone FROM password_setups WHERE token_hash = ?1 "
                            "AND used = 0 AND expires_at > ?2");
    row.bindAll(hash, m_clock.epochMillis());
    if (!row.next())
        return std::nullopt;
    const QString phone = row.text(0);
    // The row is marked, not deleted, and later lookups skip it through used = 0.
    m_db.prepare("UPDATE password_setups SET used = 1 WHERE token_hash = ?1").bind(1, hash).run();
    return phone;
}

} // namespace orvat::standin
