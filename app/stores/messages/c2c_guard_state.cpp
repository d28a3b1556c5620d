/*
 * Supplies the starting values of the guard providers; watching the session identity makes them
 * start over when it changes.
 */
#include "c2c_guard_state.h"

#include "app/session/session_store.h"

namespace orvat {

C2cGuardSnapshot emptyC2cGuardSnapshot(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return {};
}

QSet<QString> noC2cTerminatedPeers(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return {};
}

bool c2cGuardSyncNotReady(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return false;
}

} // namespace orvat
