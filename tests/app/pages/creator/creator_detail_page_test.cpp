// The creator homepage in a window like the app's, over a loopback service:
// the header with its counts and buttons, the three tabs, paging and its
// failures, contact links, friend actions, the preview and what assistive
// technology is told.
#include "app/api/companion/companion_providers.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/profile/chat_profile_friend_button.h"
#include "app/components/profile/user_relationship_menu.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_follow_button.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/pages/creator/creator_about_tab.h"
#include "app/pages/creator/creator_detail_page.h"
#include "app/pages/creator/creator_profile_header.h"
#include "app/pages/creator/creator_tab_list.h"
#include "app/pages/creator/creator_tiles.h"
#include "app/pages/discover/discover_row_parts.h"
#include "tests/app/components/common/text/outside_text_probe.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Creator 9 and community 5 are the ids inside detailJson; change them together.
const QString kDetail = QStringLiteral("/api/v1/creators/9");
const QString kPosts = QStringLiteral("/api/v1/creators/9/posts");
const QString kCommunityPosts = QStringLiteral("/api/v1/communities/5/posts");

// A ready answer for the companion provider, so the page's build does not wait on a companion
// request.
QCoro::Task<CompanionStatus> companionOff()
{
    co_return CompanionStatus{};
}

// The creator that tests start from and then alter. It has no user_id, so friend actions stay away
// unless a test adds one. Pinned post 2 is also in the default posts, and the three contacts are a
// web address, a bare handle and a file URL, of which the first alone may be opened.
json detailJson()
{
    return {{"id", 9},
            {"display_name", "林间晚风"},
            {"avatar_url", ""},
            {"intro", "周末骑行，记录城市的风。"},
            {"follower_count", 12345},
            {"post_count", 999},
            {"like_count", 1000},
            {"featured_count", 4},
            {"started_at", "2024-03-05T08:00:00+08:00"},
            {"is_following", false},
            {"main_interests", json::array({{{"name", "骑行"}}, {{"name", "摄影"}}})},
            {"contacts",
             {{"weibo", "https://weibo.com/u/123"},
              {"xiaohongshu", "lin_123"},
              {"bilibili", "file:///etc/passwd"}}},
            {"entry_community", {{"id", 5}, {"name", "夜骑小队"}, {"is_joined", false}}},
            {"communities",
             json::array({{{"id", 5}, {"name", "夜骑小队"}, {"member_count", 120},
                           {"post_count", 33}}})},
            {"direct_chat", {{"can_start", true}, {"target", {{"im_user_id", "im_77"}}}}},
            {"pinned_works",
             json::array({{{"post_id", 2}, {"title", "环湖一圈"}, {"view_count", 12345},
                           {"like_count", 999}}})},
            {"is_owner", false}};
}

json postJson(qint64 id)
{
    // Post n was published 30 × n hours before this fixed time. For post 1, 15:30 less 30 hours is
    // 09:30 on the day before, which the card shows as "昨天". The moment has no zone, so it is
    // written and read as local time.
    const QDateTime now(QDate(2026, 12, 16), QTime(15, 30));
    return {{"id", id},
            {"author", {{"id", 77}, {"display_name", "林间晚风"}}},
            {"title", ""},
            {"content", "第 " + std::to_string(id) + " 次出发"},
            {"like_count", 3},
            {"comment_count", 1},
            {"published_at", now.addSecs(-3600LL * 30 * id).toString(Qt::ISODate).toStdString()}};
}

// The cursor and has_more agree: "c2" with more to come, null on the last page. Callers choose ids
// to collide with the pinned work or to avoid it.
json pageOf(std::vector<qint64> ids, bool more)
{
    json items = json::array();
    for (qint64 id : ids)
        items.push_back(postJson(id));
    return {{"items", items}, {"next_cursor", more ? json("c2") : json(nullptr)},
            {"has_more", more}};
}

// The relationship state decides between adding and removing a friend. An empty code stands for a
// user who cannot be added.
json profileJson(qint64 id, const char *state, const char *code)
{
    return {{"id", id},
            {"nickname", "林间晚风"},
            {"public_user_code", code},
            {"creator_id", 9},
            {"relationship", {{"state", state}}},
            {"direct_chat", {{"can_start", true}, {"target", {{"im_user_id", "im_77"}}}}},
            {"recent_posts", {{"items", json::array()}, {"has_more", false}}}};
}

