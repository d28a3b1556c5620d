#pragma once

#include <QPointer>
#include <QString>

namespace orvat {

class PlatformLog;

// The module's handle on the platform log call. A cheap value; without a
// platform log (early start-up, some tests) lines go to Qt's message handler.
class Logger
{
public:
    Logger() = default;
    explicit Logger(PlatformLog *log);

    void log(const QString &tag, const QString &message) const;

    // What identities, message texts and secrets are written as.
    static QString redacted() { return QStringLiteral("[redacted]"); }

private:
    QPointer<PlatformLog> m_log;
};

} // namespace orvat
