/*
 * Passes each tagged line to a replaceable sink that is never left empty, since log() calls it
 * unchecked and an empty std::function would throw.
 */
#include "platform_log.h"

#include <cstdio>

namespace orvat {

namespace {
void writeToStderr(const QString &tag, const QString &message)
{
    const QByteArray line = (QStringLiteral("[") + tag + QStringLiteral("] ") + message).toUtf8();
    // Passed as an argument, so percent signs in the text print as they are.
    std::fprintf(stderr, "%s\n", line.constData());
}
} // namespace

PlatformLog::PlatformLog(QObject *parent)
    : QObject(parent)
    , m_sink(writeToStderr)
{}

void PlatformLog::log(const QString &tag, const QString &message) const
{
    m_sink(tag, message);
}

PlatformLog::Sink PlatformLog::setSink(Sink sink)
{
    Sink previous = std::move(m_sink);
    m_sink = sink ? std::move(sink) : Sink(writeToStderr);
    return previous;
}

} // namespace orvat
