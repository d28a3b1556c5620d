/*
 * Exercises the discover page against a loopback server, across its three sub-tabs: posts (0),
 * followed authors (1) and communities (2). Tests build a DiscoverScreen, if needed with a
 * remembered sub-tab and a callback that sets up replies before the first load. They then wait on
 * the view model or on the rows shown. A held reply keeps a request open, so the busy state can be
 * examined until release() answers it. waitUntil() covers replies and deferred updates, while
 * advance() steps the animations.
 */
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/community/community_summary_card.h"
#include "app/components/post/post_feed_card.h"
#include "app/pages/discover/discover_list_header.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "discover_screen.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/event_drain.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// A null `pos` means the centre. QPoint(0, 0) is null as well, so the exact top-left corner cannot
// be clicked through this helper. The assertion leaves only this function, so callers that use the
// widget afterwards check it themselves.
void click(QWidget *widget, QPoint pos = {})
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      pos.isNull() ? widget->rect().center() : pos);
}

// One notch of a sideways wheel over `widget` (negative: content to the left).
void wheelSideways(QWidget *widget, int angle, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    const QPointF pos = QRectF(widget->rect()).center();
    // The angle goes into the horizontal part of the angle delta and the pixel delta stays empty,
    // as with a notched wheel. One notch is 120.
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(angle, 0), Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// Sideways drag across `widget`, in steps.
void dragSideways(QWidget *widget, int dx)
{
    const QPoint start = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 8; ++step) {
        // Multiplying before dividing makes the last step land exactly on `dx`. A drag of 160
        // moves 20, 40 and so on up to 160.
        const QPoint at = start + QPoint(dx * step / 8, 0);
        // Built by hand so that the event reports the left button as held, which is what makes the
        // move part of a drag.
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
}

// Collects the status messages and skips rows without one. Comparing the result with a single text
// therefore proves that exactly one status row exists, whatever other rows stand around it.
QStringList texts(const QList<DiscoverRowWidget *> &rows)
{
    QStringList out;
    for (const DiscoverRowWidget *row : rows) {
        if (row->statusText().isEmpty())
            continue;
        out.append(row->statusText());
    }
    return out;
}

// Asks the view model, not the widgets. Rows may follow on a later turn, so a test that reads rows
// after this needs a wait of its own.
bool loaded(DiscoverScreen &screen, int tab)
{
    return screen.container().read(discoverViewModelProvider).tab(tab).hasLoaded;
}

TEST(DiscoverPage, AFirstVisitShowsSkeletonsAndLoadsOnce)
{
    DiscoverScreen screen(std::nullopt, [](DiscoverScreen &s) {
        s.server.on("GET", kDiscovery, FakeReply::held());
    });
    // The held request keeps the first load unfinished, so the skeletons stay up while they are
    // measured.
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    const QList<DiscoverRowWidget *> skeletons =
        screen.rowsNamed(0, QStringLiteral("discover-post-skeleton"));
    ASSERT_EQ(skeletons.size(), 3);
    const int width = skeletons[0]->width();
    // The first skeleton is 40 pixels shorter than the second at the same width, so the
    // placeholders are not copies of one block.
    EXPECT_EQ(skeletons[0]->heightForWidth(width) - skeletons[1]->heightForWidth(width), -40);
    saveSnapshots(screen.window(), QStringLiteral("discover-skeletons"));
    // Rebuilds while the load runs schedule nothing more.
    screen.page()->resize(screen.page()->width(), screen.page()->height() - 10);
    screen.settle();
    EXPECT_EQ(screen.server.requestsTo("GET", kDiscovery).size(), 1);

    ASSERT_TRUE(screen.server.release(
        FakeReply::envelope(discoverPage(nlohmann::json::array({discoverPost(1, 11, "山野")})))));
    ASSERT_TRUE(waitUntil([&] {
        return screen.rowSummary(0) == QStringList{QStringLiteral("post:标题")};
    }));
    // Waits for the skeletons separately, since the post may be listed before they are gone.
    ASSERT_TRUE(waitUntil(
        [&] { return screen.rowsNamed(0, QStringLiteral("discover-post-skeleton")).isEmpty(); }));
    EXPECT_EQ(screen.rowsNamed(0, QStringLiteral("discover-post-row")).size(), 1);
    EXPECT_EQ(screen.server.requestsTo("GET", kDiscovery).size(), 1);
}

TEST(DiscoverPage, TheCommunityTabShowsItsOwnSkeletons)
{
    DiscoverScreen screen(QStringLiteral("2"), [](DiscoverScreen &s) {
        s.server.on("GET", kCommunities, FakeReply::held());
        s.server.on("GET", kMyCommunities, FakeReply::held());
    });
    // The tab loads from two endpoints and both are held. If either answered, the state examined
    // here could change before the snapshot.
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() >= 2; }));
    ASSERT_TRUE(waitUntil([&] {
        return screen.rowsNamed(2, QStringLiteral("discover-community-skeleton")).size() == 3;
    }));
    saveSnapshots(screen.window(), QStringLiteral("discover-community-skeletons"));
}

