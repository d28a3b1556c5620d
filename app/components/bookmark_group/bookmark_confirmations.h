#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// The kit's alert with `title`, `message` and two buttons, cancel first.
// True only when confirm was pressed; a dismissal or a context that went
// gives false.
QCoro::Task<bool> confirmBookmarkAction(QWidget *context, QString cancelLabel, QString confirmLabel,
                                        QString message, QString title, bool destructive = false);

// The question before leaving a page or sheet. With `sent` (a command of the
// page has no settled outcome): "离开结果核对？"; otherwise whether to drop
// the unsaved `noun`. Buttons "继续编辑" and "离开页面".
QCoro::Task<bool> confirmDiscardBookmarkDraft(QWidget *context, bool sent,
                                              QString noun = QStringLiteral("修改"));

} // namespace orvat
