#pragma once

#include <QHash>
#include <QString>

namespace orvat {

// The tokens of one session as the token store reads and writes them.
struct AuthTokenSnapshot
{
    QString accessToken;
    QString refreshToken;
    QString nextStep = defaultNextStep(); // the session's pending step
    QString userId;                       // may be empty

    static QString defaultNextStep() { return QStringLiteral("entry_home"); }

    friend bool operator==(const AuthTokenSnapshot &, const AuthTokenSnapshot &) = default;
};

inline size_t qHash(const AuthTokenSnapshot &s, size_t seed = 0)
{
    return qHashMulti(seed, s.accessToken, s.refreshToken, s.nextStep, s.userId);
}

} // namespace orvat
