#pragma once

#include <QString>
#include <stdexcept>

namespace orvat {

// A value handed to a function that it cannot accept. `message` is user-facing.
class ArgumentError : public std::invalid_argument
{
public:
    ArgumentError(QString value, QString name, QString message)
        : std::invalid_argument(message.toStdString())
        , m_value(std::move(value))
        , m_name(std::move(name))
        , m_message(std::move(message))
    {}

    const QString &value() const { return m_value; }
    const QString &name() const { return m_name; }
    const QString &message() const { return m_message; }

private:
    QString m_value;
    QString m_name;
    QString m_message;
};

} // namespace orvat
