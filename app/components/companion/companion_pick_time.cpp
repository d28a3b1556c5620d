/*
 * Converts between UTC instants and Beijing wall-clock values, and asks the user for a date and
 * then a time in that clock. The opening values are computed by a function that gets "now" as an
 * argument, so it depends on no clock itself. The coroutine shows the two dialogs in turn and
 * turns both answers back into one UTC instant.
 */
#include "companion_pick_time.h"

#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/common/pickers/orvat_time_picker.h"
#include "app/core/platform/platform_providers.h"
#include "framework/widgets/provider_scope.h"

#include <QPointer>

namespace orvat {

namespace {

constexpr qint64 beijingOffsetSeconds = 8 * 3600;

QDateTime beijingWall(const QDateTime &instant)
{
    // The wall clock as a UTC date-time, so no zone rule can shift it.
    return instant.toUTC().addSecs(beijingOffsetSeconds);
}

// Falls back to the system clock when the widget has no provider container or the container yields
// no clock.
QDateTime nowUtcFor(const QWidget *context)
{
    if (ProviderContainer *container = ProviderScope::containerOf(context)) {
        if (std::shared_ptr<Clock> clock = container->read(clockProvider))
            return clock->nowUtc();
    }
    return QDateTime::currentDateTimeUtc();
}

} // namespace

QDate companionBeijingDate(const QDateTime &instant)
{
    return beijingWall(instant).date();
}

QTime companionBeijingClock(const QDateTime &instant)
{
    return beijingWall(instant).time();
}

QDateTime companionUtcFromBeijing(QDate date, QTime time)
{
    // The inverse of beijingWall: the wall time is labelled UTC, then moved back 8 hours, so 04:30
    // becomes 20:30 UTC on the day before.
    return QDateTime(date, time, Qt::UTC).addSecs(-beijingOffsetSeconds);
}

CompanionPickTimeStart companionPickTimeStart(const std::optional<QDateTime> &initial,
                                              const QDateTime &nowUtc)
{
    const QDateTime beijingNow = beijingWall(nowUtc);
    const QDateTime start =
        initial && initial->isValid() ? beijingWall(*initial) : beijingNow.addDays(1);
    // Today is the Beijing date, which can be ahead of UTC: at 20:30 UTC it is already the next
    // day there.
    const QDate today = beijingNow.date();
    // Seconds are dropped, so 04:30:45 opens as 04:30.
    const QTime clock(start.time().hour(), start.time().minute());
    return {start.date(), clock, today, today.addDays(365)};
}

QCoro::Task<std::optional<QDateTime>> companionPickTime(const QWidget *context,
                                                        std::optional<QDateTime> initial)
{
    // The widget may be destroyed while a dialog is open, so it is checked again after each wait.
    QPointer<const QWidget> owner(context);
    const CompanionPickTimeStart start = companionPickTimeStart(initial, nowUtcFor(context));
    // A start before today (an old instant) opens at today.
    const QDate initialDate = std::clamp(start.initialDate, start.firstDate, start.lastDate);
    const std::optional<QDate> date =
        co_await showOrvatDatePicker(context, initialDate, start.firstDate, start.lastDate);
    if (!date || !owner)
        co_return std::nullopt;
    auto *timeDialog = new OrvatTimePickerDialog(start.initialTime);
    // The time picker draws no title of its own; its name is what it is for.
    timeDialog->setAccessibleName(QStringLiteral("选择时间"));
    const std::any picked = co_await showOrvatDialog(owner, timeDialog);
    // The pointer form of any_cast gives null instead of throwing when the dialog closed without a
    // time.
    const auto *time = std::any_cast<QTime>(&picked);
    if (!time || !owner)
        co_return std::nullopt;
    co_return companionUtcFromBeijing(*date, *time);
}

} // namespace orvat