TEST(DiscoverPage, AFailedFirstLoadWaitsForTheUserToReload)
{
    DiscoverScreen screen(std::nullopt, [](DiscoverScreen &s) {
        // Only one failure is queued, so the reload further down gets the screen's standing reply
        // with its two posts.
        s.server.enqueue("GET", kDiscovery, FakeReply::raw(500));
    });
    ASSERT_TRUE(waitUntil([&] {
        return texts(screen.rows(0)) == QStringList{QStringLiteral("发现页暂时加载失败")};
    }));
    saveSnapshots(screen.window(), QStringLiteral("discover-error"));
    screen.settle();
    // Five seconds of virtual time would let a timed retry fire. The count of one shows that
    // nothing but the user's click loads again.
    screen.advance(std::chrono::seconds(5));
    EXPECT_EQ(screen.server.requestsTo("GET", kDiscovery).size(), 1);
    // The failed block fills the list's height.
    DiscoverRowWidget *failed = screen.rowsNamed(0, QStringLiteral("discover-error")).value(0);
    ASSERT_NE(failed, nullptr);
    EXPECT_GE(failed->height(), screen.list(0)->list()->viewport()->height() / 2);

    QPushButton *reload = failed->statusButton();
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(reload->text(), QStringLiteral("重新加载"));
    click(reload);
    ASSERT_TRUE(waitUntil([&] { return screen.rowSummary(0).size() == 2; }));
    EXPECT_EQ(screen.server.requestsTo("GET", kDiscovery).size(), 2);
}

// Runs the same refresh from two origins and holds each reply, so the bar can be checked while the
// request is really open.
TEST(DiscoverPage, OnlyAForegroundRefreshShowsTheProgressBar)
{
    DiscoverScreen screen;
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 0); }));
    auto &refreshes = screen.container().read(primaryTabRefreshProvider.notifier());
    QWidget *bar = screen.page()->refreshBar();

    // on() replaces the standing reply, so both refreshes below are held, not just the first.
    screen.server.on("GET", kDiscovery, FakeReply::held());
    refreshes.requestRefresh(discoverTab, RefreshOrigin::Background);
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(screen.server.release(FakeReply::envelope(discoverPage(screen.discovery))));
    // The background refresh has to be finished in the view model as well as on the server.
    // Otherwise the second request would start while the first still counts as loading.
    ASSERT_TRUE(waitUntil([&] {
        return !screen.container().read(discoverViewModelProvider).tab(0).isLoading &&
               screen.server.heldCount() == 0;
    }));
    screen.settle();

    screen.advance(std::chrono::seconds(1));
    refreshes.requestRefresh(discoverTab, RefreshOrigin::Foreground);
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    // The bar is waited for, not checked at once, because it may appear after the request has
    // reached the server.
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    saveSnapshots(screen.window(), QStringLiteral("discover-refreshing"));
    ASSERT_TRUE(screen.server.release(FakeReply::envelope(discoverPage(screen.discovery))));
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
}

