#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// The settings pages' one question: an icon badge (a red warning when
// `destructive`, else a green information mark), the title and the message
// centred, then a full-width filled `confirmLabel` above a full-width
// outlined "取消". True only when `confirmLabel` was pressed; "取消", Escape,
// a click outside and the window going all give false.
QCoro::Task<bool> showMineConfirmDialog(const QWidget *context, QString title, QString message,
                                        QString confirmLabel, bool destructive = false);

} // namespace orvat
