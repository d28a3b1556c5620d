#pragma once

#include "framework/state/provider.h"
#include "ov_user_manager.h"

#include <memory>

namespace orvat {

// The one current-user manager of the run, storing its copies in the
// preferences.
std::shared_ptr<OVUserManager> makeOVUserManager(Ref &ref);
inline const Provider<std::shared_ptr<OVUserManager>> ovUserManagerProvider(makeOVUserManager);

} // namespace orvat