// The signed-in user 42, a creator with `creatorId` when given.
class SignedInUser : public OVCurrentUserController
{
public:
    explicit SignedInUser(std::optional<QString> creatorId)
        : m_creatorId(std::move(creatorId))
    {}

protected:
    // Id 42 is fixed, so a test makes the viewer the creator by giving the detail user_id 42.
    // Without a creator id the viewer is an ordinary signed-in user.
    std::optional<OVUser> build() override
    {
        OVUser::Fields fields;
        fields.id = QStringLiteral("42");
        fields.status = QStringLiteral("normal");
        fields.creatorId = m_creatorId;
        return OVUser(std::move(fields));
    }

private:
    std::optional<QString> m_creatorId;
};

// An aggregate, so a test can name just the member it changes. Each object gets its own detail
// from detailJson(), and edits do not reach other tests.
struct Options
{
    json detail = detailJson();
    // When set, it is sent in place of detail, whose content then plays no part.
    std::optional<FakeReply> detailReply;
    // One complete page by default, so the list reaches its end line without further requests.
    FakeReply posts = FakeReply::envelope(pageOf({1, 2, 3}, false));
    std::optional<QString> viewerCreatorId;
    QString location = QStringLiteral("/creators/9");
    std::optional<CreatorHomepagePreviewDraft> preview;
    // Public profiles by user id, for the friend actions.
    std::vector<std::pair<qint64, json>> profiles;
    QSize size = QSize(390, 760);
};

// Serves the creator's data and opens the homepage on it. The constructor sets the replies, then
// builds the providers and routes, and opens the location last, because opening starts the
// requests. Replies that a test changes afterwards apply to later requests.
class HomepageScreen : public RoutedPageScreen
{
public:
    explicit HomepageScreen(Options options = {})
    {
        server.on("GET", kDetail,
                  options.detailReply ? *options.detailReply : FakeReply::envelope(options.detail));
        server.on("GET", kPosts, std::move(options.posts));
        server.on("GET", kCommunityPosts, FakeReply::envelope(pageOf({21}, false)));
        // Users not listed get no profile reply, so a test has to list the one whose friend
        // actions it expects.
        for (const auto &[userId, profile] : options.profiles)
            server.on("GET", QStringLiteral("/api/v1/users/%1/profile").arg(userId),
                      FakeReply::envelope(profile));
        server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
                  FakeReply::envelope({{"system_message_unread_count", 0}}));
        // Copied out of the parameter because the provider and route builders below keep them and
        // can run after the constructor has returned.
        const std::optional<QString> creatorId = options.viewerCreatorId;
        const std::optional<CreatorHomepagePreviewDraft> preview = options.preview;
        build({companionStatusProvider.overrideWith([](Ref) { return companionOff(); }),
               ovCurrentUserProvider.overrideWith(
                   [creatorId] { return std::make_shared<SignedInUser>(creatorId); })},
              [preview](ProviderContainer &c) {
                  const auto labelled = [](const QString &path) {
                      // Stands in for the pages the homepage leads to. The label shows its own
                      // URI, so pushed() can tell where a tap went.
                      return Route{.path = path, .builder = [](const RouteState &state) {
                                       auto *label = new QLabel(state.uri);
                                       label->setObjectName(QStringLiteral("pushed-page"));
                                       return label;
                                   }};
                  };
                  return std::vector<RouteEntry>{
                      Route{.path = QStringLiteral("/creators/:creator_id"),
                            .builder =
                                [&c, preview](const RouteState &state) {
                                    // Tells a real id from a missing or malformed one: "55" gives
                                    // 55, while "abc" and an absent parameter both fail to parse
                                    // and are passed on as no id.
                                    bool chatOk = false;
                                    const qint64 chat =
                                        state.queryParameter(QStringLiteral("chat_user_id"))
                                            .value_or(QString())
                                            .toLongLong(&chatOk);
                                    return new CreatorDetailPage(
                                        c,
                                        state.pathParameter(QStringLiteral("creator_id"))
                                            .value_or(QString())
                                            .toLongLong(),
                                        chatOk ? std::optional<qint64>(chat) : std::nullopt,
                                        preview);
                                }},
                      labelled(QStringLiteral("/posts/:post_id")),
                      labelled(QStringLiteral("/communities/:community_id")),
                      labelled(QStringLiteral("/publish")),
                      labelled(QStringLiteral("/chat/c2c/:conversation_id")),
                      labelled(QStringLiteral("/mine/creator-homepage-settings")),
                  };
              },
              options.size);
        open(options.location, [] {});
    }

    CreatorDetailPage *homepage() const { return page<CreatorDetailPage>(); }
    // Allows for the page not being built yet as well as for its data still loading.
    bool waitForContent()
    {
        return waitFor([this] {
            CreatorDetailPage *p = homepage();
            return p && p->shown() == CreatorDetailPage::Shown::content;
        });
    }
    // Empty while no such page is on screen. This makes it usable both to wait for a navigation
    // and to check that none took place.
    QString pushed()
    {
        auto *label = window().findChild<QLabel *>(QStringLiteral("pushed-page"));
        return label && label->isVisible() ? label->text() : QString();
    }
    // Taps the tab as a user does and lets the pages arrive.
    void showTab(int index)
    {
        // The strip names its tabs by position, so index has to follow the page's tab order.
        auto *tab = homepage()->tabView()->tabStrip()->findChild<QAbstractButton *>(
            QStringLiteral("orvat_sliding_tab_%1").arg(index));
        ASSERT_NE(tab, nullptr);
        QTest::mouseClick(tab, Qt::LeftButton);
        advance(std::chrono::milliseconds(400));
    }
    // Takes the keys from the list's data, including rows scrolled out of view; shownRowKeys() is
    // the one for rows that have a widget.
    static QStringList rowKeys(const CreatorTabList *list)
    {
        QStringList keys;
        for (const CreatorTabRow &row : list->rows())
            keys << row.key;
        return keys;
    }
    // Folds the header away and runs `list` to its end.
    void scrollToEnd(CreatorTabList *list)
    {
        homepage()->tabView()->setHeaderOffset(homepage()->tabView()->headerHeight());
        // The maximum can grow as rows are laid out and more posts arrive, so a single jump may
        // stop short. Eight rounds follow that growth and still end if the list keeps growing.
        for (int i = 0; i < 8; ++i) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            settle();
        }
    }
    // Reads the row widgets instead of the data, so it is non-empty only after the list has put
    // something on display.
    QStringList shownRowKeys(CreatorTabList *list) const
    {
        QStringList keys;
        for (CreatorTabRowWidget *row : list->shownRows())
            keys << row->row().key;
        return keys;
    }
};

} // namespace