TEST(DiscoverPage, AFailedRefreshKeepsThePostsUnderANoticeThatRetries)
{
    DiscoverScreen screen;
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 0); }));
    OrvatPagedListView *list = screen.list(0)->list();
    DiscoverNotice *notice = screen.list(0)->header()->notice();
    EXPECT_FALSE(notice->isVisible());

    // F5 on the list refreshes through the page.
    screen.server.enqueue("GET", kDiscovery, FakeReply::raw(500));
    // The key event is handled by the list, so F5 has to travel from there to the page's refresh.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->message(), QStringLiteral("刷新失败，当前展示上次内容"));
    EXPECT_EQ(notice->accessibleName(), notice->message());
    // The two posts from the first load stay listed although the refresh failed.
    EXPECT_EQ(screen.rowSummary(0).size(), 2);
    // The list makes room for it above the kept posts.
    DiscoverListHeader *header = screen.list(0)->header();
    // The first condition says the header has taken the height it asks for. The second ties that
    // height to the notice, so a header that is still collapsed cannot pass.
    ASSERT_TRUE(waitUntil([&] {
        return header->height() == header->heightForWidth(header->width()) &&
               header->height() > notice->heightForWidth(header->width()) / 2;
    }));
    saveSnapshots(screen.window(), QStringLiteral("discover-notice"));

    click(notice->retryButton());
    // Three requests: the first load, the failed refresh and the retry. The retry succeeds because
    // the single queued failure is used up.
    ASSERT_TRUE(waitUntil([&] { return screen.server.requestsTo("GET", kDiscovery).size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
}

// Goes from sub-tab 0 to 2, so the slide has to cross 1. Selection and page position are checked
// apart, because the selection changes at the tap and the position only as the slide runs.
TEST(DiscoverPage, ATapSlidesAcrossTheMiddleTabWithoutSelectingIt)
{
    DiscoverScreen screen;
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 0); }));
    DiscoverPage *page = screen.page();
    QWidget *tab = page->tabStrip()->findChild<QWidget *>(QStringLiteral("orvat_sliding_tab_2"));
    click(tab);
    EXPECT_EQ(screen.selectedTab(), 2);
    // Twelve steps of 20 ms give the slide 240 ms, in small frames as on a real screen and not in
    // one jump.
    for (int step = 0; step < 12; ++step)
        screen.advance(std::chrono::milliseconds(20));
    screen.settle();
    EXPECT_EQ(page->pageView()->currentPage(), 2);
    EXPECT_EQ(screen.selectedTab(), 2);
    // A target left behind would mean the page still believes it is sliding.
    EXPECT_FALSE(page->animationTarget().has_value());
    // "关注" was passed, never selected: it never loaded.
    EXPECT_TRUE(screen.server.requestsTo("GET", kFollowing).isEmpty());
    EXPECT_FALSE(loaded(screen, 1));
}

// Interrupts a slide from 0 to 2 while page 1 is nearest. The press has to replace the selection
// already made, 2, with the page that is under the pointer.
TEST(DiscoverPage, APressDuringTheSlideSelectsThePageUnderThePointer)
{
    DiscoverScreen screen;
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 0); }));
    DiscoverPage *page = screen.page();
    page->selectSubTab(2);
    screen.advance(std::chrono::milliseconds(40));
    // Checks that the slide really is between 0.5 and 1.5 after 40 ms, so page 1 covers the centre
    // where the press lands. A missing position counts as 0 and fails here.
    const qreal position = page->pageController()->page().value_or(0);
    ASSERT_GT(position, 0.5);
    ASSERT_LT(position, 1.5);
    QTest::mousePress(page->pageView(), Qt::LeftButton, Qt::NoModifier,
                      page->pageView()->rect().center());
    QTest::mouseRelease(page->pageView(), Qt::LeftButton, Qt::NoModifier,
                        page->pageView()->rect().center());
    for (int step = 0; step < 12; ++step)
        screen.advance(std::chrono::milliseconds(20));
    screen.settle();
    EXPECT_EQ(screen.selectedTab(), 1);
    EXPECT_EQ(page->pageView()->currentPage(), 1);
    // Stopping on sub-tab 1 selects it and so loads it, unlike a slide that merely passes over it.
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 1); }));
}

