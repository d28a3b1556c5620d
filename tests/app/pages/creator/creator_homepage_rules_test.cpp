// The homepage's decisions without widgets: who gets friend actions, which
// contact links may leave the app, the tiles' time label, and what the two
// list tabs hold.
#include "app/pages/creator/creator_homepage_rules.h"
#include "app/pages/creator/creator_tab_rows.h"
#include "app/viewmodels/creator/creator_detail_view_model.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

CreatorDetail detailOf(qint64 creatorId, std::optional<qint64> userId, bool owner = false)
{
    CreatorDetail detail;
    detail.summary.id = creatorId;
    detail.userId = userId;
    detail.isOwner = owner;
    return detail;
}

FeedPost postOf(qint64 id)
{
    FeedPost post;
    post.id = id;
    post.content = QStringLiteral("第 %1 条").arg(id);
    return post;
}

CreatorPinnedWork pinnedOf(qint64 postId)
{
    CreatorPinnedWork work;
    work.postId = postId;
    work.title = QStringLiteral("置顶 %1").arg(postId);
    return work;
}

QStringList keysOf(const std::vector<CreatorTabRow> &rows)
{
    QStringList keys;
    for (const CreatorTabRow &row : rows)
        keys << row.key;
    return keys;
}

} // namespace

TEST(CreatorHomepageRules, ChatUserIdFromTheRouteIsReadLeniently)
{
    const struct
    {
        std::optional<QString> text;
        std::optional<qint64> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("12abc"), std::nullopt},
        {QStringLiteral("3.0"), std::nullopt},
        {QStringLiteral("77"), 77},
        {QStringLiteral(" 77 "), 77},
    };
    for (const auto &c : cases)
        EXPECT_EQ(creatorChatUserIdFromRoute(c.text), c.expected) << c.text.value_or("<none>").toStdString();
}