TEST(CreatorDetailPage, HeaderCountsPinnedWorksAndPostsWithTheEndLine)
{
    HomepageScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    screen.settle();
    CreatorDetailPage *page = screen.homepage();
    CreatorProfileHeader *header = page->header();
    EXPECT_EQ(header->shownName(), QStringLiteral("林间晚风"));
    // Three sides of the rounding: 12345 becomes 1.2 of ten thousand, 999 stays as it is, and 1000
    // becomes "1.0k".
    EXPECT_EQ(header->countTexts(),
              (QStringList{QStringLiteral("1.2万"), QStringLiteral("999"), QStringLiteral("1.0k")}));
    // The detail lists two interests and the header shows the first.
    EXPECT_EQ(header->interestTag()->text(), QStringLiteral("骑行"));
    EXPECT_EQ(header->introLabel()->text(), QStringLiteral("周末骑行，记录城市的风。"));
    EXPECT_EQ(header->communityButton()->text(), QStringLiteral("加入社区"));
    EXPECT_TRUE(header->followButton()->isVisible());
    EXPECT_EQ(header->followButton()->text(), QStringLiteral("关注"));
    EXPECT_FALSE(header->editButton()->isVisible());
    EXPECT_TRUE(header->shareMenuButton()->isVisible()) << "no friend actions: the share menu";
    // The default detail has no user id and the location no chat user, so there is nobody for
    // friend actions to act on.
    EXPECT_EQ(page->friendBar(), nullptr);

    // Post 2 is pinned: shown once, among the pinned works; the end line after the posts.
    EXPECT_EQ(HomepageScreen::rowKeys(page->postsList()),
              (QStringList{"pinned-2", "post-1", "post-3", "footer"}));
    CreatorTabRowWidget *pinned = page->postsList()->shownRows().first();
    ASSERT_NE(pinned->pinnedTile(), nullptr);
    EXPECT_EQ(pinned->pinnedTile()->statsText(), QStringLiteral("浏览 1.2万 · 点赞 999"));
    EXPECT_EQ(pinned->pinnedTile()->accessibleName(), QStringLiteral("置顶 环湖一圈"));
    // Index 1 follows the single pinned row at index 0, so this is the first ordinary post.
    CreatorTabRowWidget *post = page->postsList()->shownRows().at(1);
    ASSERT_NE(post->postCard(), nullptr);
    EXPECT_EQ(post->postCard()->bodyText(), QStringLiteral("第 1 次出发"));
    // Follows from the 30 hours that postJson puts between the fixed time and post 1.
    EXPECT_EQ(post->postCard()->footnoteText(), QStringLiteral("昨天 发布"));
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_posts"));
    // Only at the end of the list is the last shown row sure to be the footer.
    screen.scrollToEnd(page->postsList());
    CreatorListFooterRow *end = page->postsList()->shownRows().last()->footerRow();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->endText(), QStringLiteral("没有更多了"));
    // The footer's button belongs to the failed state, where it retries; at the end there is
    // nothing to press.
    EXPECT_FALSE(end->button()->isVisible());
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_posts_end"));
    // Undoes the folding that scrollToEnd() did, so the header is open again for the next tab and
    // its picture.
    page->tabView()->setHeaderOffset(0);
    screen.showTab(CreatorDetailPage::communityTab);
    // Moving the clock does not bring a reply from the loopback service, so the community rows are
    // waited for separately.
    ASSERT_TRUE(screen.waitFor([&] { return !screen.shownRowKeys(page->communityList()).isEmpty(); }));
    EXPECT_EQ(HomepageScreen::rowKeys(page->communityList()),
              (QStringList{"guide", "community-post-21", "footer"}));
    CreatorCommunityGuideCard *guide = page->communityList()->shownRows().first()->guideCard();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->titleText(), QStringLiteral("「夜骑小队」社区规范及发帖指南"));
    // These numbers come from the entry for community 5 in "communities"; the entry community
    // itself carries no counts.
    EXPECT_EQ(guide->countsText(), QStringLiteral("120 位成员 · 33 篇动态"));
    ASSERT_NE(page->publishButton(), nullptr);
    EXPECT_TRUE(page->publishButton()->isVisible());
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_community"));

    screen.showTab(CreatorDetailPage::aboutTab);
    const QStringList about = page->about()->texts();
    // The starting time is shown to the month, so the full timestamp in the detail becomes
    // "2024.03".
    for (const char *text : {"TA的介绍", "创作成就", "入驻时间", "2024.03", "累计作品", "999",
                             "精选推荐", "联系方式", "发送私信"})
        EXPECT_TRUE(about.contains(QString::fromUtf8(text))) << text;
    // All three contacts are listed, including those that cannot be opened; that is decided when a
    // row is pressed.
    ASSERT_EQ(page->about()->contactRows().size(), 3);
    EXPECT_TRUE(page->about()->messageButton()->isEnabled());
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_about"));
}