// Each case starts on a remembered sub-tab and moves sideways by wheel or drag. Inside the strip
// the page view moves by one. At either end the view stays put and the swipe goes to the shell.
TEST(DiscoverPage, SidewaysInputPastTheOuterSubTabsGoesToTheShell)
{
    struct Case
    {
        const char *remembered;
        int angle; // negative: the content moves left, towards the next tab
        bool drag;
        // Empty when the page view uses the movement itself and the shell must hear nothing.
        std::optional<PrimaryTabSwipeDirection> handedOver;
        int shownAfter;
    };
    // From "2", -120 asks for a tab to the right that does not exist, so the shell gets `left` and
    // the page stays at 2. From "1", the same angle leads to page 2 and no hand-over.
    const Case cases[] = {
        {"2", -120, false, PrimaryTabSwipeDirection::left, 2},
        {"0", 120, false, PrimaryTabSwipeDirection::right, 0},
        {"1", -120, false, std::nullopt, 2},
        {"1", 120, false, std::nullopt, 0},
        {"2", -160, true, PrimaryTabSwipeDirection::left, 2},
        {"0", 160, true, PrimaryTabSwipeDirection::right, 0},
        {"1", -160, true, std::nullopt, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.remembered << " " << c.angle << " drag " << c.drag);
        // A fresh screen per case keeps swipes recorded by an earlier case out of the count.
        DiscoverScreen screen(QString::fromLatin1(c.remembered));
        const int start = QString::fromLatin1(c.remembered).toInt();
        ASSERT_TRUE(waitUntil([&] { return screen.page()->pageView()->currentPage() == start; }));
        // The input starts on the list's viewport, so it has to get past a list that scrolls
        // vertically before the page view can use it.
        QWidget *over = screen.list(start)->list()->viewport();
        if (c.drag) {
            dragSideways(over, c.angle);
        } else {
            // Four notches make one gesture. From an outer tab they must yield a single hand-over,
            // and from the middle tab they must move one page without passing the remainder to the
            // shell.
            for (int notch = 0; notch < 4; ++notch)
                wheelSideways(over, c.angle);
        }
        for (int step = 0; step < 20; ++step)
            screen.advance(std::chrono::milliseconds(20));
        screen.settle();
        if (c.handedOver) {
            // An assertion, not an expectation, because the next lines index the first entry.
            ASSERT_EQ(screen.shellSwipes.size(), 1);
            EXPECT_EQ(screen.shellSwipes[0].first, discoverTab);
            EXPECT_EQ(screen.shellSwipes[0].second, *c.handedOver);
        } else {
            EXPECT_TRUE(screen.shellSwipes.isEmpty());
        }
        EXPECT_EQ(screen.page()->pageView()->currentPage(), c.shownAfter);
    }
}

