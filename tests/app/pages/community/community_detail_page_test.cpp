// The community page in a window like the app's, over a loopback service:
// the one list with its header and pooled post rows, the footer, the
// discussion bar, the error view, and what assistive technology is told.
#include "app/api/companion/companion_providers.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_list_actions.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/pages/community/community_cover_button.h"
#include "app/pages/community/community_detail_page.h"
#include "app/pages/community/community_discussion_bar.h"
#include "app/pages/community/community_list.h"
#include "app/viewmodels/community/community_page_state.h"
#include "tests/app/components/common/text/outside_text_probe.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The id 7 in these paths is also the id communityJson answers with and the one the constructor
// opens, so a change here has to be made in those places too.
const QString kDetail = QStringLiteral("/api/v1/communities/7");
const QString kPosts = QStringLiteral("/api/v1/communities/7/posts");
const QString kMembership = QStringLiteral("/api/v1/communities/7/membership");

// Answers with a default-constructed status from memory. It replaces the provider's own build, so
// the page gets its companion status without a reply having to be set up on the loopback server.
QCoro::Task<CompanionStatus> companionOff()
{
    co_return CompanionStatus{};
}

// The counts are picked to land in both short forms: 1500 posts read as 1.5k and 12345 members as
// 1.2万. The creator is user 5 while the signed-in user is 42, so what a test sees of an owner's or
// admin's view follows from the viewer's role and rights here, not from the creator id.
json communityJson(bool joined, bool canPost, const char *role = "member", bool manages = false)
{
    return {{"id", 7},
            {"name", "夜骑小队"},
            {"description", "每周三晚上环湖，骑完一起吃宵夜。欢迎新人加入，装备不限。"},
            {"cover_url", ""},
            {"member_count", 12345},
            {"post_count", 1500},
            {"version", 2},
            {"creator", {{"id", 5}, {"display_name", "城市骑行者"}}},
            {"viewer",
             {{"is_joined", joined},
              {"role", role},
              {"can_post", canPost},
              {"can_manage_content", manages}}}};
}

// Times count back from a fixed instant, 2026-12-16 15:30 UTC. A label such as "1小时前" holds only
// while the page's clock is close to it: a post 90 minutes old is published at 14:00 UTC and
// rounds down to one hour. Author 42 is the signed-in user and gets the name "我".
json postJson(qint64 id, qint64 author, int minutesAgo)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC);
    return {{"id", id},
            {"author", {{"id", author}, {"display_name", author == 42 ? "我" : "林间晚风"}}},
            {"title", "环湖第 " + std::to_string(id) + " 圈"},
            {"content", "风很大，但日落很值得。"},
            {"location_text", "杭州·西湖"},
            {"show_location", true},
            {"like_count", 3},
            {"comment_count", 1},
            {"published_at", now.addSecs(-60LL * minutesAgo).toString(Qt::ISODate).toStdString()}};
}

// Posts get the ids 1 to count, each 90 minutes older than the one before, so the page runs newest
// first. Only post 1 takes firstAuthor; the rest belong to user 11, which lets one page hold an
// own post next to other people's.
json pageOf(int count, bool more, qint64 firstAuthor = 11)
{
    // Starts as an array on purpose: a default json value is null, and with a count of 0 the reply
    // would then carry null instead of an empty list.
    json items = json::array();
    for (int i = 1; i <= count; ++i)
        items.push_back(postJson(i, i == 1 ? firstAuthor : 11, i * 90));
    return {{"items", items}, {"next_cursor", more ? json("c2") : json(nullptr)},
            {"has_more", more}};
}

// The signed-in user 42 as the account's profile names it.
class SignedInUser : public OVCurrentUserController
{
protected:
    // The id has to match the author 42 that a test passes to pageOf, because that match is what
    // makes a row count as the viewer's own post.
    std::optional<OVUser> build() override
    {
        OVUser::Fields fields;
        fields.id = QStringLiteral("42");
        fields.status = QStringLiteral("normal");
        return OVUser(std::move(fields));
    }
};