TEST(CreatorDetailPage, OwnHomepageOffersEditingAndNeitherFollowNorMessageNorFriendActions)
{
    Options options;
    // Matches the viewer's id, as the creator id below matches the viewer's creator. is_owner
    // stays false in the detail, so the page has to recognise its owner by these ids.
    options.detail["user_id"] = 42;
    options.viewerCreatorId = QStringLiteral("9");
    // Names the viewer as the chat user, which must not bring up friend actions with oneself.
    options.location = QStringLiteral("/creators/9?chat_user_id=42");
    HomepageScreen screen(std::move(options));
    ASSERT_TRUE(screen.waitForContent());
    screen.settle();
    CreatorDetailPage *page = screen.homepage();
    CreatorProfileHeader *header = page->header();
    EXPECT_TRUE(header->editButton()->isVisible());
    EXPECT_FALSE(header->followButton()->isVisible());
    // The detail still says is_joined false, yet the owner is offered to enter rather than to
    // join.
    EXPECT_EQ(header->communityButton()->text(), QStringLiteral("进入社区"));
    EXPECT_EQ(page->friendBar(), nullptr);
    EXPECT_EQ(header->relationshipMenu(), nullptr);
    screen.showTab(CreatorDetailPage::aboutTab);
    // For the owner the button is not created at all, unlike the follow button, which exists but
    // is hidden.
    EXPECT_EQ(page->about()->messageButton(), nullptr);
    EXPECT_FALSE(page->about()->texts().contains(QStringLiteral("发送私信")));

    QTest::mouseClick(header->editButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.pushed().isEmpty(); }));
    EXPECT_EQ(screen.pushed(), QStringLiteral("/mine/creator-homepage-settings"));
    // Makes sure the press on editing did not reach the follow action.
    EXPECT_EQ(screen.server.count("PUT", QStringLiteral("/api/v1/me/followed-creators/9")), 0);
}

