#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

// Data that arrived in a shape the reader cannot accept. Its message is for
// logs and diagnostics; the REST client shows users its own text instead.
class FormatException : public std::runtime_error
{
public:
    explicit FormatException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A decoder met a value of the wrong type.
class JsonTypeError : public std::runtime_error
{
public:
    explicit JsonTypeError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

} // namespace orvat
