/*
 * Sends lines to the platform log, or to Qt's message handler once the QPointer is null.
 */
#include "logger.h"

#include "engine/platform_log.h"

#include <QDebug>

namespace orvat {

Logger::Logger(PlatformLog *log)
    : m_log(log)
{}

void Logger::log(const QString &tag, const QString &message) const
{
    if (m_log)
        m_log->log(tag, message);
    else
        qInfo().noquote() << "[" + tag + "]" << message;
}

} // namespace orvat
