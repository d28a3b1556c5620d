/*
 * An empty coroutine, so awaiting the request has nothing to wait for.
 */
#include "app_startup_permission_requester.h"

namespace orvat {

QCoro::Task<> PermissionHandlerAppStartupPermissionRequester::request()
{
    co_return;
}

} // namespace orvat