TEST(CreatorDetailPage, FriendActionsFollowTheDetailsUserIdOverTheRoute)
{
    {
        // "abc" does not parse and the detail names no user, so neither source gives an id.
        HomepageScreen screen(Options{.location = QStringLiteral("/creators/9?chat_user_id=abc")});
        ASSERT_TRUE(screen.waitForContent());
        screen.settle();
        EXPECT_EQ(screen.homepage()->friendActionsUserId(), std::nullopt);
        EXPECT_EQ(screen.homepage()->friendBar(), nullptr);
    }
    {
        Options options;
        options.detail["user_id"] = 77;
        // The route says 55 and the detail 77. The detail wins, and the count at the end of this
        // block shows that 55 was not even asked for.
        options.location = QStringLiteral("/creators/9?chat_user_id=55");
        options.profiles = {{77, profileJson(77, "none", "")}};
        HomepageScreen screen(std::move(options));
        ASSERT_TRUE(screen.waitForContent());
        screen.settle();
        CreatorDetailPage *page = screen.homepage();
        EXPECT_EQ(page->friendActionsUserId(), 77);
        ASSERT_NE(page->friendBar(), nullptr);
        auto *bar = qobject_cast<ChatProfileFriendButton *>(page->friendBar());
        ASSERT_NE(bar, nullptr);
        // The text depends on the profile, which arrives after the page's content, hence the wait.
        // State "none" with an empty code leaves the button visible but disabled.
        ASSERT_TRUE(screen.waitFor([&] { return bar->button()->text() == QStringLiteral("不可添加"); }))
            << bar->button()->text().toStdString();
        EXPECT_TRUE(bar->button()->isVisible());
        EXPECT_FALSE(bar->button()->isEnabled());
        auto *menu = qobject_cast<UserRelationshipMenu *>(page->header()->relationshipMenu());
        ASSERT_NE(menu, nullptr);
        // The whole list in order: without a friendship there is no entry for removing one.
        EXPECT_EQ(menu->actions(), (QList<UserRelationshipMenu::Action>{
                                       UserRelationshipMenu::Action::shareHomepage,
                                       UserRelationshipMenu::Action::block}));
        // The relationship menu already offers sharing and takes the place of the share menu.
        EXPECT_FALSE(page->header()->shareMenuButton()->isVisible());
        EXPECT_EQ(screen.server.count("GET", QStringLiteral("/api/v1/users/55/profile")), 0);
        saveSnapshots(screen.window(), QStringLiteral("creator_homepage_friend_actions"));
    }
    {
        // A friend: nothing to add, and the menu offers removing the friend.
        Options options;
        // No chat user in the location this time: the detail's user id is enough by itself.
        options.detail["user_id"] = 77;
        options.profiles = {{77, profileJson(77, "friend", "SV77")}};
        HomepageScreen screen(std::move(options));
        ASSERT_TRUE(screen.waitForContent());
        // The menu can exist before the profile has arrived, so the wait is for the entry that
        // depends on the friendship and not for the menu.
        ASSERT_TRUE(screen.waitFor([&] {
            auto *menu = qobject_cast<UserRelationshipMenu *>(
                screen.homepage()->header()->relationshipMenu());
            return menu && menu->actions().contains(UserRelationshipMenu::Action::removeFriend);
        }));
        auto *bar = qobject_cast<ChatProfileFriendButton *>(screen.homepage()->friendBar());
        ASSERT_NE(bar, nullptr);
        // The bar is still there for a friend; its button is what goes.
        EXPECT_FALSE(bar->button()->isVisible());
    }
}

TEST(CreatorDetailPage, AfterAFailedPageScrollingDoesNotRetryButTheFooterDoes)
{
    std::vector<qint64> many;
    // Twenty posts, ids 10 to 29, are meant to fill more than the window and leave out pinned post
    // 2. The page says more follow, so reaching the end asks for the next one.
    for (qint64 id = 10; id < 30; ++id)
        many.push_back(id);
    HomepageScreen screen(Options{.posts = FakeReply::envelope(pageOf(many, true))});
    ASSERT_TRUE(screen.waitForContent());
    screen.settle();
    CreatorDetailPage *page = screen.homepage();
    // Replaced after the first page has loaded, so the failure meets the second page.
    screen.server.on("GET", kPosts,
                     FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    const int before = screen.server.count("GET", kPosts);

    const auto scrollToEnd = [&] { screen.scrollToEnd(page->postsList()); };
    scrollToEnd();
    ASSERT_TRUE(screen.waitFor([&] {
        const auto rows = page->postsList()->rows();
        // An empty list is ruled out first because back() on one is undefined.
        return !rows.empty() && rows.back().footer == CreatorListFooter::failed;
    }));
    // scrollToEnd() jumps to the end eight times, yet one request went out: the failure stops
    // further loading at once.
    EXPECT_EQ(screen.server.count("GET", kPosts), before + 1);

    // Going back to the top makes the next run a fresh arrival at the end, which is what would
    // trigger loading.
    page->postsList()->verticalScrollBar()->setValue(0);
    screen.settle();
    scrollToEnd();
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kPosts), before + 1) << "scrolling does not retry";

    CreatorTabRowWidget *footer = page->postsList()->shownRows().last();
    ASSERT_NE(footer->footerRow(), nullptr);
    EXPECT_EQ(footer->footerRow()->button()->text(), QStringLiteral("加载失败，点击重试"));
    // The retry gets a last page, so success shows as the footer turning from failed to end.
    screen.server.on("GET", kPosts, FakeReply::envelope(pageOf({40}, false)));
    QTest::mouseClick(footer->footerRow()->button(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] {
        const auto rows = page->postsList()->rows();
        return !rows.empty() && rows.back().footer == CreatorListFooter::end;
    }));
    // One failed request and one retry on top of the count taken after the first page.
    EXPECT_EQ(screen.server.count("GET", kPosts), before + 2);
}

TEST(CreatorDetailPage, OnlyWebContactLinksLeaveTheAppOthersShowTheLinkError)
{
    HomepageScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    screen.showTab(CreatorDetailPage::aboutTab);
    // The rows follow the order weibo, xiaohongshu, bilibili, so the web address is at index 0 and
    // the two that must be refused are at 1 and 2.
    const QList<QPushButton *> rows = screen.homepage()->about()->contactRows();
    ASSERT_EQ(rows.size(), 3);

    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.engine.urlLauncher().launched().isEmpty(); }));
    EXPECT_EQ(screen.engine.urlLauncher().launched(),
              QStringList{QStringLiteral("https://weibo.com/u/123")});
    EXPECT_TRUE(screen.toast().isEmpty());

    // "lin_123" has no scheme and the other is a file URL; neither is a web link, so both end in
    // the same toast.
    for (int i : {1, 2}) {
        QTest::mouseClick(rows[i], Qt::LeftButton);
        screen.settle();
        EXPECT_EQ(screen.toast(), QStringLiteral("无法打开链接，请稍后重试")) << i;
        // Lets the toast run out, so that the second round cannot pass on the message left by the
        // first.
        screen.advance(std::chrono::seconds(5));
    }
    EXPECT_EQ(screen.engine.urlLauncher().launched().size(), 1) << "file: never reaches the opener";
}

TEST(CreatorDetailPage, AFailedLoadShowsTheErrorAndReloadRecovers)
{
    Options options;
    // A service error inside the usual envelope, sent with HTTP status 500.
    options.detailReply = FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
    HomepageScreen screen(std::move(options));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.homepage()->shown() == CreatorDetailPage::Shown::error; }));
    EXPECT_EQ(screen.homepage()->reloadButton()->text(), QStringLiteral("重新加载"));
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_error"));

    // The good reply has to be in place before the press, since the reload asks the same path
    // again.
    screen.server.on("GET", kDetail, FakeReply::envelope(detailJson()));
    QTest::mouseClick(screen.homepage()->reloadButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitForContent());
}

