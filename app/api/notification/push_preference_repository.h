#pragma once

#include "app/models/notification/push_preference.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class PushPreferenceRepository
{
public:
    virtual ~PushPreferenceRepository() = default;
    // GET "/me/push-preferences"; fails with ApiException.
    virtual QCoro::Task<PushPreference> fetch() = 0;
};

// Fresh for every session identity.
std::shared_ptr<PushPreferenceRepository> makePushPreferenceRepository(Ref &ref);
inline const Provider<std::shared_ptr<PushPreferenceRepository>>
    pushPreferenceRepositoryProvider(makePushPreferenceRepository);

} // namespace orvat