class CommunityScreen : public RoutedPageScreen
{
public:
    // Registers the replies, builds the providers and routes, and opens the page last, since
    // opening starts the reads. A null community makes the detail read fail with a 404, which is
    // how a test gets the page-level error. The size defaults to a phone-like 390 by 760.
    CommunityScreen(json community, FakeReply posts, QSize size = QSize(390, 760))
    {
        if (community.is_null())
            server.on("GET", kDetail,
                      FakeReply::envelope(nullptr, 40400, QStringLiteral("社区不存在"), 404));
        else
            server.on("GET", kDetail, FakeReply::envelope(std::move(community)));
        server.on("GET", kPosts, std::move(posts));
        server.on("GET", QStringLiteral("/api/v1/me/moderation-capabilities"),
                  FakeReply::envelope({{"enabled", true}, {"can_hide", true}}));
        server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
                  FakeReply::envelope({{"system_message_unread_count", 0}}));
        build({companionStatusProvider.overrideWith([](Ref) { return companionOff(); }),
               ovCurrentUserProvider.overrideWith([] { return std::make_shared<SignedInUser>(); })},
              [](ProviderContainer &c) {
                  return std::vector<RouteEntry>{
                      Route{.path = QStringLiteral("/communities/:community_id"),
                            .builder =
                                [&c](const RouteState &state) {
                                    // The container is captured by reference because the builder
                                    // runs long after this lambda has returned, so the container
                                    // must outlive the routes. A missing or non-numeric id turns
                                    // into 0 here rather than failing.
                                    return new CommunityDetailPage(
                                        c, state.pathParameter(QStringLiteral("community_id"))
                                               .value_or(QString())
                                               .toLongLong());
                                }},
                      Route{.path = QStringLiteral("/publish"),
                            .builder =
                                [](const RouteState &state) {
                                    // The label shows the whole location as its text, so a test
                                    // can check the query the page navigated with and not just
                                    // that it navigated.
                                    auto *label = new QLabel(state.uri);
                                    label->setObjectName(QStringLiteral("publish-page"));
                                    return label;
                                }},
                  };
              },
              size);
        open(QStringLiteral("/communities/7"), [] {});
    }

    CommunityDetailPage *community() const { return page<CommunityDetailPage>(); }
    // Waits for the community to be there and the posts to have stopped loading. A failed posts
    // read satisfies it as well, since only the loading flag is looked at. A failed community read
    // does not, so a test of that case has to wait for the error body instead.
    bool waitForPosts()
    {
        return waitFor([this] {
            CommunityDetailPage *p = community();
            return p && p->state().community() && !p->state().postsLoading();
        });
    }
    // Gives the rows that have a widget at the moment, not the whole list. It uses the page
    // without a check, so call it after waitForPosts has succeeded.
    QList<CommunityRowWidget *> shownRows() const { return community()->list()->rowWidgets(); }
};

TEST(CommunityDetailPage, OneListHoldsTheHeaderThePooledPostsAndTheFooter)
{
    CommunityScreen screen(communityJson(true, true, "admin", true),
                           FakeReply::envelope(pageOf(12, true, 42)));
    ASSERT_TRUE(screen.waitForPosts());
    screen.settle();
    CommunityDetailPage *page = screen.community();
    EXPECT_EQ(page->currentBody()->isAncestorOf(page->list()), true);
    CommunityHeader *header = page->list()->header();
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("# 夜骑小队"));
    // Discussions come from post_count and participants from member_count: 1500 / 1000 gives 1.5k,
    // and 12345 / 10000 gives 1.2345, shown with one decimal as 1.2万.
    EXPECT_EQ(header->countsLabel()->text(), QStringLiteral("1.5k 讨论 · 1.2万 参与者"));
    EXPECT_TRUE(header->descriptionLabel()->isVisible());
    EXPECT_EQ(header->sortTabs()->labels(),
              (QStringList{QStringLiteral("最热"), QStringLiteral("最新"), QStringLiteral("精选")}));
    EXPECT_TRUE(header->backButton()->isVisible());
    EXPECT_FALSE(header->coverButton()->isVisible()) << "not the owner";
    EXPECT_TRUE(header->reportButton()->isVisible());
    // Waited for rather than checked at once, because this button may come up later than the posts
    // that waitForPosts looks at.
    ASSERT_TRUE(screen.waitFor([&] { return header->reportTasksButton()->isVisible(); }));

    // Twelve posts, but only the rows in view (and a few spare) have widgets.
    EXPECT_EQ(page->list()->rows().size(), 12u);
    const QList<CommunityRowWidget *> rows = screen.shownRows();
    ASSERT_FALSE(rows.isEmpty());
    // Together with the 12 rows of the model above, a card count below 12 shows that widgets are
    // made for part of the list only.
    EXPECT_LT(page->findChildren<PostFeedCard *>().size(), 12);
    CommunityRowWidget *own = rows.first();
    ASSERT_NE(own->postCard(), nullptr);
    EXPECT_EQ(own->tagText(), QStringLiteral("夜骑小队"));
    // Post 1 is 90 minutes old, hence one hour, and its place follows the time because
    // show_location is true.
    EXPECT_EQ(own->authorHeader()->content().timeLabel, QStringLiteral("1小时前 · 杭州·西湖"));
    ASSERT_NE(own->governanceButton(), nullptr);
    EXPECT_EQ(own->governanceButton()->accessibleName(), QStringLiteral("治理操作"));
    EXPECT_TRUE(own->postActions()->shareOffered());
    // This viewer may manage content and also wrote post 1. Authorship decides first: the own post
    // offers deletion, while post 2, by user 11, offers a hold.
    EXPECT_EQ(own->row().governance, CommunityGovernance::deleteOwnPost);
    EXPECT_EQ(page->list()->rows().at(1).governance, CommunityGovernance::hold);

    // The footer pages on.
    QPushButton *more = page->list()->footer()->button();
    EXPECT_EQ(more->text(), QStringLiteral("加载更多"));
    // The next page is held back so that the loading state lasts long enough to be seen. It must
    // replace the earlier posts reply before the click, or that page would answer at once.
    screen.server.on("GET", kPosts, FakeReply::held());
    // Scrolling to the end brings the footer button into the viewport before it gets a real mouse
    // click.
    page->list()->list()->verticalScrollBar()->setValue(
        page->list()->list()->verticalScrollBar()->maximum());
    screen.settle();
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return page->state().loadingMore(); }));
    EXPECT_EQ(more->text(), QStringLiteral("加载中…"));
    EXPECT_FALSE(more->isEnabled());

    EXPECT_EQ(page->discussionBar()->button()->text(), QStringLiteral("参与话题讨论"));
    saveSnapshots(screen.window(), QStringLiteral("community_page"));
}

