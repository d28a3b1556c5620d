#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace orvat {

// Whether a peer is online, as the IM service reports it.
enum class ImUserPresence { unknown, online, offline, unloggedIn };

// The SDK's status type: 1 online, 2 offline, 3 not logged in, else unknown.
ImUserPresence imUserPresenceFromStatusType(std::optional<qint64> statusType);
QString imUserPresenceName(ImUserPresence presence);

// A presence call the IM service refused.
class ImPresenceException : public std::exception
{
public:
    explicit ImPresenceException(int code);
    int code() const { return m_code; }
    // "IM presence failed (code=<code>)"
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QByteArray m_what;
};

} // namespace orvat
