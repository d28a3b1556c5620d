#pragma once

#include <QString>
#include <exception>

namespace orvat {

// An exception that can describe itself for the log without what it carries
// in the clear (server messages, request paths with tokens, user texts).
class LoggableException
{
public:
    virtual ~LoggableException() = default;
    virtual QString logText() const = 0;
};

// What a log line says about a failure: the exception's logText() when it has
// one, else its type ("std::runtime_error"). Never what(): exception texts
// carry server messages, paths with tokens and file names.
QString exceptionLogText(const std::exception_ptr &error);
QString exceptionLogText(const std::exception &error);

} // namespace orvat