TEST(CommunityDetailPage, TheBarOfAMemberWithoutPostingRightsIsDisabledAndSendsNothing)
{
    CommunityScreen screen(communityJson(true, false), FakeReply::envelope(pageOf(2, false)));
    ASSERT_TRUE(screen.waitForPosts());
    QPushButton *button = screen.community()->discussionBar()->button();
    EXPECT_EQ(button->text(), QStringLiteral("已加入社区"));
    EXPECT_FALSE(button->isEnabled());
    // A disabled button takes no mouse click in Qt. The click is sent anyway so that the zero
    // counts below say something about a tap and not just about an idle page.
    QTest::mouseClick(button, Qt::LeftButton);
    // Assistive technology has to hear the same thing as the eye sees: the button's text as its
    // name, and that it is disabled.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("已加入社区"));
    EXPECT_TRUE(access->state().disabled);
    // Gives a request that the click might have started time to reach the server before the counts
    // are read.
    screen.settle();
    EXPECT_EQ(screen.server.count("PUT", kMembership), 0);
    EXPECT_EQ(screen.server.count("DELETE", kMembership), 0);
    EXPECT_FALSE(screen.community()->list()->footer()->button()->isVisible());
    saveSnapshots(screen.window(), QStringLiteral("community_page_member_without_rights"));
}

TEST(CommunityDetailPage, AVisitorJoinsFromTheBarAndThenComposes)
{
    // The detail reply keeps saying not joined and may not post for the whole test. The new button
    // text can therefore only come from what the page makes of the PUT answer, not from reading
    // the community again.
    CommunityScreen screen(communityJson(false, false), FakeReply::envelope(pageOf(1, false)));
    ASSERT_TRUE(screen.waitForPosts());
    CommunityDetailPage *page = screen.community();
    QPushButton *button = page->discussionBar()->button();
    EXPECT_EQ(button->text(), QStringLiteral("加入社区后参与讨论"));
    screen.server.on("PUT", kMembership, FakeReply::envelope({{"joined", true}}));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return button->text() == QStringLiteral("参与话题讨论"); }));
    // One more member makes 12346, which still shortens to 1.2万, so the header reads the same
    // before and after joining.
    EXPECT_EQ(page->list()->header()->countsLabel()->text(),
              QStringLiteral("1.5k 讨论 · 1.2万 参与者"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The same button now leads on to the publish route. The navigation is not finished when the
    // click returns, so the label is waited for by its object name.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.window().findChild<QLabel *>(QStringLiteral("publish-page")) != nullptr;
    }));
    EXPECT_EQ(screen.window().findChild<QLabel *>(QStringLiteral("publish-page"))->text(),
              QStringLiteral("/publish?community_id=7"));
}

