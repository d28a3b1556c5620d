/*
 * Counts the outcomes of guard synchronisation and passes each change to a sink as one JSON line
 * holding an event name and a number. Outcomes accumulate per kind, while the pending job count is
 * a level that is replaced. The provider connects the sink to the logger.
 */
#include "c2c_guard_diagnostics.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/json/json.h"

namespace orvat {

QString c2cGuardDiagnosticName(C2cGuardDiagnostic diagnostic)
{
    switch (diagnostic) {
    case C2cGuardDiagnostic::syncSucceeded:
        return QStringLiteral("syncSucceeded");
    case C2cGuardDiagnostic::syncFailed:
        return QStringLiteral("syncFailed");
    case C2cGuardDiagnostic::cacheRebuilt:
        return QStringLiteral("cacheRebuilt");
    case C2cGuardDiagnostic::persistenceFailed:
        return QStringLiteral("persistenceFailed");
    case C2cGuardDiagnostic::cleanupHistoryFailed:
        return QStringLiteral("cleanupHistoryFailed");
    case C2cGuardDiagnostic::cleanupConversationFailed:
        return QStringLiteral("cleanupConversationFailed");
    case C2cGuardDiagnostic::cleanupCompleted:
        return QStringLiteral("cleanupCompleted");
    case C2cGuardDiagnostic::cleanupPaused:
        return QStringLiteral("cleanupPaused");
    }
    // Reached only for a value outside the enumerators. The switch has no default, so compilers
    // can warn when a new enumerator lacks a name.
    return QString();
}

C2cGuardDiagnostics::C2cGuardDiagnostics(std::function<void(const QString &)> sink)
    : m_sink(std::move(sink))
{}

void C2cGuardDiagnostics::record(C2cGuardDiagnostic diagnostic)
{
    // A missing entry reads as 0, so the first record of a kind writes 1 and the second writes 2.
    const int next = m_counts.value(static_cast<int>(diagnostic)) + 1;
    m_counts.insert(static_cast<int>(diagnostic), next);
    emitRecord(c2cGuardDiagnosticName(diagnostic), next);
}

int C2cGuardDiagnostics::count(C2cGuardDiagnostic diagnostic) const
{
    return m_counts.value(static_cast<int>(diagnostic));
}

void C2cGuardDiagnostics::updatePending(int count)
{
    // With 3 pending, a count of -2 stores and writes 0; a second -2 then equals the stored value
    // and writes nothing.
    const int next = count < 0 ? 0 : count;
    if (next == m_pending)
        return;
    m_pending = next;
    emitRecord(QStringLiteral("pendingJobs"), next);
}

void C2cGuardDiagnostics::emitRecord(const QString &event, int count) const
{
    // An empty std::function would throw when called, so without a sink the counts are kept but
    // not written.
    if (!m_sink)
        return;
    try {
        OrderedJson json = OrderedJson::object();
        json["event"] = toStdString(event);
        json["count"] = count;
        m_sink(QString::fromUtf8(toJsonBytes(json)));
    } catch (...) {
        // Diagnostics never fail their caller.
    }
}

std::shared_ptr<C2cGuardDiagnostics> makeC2cGuardDiagnostics(Ref &ref)
{
    // The value is not used: watching it makes the provider rebuild with a new object when the
    // identity changes.
    ref.watch(sessionIdentityProvider);
    const Logger logger = ref.watch(loggerProvider);
    return std::make_shared<C2cGuardDiagnostics>(
        [logger](const QString &line) { logger.log(QStringLiteral("im.c2c_guard"), line); });
}

} // namespace orvat