TEST(DiscoverPage, TheFollowingHeaderShowsFourAuthorsInOrderOfTheirFirstPost)
{
    DiscoverScreen screen(QStringLiteral("1"), [](DiscoverScreen &s) {
        // Six posts by five authors. Posts 1 and 3 share author 21, so 甲 is listed once, at the
        // place of the first post, and 戊 is cut as the fifth author.
        s.following = nlohmann::json::array(
            {discoverPost(1, 21, "甲"), discoverPost(2, 22, "乙"), discoverPost(3, 21, "甲"),
             discoverPost(4, 23, "丙"), discoverPost(5, 24, "丁"), discoverPost(6, 25, "戊")});
    });
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 1); }));
    DiscoverFollowingHeader *header = screen.list(1)->header()->following();
    ASSERT_NE(header, nullptr);
    // The header is filled from the loaded posts and may lag behind the view model, so the names
    // are waited for.
    ASSERT_TRUE(waitUntil([&] {
        return header->shownNames() == QStringList({QStringLiteral("甲"), QStringLiteral("乙"),
                                                    QStringLiteral("丙"), QStringLiteral("丁")});
    }));
    EXPECT_EQ(header->moreTile()->objectName(), QStringLiteral("discover-more-creators"));
    EXPECT_EQ(header->moreTile()->accessibleName(), QStringLiteral("发现更多创作者"));
    saveSnapshots(screen.window(), QStringLiteral("discover-following"));

    click(header->moreTile());
    ASSERT_TRUE(
        waitUntil([&] { return screen.location() == QStringLiteral("/home/hall-of-fame"); }));
}

// The default screen follows nobody. The header still has to offer its tile, and the list below it
// shows the empty message.
TEST(DiscoverPage, WithNothingFollowedTheHeaderHoldsOnlyTheDiscoverTile)
{
    DiscoverScreen screen(QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 1); }));
    DiscoverFollowingHeader *header = screen.list(1)->header()->following();
    EXPECT_TRUE(header->shownNames().isEmpty());
    EXPECT_TRUE(header->moreTile()->isVisible());
    ASSERT_TRUE(waitUntil([&] {
        // texts() compares just the status rows, so the check does not depend on what else the
        // list holds.
        return texts(screen.rows(1)) == QStringList{QStringLiteral("还没有动态，稍后再来看看")};
    }));
    saveSnapshots(screen.window(), QStringLiteral("discover-following-empty"));
}

TEST(DiscoverPage, TheCommunityTabListsJoinedThenRecommended)
{
    // Community 32 ends up in neither section: its own flag keeps it out of the recommendations,
    // and the joined list, which supplies the other section and the count in its title, is empty.
    DiscoverScreen screen(QStringLiteral("2"), [](DiscoverScreen &s) {
        // 32 says the viewer joined it, though the joined list lacks it.
        s.communities = nlohmann::json::array({discoverCommunity(31, "桌游夜", false),
                                               discoverCommunity(32, "读书会", true),
                                               discoverCommunity(33, "露营", false)});
    });
    const QStringList expected{QStringLiteral("title:已加入的社区（0）"),
                               QStringLiteral("title:推荐社区"), QStringLiteral("recommended:桌游夜"),
                               QStringLiteral("recommended:露营")};
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 2); }));
    // The rows follow the loaded state on a later turn.
    waitUntil([&] { return screen.rowSummary(2) == expected; });
    // The wait's result is left unused and the lists are compared here, so a failure prints both
    // of them.
    EXPECT_EQ(screen.rowSummary(2), expected);
    saveSnapshots(screen.window(), QStringLiteral("discover-communities"));

    // Joining: the card's button is busy until the service answers.
    screen.server.on("PUT", QStringLiteral("/api/v1/communities/31/membership"),
                     FakeReply::held());
    // The row is found by community id, not by position, because joining moves it to another
    // section.
    DiscoverRowWidget *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (DiscoverRowWidget *candidate : screen.rowsNamed(2, QStringLiteral("discover-community-row")))
            if (candidate->communityCard() && candidate->communityCard()->content().community.id == 31)
                row = candidate;
        return row != nullptr;
    }));
    click(row->communityCard()->joinButton());
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    // Searches the rows again and does not rely on `row`, since an update may put the same
    // community into a different widget.
    ASSERT_TRUE(waitUntil([&] {
        for (DiscoverRowWidget *candidate : screen.rowsNamed(2, QStringLiteral("discover-community-row")))
            if (candidate->communityCard()->content().community.id == 31)
                return candidate->communityCard()->content().joining;
        return false;
    }));
    ASSERT_TRUE(screen.server.release(FakeReply::envelope({{"joined", true}})));
    // After the reply, 31 moves up into the joined section and the title's count goes from 0 to 1,
    // with no second copy left among the recommendations.
    ASSERT_TRUE(waitUntil([&] {
        return screen.rowSummary(2) ==
               QStringList({QStringLiteral("title:已加入的社区（1）"), QStringLiteral("joined:桌游夜"),
                            QStringLiteral("title:推荐社区"), QStringLiteral("recommended:露营")});
    }));

    // A tap on a card opens the community.
    DiscoverRowWidget *first = screen.rowsNamed(2, QStringLiteral("discover-community-row")).value(0);
    ASSERT_NE(first, nullptr);
    // The first community row is now 31, since joined communities come before recommended ones.
    // That is why the location ends in 31.
    click(first->communityCard(), QPoint(40, first->communityCard()->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return screen.location() == QStringLiteral("/communities/31"); }));
}

