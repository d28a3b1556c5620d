#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Where the account page's rows lead to pages of the block-list area: each
// pushes its page over the current one and completes when it closes.
QCoro::Task<> openBlockedUsersPage(QWidget *from);
QCoro::Task<> openLoginDeviceManagementPage(QWidget *from);

} // namespace orvat
