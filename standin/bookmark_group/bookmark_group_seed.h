#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// 13800000001's three bookmark groups, "旅行" (two of its bookmarks and two
// that can no longer be viewed: a deleted post and a held one), "美食" (one)
// and "稍后再看" (none); 13800000002 has none. Added to any world without
// bookmark groups.
void seedBookmarkGroups(World &world, qint64 now);

// The large account's group "千条收藏": every post of `creatorId` (1 000)
// bookmarked, a minute apart, and put in it.
inline constexpr int kLargeBookmarkCount = 1000;
void seedLargeBookmarkGroup(World &world, qint64 ownerId, qint64 creatorId, qint64 now);

} // namespace orvat::standin
