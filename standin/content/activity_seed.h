#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// The activities home banners lead to, by their fixed ids.
inline constexpr qint64 kDemoOpenActivityId = 1;  // open, with topics and rules
inline constexpr qint64 kDemoEndedActivityId = 2; // over: cannot be joined, says why
inline constexpr qint64 kDemoSingleTopicActivityId = 3; // no topic list, one participation topic

// Seeds the three activities and, beside the first announcements, one
// withdrawn, one expired, one of an activity that is over and one activity
// announcement. Each part once per world: a world made before them gets
// them on its next start.
void seedActivities(World &world, qint64 now);

} // namespace orvat::standin
