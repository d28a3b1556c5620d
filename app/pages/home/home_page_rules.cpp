/*
 * Turns the home's state, error and refresh status into plain decisions about what to show and
 * where a tap leads. The functions keep no state and touch no widgets, so each answer depends on
 * the arguments alone. A null state stands for content that has not arrived, and the category
 * functions then fall back to a usable default.
 */
#include "home_page_rules.h"

#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/home/home_refresh_status.h"

#include <algorithm>

namespace orvat {

QList<HomeCategory> homeShownCategories(const HomeViewState *state)
{
    // The result is never empty, so there is at least one category to select.
    if (!state || state->content.categories.isEmpty())
        return {HomeCategory::recommend()};
    return state->content.categories;
}

int homeShownCategoryIndex(const HomeViewState *state, int count)
{
    if (!state || count <= 0)
        return 0;
    // The stored index may not fit the list shown: index 4 with 3 categories gives 2, and -1 gives
    // 0. The check above is needed because std::clamp requires the upper bound not to be below the
    // lower.
    return std::clamp(state->selectedCategoryIndex, 0, count - 1);
}

// Categories are not counted: content that has categories but none of these four lists is still
// empty.
bool isHomeContentEmpty(const HomeContent &content)
{
    return content.banners.isEmpty() && content.categoryOperations.isEmpty() &&
           content.featuredCreators.isEmpty() && content.newCreatorPosts.isEmpty();
}

QString homeErrorTitle(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is recovered. A null pointer must not
        // be rethrown, so it goes straight to the general text.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &e) {
        switch (e.type()) {
        case ApiExceptionType::connection:
            return QStringLiteral("网络似乎有些波动");
        case ApiExceptionType::timeout:
            return QStringLiteral("内容加载得有点慢");
        case ApiExceptionType::server:
            return QStringLiteral("首页暂时开了个小差");
        default:
            break;
        }
    } catch (...) {
        // Not a service answer: the general text below stands.
    }
    return QStringLiteral("内容暂时没有加载出来");
}

HomeEntryShape homeEntryShape(const HomeViewState *state, const std::exception_ptr &error,
                              const HomeRefreshStatus &status)
{
    HomeEntryShape shape;
    shape.notice = status.message;
    shape.refreshing = status.isRefreshing;
    // Needs a missing state, while the empty card needs a present one, so the two cannot both be
    // set.
    if (!state && error)
        shape.errorTitle = homeErrorTitle(error);
    // Waits until no refresh runs and no message is shown, so the empty card does not stand beside
    // either.
    shape.emptyCard = state && !status.isRefreshing && !status.message &&
                      isHomeContentEmpty(state->content);
    return shape;
}

HomeOperationTarget homeOperationTarget(const HomeBanner &banner)
{
    HomeOperationTarget target;
    const QString type = banner.targetType.value_or(QString());
    if (type == QStringLiteral("creator")) {
        // Without an id there is no page to open, and the target keeps its default values, as it
        // does for an unknown or absent type.
        if (banner.creatorId) {
            target.kind = HomeOperationTarget::Kind::push;
            target.location = AppRoutes::creatorDetailPath(*banner.creatorId);
        }
    } else if (type == QStringLiteral("activity")) {
        target.kind = HomeOperationTarget::Kind::push;
        // An activity without an id still leads somewhere, to the general activity page.
        target.location = banner.activityId ? AppRoutes::activityDetailPath(*banner.activityId)
                                            : AppRoutes::homeActivity;
    } else if (type == QStringLiteral("url")) {
        target.kind = HomeOperationTarget::Kind::link;
        target.link = banner.targetUrl;
    }
    return target;
}

} // namespace orvat
