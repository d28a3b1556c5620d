#pragma once

#include "app/models/community/moderation_case.h"
#include "framework/state/provider.h"

#include <optional>

namespace orvat {

// The disposition of one of the viewer's posts, by post id: nothing when the
// post has none or the lookup failed. Re-read for another account; ends with
// its last watcher.
QCoro::Task<std::optional<ModerationCase>> loadContentDisposition(Ref ref, qint64 postId);
inline const FutureProviderFamily<std::optional<ModerationCase>, qint64>
    contentDispositionProvider(loadContentDisposition, AutoDispose);

// One of the viewer's cases, by case id; fails as the client does.
QCoro::Task<ModerationCase> loadAuthorDisposition(Ref ref, qint64 caseId);
inline const FutureProviderFamily<ModerationCase, qint64>
    authorDispositionProvider(loadAuthorDisposition, AutoDispose);

} // namespace orvat