TEST(DiscoverPage, WithNoCommunitiesTheTabSaysSo)
{
    DiscoverScreen screen(QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] {
        return texts(screen.rows(2)) ==
               QStringList{QStringLiteral("还没有社区，去关注喜欢的 UP 主吧")};
    }));
    saveSnapshots(screen.window(), QStringLiteral("discover-communities-empty"));
}

// Two posts cover both sides of three choices: own text or preview, ordinary or creator pill, and
// footnote with or without a community.
TEST(DiscoverPage, CardsShowTheBodyPillAndCommunityOfTheirPost)
{
    DiscoverScreen screen(std::nullopt, [](DiscoverScreen &s) {
        nlohmann::json plain = discoverPost(1, 11, "山野", "周末徒步");
        // With empty content the card has to fall back to content_preview. The second post keeps
        // its content and shows that.
        plain["content"] = "";
        plain["content_preview"] = "松林里的一条小路";
        nlohmann::json creator = discoverPost(2, 12, "小K", "露营夜");
        // The creator id is what turns the pill from 生活记录 into 创作者动态; the community on the next
        // line supplies the footnote.
        creator["creator_id"] = 77;
        creator["community"] = {{"id", 31}, {"name", "露营同好"}};
        s.discovery = nlohmann::json::array({plain, creator});
    });
    ASSERT_TRUE(waitUntil([&] { return screen.rowsNamed(0, QStringLiteral("discover-post-row")).size() == 2; }));
    const QList<DiscoverRowWidget *> rows = screen.rowsNamed(0, QStringLiteral("discover-post-row"));
    struct Expected
    {
        const char *body;
        const char *pill;
        const char *footnote;
    };
    const Expected expected[] = {{"松林里的一条小路", "生活记录", ""},
                                 {"正文", "创作者动态", "来自 露营同好"}};
    for (int i = 0; i < 2; ++i) {
        PostFeedCard *card = rows[i]->postCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->bodyText(), QString::fromUtf8(expected[i].body));
        EXPECT_EQ(rows[i]->pillText(), QString::fromUtf8(expected[i].pill));
        EXPECT_EQ(card->footnoteText(), QString::fromUtf8(expected[i].footnote));
    }
    saveSnapshots(screen.window(), QStringLiteral("discover-feed"));

    click(rows[0]->postCard(), QPoint(rows[0]->postCard()->width() / 2, 70));
    ASSERT_TRUE(waitUntil([&] { return screen.location() == QStringLiteral("/posts/1"); }));
}

