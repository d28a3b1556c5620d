#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// 13800000001's three bookmark groups, "旅行" (two of its bookmarks), "美食"
// (one) and "稍后再看" (none); 13800000002 has none. Added to any world
// without bookmark groups.
void seedBookmarkGroups(World &world, qint64 now);

} // namespace orvat::standin
