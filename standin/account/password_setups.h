#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace orvat {
class Clock;
}

namespace orvat::standin {

class Database;

// One-time tokens that let the holder of a verified phone number without an
// account create one by setting a password. Stored only as digests.
class PasswordSetups
{
public:
    PasswordSetups(Database &db, Clock &clock, std::chrono::seconds lifetime);

    struct Issued
    {
        QString token;
        qint64 expiresAt = 0; // ms since the epoch
    };
    Issued issue(const QString &phone);

    // The phone number of an unused, unexpired token, which is used up;
    // nothing for any other token.
    std::optional<QString> redeem(const QString &token);

private:
    Database &m_db;
    Clock &m_clock;
    std::chrono::seconds m_lifetime;
};

} // namespace orvat::standin
