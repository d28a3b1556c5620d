#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// With `--seed-large`, the demo account 13800000001 also gets long
// collections: kLargeOwnPosts posts of its own (every fourth in a community it
// joined, when it joined one) and follows the 1 000 large creators.
inline constexpr int kLargeOwnPosts = 1000;

// Adds them once; nothing without the large creators.
void seedLargeCollections(World &world, qint64 now);

} // namespace orvat::standin
