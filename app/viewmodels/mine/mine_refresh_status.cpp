/*
 * Holds the mine page's refresh flag and failure notice, and goes back to idle when the session
 * key changes.
 */
#include "mine_refresh_status.h"

#include "mine_session_key.h"

namespace orvat {

MineRefreshStatus MineRefreshStatusController::build()
{
    ref().watch(mineSessionKeyProvider);
    return MineRefreshStatus();
}

void MineRefreshStatusController::start()
{
    setState(MineRefreshStatus{true, std::nullopt});
}

void MineRefreshStatusController::succeed()
{
    setState(MineRefreshStatus());
}

void MineRefreshStatusController::fail()
{
    setState(MineRefreshStatus{false, QStringLiteral("刷新失败，当前展示上次内容")});
}

void MineRefreshStatusController::finish()
{
    // Unlike succeed(), this leaves a message that is already there.
    setState(MineRefreshStatus{false, state().message});
}

} // namespace orvat
