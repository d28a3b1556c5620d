#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Shows "黑名单管理" over the page of `context`; completes when it closes.
QCoro::Task<> pushBlockedUsersPage(QWidget *context);

} // namespace orvat
