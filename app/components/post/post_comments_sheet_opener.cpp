/*
 * Supplies the neutral way to open a post's comments: pushing the post's detail route through the
 * guarded navigation.
 */
#include "post_comments_sheet_opener.h"

#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/routes/app_routes.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

namespace {

QCoro::Task<> pushPostDetail(QWidget *context, FeedPost post)
{
    QPointer<QWidget> alive(context);
    // A null context ends the task without navigating.
    if (!alive)
        co_return;
    co_await GuardedNavigation::pushGuarded(alive, AppRoutes::postDetailPath(post.id));
}

} // namespace

PostCommentsSheetOpener pushPostDetailForComments(Ref &)
{
    return pushPostDetail;
}

} // namespace orvat
