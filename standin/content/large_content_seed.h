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
// Also adds the large creators below.
void seedLargeContent(World &world, qint64 now);

// 1 000 more creators (5001 to 6000) for long hall lists, spread over the
// catalogue's categories with varied counts, none featured; their accounts
// are friends 1 000 to 1 999 of the large account, under the same names.
inline constexpr qint64 kFirstLargeCreatorId = 5001;
inline constexpr int kLargeCreatorCount = 1000;
void seedLargeCreators(World &world, qint64 now);

// The post with the 5 000 comments; 0 without it.
qint64 largeThreadPostId(World &world);

} // namespace orvat::standin
