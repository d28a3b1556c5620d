#pragma once

#include "desktop_social_event.h"
#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// What the poll asks of the rest of the app; the provider that makes the
// sync fills these for the session it belongs to.
struct DesktopSocialSyncActions
{
    // One page after `cursor` (none: where the feed stands now).
    std::function<QCoro::Task<DesktopSocialPage>(std::optional<QString> cursor,
                                                 CancellationToken cancel)>
        fetch;
    // Reloads the lists the event's destination concerns.
    std::function<QCoro::Task<>(DesktopSocialEvent event)> refreshForEvent;
    // Reloads the message centre's counters.
    std::function<QCoro::Task<>()> refreshSummary;
    // Sounds and shows the event's notification where the settings allow it.
    std::function<QCoro::Task<>(DesktopSocialEvent event)> notify;
    // The session the sync was made for is still the signed-in one.
    std::function<bool()> isCurrent;
};

// Polls the desktop social feed every 15 seconds, one poll at a time, at
// most 4 pages a tick. Each poll refreshes what the new events concern and
// notifies the latest notifying event per category.
//
// The cursor lives in memory for the session. A poll keeps the cursor it
// moves to and stores it only once its events were refreshed and notified,
// so a failed page leaves the stored cursor where it was and the next tick
// repeats the pages before it. A new session first catches up with the feed:
// until a page says nothing more follows, polls only move the starting
// point, so events older than the session are never notified.
class DesktopSocialNotificationSync
    : public std::enable_shared_from_this<DesktopSocialNotificationSync>
{
public:
    static constexpr std::chrono::seconds kInterval{15};
    static constexpr int kMaxPagesPerPoll = 4;

    DesktopSocialNotificationSync(std::shared_ptr<Clock> clock, DesktopSocialSyncActions actions);
    ~DesktopSocialNotificationSync();

    // Starts the timer and polls at once (nothing when disposed, not current
    // or already started).
    void start();
    // One poll with the summary refresh; while one runs, joins it. Fails with
    // the poll's failure ("Invalid desktop cursor", the fetch's error...).
    QCoro::Task<> trigger();
    void dispose();

    // The stored cursor; none before the first successful poll.
    std::optional<QString> cursor() const { return m_cursor; }
    bool isDisposed() const { return m_disposed; }
    // A poll (or the summary refresh beside it) is still running.
    bool isRunning() const { return m_run.isRunning(); }

private:
    bool active() const;
    static QCoro::Task<> run(std::shared_ptr<DesktopSocialNotificationSync> self);
    static QCoro::Task<> poll(std::shared_ptr<DesktopSocialNotificationSync> self);
    static QCoro::Task<> awaitShared(SharedTask<void> task);

    std::shared_ptr<Clock> m_clock;
    DesktopSocialSyncActions m_actions;
    std::optional<QString> m_cursor;
    bool m_caughtUp = false;
    TimerHandle m_timer;
    bool m_timerStarted = false;
    SingleFlight<void> m_run;
    CancellationToken m_cancel;
    bool m_disposed = false;
};

} // namespace orvat
