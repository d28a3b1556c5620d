#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace orvat {

class MineSettingRow;

// "登录设备管理": the computer the user is signed in on, and the empty list of
// other devices. It reads nothing from the service and offers no actions.
class LoginDeviceManagementPage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginDeviceManagementPage(QWidget *parent = nullptr);

    MineSettingRow *currentDeviceRow() const { return m_current; }

    // The line under "当前电脑": the running system's own name.
    static QString currentDeviceLine();

private:
    MineSettingRow *m_current;
};

// Shows "登录设备管理" over the page of `context`; completes when it closes.
QCoro::Task<> pushLoginDeviceManagementPage(QWidget *context);

} // namespace orvat
