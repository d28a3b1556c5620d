#pragma once

#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// What the guard lifecycle asks of the conversation and friend lists on
// start and on every return to the foreground. Failures are the caller's to
// ignore.
class C2cGuardListRefresh
{
public:
    virtual ~C2cGuardListRefresh() = default;

    virtual QCoro::Task<> awaitFirstConversationLoad() = 0;
    virtual void refreshLocalState() = 0;
    virtual QCoro::Task<> synchronizeGuards(bool reconcile) = 0;
    virtual QCoro::Task<> synchronizeGroupMemberships() = 0;
    virtual QCoro::Task<> refreshFriends() = 0;
    virtual QCoro::Task<> refreshConversations() = 0;
};

// Nothing to refresh on its own: the top of the app joins it to the
// conversation list, the friend list and the group access store.
std::shared_ptr<C2cGuardListRefresh> makeC2cGuardListRefresh(Ref &ref);
inline const Provider<std::shared_ptr<C2cGuardListRefresh>>
    c2cGuardListRefreshProvider(makeC2cGuardListRefresh);

} // namespace orvat
