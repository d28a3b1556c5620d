#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// "清空聊天记录？" with "确认清空" and "取消"; true only for "确认清空".
// Escape and a click outside count as "取消".
QCoro::Task<bool> showClearChatHistoryDialog(const QWidget *context);

} // namespace orvat
