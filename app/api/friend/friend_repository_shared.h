#pragma once

#include "network_friend_repository.h"

namespace orvat {

// What a NetworkFriendRepository's operations share; they hold it, so a
// request outlives neither its client nor its cache.
struct NetworkFriendRepository::Shared
{
    std::shared_ptr<NetworkClient> client;
    std::shared_ptr<FriendListCacheStore> cache;
    TokenReader token;
    ScopeReader scope;
    // The friend-list requests run on it; cancelled when the session ends.
    CancellationToken listRequests;
    bool disposed = false;

    // The scope, or the cancelled error when there is none.
    SessionIdentity requireScope() const;
    // The cancelled error unless the scope is still `expected`.
    void requireSameScope(const SessionIdentity &expected) const;
    std::optional<SessionIdentity> currentScope() const;
    std::optional<qint64> cacheAccountId() const;
};

namespace friendtexts {
inline QString scopeEnded()
{
    return QStringLiteral("登录会话已结束或切换，已停止好友查询");
}
inline QString accountSwitched()
{
    return QStringLiteral("登录账号已切换，请重新加载好友列表");
}
inline QString cacheStateBroken()
{
    return QStringLiteral("好友列表缓存状态异常，请重新加载");
}
inline QString malformedList()
{
    return QStringLiteral("服务器返回的好友列表格式异常");
}
inline QString mistypedList()
{
    return QStringLiteral("服务器返回的好友列表类型异常");
}
} // namespace friendtexts

// GET "/friends" revalidated by entity tag against the account's cached copy.
QCoro::Task<CursorPage<FriendSummary>>
revalidateFriendPage(std::shared_ptr<NetworkFriendRepository::Shared> shared, QString cursor,
                     QString keyword);

} // namespace orvat
