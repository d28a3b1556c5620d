/*
 * Builds the exceptions that plug-in calls end with. A PlatformException carries code, message and
 * details; the unavailable variant derives its code from a Reason and also remembers channel and
 * method.
 */
#include "platform_exception.h"

#include "engine/platform_channels.h"

namespace orvat {

namespace {
// Text for what(): code "failure" with message "disk full" gives "failure: disk full", and an
// empty message gives just "failure".
std::string describe(const QString &code, const QString &message)
{
    return (message.isEmpty() ? code : code + QStringLiteral(": ") + message).toStdString();
}

QString codeOf(PluginUnavailableException::Reason reason)
{
    switch (reason) {
    case PluginUnavailableException::Reason::MissingPlugin:
        return QStringLiteral("missing_plugin");
    case PluginUnavailableException::Reason::NotImplemented:
        return QStringLiteral("not_implemented");
    case PluginUnavailableException::Reason::ServiceUnavailable:
        break;
    }
    return QString::fromLatin1(channels::kErrorUnavailable);
}
} // namespace

// The base class is initialised first, so describe() reads code and message before the members
// move them away.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : std::runtime_error(describe(code, message))
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{}

QString PlatformException::logText() const
{
    return QStringLiteral("PlatformException(%1)").arg(m_code);
}

PluginUnavailableException::PluginUnavailableException(Reason reason, QString channel,
                                                       QString method, QString message)
    : PlatformException(codeOf(reason), std::move(message))
    , m_reason(reason)
    , m_channel(std::move(channel))
    , m_method(std::move(method))
{}

} // namespace orvat
