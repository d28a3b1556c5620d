#pragma once

#include "framework/state/provider.h"

#include <vector>

namespace orvat {

// Help and feedback joined across the layers: the opener the sign-in page and
// the diagnostics dialog call builds the real page, and the feedback
// repository takes its purpose proofs from the legal runtime.
std::vector<Override> feedbackWiring();

} // namespace orvat
