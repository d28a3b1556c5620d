#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

// A sign-in or session operation asked for in a state that does not allow it
// (no ticked agreement, a marker that did not stick). The message is a fixed
// English technical text; screens guard against these before they can happen.
class AuthStateError : public std::runtime_error
{
public:
    explicit AuthStateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvat
