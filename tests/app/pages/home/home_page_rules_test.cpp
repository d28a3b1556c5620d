/*
 * Checks the home page's decisions without building a widget: where a banner leads, which title a
 * failure gets, when the empty card may show, which tabs are shown and which post rows are built.
 * Each rule is a plain function of the values passed in, so a test sets up a state, calls the
 * function and compares the result. A null state stands for a home that has not loaded yet and is
 * kept apart from a loaded but empty one. The helpers build banners and posts with just the fields
 * the rules look at.
 */
#include "app/core/errors/api_exception.h"
#include "app/pages/home/home_page_rules.h"
#include "app/pages/home/home_post_rows.h"
#include "app/viewmodels/home/home_refresh_status.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;

namespace {

// A null type leaves the target type as the banner's default, which is how the "no type" case is
// made; an empty string would be a different input.
HomeBanner banner(const char *type, std::optional<qint64> creatorId = std::nullopt,
                  std::optional<qint64> activityId = std::nullopt,
                  std::optional<QString> url = std::nullopt)
{
    HomeBanner b;
    b.id = 1;
    b.title = QStringLiteral("活动");
    if (type)
        b.targetType = QString::fromUtf8(type);
    b.creatorId = creatorId;
    b.activityId = activityId;
    b.targetUrl = std::move(url);
    return b;
}

HomePost post(qint64 id, qint64 creatorId)
{
    HomePost p;
    p.id = id;
    p.creatorId = creatorId;
    p.title = QStringLiteral("标题");
    return p;
}

} // namespace

TEST(HomePageRules, BannersAndOperationsLeadWhereTheirTypeSays)
{
    using Kind = HomeOperationTarget::Kind;
    struct Case
    {
        const char *name;
        HomeBanner banner;
        Kind kind;
        QString location;
        std::optional<QString> link;
    };
    const QString link = QStringLiteral("https://sorvane.example/events/1");
    // A missing id is treated differently by type: a creator without one leads nowhere, an
    // activity falls back to the activity list, and a url stays a link with nothing to open,
    // leaving the caller to deal with that. The unknown and missing types carry both ids, which
    // shows that an id alone does not pick a target.
    const Case cases[] = {
        {"creator", banner("creator", 7), Kind::push, QStringLiteral("/creators/7"), {}},
        {"creator without id", banner("creator"), Kind::none, {}, {}},
        {"activity", banner("activity", {}, 5), Kind::push, QStringLiteral("/activities/5"), {}},
        {"activity without id", banner("activity"), Kind::push, QStringLiteral("/home/activity"),
         {}},
        {"url", banner("url", {}, {}, link), Kind::link, {}, link},
        {"url without a link", banner("url"), Kind::link, {}, std::nullopt},
        {"unknown type", banner("topic", 7, 5), Kind::none, {}, {}},
        {"no type", banner(nullptr, 7, 5), Kind::none, {}, {}},
        // The type is matched as sent.
        {"type in capitals", banner("Creator", 7), Kind::none, {}, {}},
    };
    for (const Case &c : cases) {
        const HomeOperationTarget target = homeOperationTarget(c.banner);
        EXPECT_EQ(target.kind, c.kind) << c.name;
        EXPECT_EQ(target.location, c.location) << c.name;
        EXPECT_EQ(target.link, c.link) << c.name;
    }
}

TEST(HomePageRules, TheFailureTitleFollowsTheKindOfError)
{
    struct Case
    {
        std::exception_ptr error;
        QString title;
    };
    // Wraps the error in an exception_ptr, as the rule takes it. The message "出错了" is the same
    // throughout, so differing titles can only come from the type.
    const auto api = [](ApiExceptionType type) {
        return std::make_exception_ptr(ApiException(type, QStringLiteral("出错了")));
    };
    // Connection, timeout and server have titles of their own. Business and invalid response
    // errors share the general one with the plain runtime_error, which is not an ApiException at
    // all.
    const Case cases[] = {
        {api(ApiExceptionType::connection), QStringLiteral("网络似乎有些波动")},
        {api(ApiExceptionType::timeout), QStringLiteral("内容加载得有点慢")},
        {api(ApiExceptionType::server), QStringLiteral("首页暂时开了个小差")},
        {api(ApiExceptionType::business), QStringLiteral("内容暂时没有加载出来")},
        {api(ApiExceptionType::invalidResponse), QStringLiteral("内容暂时没有加载出来")},
        {std::make_exception_ptr(std::runtime_error("format")),
         QStringLiteral("内容暂时没有加载出来")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(homeErrorTitle(c.error), c.title);
}

TEST(HomePageRules, TheEmptyCardWaitsForRefreshesAndNotices)
{
    HomeViewState empty;
    // The recommend tab is present even here, so a category by itself does not count as content.
    // The two states below are copies with one thing added, and either addition is enough to keep
    // the empty card away.
    empty.content.categories = {HomeCategory::recommend()};
    HomeViewState withPosts = empty;
    withPosts.content.newCreatorPosts = {post(1, 2)};
    HomeViewState withOperationOnly = empty;
    withOperationOnly.content.categoryOperations = {banner("creator", 7)};
    const auto error =
        std::make_exception_ptr(ApiException(ApiExceptionType::timeout, QStringLiteral("超时")));

    HomeRefreshStatus idle;
    HomeRefreshStatus refreshing;
    refreshing.isRefreshing = true;
    HomeRefreshStatus failed;
    failed.message = QStringLiteral("刷新失败，当前展示上次内容");

    // The same empty state is asked three times and only the refresh status changes: a running
    // refresh or a failure message holds the card back.
    EXPECT_TRUE(homeEntryShape(&empty, {}, idle).emptyCard);
    EXPECT_FALSE(homeEntryShape(&empty, {}, refreshing).emptyCard);
    EXPECT_FALSE(homeEntryShape(&empty, {}, failed).emptyCard);
    EXPECT_EQ(homeEntryShape(&empty, {}, failed).notice, failed.message);
    EXPECT_FALSE(homeEntryShape(&withPosts, {}, idle).emptyCard);
    EXPECT_FALSE(homeEntryShape(&withOperationOnly, {}, idle).emptyCard);
    // Nothing loaded yet is no empty content.
    EXPECT_FALSE(homeEntryShape(nullptr, {}, idle).emptyCard);

    // The failure card only while there is no content at all.
    EXPECT_EQ(homeEntryShape(nullptr, error, idle).errorTitle,
              QStringLiteral("内容加载得有点慢"));
    // An error together with content gives no failure title, since the content already on the page
    // takes precedence.
    EXPECT_FALSE(homeEntryShape(&withPosts, error, idle).errorTitle);
}

TEST(HomePageRules, TabsFallBackToRecommendAndTheSelectionIsClamped)
{
    // A null state and a state without categories give the same single tab, so the tab bar is
    // never left without an entry.
    EXPECT_EQ(homeShownCategories(nullptr), QList<HomeCategory>{HomeCategory::recommend()});
    HomeViewState state;
    EXPECT_EQ(homeShownCategories(&state), QList<HomeCategory>{HomeCategory::recommend()});
    state.content.categories = {HomeCategory::recommend(),
                                HomeCategory{QStringLiteral("food"), QStringLiteral("美食")}};
    EXPECT_EQ(homeShownCategories(&state).size(), 2);
    // With two tabs the valid indexes are 0 and 1, so 5 becomes 1 and -3 becomes 0.
    for (const auto &[selected, shown] :
         std::initializer_list<std::pair<int, int>>{{1, 1}, {5, 1}, {-3, 0}}) {
        state.selectedCategoryIndex = selected;
        EXPECT_EQ(homeShownCategoryIndex(&state, 2), shown) << selected;
    }
    EXPECT_EQ(homeShownCategoryIndex(nullptr, 1), 0);
}

TEST(HomePageRules, PostRowsLeaveOutTheFollowButtonOnTheViewersOwnPosts)
{
    EXPECT_EQ(homePostRows(nullptr, 7, false).front().kind, HomePostRow::Kind::loading);
    HomeViewState state;
    EXPECT_EQ(homePostRows(&state, 7, false).front().kind, HomePostRow::Kind::empty);

    // Creator 7 is also the viewer passed below, so the last two posts are the viewer's own. They
    // share the id 2 on purpose, to check the row keys.
    state.content.newCreatorPosts = {post(1, 8), post(2, 7), post(2, 7)};
    const std::vector<HomePostRow> rows = homePostRows(&state, 7, true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].showFollow);
    EXPECT_FALSE(rows[1].showFollow);
    // The third argument of homePostRows ends up in the rows as the retaining mark.
    EXPECT_TRUE(rows[0].retaining);
    // A post listed twice still gets rows of its own.
    EXPECT_NE(rows[1].key, rows[2].key);
    // Without a creator of their own the viewer may follow anyone.
    EXPECT_TRUE(homePostRows(&state, std::nullopt, false)[1].showFollow);
}