TEST(CreatorDetailPage, APreviewShowsTheDraftAndNoFriendActions)
{
    // Encodes a real PNG in memory, because the draft carries its cover as bytes and not as an
    // address to fetch.
    QImage cover(64, 32, QImage::Format_RGB32);
    cover.fill(QColor(0xC0, 0x40, 0x40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");

    CreatorHomepagePreviewDraft draft;
    draft.coverBytes = bytes;
    // The draft's pinned work replaces the service's. Post 3 is therefore taken out of the posts,
    // while post 2, pinned in the detail, returns among them.
    draft.pinnedWorks = {CreatorPinnedWork{.postId = 3, .title = QStringLiteral("新的置顶")}};
    draft.contacts.bilibili = QStringLiteral("https://space.bilibili.com/9");
    Options options;
    // Outside a preview this id would bring up friend actions, so their absence below is due to
    // the preview.
    options.detail["user_id"] = 77;
    options.preview = draft;
    HomepageScreen screen(std::move(options));
    ASSERT_TRUE(screen.waitForContent());
    screen.settle();
    CreatorDetailPage *page = screen.homepage();
    EXPECT_TRUE(page->isPreview());
    EXPECT_EQ(page->friendActionsUserId(), std::nullopt);
    EXPECT_EQ(page->friendBar(), nullptr);
    EXPECT_FALSE(page->header()->communityButton()->isVisible()) << "the draft has no entry";
    EXPECT_EQ(HomepageScreen::rowKeys(page->postsList()),
              (QStringList{"pinned-3", "post-1", "post-2", "footer"}));
    saveSnapshots(screen.window(), QStringLiteral("creator_homepage_preview"));
    screen.showTab(CreatorDetailPage::aboutTab);
    // The draft fills in bilibili alone; the three contacts of the detail must not show through.
    ASSERT_EQ(page->about()->contactRows().size(), 1);
    EXPECT_EQ(page->about()->contactRows().first()->text(),
              QStringLiteral("哔哩哔哩  https://space.bilibili.com/9"));

    // The button is still there in a preview, so the press itself has to be without effect on the
    // service.
    QTest::mouseClick(page->header()->followButton(), Qt::LeftButton);
    screen.settle();
    EXPECT_EQ(screen.server.count("PUT", QStringLiteral("/api/v1/me/followed-creators/9")), 0)
        << "a preview writes nothing";
}

TEST(CreatorDetailPage, AFailedFollowRestoresTheButtonAndSaysSo)
{
    HomepageScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    // The constructor sets no reply for following, so it has to be in place before the press.
    screen.server.on("PUT", QStringLiteral("/api/v1/me/followed-creators/9"),
                     FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    PostFollowButton *follow = screen.homepage()->header()->followButton();
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.toast() == QStringLiteral("关注状态更新失败，请稍后重试"); }));
    // Lets the page finish undoing the change before the button and the count are read.
    screen.settle();
    EXPECT_FALSE(follow->following());
    EXPECT_EQ(screen.homepage()->header()->countTexts().first(), QStringLiteral("1.2万"));
}

TEST(CreatorDetailPage, TheContentTellsAssistiveTechnologyWhatItShows)
{
    HomepageScreen screen;
    ASSERT_TRUE(screen.waitForContent());
    screen.settle();
    CreatorProfileHeader *header = screen.homepage()->header();
    // Expected role and name of each header control. The names are given in full because three of
    // the four differ from or add to what an icon alone would say.
    const struct
    {
        QWidget *widget;
        QAccessible::Role role;
        QString name;
    } cases[] = {
        {header->backButton(), QAccessible::Button, QStringLiteral("返回")},
        {header->shareMenuButton(), QAccessible::Button, QStringLiteral("更多操作")},
        {header->communityButton(), QAccessible::Button, QStringLiteral("加入社区")},
        {header->followButton(), QAccessible::Button, QStringLiteral("关注")},
    };
    for (const auto &c : cases) {
        // Qt owns the interface and keeps it in its cache; it must not be deleted here.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), c.role) << c.name.toStdString();
        EXPECT_EQ(face->text(QAccessible::Name), c.name);
    }
    // Asked of the tile itself, whose name joins the pinned mark and the title so that the two are
    // read together.
    QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(
        screen.homepage()->postsList()->shownRows().first()->pinnedTile());
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("置顶 环湖一圈"));

    // The accessible press opens the post, as a click does.
    ASSERT_NE(tile->actionInterface(), nullptr);
    // Runs the press without a mouse event, so it passes only if the tile handles the accessible
    // action itself. The target is the pinned work's post_id 2.
    tile->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(screen.waitFor([&] { return !screen.pushed().isEmpty(); }));
    EXPECT_EQ(screen.pushed(), QStringLiteral("/posts/2"));
}

