#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace orvat {
class Clock;
}

namespace orvat::standin {

class Database;

// One-time SMS codes per phone number and scene. Nothing is sent anywhere: the
// code is printed on the stand-in's console. Codes are stored salted and hashed.
class SmsCodes
{
public:
    struct Settings
    {
        bool fixedTestCode = false; // every code "123456", no resend wait
        std::chrono::seconds lifetime;
        std::chrono::seconds resendInterval;
    };

    SmsCodes(Database &db, Clock &clock, Settings settings,
             std::function<void(const QString &)> console);

    // Makes a new code for the number and scene, replacing an earlier one.
    // Refuses (429 42901) a second request within the resend interval.
    void send(const QString &phone, const QString &scene);

    // Uses up a matching, unexpired code. A wrong code is refused (400 40002)
    // and counts; the fifth wrong try discards the code (429 42902).
    void consume(const QString &phone, const QString &scene, const QString &code);

    // Says on the console that no code went out for a number (a reset asked
    // for a number without an account), so a demo user is not left waiting.
    void noteNotSent(const QString &phone, const QString &scene, const QString &why);

private:
    QString newCode() const;

    Database &m_db;
    Clock &m_clock;
    Settings m_settings;
    std::function<void(const QString &)> m_console;
};

} // namespace orvat::standin
