/*
 * Connects two rows of the account page to the functions that push their pages, handing back the
 * tasks those return.
 */
#include "account_security_destinations.h"

#include "app/pages/blocked_users/blocked_users_launch.h"
#include "app/pages/login_devices/login_device_management_page.h"

namespace orvat {

QCoro::Task<> openBlockedUsersPage(QWidget *from)
{
    return pushBlockedUsersPage(from);
}

QCoro::Task<> openLoginDeviceManagementPage(QWidget *from)
{
    return pushLoginDeviceManagementPage(from);
}

} // namespace orvat
