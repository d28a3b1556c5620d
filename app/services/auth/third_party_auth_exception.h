#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

// Why an outside sign-in gave no credential, as the toast shows it.
class ThirdPartyAuthException : public std::runtime_error
{
public:
    explicit ThirdPartyAuthException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace orvat
