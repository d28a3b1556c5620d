/*
 * Turns alert outcomes into timestamped text lines, held oldest first in a bounded list. record()
 * adds to the list, summary() joins it and clear() empties it; the epoch ties them together, since
 * a caller has to pass record() the value epoch() gave when its alert began.
 */
#include "message_alert_diagnostics.h"

namespace orvat {

QString messageAlertResultName(MessageAlertResult result)
{
    switch (result) {
    case MessageAlertResult::soundDisabled:
        return QStringLiteral("soundDisabled");
    case MessageAlertResult::notConnected:
        return QStringLiteral("notConnected");
    case MessageAlertResult::preferencesSuppressed:
        return QStringLiteral("preferencesSuppressed");
    case MessageAlertResult::preferencesUnavailable:
        return QStringLiteral("preferencesUnavailable");
    case MessageAlertResult::foregroundSuppressed:
        return QStringLiteral("foregroundSuppressed");
    case MessageAlertResult::permissionDenied:
        return QStringLiteral("permissionDenied");
    case MessageAlertResult::playbackRequested:
        return QStringLiteral("playbackRequested");
    case MessageAlertResult::playbackFailed:
        return QStringLiteral("playbackFailed");
    case MessageAlertResult::notificationRequested:
        return QStringLiteral("notificationRequested");
    case MessageAlertResult::notificationFailed:
        return QStringLiteral("notificationFailed");
    }
    // Reached only for a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new enumerator lacks a case.
    return QString();
}

MessageAlertDiagnostics::MessageAlertDiagnostics(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
{}

void MessageAlertDiagnostics::record(MessageAlertResult result, qint64 epoch)
{
    if (epoch != m_epoch)
        return;
    m_lines.append(m_clock->nowUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                   messageAlertResultName(result));
    // Trims from the front: a sixth record leaves lines two to six.
    while (m_lines.size() > kLimit)
        m_lines.removeFirst();
}

QString MessageAlertDiagnostics::summary() const
{
    if (m_lines.isEmpty())
        return QStringLiteral("无近期提醒记录");
    return m_lines.join(QLatin1Char('\n'));
}

void MessageAlertDiagnostics::clear()
{
    m_lines.clear();
    // A record() still holding the old number now fails its check: after the first clear, 0 is
    // refused and 1 accepted.
    ++m_epoch;
}

} // namespace orvat
