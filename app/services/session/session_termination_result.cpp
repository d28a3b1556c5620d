/*
 * Condenses the outcome of a sign-out into the notice for the user; there is none only when the
 * server confirmed and all local steps succeeded.
 */
#include "session_termination_result.h"

namespace orvat {

bool SessionTerminationResult::isLocallyComplete() const
{
    // A clean-up that ended as unknown counts as incomplete, like a failed one.
    return cachesCleared && sessionCleared && imDisconnected &&
           pushCleanup == SessionCleanupStatus::confirmed &&
           notificationCleanup == SessionCleanupStatus::confirmed;
}

std::optional<QString> SessionTerminationResult::noticeMessage() const
{
    const bool local = isLocallyComplete();
    if (serverConfirmed)
        return local ? std::nullopt : std::optional(QStringLiteral("账号已退出"));
    if (!local)
        return QStringLiteral("已退出本机，请联网后重试");
    return QStringLiteral("已退出本机，但服务器未确认会话撤销；联网后请重新登录并退出所有设备");
}

} // namespace orvat
