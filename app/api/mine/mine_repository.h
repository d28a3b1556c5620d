#pragma once

#include "app/api/client/display_cache_loader.h"
#include "app/models/mine/mine_profile.h"

#include <qcoro/qcorotask.h>

namespace orvat {

// The signed-in user's own account at the service.
class MineRepository
{
public:
    virtual ~MineRepository() = default;

    // The own profile (GET "/me"), served through the display cache of the
    // mine tab; Skip when the answer must be what the service says now.
    virtual QCoro::Task<MineProfile> fetchDisplayProfile(StoredCopies stored) = 0;

    // Ends this device's session at the service; fails with ApiException.
    virtual QCoro::Task<> logout() = 0;
};

} // namespace orvat