TEST(DiscoverPage, TheFooterPagesOnAndTheButtonOpensTheComposer)
{
    // Only the first reply announces another page. It is queued in the setup callback because the
    // page loads while the screen is being built.
    DiscoverScreen screen(std::nullopt, [](DiscoverScreen &s) {
        s.server.enqueue("GET", kDiscovery,
                         FakeReply::envelope(discoverPage(s.discovery, true)));
    });
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 0); }));
    QPushButton *more = screen.list(0)->footer()->button();
    // isVisibleTo() asks whether the button is shown within the footer, so the answer does not
    // depend on whether the footer's own ancestors are visible.
    ASSERT_TRUE(waitUntil([&] { return more->isVisibleTo(screen.list(0)->footer()); }));
    EXPECT_EQ(more->text(), QStringLiteral("加载更多"));
    // Set after the first load, so the request for the second page is the one that stays open.
    screen.server.on("GET", kDiscovery, FakeReply::held());
    screen.container().read(discoverViewModelProvider.notifier());
    // Calls click() directly, so the button need not be scrolled into the viewport.
    more->click();
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    // The cursor has to come from the first page's reply. Without it the server would be asked for
    // the same posts again.
    EXPECT_EQ(screen.server.requestsTo("GET", kDiscovery).last().query.queryItemValue("cursor"),
              QStringLiteral("c2"));
    ASSERT_TRUE(waitUntil([&] { return more->text() == QStringLiteral("正在加载…"); }));
    EXPECT_FALSE(more->isEnabled());
    ASSERT_TRUE(screen.server.release(FakeReply::envelope(
        discoverPage(nlohmann::json::array({discoverPost(3, 13, "阿树", "第三篇")})))));
    // The new post is added to the two already listed, giving three. This reply announces no
    // further page, so the button goes away.
    ASSERT_TRUE(waitUntil([&] { return screen.rowSummary(0).size() == 3; }));
    EXPECT_FALSE(more->isVisibleTo(screen.list(0)->footer()));

    QAbstractButton *publish = screen.page()->publishButton();
    EXPECT_EQ(publish->accessibleName(), QStringLiteral("发布动态"));
    // Both corners come from QRect::bottomRight(), so the difference is exactly 16 pixels on each
    // axis.
    EXPECT_EQ(publish->geometry().bottomRight(),
              screen.page()->rect().bottomRight() - QPoint(16, 16));
    click(publish);
    ASSERT_TRUE(waitUntil([&] { return screen.location() == QStringLiteral("/publish"); }));
}

TEST(DiscoverPage, AStoredSubTabOutsideTheStripIsIgnored)
{
    // One value past the last tab, one that is not a number and one below zero. All have to fall
    // back to sub-tab 0.
    for (const char *stored : {"3", "x", "-1"}) {
        SCOPED_TRACE(stored);
        DiscoverScreen screen{QString::fromLatin1(stored)};
        ASSERT_TRUE(waitUntil([&] { return loaded(screen, 0); }));
        EXPECT_EQ(screen.selectedTab(), 0);
        EXPECT_EQ(screen.page()->pageView()->currentPage(), 0);
    }
    // The counterpart with a valid value. Without it, a page that never read the stored tab would
    // pass the loop above.
    DiscoverScreen screen{QStringLiteral("2")};
    ASSERT_TRUE(waitUntil([&] { return screen.selectedTab() == 2; }));
    EXPECT_EQ(screen.page()->pageView()->currentPage(), 2);
}

// An arrow key changes the selection at once, before any time has passed. The page view catches up
// during the steps that follow.
TEST(DiscoverPage, TheStripTakesFocusAndArrowsMoveBetweenSubTabs)
{
    DiscoverScreen screen;
    ASSERT_TRUE(waitUntil([&] { return loaded(screen, 0); }));
    OrvatSlidingTabStrip *strip = screen.page()->tabStrip();
    strip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(screen.selectedTab(), 1);
    for (int step = 0; step < 12; ++step)
        screen.advance(std::chrono::milliseconds(20));
    EXPECT_EQ(screen.page()->pageView()->currentPage(), 1);
    QTest::keyClick(strip, Qt::Key_Left);
    EXPECT_EQ(screen.selectedTab(), 0);
    EXPECT_EQ(strip->labels(), QStringList({QStringLiteral("广场"), QStringLiteral("关注"),
                                            QStringLiteral("我的社区")}));
}

} // namespace
