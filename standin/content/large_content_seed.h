#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// The content of the large account (`--seed-large`): a creator of its own
// (one of its friends) with 1 000 works that fill the account's following
// feed and the discovery feed, the newest of them carrying 5 000 comments
// (4 500 roots, and 50 replies under each of ten of them).
inline constexpr qint64 kLargeContentCreatorId = 3100;
inline constexpr int kLargeFeedPosts = 1000;
inline constexpr int kLargeThreadComments = 5000;

// Adds it once, in one transaction; nothing without the large account.
void seedLargeContent(World &world, qint64 now);

// The post with the 5 000 comments; 0 without it.
qint64 largeThreadPostId(World &world);

} // namespace orvat::standin
