#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The values the application's container takes over from the start-up
// container it is built in: the host's plug-ins and log, the API bases, the
// clock, and the services that exist once per process (the preferences, the
// secure store, the legal runtime, the current-user manager and the links
// kept while the user could not see them yet).
std::vector<Override> startupInheritance(ProviderContainer &startup);

} // namespace orvat
