/*
 * Creates, stores and checks one-time codes, with a row for each phone number and scene. send()
 * tests the resend wait against the stored row, then writes the salted hash of a new code and
 * hands the plain code to the console callback. consume() hashes the given code with the stored
 * salt and compares the results. A match or the last allowed wrong try deletes the row, so nothing
 * is left to match again.
 */
#include "sms_codes.h"

#include "framework/async/clock.h"
#include "framework/crypto/secure_random.h"
#include "framework/crypto/sha256.h"
#include "http/api_error.h"
#include "phone_number.h"
#include "world/database.h"

#include <openssl/crypto.h>

namespace orvat::standin {

namespace {
constexpr int kMaxAttempts = 5;

QString hashOf(const QString &salt, const QString &code)
{
    // The salt is hex text and holds no colon, so the first colon marks where the code begins.
    return Sha256::hexOfUtf8(salt + QLatin1Char(':') + code);
}

// Missing, expired and mistyped codes share this one error, so the answer does not tell them
// apart.
ApiError wrongCode()
{
    return {400, 40002, QStringLiteral("验证码错误或已过期")};
}
} // namespace

SmsCodes::SmsCodes(Database &db, Clock &clock, Settings settings,
                   std::function<void(const QString &)> console)
    : m_db(db)
    , m_clock(clock)
    , m_settings(settings)
    , m_console(std::move(console))
{}

QString SmsCodes::newCode() const
{
    if (m_settings.fixedTestCode)
        return QStringLiteral("123456");
    // Rejection sampling keeps the six digits uniform.
    constexpr quint32 limit = 4'294'000'000u; // a multiple of 1,000,000
    // There are 4,294,967,296 possible values, so a plain modulo would favour results below
    // 967,296. Values from the limit up are drawn again, roughly one in 4,440.
    quint32 value = SecureRandom::nextUInt32();
    while (value >= limit)
        value = SecureRandom::nextUInt32();
    // Zeros pad the text to six places: 1,000,042 leaves 42 and gives "000042".
    return QStringLiteral("%1").arg(value % 1'000'000u, 6, 10, QLatin1Char('0'));
}

void SmsCodes::send(const QString &phone, const QString &scene)
{
    const qint64 now = m_clock.epochMillis();
    auto earlier = m_db.prepare("SELECT sent_at FROM sms_codes WHERE phone = ?1 AND scene = ?2");
    earlier.bindAll(phone, scene);
    const qint64 wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_settings.resendInterval).count();
    // With a wait of 60,000 ms, a request 59,999 ms after the last is refused and one at 60,000
    // passes. A refusal writes nothing, so it does not prolong the wait.
    if (!m_settings.fixedTestCode && earlier.next() && now - earlier.integer(0) < wait)
        throw ApiError(429, 42901, QStringLiteral("验证码发送过于频繁，请稍后再试"));

    const QString code = newCode();
    const QString salt = QString::fromLatin1(SecureRandom::bytes(16).toHex());
    const qint64 lifetime =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_settings.lifetime).count();
    // The new row starts with zero attempts, so a resend also renews the allowed tries.
    m_db.prepare("INSERT OR REPLACE INTO sms_codes (phone, scene, code_hash, salt, sent_at, "
                 "expires_at, attempts) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)")
        .bindAll(phone, scene, hashOf(salt, code), salt, now, now + lifetime)
        .run();
    if (m_console) {
        m_console(QStringLiteral("sms phone=%1 scene=%2 code=%3 valid_minutes=%4")
                      .arg(maskedPhone(phone), scene, code)
                      .arg(m_settings.lifetime.count() / 60));
    }
}

void SmsCodes::consume(const QString &phone, const QString &scene, const QString &code)
{
    Database::Transaction transaction(m_db);
    auto row = m_db.prepare("SELECT code_hash, salt, expires_at, attempts FROM sms_codes "
                            "WHERE phone = ?1 AND scene = ?2");
    row.bindAll(phone, scene);
    if (!row.next() || row.integer(2) <= m_clock.epochMillis())
        throw wrongCode();
    const QByteArray expected = row.text(0).toLatin1();
    const QByteArray actual = hashOf(row.text(1), code).toLatin1();
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must be equal
    // first. Its running time does not depend on where the texts differ.
    const bool matches = expected.size() == actual.size() &&
                         CRYPTO_memcmp(expected.constData(), actual.constData(),
                                       static_cast<size_t>(expected.size())) == 0;
    if (matches) {
        m_db.prepare("DELETE FROM sms_codes WHERE phone = ?1 AND scene = ?2")
            .bindAll(phone, scene)
            .run();
        transaction.commit();
        return;
    }
    // The column counts earlier wrong tries: with 4 stored, this one is the fifth and the row
    // goes.
    if (row.integer(3) + 1 >= kMaxAttempts) {
        m_db.prepare("DELETE FROM sms_codes WHERE phone = ?1 AND scene = ?2")
            .bindAll(phone, scene)
            .run();
        transaction.commit();
        throw ApiError(429, 42902, QStringLiteral("验证码错误次数过多，请重新获取"));
    }
    m_db.prepare("UPDATE sms_codes SET attempts = attempts + 1 WHERE phone = ?1 AND scene = ?2")
        .bindAll(phone, scene)
        .run();
    // The count must be committed before the throw, or wrong tries would not add up.
    transaction.commit();
    throw wrongCode();
}

void SmsCodes::noteNotSent(const QString &phone, const QString &scene, const QString &why)
{
    if (m_console)
        m_console(QStringLiteral("sms phone=%1 scene=%2 not_sent=%3")
                      .arg(maskedPhone(phone), scene, why));
}

} // namespace orvat::standin