TEST(CreatorDetailPage, JoiningTheEntryCommunityOpensItAndAFailureSaysSo)
{
    const QString joining = QStringLiteral("/api/v1/creators/9/entry-community-memberships");
    {
        HomepageScreen screen;
        ASSERT_TRUE(screen.waitForContent());
        // Set on the running screen before the press; the constructor has no reply for joining.
        screen.server.on("POST", joining,
                         FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
        QTest::mouseClick(screen.homepage()->header()->communityButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.toast() == QStringLiteral("加入社区失败，请稍后重试"); }));
        screen.settle();
        // The button is usable again after the failure, so the user can retry, and the page has
        // not moved on.
        EXPECT_TRUE(screen.homepage()->header()->communityButton()->isEnabled());
        EXPECT_TRUE(screen.pushed().isEmpty());
    }
    {
        // A new screen brings its own service, so the POST counted below cannot come from the
        // failed attempt.
        HomepageScreen screen;
        ASSERT_TRUE(screen.waitForContent());
        screen.server.on("POST", joining,
                         FakeReply::envelope(
                             {{"community", {{"id", 5}, {"name", "夜骑小队"}, {"is_joined", true}}}}));
        QTest::mouseClick(screen.homepage()->header()->communityButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] { return !screen.pushed().isEmpty(); }));
        // The id 5 is the one in both the detail and the joining reply.
        EXPECT_EQ(screen.pushed(), QStringLiteral("/communities/5"));
        EXPECT_EQ(screen.server.count("POST", joining), 1);
        // The key lets the service recognise a repeated request as the same join. Its presence is
        // checked, not its value.
        EXPECT_TRUE(screen.server.requestsTo("POST", joining)
                        .first()
                        .header("Idempotency-Key")
                        .has_value());
    }
}

TEST(CreatorDetailPage, WhatTheCreatorWroteShowsAsTypedOnEveryTab)
{
    OutsideTextProbe probe;
    // Wraps each plain text in the probe's markup and turns it into the UTF-8 string that the JSON
    // needs.
    const auto markup = [&probe](const char *plain) {
        return probe.markup(QString::fromUtf8(plain)).toStdString();
    };
    Options options;
    // A reference into options, so the edits below change what the screen will serve.
    json &detail = options.detail;
    detail["display_name"] = markup("林间晚风");
    detail["intro"] = markup("周末骑行");
    detail["main_interests"] = json::array({{{"name", markup("骑行")}}});
    detail["contacts"]["xiaohongshu"] = markup("lin_123");
    detail["entry_community"]["name"] = markup("夜骑小队");
    // Separate from the entry community's name above: both places carry the name, and both have to
    // be covered.
    detail["communities"][0]["name"] = markup("夜骑小队");
    detail["pinned_works"][0]["title"] = markup("环湖一圈");
    // The edits go to index 0, which is post 1. Post 2 is the pinned work and does not appear
    // among the posts.
    json posts = pageOf({1, 2}, false);
    posts["items"][0]["content"] = markup("第一次出发");
    posts["items"][0]["title"] = markup("出发");
    posts["items"][0]["author"]["display_name"] = markup("林间晚风");
    options.posts = FakeReply::envelope(posts);
    HomepageScreen screen(options);
    ASSERT_TRUE(screen.waitForContent());
    screen.settle();
    EXPECT_EQ(screen.homepage()->header()->introLabel()->text(),
              QString::fromStdString(markup("周末骑行")))
        << "shown as the creator wrote it";

    // "动态", "社区", "关于": each laid out and painted in turn.
    for (int tab = 0; tab < 3; ++tab) {
        // Adds the tab's number to a failure, as the checks are the same in each round.
        SCOPED_TRACE(tab);
        screen.showTab(tab);
        // Renders the page at once, so a text taken as markup would have tried to open its picture
        // before the final count.
        screen.homepage()->grab();
        EXPECT_EQ(probe.markupLabels(screen.homepage()), QStringList());
    }
    // Counted over all three tabs together, after each has been painted.
    EXPECT_EQ(probe.pictureOpenings(), 0);
}
