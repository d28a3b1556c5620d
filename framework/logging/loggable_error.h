#pragma once

#include <QString>
#include <exception>

namespace orvat {

// An error that can describe itself in a log line without user data, server
// texts, paths with tokens or secrets.
class LoggableError
{
public:
    virtual ~LoggableError() = default;
    virtual QString logText() const = 0;
};

// What a log line may say about an error: its own log text when it offers
// one, else only its type ("std::runtime_error"). An arbitrary what() may
// carry a server's message, a request path or bytes of a stored secret.
QString errorLogText(const std::exception &error);
QString errorLogText(std::exception_ptr error);

} // namespace orvat
