/*
 * Watches the session identity as the mine tab's key, so dependants follow it.
 */
#include "mine_session_key.h"

#include "app/session/session_store.h"

namespace orvat {

MineSessionKey mineSessionKeyOf(Ref &ref)
{
    return ref.watch(sessionIdentityProvider);
}

} // namespace orvat