TEST(CommunityDetailPage, StatusBlocksOfThePostsAndThePageLevelError)
{
    {
        // The community loads and its posts fail, so the page keeps its header and list, and the
        // failure takes a single row with its own retry.
        CommunityScreen screen(communityJson(true, true),
                               FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
        ASSERT_TRUE(screen.waitForPosts());
        screen.settle();
        const QList<CommunityRowWidget *> rows = screen.shownRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first()->statusText(), QStringLiteral("社区动态暂时加载失败"));
        ASSERT_NE(rows.first()->statusButton(), nullptr);
        EXPECT_EQ(rows.first()->statusButton()->text(), QStringLiteral("重试"));
        // Set before the retry is clicked, since the click sends the read. An empty page must end
        // in the text for no posts, not in the error again.
        screen.server.on("GET", kPosts, FakeReply::envelope(pageOf(0, false)));
        QTest::mouseClick(rows.first()->statusButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] {
            // The rows are fetched again on each try, because the widgets taken before the retry
            // need not be the ones that show its result.
            const QList<CommunityRowWidget *> now = screen.shownRows();
            return now.size() == 1 && now.first()->statusText() == QStringLiteral("社区里还没有动态");
        }));
        saveSnapshots(screen.window(), QStringLiteral("community_page_empty"));
    }
    {
        // The first read fails (a 4xx: no retries).
        CommunityScreen screen(nlohmann::json(), FakeReply::envelope(pageOf(1, false)));
        // waitForPosts cannot be used here: it needs a loaded community, and this read has failed.
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.community()->currentBody() == screen.community()->errorBody(); }));
        EXPECT_EQ(screen.community()->reloadButton()->text(), QStringLiteral("重新加载"));
        EXPECT_TRUE(screen.community()->errorBody()->isVisible());
        saveSnapshots(screen.window(), QStringLiteral("community_page_error"));
        screen.server.on("GET", kDetail, FakeReply::envelope(communityJson(true, true)));
        QTest::mouseClick(screen.community()->reloadButton(), Qt::LeftButton);
        // Leaving the error body is not enough on its own; the community must have arrived too,
        // which shows that the reload read it again.
        ASSERT_TRUE(screen.waitFor([&] {
            return screen.community()->currentBody() != screen.community()->errorBody() &&
                   screen.community()->state().community();
        }));
    }
}

TEST(CommunityDetailPage, TheOwnerSeesTheCoverButtonAndNoReport)
{
    // The narrow window of 360 by 640 leaves the top bar little room, which is what puts the
    // geometry checks below to the test.
    CommunityScreen screen(communityJson(true, true, "owner", true),
                           FakeReply::envelope(pageOf(3, false)), QSize(360, 640));
    ASSERT_TRUE(screen.waitForPosts());
    screen.settle();
    CommunityHeader *header = screen.community()->list()->header();
    EXPECT_TRUE(header->coverButton()->isVisible());
    // Assistive technology falls back to a button's text when no accessible name is set, so either
    // source of the wording counts.
    EXPECT_EQ(header->coverButton()->accessibleName().isEmpty()
                  ? header->coverButton()->text()
                  : header->coverButton()->accessibleName(),
              QStringLiteral("更换社区封面"));
    EXPECT_FALSE(header->reportButton()->isVisible());
    EXPECT_TRUE(header->shareButton()->isVisible());
    // The top bar's buttons stay inside the cover and apart.
    const QRect back = header->backButton()->geometry();
    const QRect cover = header->coverButton()->geometry();
    const QRect share = header->shareButton()->geometry();
    // geometry() is relative to a widget's parent, so these comparisons mean something only while
    // the three buttons share one parent whose left edge is the header's. A change to the nesting
    // needs mapped positions instead.
    EXPECT_FALSE(back.intersects(cover));
    EXPECT_FALSE(cover.intersects(share));
    EXPECT_LE(share.right(), header->width());
    saveSnapshots(screen.window(), QStringLiteral("community_page_owner"));
}

} // namespace

TEST(CommunityDetailPage, WhatTheOwnerAndMembersWroteShowsAsTyped)
{
    OutsideTextProbe probe;
    // Wraps plain words in the probe's markup. The same words must give the same string each time,
    // because the description check further down builds its expected text by a second call.
    const auto markup = [&probe](const char *plain) {
        return probe.markup(QString::fromUtf8(plain)).toStdString();
    };
    json community = communityJson(true, true);
    community["name"] = markup("夜骑小队");
    community["description"] = markup("每周三晚上环湖");
    community["creator"]["display_name"] = markup("城市骑行者");
    json posts = pageOf(3, false);
    // The loop goes by reference, so it edits the page that is sent. It covers the title, content,
    // place and author name, the texts in a row that other people wrote.
    for (json &post : posts["items"]) {
        post["title"] = markup("环湖");
        post["content"] = markup("风很大");
        post["location_text"] = markup("杭州");
        post["author"]["display_name"] = markup("林间晚风");
    }
    CommunityScreen screen(community, FakeReply::envelope(posts));
    ASSERT_TRUE(screen.waitForPosts());
    screen.settle();
    CommunityHeader *header = screen.community()->list()->header();
    EXPECT_EQ(header->descriptionLabel()->text(), QString::fromStdString(markup("每周三晚上环湖")));
    // Grabbing paints the page into an image. A label that took its text for rich text would have
    // to lay it out and fetch its picture by then, so the two checks below come after it.
    screen.community()->grab();
    EXPECT_EQ(probe.markupLabels(screen.community()), QStringList());
    EXPECT_EQ(probe.pictureOpenings(), 0);
}
