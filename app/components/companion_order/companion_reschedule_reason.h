#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// A direct demand's reschedule request: the length stays `durationMinutes`
// (no extension), and the dialog asks only for the reason; nothing when left.
QCoro::Task<std::optional<QString>> companionDirectRescheduleReason(const QWidget *context,
                                                                    qint64 durationMinutes);

} // namespace orvat
