#pragma once

#include "app/components/post/post_comments_sheet_opener.h"

namespace orvat {

class OrvatBottomSheet;
class ProviderContainer;

// A post's comments as the kit's bottom sheet over the window, 90 % of its
// height: the post detail page in its comments-sheet mode. The sheet's close
// button, Escape, a click on the barrier, and an account switch close it.
QCoro::Task<> openPostCommentsSheet(QWidget *context, FeedPost post);

// The bottom sheet showing `post`'s comments, ready to show.
OrvatBottomSheet *makePostCommentsSheet(ProviderContainer &container, qint64 postId);

// The opener post lists use (postCommentsSheetOpenerProvider's value at the root).
PostCommentsSheetOpener postCommentsSheetOpener(Ref &ref);

} // namespace orvat
