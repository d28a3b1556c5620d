#pragma once

#include "app/models/post/feed_post.h"
#include "framework/state/provider.h"

#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Opens a post's comments from a list (over `context`'s window); completes
// when what it opened has closed. The post detail page, a layer up, puts
// itself here in its comments-sheet mode; until then the neutral opener
// pushes the post's detail route.
using PostCommentsSheetOpener = std::function<QCoro::Task<>(QWidget *context, FeedPost post)>;
PostCommentsSheetOpener pushPostDetailForComments(Ref &ref);
inline const Provider<PostCommentsSheetOpener>
    postCommentsSheetOpenerProvider(pushPostDetailForComments);

} // namespace orvat
