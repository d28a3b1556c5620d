#pragma once

#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

namespace orvat {

// Whether the signed-in user takes part in community moderation: the report
// pages show "举报记录" and the help page "我的举报" only when it reads true.
// Read from GET /me/moderation-capabilities leniently: true only when
// `enabled` is the JSON value true. Re-read when the session identity
// changes; dropped when unwatched.
QCoro::Task<bool> readCommunityModerationEnabled(Ref ref);
inline const FutureProvider<bool> communityModerationEnabledProvider(readCommunityModerationEnabled,
                                                                     AutoDispose);

} // namespace orvat
