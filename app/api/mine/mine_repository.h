#pragma once

#include "app/api/client/display_cache_loader.h"
#include "app/models/mine/mine_profile.h"

#include <QStringList>
#include <qcoro/qcorotask.h>
#include <stdexcept>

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

    // Files a creator application under "Idempotency-Key" `key` (a retry of
    // the same form repeats it); the intro goes trimmed. Answers the filed
    // application. Fails at once unless implemented, so a test double
    // overrides only what its test uses.
    virtual QCoro::Task<MineCreatorApplication>
    createCreatorApplication([[maybe_unused]] QString key, [[maybe_unused]] QStringList interestIds,
                             [[maybe_unused]] QString intro,
                             [[maybe_unused]] QStringList portfolioAssetIds)
    {
        throw std::logic_error("MineRepository::createCreatorApplication is not implemented");
    }
};

} // namespace orvat