TEST(CreatorHomepageRules, FriendActionsOnlyForAnotherCreatorsLoadedHomepage)
{
    const CreatorDetail withUser = detailOf(9, 77);
    const CreatorDetail withoutUser = detailOf(9, std::nullopt);
    const CreatorDetail owned = detailOf(9, 77, true);
    const CreatorDetail stale = detailOf(8, 77);
    const CreatorDetail zeroUser = detailOf(9, 0);
    const struct
    {
        const char *name;
        const CreatorDetail *detail;
        std::optional<qint64> route;
        bool preview;
        std::optional<QString> viewer;
        std::optional<qint64> expected;
    } cases[] = {
        {"route says abc, detail has no user", &withoutUser, std::nullopt, false, std::nullopt,
         std::nullopt},
        {"route id used when the detail has none", &withoutUser, 55, false, std::nullopt, 55},
        {"the detail's user id wins over the route", &withUser, 55, false, std::nullopt, 77},
        {"a signed-out viewer counts as someone else", &withUser, std::nullopt, false,
         std::nullopt, 77},
        {"another creator's viewer", &withUser, std::nullopt, false, QStringLiteral("8"), 77},
        {"own homepage by the user's creator id", &withUser, std::nullopt, false,
         QStringLiteral(" 9 "), std::nullopt},
        {"own homepage by the detail", &owned, std::nullopt, false, std::nullopt, std::nullopt},
        {"a preview", &withUser, std::nullopt, true, std::nullopt, std::nullopt},
        {"a stale detail of another creator", &stale, std::nullopt, false, std::nullopt,
         std::nullopt},
        {"not loaded yet", nullptr, 55, false, std::nullopt, std::nullopt},
        {"a user id that is not positive", &zeroUser, 55, false, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        CreatorFriendActionsInput input;
        input.creatorId = 9;
        input.routeChatUserId = c.route;
        input.preview = c.preview;
        input.detail = c.detail;
        input.viewerCreatorId = c.viewer;
        EXPECT_EQ(creatorFriendActionsUserId(input), c.expected) << c.name;
    }
}

TEST(CreatorHomepageRules, OnlyWebAddressesWithAHostMayLeaveTheApp)
{
    const struct
    {
        QString handle;
        bool opens;
    } cases[] = {
        {QStringLiteral("https://weibo.com/u/123"), true},
        {QStringLiteral("  http://space.bilibili.com/42  "), true},
        {QStringLiteral("HTTPS://Weibo.com/x"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("smb://fileserver/share"), false},
        {QStringLiteral("sorvane-helper://run?cmd=x"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https:///no-host"), false},
        {QStringLiteral("https:relative"), false},
        // What shows before "@" is not where the link goes.
        {QStringLiteral("https://官方.example@evil.example/"), false},
        {QStringLiteral("https://weibo.com:443@evil.example/u/1"), false},
        {QStringLiteral("https://weibo.com:0/u/1"), false},
        {QStringLiteral("小红书号 lin_123"), false},
        {QStringLiteral("lin_123"), false},
        {QStringLiteral("   "), false},
    };
    for (const auto &c : cases) {
        const std::optional<QUrl> address = creatorContactAddress(c.handle);
        EXPECT_EQ(address.has_value(), c.opens) << c.handle.toStdString();
        if (address) {
            EXPECT_TRUE(address->scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                        address->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
        }
    }
}

TEST(CreatorHomepageRules, TileTimeLabelGoesFromMinutesToYesterdayToADate)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(15, 30), Qt::LocalTime);
    const struct
    {
        std::optional<QDateTime> at;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("刚刚")},
        {QDateTime(), QStringLiteral("刚刚")},
        {now.addSecs(-59), QStringLiteral("刚刚")},
        {now.addSecs(120), QStringLiteral("刚刚")},
        {now.addSecs(-60), QStringLiteral("1分钟前")},
        {now.addSecs(-3599), QStringLiteral("59分钟前")},
        {now.addSecs(-3600), QStringLiteral("1小时前")},
        {now.addSecs(-(24 * 3600 - 60)), QStringLiteral("23小时前")},
        {now.addSecs(-24 * 3600), QStringLiteral("昨天")},
        {now.addSecs(-(48 * 3600 - 1)), QStringLiteral("昨天")},
        {now.addSecs(-48 * 3600), QStringLiteral("2天前")},
        {now.addSecs(-(7 * 24 * 3600 - 1)), QStringLiteral("6天前")},
        {now.addDays(-7), QStringLiteral("12月9日")},
        {QDateTime(QDate(2025, 3, 5), QTime(8, 0), Qt::LocalTime), QStringLiteral("3月5日")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(creatorTileTimeLabel(c.at, now), c.expected)
            << (c.at ? c.at->toString(Qt::ISODate).toStdString() : "none");
}

TEST(CreatorHomepageRules, StartMonthAndTileTexts)
{
    EXPECT_EQ(creatorStartMonthLabel(std::nullopt), QStringLiteral("待补充"));
    EXPECT_EQ(creatorStartMonthLabel(QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::LocalTime)),
              QStringLiteral("2024.03"));

    FeedPost post;
    post.title = QStringLiteral("标题");
    EXPECT_EQ(creatorPostText(post), QStringLiteral("标题"));
    post.contentPreview = QStringLiteral("  ");
    post.content = QStringLiteral("正文");
    EXPECT_EQ(creatorPostText(post), QStringLiteral("正文"));
    EXPECT_EQ(creatorPostText(FeedPost{}), QStringLiteral("这个动态暂时没有文字内容"));
}

TEST(CreatorHomepageRows, APinnedPostIsShownOnceAmongThePinnedWorks)
{
    CreatorDetailViewState state;
    state.detail = detailOf(9, 77);
    state.detail.pinnedWorks = {pinnedOf(3), pinnedOf(8)};
    state.posts = {postOf(1), postOf(3), postOf(2)};
    state.hasMorePosts = false;
    EXPECT_EQ(keysOf(creatorPostsTabRows(state)),
              (QStringList{"pinned-3", "pinned-8", "post-1", "post-2", "footer"}));
    EXPECT_EQ(creatorPostsTabRows(state).back().footer, CreatorListFooter::end);
}

TEST(CreatorHomepageRows, TheEndLineFollowsPostsOnlyAndTheFooterFollowsThePagingState)
{
    const struct
    {
        const char *name;
        QList<CreatorPinnedWork> pinned;
        QList<FeedPost> posts;
        bool more;
        bool loading;
        bool failed;
        QStringList keys;
        CreatorListFooter footer;
    } cases[] = {
        {"two posts, no further page", {}, {postOf(1), postOf(2)}, false, false, false,
         {"post-1", "post-2", "footer"}, CreatorListFooter::end},
        {"pinned works alone", {pinnedOf(4)}, {}, false, false, false, {"pinned-4"},
         CreatorListFooter::none},
        {"every post is pinned", {pinnedOf(4)}, {postOf(4)}, false, false, false, {"pinned-4"},
         CreatorListFooter::none},
        {"nothing at all", {}, {}, false, false, false, {"empty"}, CreatorListFooter::none},
        {"more to load", {}, {postOf(1)}, true, false, false, {"post-1", "footer"},
         CreatorListFooter::more},
        {"loading the next page", {}, {postOf(1)}, true, true, false, {"post-1", "footer"},
         CreatorListFooter::loading},
        {"the next page failed", {}, {postOf(1)}, true, false, true, {"post-1", "footer"},
         CreatorListFooter::failed},
    };
    for (const auto &c : cases) {
        CreatorDetailViewState state;
        state.detail = detailOf(9, 77);
        state.detail.pinnedWorks = c.pinned;
        state.posts = c.posts;
        state.hasMorePosts = c.more;
        state.nextPostsCursor = c.more ? std::optional<QString>(QStringLiteral("c2")) : std::nullopt;
        state.loadingMorePosts = c.loading;
        state.postsLoadError = c.failed;
        const std::vector<CreatorTabRow> rows = creatorPostsTabRows(state);
        EXPECT_EQ(keysOf(rows), c.keys) << c.name;
        const CreatorListFooter footer =
            rows.back().kind == CreatorTabRow::Kind::footer ? rows.back().footer
                                                            : CreatorListFooter::none;
        EXPECT_EQ(footer, c.footer) << c.name;
    }
}

TEST(CreatorHomepageRows, TheCommunityTabUsesTheEntryCommunityElseTheFirstListed)
{
    CreatorDetailViewState state;
    state.detail = detailOf(9, 77);
    EXPECT_EQ(keysOf(creatorCommunityTabRows(state)), QStringList{"empty"});
    EXPECT_EQ(creatorCommunityTabRows(state).front().text,
              QStringLiteral("这个 UP 主暂时没有创建社区"));

    CreatorCommunity first{.id = 5, .name = QStringLiteral("骑行"), .memberCount = 120,
                           .postCount = 33};
    CreatorCommunity second{.id = 6, .name = QStringLiteral("摄影")};
    state.detail.communities = {first, second};
    std::vector<CreatorTabRow> rows = creatorCommunityTabRows(state);
    ASSERT_EQ(keysOf(rows), (QStringList{"guide", "empty"}));
    EXPECT_EQ(rows[0].community,
              (CreatorCommunityRef{.id = 5, .name = QStringLiteral("骑行"), .memberCount = 120,
                                   .postCount = 33}));
    EXPECT_EQ(rows[1].text, QStringLiteral("这个社区暂时还没有动态"));

    // An entry community that the list does not hold has no counts to show.
    state.detail.entryCommunity = EntryCommunity{.id = 11, .name = QStringLiteral("夜骑")};
    state.communityPosts = {postOf(21), postOf(22)};
    rows = creatorCommunityTabRows(state);
    ASSERT_EQ(keysOf(rows),
              (QStringList{"guide", "community-post-21", "community-post-22", "footer"}));
    EXPECT_EQ(rows[0].community.id, 11);
    EXPECT_EQ(rows[0].community.memberCount, std::nullopt);
    EXPECT_EQ(rows.back().footer, CreatorListFooter::end);
}
