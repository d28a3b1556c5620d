#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// The report tasks of the community 13800000001 owns: posts (from
// kReportTaskSeedPostId on) and comments of other accounts in it, and the
// cases about them (from kReportTaskSeedCaseId on): 6 pending, 2 with the
// platform (one held, one referred) and 3 decided.
inline constexpr qint64 kReportTaskSeedCaseId = 9201;
inline constexpr qint64 kReportTaskSeedPostId = 9301;
// Of its eight posts, the held one and the one the platform took down are in
// no list.
inline constexpr int kReportTaskSeedShownPosts = 6;

// Runs after the content seed; adds nothing when its cases exist already or
// the community and its accounts are missing.
void seedCommunityReportTasks(World &world, qint64 now);

} // namespace orvat::standin
