/*
 * Each timer tick or outside call goes through trigger(), where one shared run at a time pairs a
 * feed poll with a summary refresh. The poll works on local copies of the cursor and the caught-up
 * flag, checks the pages it fetches, gathers the latest events, hands them to the refresh and
 * notify actions, and writes the copies back as its last step. The object must already be owned by
 * a shared_ptr when start() or trigger() is called, because both need a pointer to it that a run
 * can keep. After dispose() no poll starts, and a running one stops at its next active() check.
 */
#include "desktop_social_notification_sync.h"

#include "app/core/errors/format_exception.h"
#include "framework/async/spawn.h"

#include <QHash>
#include <QList>

namespace orvat {

namespace {

const QString kInvalidCursor = QStringLiteral("Invalid desktop cursor");

QCoro::Task<> nothing()
{
    co_return;
}

// Latest event per key, keys in the order they first came.
class LatestByKey
{
public:
    void record(const QString &key, const DesktopSocialEvent &event)
    {
        const auto found = m_index.constFind(key);
        if (found != m_index.constEnd()) {
            // A repeated key overwrites its slot in place: recording A, B, A leaves two events,
            // the newer A first and then B.
            m_events[*found] = event;
            return;
        }
        // The size before the append is the index the new event will get, so the insert has to
        // come first.
        m_index.insert(key, m_events.size());
        m_events.append(event);
    }
    const QList<DesktopSocialEvent> &events() const { return m_events; }

private:
    QHash<QString, qsizetype> m_index;
    QList<DesktopSocialEvent> m_events;
};

} // namespace

DesktopSocialNotificationSync::DesktopSocialNotificationSync(std::shared_ptr<Clock> clock,
                                                             DesktopSocialSyncActions actions)
    : m_clock(std::move(clock))
    , m_actions(std::move(actions))
{}

DesktopSocialNotificationSync::~DesktopSocialNotificationSync()
{
    m_timer.cancel();
}

bool DesktopSocialNotificationSync::active() const
{
    // An isCurrent that was left unset counts as current.
    return !m_disposed && (!m_actions.isCurrent || m_actions.isCurrent());
}

void DesktopSocialNotificationSync::start()
{
    if (!active() || m_timerStarted)
        return;
    m_timerStarted = true;
    // The timer holds only a weak pointer; a strong one would keep alive the very object whose
    // destructor cancels the timer.
    const std::weak_ptr<DesktopSocialNotificationSync> weak = weak_from_this();
    m_timer = m_clock->repeating(kInterval, [weak] {
        if (const auto self = weak.lock())
            spawn(self->trigger(), QStringLiteral("desktop.social.poll"));
    });
    spawn(trigger(), QStringLiteral("desktop.social.poll"));
}

QCoro::Task<> DesktopSocialNotificationSync::trigger()
{
    if (!active())
        return nothing();
    const std::shared_ptr<DesktopSocialNotificationSync> self = shared_from_this();
    return awaitShared(m_run.start([self] { return run(self); }));
}

void DesktopSocialNotificationSync::dispose()
{
    // Set before the cancellation, so that whatever the cancel wakes already finds active() false.
    m_disposed = true;
    m_timer.cancel();
    m_cancel.cancel();
}

QCoro::Task<> DesktopSocialNotificationSync::awaitShared(SharedTask<void> task)
{
    co_await task;
}

QCoro::Task<>
DesktopSocialNotificationSync::run(std::shared_ptr<DesktopSocialNotificationSync> self)
{
    const SharedTask<void> polling(poll(self));
    const SharedTask<void> summary(self->m_actions.refreshSummary ? self->m_actions.refreshSummary()
                                                                  : nothing());
    std::exception_ptr pollFailure;
    std::exception_ptr summaryFailure;
    // Each failure is held until both tasks have ended, so the run never finishes with one of them
    // still going. When both fail, the poll's failure is the one rethrown.
    try {
        co_await polling;
    } catch (...) {
        pollFailure = std::current_exception();
    }
    try {
        co_await summary;
    } catch (...) {
        summaryFailure = std::current_exception();
    }
    if (pollFailure)
        std::rethrow_exception(pollFailure);
    if (summaryFailure)
        std::rethrow_exception(summaryFailure);
}

QCoro::Task<>
DesktopSocialNotificationSync::poll(std::shared_ptr<DesktopSocialNotificationSync> self)
{
    std::optional<QString> cursor = self->m_cursor;
    bool caughtUp = self->m_caughtUp;
    LatestByKey byDestination;
    LatestByKey notifying;

    // A backlog longer than the limit is spread over several polls: this one stores the cursor it
    // reached, and the next goes on from there.
    for (int page = 0; page < kMaxPagesPerPoll; ++page) {
        if (!self->active())
            co_return;
        const DesktopSocialPage result = co_await self->m_actions.fetch(cursor, self->m_cancel);
        if (!self->active())
            co_return;

        // Having no cursor yet counts as 0, so the order checks below also hold for the first
        // page.
        const QString current = cursor.value_or(QStringLiteral("0"));
        const std::optional<QString> next =
            result.nextCursor ? decimal_text::canonical(*result.nextCursor) : std::nullopt;
        // The cursor may not move back, and it has to move on when more pages follow, or the loop
        // would fetch the same page again. Staying at 120 is fine on a last page.
        if (!next || decimal_text::compare(*next, current) < 0 ||
            (result.hasMore && *next == current))
            throw FormatException(kInvalidCursor);
        // Moving from 100 to 120, sequences 101 and 120 pass, while 100 or 121 fails the poll
        // before anything of this page is recorded.
        for (const DesktopSocialEvent &event : result.items) {
            if (decimal_text::compare(event.sequence, current) <= 0 ||
                decimal_text::compare(event.sequence, *next) > 0)
                throw FormatException(kInvalidCursor);
        }
        cursor = *next;

        if (!caughtUp) {
            // Still catching up with what happened before this session.
            if (!result.hasMore) {
                caughtUp = true;
                break;
            }
            continue;
        }
        for (const DesktopSocialEvent &event : result.items) {
            byDestination.record(event.destinationKey(), event);
            if (event.notify)
                notifying.record(event.category(), event);
        }
        if (!result.hasMore)
            break;
    }

    if (!self->active())
        co_return;
    for (const DesktopSocialEvent &event : byDestination.events()) {
        if (!self->active())
            co_return;
        try {
            co_await self->m_actions.refreshForEvent(event);
        } catch (...) {
            // One list that failed to reload does not keep the others stale.
        }
    }
    for (const DesktopSocialEvent &event : notifying.events()) {
        if (!self->active())
            co_return;
        try {
            co_await self->m_actions.notify(event);
        } catch (...) {
            // One notice that fails to show does not hold back the others.
        }
    }
    if (!self->active())
        co_return;
    // Failed refreshes and notices were swallowed above, so the cursor still moves past their
    // events and later polls do not repeat them.
    self->m_cursor = cursor;
    self->m_caughtUp = caughtUp;
}

} // namespace orvat
