#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// The sign-out's clean-up, with the steps of every area that keeps state for
// the signed-in account.
std::vector<Override> accountStateWiring();

} // namespace orvat
