/*
 * Returns the build's fixed settings: the service addresses come from preprocessor macros, the
 * rest are literals here. The timeout is kept as text and passes through the parser on each call.
 */
#include "app_config.h"

namespace orvat {

QString AppConfig::apiBaseUrl()
{
    return QStringLiteral(SORVANE_API_BASE_URL);
}

QString AppConfig::publicWebBaseUrl()
{
    return QStringLiteral(SORVANE_PUBLIC_WEB_BASE_URL);
}

QString AppConfig::imServiceUrl()
{
    // Trimmed so that a macro holding only spaces counts as empty, meaning no service.
    return QStringLiteral(SORVANE_IM_SERVICE_URL).trimmed();
}

QString AppConfig::appVersion()
{
    return QStringLiteral("1.0.3");
}

QString AppConfig::channel()
{
    return QStringLiteral("prod");
}

QString AppConfig::platform()
{
    return QStringLiteral("macos");
}

QString AppConfig::environment()
{
    return QStringLiteral("prod");
}

QString AppConfig::networkTimeoutText()
{
    return QStringLiteral("15000");
}

std::optional<std::chrono::milliseconds> AppConfig::networkTimeout()
{
    return parseNetworkTimeout(networkTimeoutText());
}

std::chrono::milliseconds AppConfig::replyDeadline()
{
    return std::chrono::minutes(2);
}

std::optional<std::chrono::milliseconds> AppConfig::parseNetworkTimeout(const QString &text)
{
    bool ok = false;
    const qint64 millis = text.trimmed().toLongLong(&ok);
    // " 15000 " gives 15 seconds, while "15s", "0" and "-5" give no limit.
    if (!ok || millis <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(millis);
}

} // namespace orvat
