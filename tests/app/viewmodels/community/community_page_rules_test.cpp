// The pure rules of the community page: paging without repeats, the cover's
// type and upload name, the time line, the discussion bar and the
// governance entry.
#include "app/viewmodels/community/community_page_rules.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Fills only the id, title and author id and leaves the rest of the post at its defaults. The
// title is read as UTF-8 because the tests pass Chinese literals.
FeedPost post(qint64 id, const char *title = "", qint64 author = 1)
{
    FeedPost p;
    p.id = id;
    p.title = QString::fromUtf8(title);
    p.author.id = author;
    return p;
}

QList<qint64> ids(const QList<FeedPost> &posts)
{
    QList<qint64> out;
    for (const FeedPost &p : posts)
        out << p.id;
    return out;
}

} // namespace

TEST(CommunityPageRulesTest, DedupeKeepsFirstPlaceTakesTheLaterCopyAndLeavesRemovedOut)
{
    // Ids 1 and 2 come twice and 3 is in the removed set, so 1, 2, 3, 1, 4, 2 shrinks to 1, 2, 4.
    const QList<FeedPost> posts{post(1, "旧"), post(2), post(3), post(1, "新"), post(4), post(2)};
    const QList<FeedPost> shown = dedupeCommunityPosts(posts, {3});
    EXPECT_EQ(ids(shown), (QList<qint64>{1, 2, 4}));
    // The title comes from the second copy of post 1 though the place is that of the first, so a
    // post read again is updated without jumping down the list.
    EXPECT_EQ(shown.first().title, QStringLiteral("新"));
}

