#pragma once

#include "framework/async/clock.h"

#include <QStringList>
#include <memory>

namespace orvat {

enum class MessageAlertResult {
    soundDisabled,
    notConnected,
    preferencesSuppressed,
    preferencesUnavailable,
    foregroundSuppressed,
    permissionDenied,
    playbackRequested,
    playbackFailed,
    notificationRequested,
    notificationFailed,
};

QString messageAlertResultName(MessageAlertResult result);

// The last few message-alert decisions, for the diagnostics report. An alert
// records the epoch it started under; a decision from before the last clear
// is dropped.
class MessageAlertDiagnostics
{
public:
    static constexpr int kLimit = 5;

    explicit MessageAlertDiagnostics(std::shared_ptr<Clock> clock);

    qint64 epoch() const { return m_epoch; }
    void record(MessageAlertResult result, qint64 epoch);
    // The lines joined by "\n"; "无近期提醒记录" when there are none.
    QString summary() const;
    void clear();

private:
    std::shared_ptr<Clock> m_clock;
    QStringList m_lines;
    qint64 m_epoch = 0;
};

} // namespace orvat
