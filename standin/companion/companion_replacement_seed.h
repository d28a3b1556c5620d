#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// A running order of 13800000001 served by 13800000005, and the platform's
// offer that 13800000004 ("小周") takes over the rest of it, still to be
// accepted by both. Made once, after the marketplace's own orders.
void seedCompanionReplacement(World &world, qint64 now);

} // namespace orvat::standin