TEST(CommunityPageRulesTest, CoverTypeAndUploadName)
{
    struct Case
    {
        const char *declared;
        const char *name;
        std::optional<QString> type; // nothing: refused
        const char *uploadName;
    };
    // An empty or generic declared type leaves the choice to the name's extension. A name without
    // an extension cannot be uploaded as it stands, so it gives way to "community-cover" plus the
    // extension of the type found.
    const Case cases[] = {
        // The declared type wins, trimmed and in lower case.
        {" IMAGE/PNG ", "pasted", QStringLiteral("image/png"), "community-cover.png"},
        {"image/webp", "", QStringLiteral("image/webp"), "community-cover.webp"},
        // An upper-case extension is read in lower case, the name kept as it is.
        {"", "PHOTO.JPG", QStringLiteral("image/jpeg"), "PHOTO.JPG"},
        {"application/octet-stream", " shot.jpeg ", QStringLiteral("image/jpeg"), "shot.jpeg"},
        {"", "a.webp", QStringLiteral("image/webp"), "a.webp"},
        {"image/jpeg", "noext", QStringLiteral("image/jpeg"), "community-cover.jpg"},
        // Other kinds are refused, whatever their bytes became.
        {"image/heic", "IMG_0001.HEIC", std::nullopt, ""},
        {"image/gif", "anim.gif", std::nullopt, ""},
        {"", "", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> type = communityCoverMimeType(
            QString::fromUtf8(c.declared), QString::fromUtf8(c.name));
        EXPECT_EQ(type, c.type);
        // A refused cover has no type to build a name from, so the empty upload names in the last
        // three rows are not compared.
        if (type) {
            EXPECT_EQ(communityCoverUploadName(QString::fromUtf8(c.name), *type),
                      QString::fromUtf8(c.uploadName));
        }
    }
}

TEST(CommunityPageRulesTest, TimeLabelTurnsIntoADateAfterSixDays)
{
    // A fixed moment keeps the expected dates independent of the day the test runs. Noon is far
    // enough from midnight that a one-hour clock change in some time zone does not shift the day.
    const QDateTime now = QDateTime(QDate(2024, 3, 20), QTime(12, 0), Qt::LocalTime);
    struct Case
    {
        // Negative means the post lies in the future, as when the server's clock runs ahead.
        qint64 secondsAgo;
        const char *label;
    };
    // The rows sit on both sides of each change of unit. 6 * 86400 + 86399 is 604799 seconds and
    // still counts as six whole days; one second more makes seven and gives the date. 400 days
    // back lands on 14 February 2023, and the label carries no year.
    const Case cases[] = {
        {-30, "刚刚"},          {59, "刚刚"},           {60, "1分钟前"},
        {3599, "59分钟前"},     {3600, "1小时前"},      {86399, "23小时前"},
        {86400, "1天前"},       {6 * 86400 + 86399, "6天前"}, {7 * 86400, "3月13日"},
        {400 * 86400, "2月14日"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(communityPostTimeLabel(now.addSecs(-c.secondsAgo), now),
                  QString::fromUtf8(c.label));
    }
    // A post without a time is labelled as if it had just been published.
    EXPECT_EQ(communityPostTimeLabel(std::nullopt, now), QStringLiteral("刚刚"));

    FeedPost located = post(1);
    located.publishedAt = now.addSecs(-120);
    located.locationText = QStringLiteral("  杭州·西湖 ");
    EXPECT_EQ(communityPostMetaLine(located, now), QStringLiteral("2分钟前"))
        << "the location only when the author shows it";
    located.showLocation = true;
    EXPECT_EQ(communityPostMetaLine(located, now), QStringLiteral("2分钟前 · 杭州·西湖"));
    // A location of spaces alone is empty once trimmed, and the separator goes with it.
    located.locationText = QStringLiteral("   ");
    EXPECT_EQ(communityPostMetaLine(located, now), QStringLiteral("2分钟前"));
}

TEST(CommunityPageRulesTest, CountsLineInCompactForm)
{
    CommunitySummary community;
    // 12345 / 10000 is 1.2345, shown with one decimal; 999 is below the first step and stays
    // whole.
    community.postCount = 12345;
    community.memberCount = 999;
    EXPECT_EQ(communityCountsLine(community), QStringLiteral("1.2万 讨论 · 999 参与者"));
    community.postCount = 1500;
    // An exact ten thousand keeps its decimal, 1.0, while 1500 uses the smaller "k" step.
    community.memberCount = 10000;
    EXPECT_EQ(communityCountsLine(community), QStringLiteral("1.5k 讨论 · 1.0万 参与者"));
}

TEST(CommunityPageRulesTest, TheDiscussionBarNeverLeaves)
{
    using Action = CommunityDiscussionBar::Action;
    struct Case
    {
        const char *name;
        bool joined;
        bool canPost;
        const char *label;
        Action action;
    };
    // Joining is looked at before posting rights, and a member without them gets an inert bar, not
    // an offer to leave.
    const Case cases[] = {
        {"member who may post", true, true, "参与话题讨论", Action::compose},
        {"visitor", false, false, "加入社区后参与讨论", Action::join},
        {"member without posting rights", true, false, "已加入社区", Action::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommunityViewer viewer;
        viewer.isJoined = c.joined;
        viewer.canPost = c.canPost;
        const CommunityDiscussionBar bar = communityDiscussionBar(viewer);
        EXPECT_EQ(bar.label, QString::fromUtf8(c.label));
        EXPECT_EQ(bar.action, c.action);
        EXPECT_EQ(bar.enabled(), c.action != Action::none);
    }
}

TEST(CommunityPageRulesTest, GovernanceEntryByAuthorAndRights)
{
    struct Case
    {
        const char *name;
        qint64 author;
        bool manages;
        std::optional<CommunityGovernance> action;
    };
    // Authorship goes before rights: a manager's own post is deleted, not held, and managing only
    // matters for posts by others.
    const Case cases[] = {
        {"manager's own post", 42, true, CommunityGovernance::deleteOwnPost},
        {"manager, another's post", 7, true, CommunityGovernance::hold},
        {"member's own post", 42, false, CommunityGovernance::deleteOwnPost},
        {"member, another's post", 7, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommunityViewer viewer;
        viewer.isJoined = true;
        viewer.canManageContent = c.manages;
        EXPECT_EQ(communityGovernanceFor(post(1, "", c.author), viewer, qint64(42)), c.action);
    }
    CommunityViewer manager;
    manager.canManageContent = true;
    EXPECT_EQ(communityGovernanceFor(post(1, "", 42), manager, std::nullopt),
              CommunityGovernance::hold)
        << "without a numeric user id no post counts as one's own";
    EXPECT_EQ(communityGovernanceLabel(CommunityGovernance::deleteOwnPost), QStringLiteral("删除"));
    EXPECT_EQ(communityGovernanceLabel(CommunityGovernance::hold), QStringLiteral("违规处理"));
}
