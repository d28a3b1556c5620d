/*
 * Holds the progress and failure notice of home loads. Each change replaces the whole status, so a
 * field that must outlive it is copied from the current state.
 */
#include "home_refresh_status.h"

#include "home_session_key.h"

namespace orvat {

HomeRefreshStatus HomeRefreshStatusController::build()
{
    ref().watch(homeSessionKeyProvider);
    return HomeRefreshStatus();
}

void HomeRefreshStatusController::start()
{
    setState(HomeRefreshStatus{true, std::nullopt, state().retainingPreviousCategory});
}

void HomeRefreshStatusController::startRetainingPreviousCategory()
{
    setState(HomeRefreshStatus{true, std::nullopt, true});
}

void HomeRefreshStatusController::succeed()
{
    setState(HomeRefreshStatus());
}

void HomeRefreshStatusController::fail(const QString &message)
{
    // The flag is carried over because a failed category load still leaves the earlier category's
    // content on screen.
    setState(HomeRefreshStatus{false, message, state().retainingPreviousCategory});
}

void HomeRefreshStatusController::finish()
{
    setState(HomeRefreshStatus{false, state().message, false});
}

} // namespace orvat
