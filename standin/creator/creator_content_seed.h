#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// A busy post in 13800000001's own community 1 for the creators' content
// management: 2 000 comments by its members (some by 13800000001 itself),
// one of them held as "spam" by the community's admin with a note and one
// deleted by its author, both shown as processed.
inline constexpr qint64 kManagedThreadPostId = 9501;
inline constexpr int kManagedThreadPosts = 1; // the posts it adds to the feeds
inline constexpr int kManagedThreadComments = 2000;

// Adds it once; nothing when it is there or the demo world is missing.
void seedCreatorContentManagement(World &world, qint64 now);

} // namespace orvat::standin
