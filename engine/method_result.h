#pragma once

#include <QString>
#include <QVariant>

namespace orvat {

// An error a plug-in answers with.
struct PlatformError
{
    QString code;
    QString message;
    QVariant details;
};

enum class MethodStatus {
    Success,
    Error,          // the plug-in answered with a PlatformError
    NotImplemented, // the plug-in does not know the method
    MissingPlugin,  // nobody handles the channel
};

// How a method call ended. Every call ends in exactly one of these.
class MethodResult
{
public:
    static MethodResult success(QVariant value = {});
    static MethodResult error(PlatformError error);
    static MethodResult notImplemented();
    static MethodResult missingPlugin(const QString &channel, const QString &method);

    MethodStatus status() const { return m_status; }
    bool isSuccess() const { return m_status == MethodStatus::Success; }
    const QVariant &value() const { return m_value; }
    const PlatformError &error() const { return m_error; }

private:
    MethodStatus m_status = MethodStatus::Success;
    QVariant m_value;
    PlatformError m_error;
};

} // namespace orvat
