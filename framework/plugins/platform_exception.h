#pragma once

#include "framework/logging/exception_log_text.h"

#include <QString>
#include <QVariant>
#include <stdexcept>

namespace orvat {

// A plug-in's answer that is not the shape its channel promises.
inline constexpr char kInvalidResultCode[] = "invalid_result";

// A method call on a plug-in channel that ended in an error. `code` is the
// plug-in's error code ("failure", "bad_arguments", ...). Logs get the code
// alone: a plug-in's message may name a key or a file.
class PlatformException : public std::runtime_error, public LoggableException
{
public:
    PlatformException(QString code, QString message, QVariant details = {});

    const QString &code() const { return m_code; }
    QString logText() const override;
    const QString &message() const { return m_message; }
    const QVariant &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// The feature behind a channel is not there: nobody handles the channel, the
// plug-in does not know the method, or it answered "unavailable" (the desktop
// service behind it is missing). Catch it before PlatformException to tell
// "unavailable" from a failure.
class PluginUnavailableException : public PlatformException
{
public:
    enum class Reason {
        MissingPlugin,      // no handler on the channel (or the engine is gone)
        NotImplemented,     // the plug-in does not know the method
        ServiceUnavailable, // the plug-in answered "unavailable"
    };

    PluginUnavailableException(Reason reason, QString channel, QString method, QString message);

    Reason reason() const { return m_reason; }
    const QString &channel() const { return m_channel; }
    const QString &method() const { return m_method; }

private:
    Reason m_reason;
    QString m_channel;
    QString m_method;
};

} // namespace orvat
