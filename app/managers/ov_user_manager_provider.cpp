/*
 * Makes the manager on top of the preferences store, with the preferences, clock and logger it
 * needs taken from their providers.
 */
#include "ov_user_manager_provider.h"

#include "app/core/platform/platform_providers.h"
#include "shared_preferences_ov_user_persistence.h"

namespace orvat {

std::shared_ptr<OVUserManager> makeOVUserManager(Ref &ref)
{
    auto persistence = std::make_shared<SharedPreferencesOVUserPersistence>(
        ref.watch(preferencesProvider), ref.watch(clockProvider), ref.watch(loggerProvider));
    return std::make_shared<OVUserManager>(std::move(persistence));
}

} // namespace orvat
