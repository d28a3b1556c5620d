/*
 * Runs the whole home page inside a test screen with a scripted server, clock and router, and
 * checks what the user sees and where taps lead. A test sets the replies in the constructor's
 * callback or queues them later, waits until the page reaches a state, then acts and waits again.
 * Held replies freeze a load halfway so that its progress can be looked at, and are released with
 * content or a failure. Requests are counted from the start of the screen, so each expected count
 * includes the first load. The view model's value is read through the same container the page
 * uses.
 */
#include "app/api/companion/companion_providers.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/companion/companion_home_entry.h"
#include "app/components/creator/hall_creator_card.h"
#include "app/components/home/home_activity_banner.h"
#include "app/components/home/home_header.h"
#include "app/components/home/home_image_placeholder.h"
#include "app/components/home/industry_tabs.h"
#include "app/components/home/new_creator_post_card.h"
#include "app/components/post/post_follow_button.h"
#include "app/pages/home/home_list_header.h"
#include "app/pages/home/home_page_parts.h"
#include "app/pages/home/home_post_row_widget.h"
#include "app/services/permission/app_startup_permission_requester.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/viewmodels/home/home_refresh_status.h"
#include "app/viewmodels/home/home_session_key.h"
#include "app/viewmodels/home/home_view_model.h"
#include "home_screen.h"
#include "tests/app/api/client/network_quiet.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/event_drain.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The assertion returns from this helper only. The test is marked as failed when the widget is
// missing, but it goes on after the call.
void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// The home view model is kept per session key, so the key is read first. The result is null until
// a first value has arrived, and callers that dereference it have to wait for that.
const HomeViewState *value(HomeScreen &screen)
{
    ProviderContainer &c = screen.container();
    return c.read(homeViewModelProvider(c.read(homeSessionKeyProvider))).valueOrNull();
}

bool loaded(HomeScreen &screen)
{
    return value(screen) != nullptr;
}

HomeListHeader *header(HomeScreen &screen)
{
    return screen.page()->listHeader();
}

// Status rows contribute their key and post rows their title, so "loading" and "empty" can be told
// from real posts. Waiting for a size of 3 is therefore a wait for content, as a status takes up a
// single row.
QStringList postTitles(HomeScreen &screen)
{
    QStringList out;
    for (const HomePostRow &row : screen.page()->rows())
        out.append(row.kind == HomePostRow::Kind::post ? row.post.title : row.key);
    return out;
}

// Looks the tile up by object name each time and gives null when the page does not have it at that
// moment.
QAbstractButton *operation(HomeScreen &screen, qint64 id)
{
    return screen.page()->findChild<QAbstractButton *>(
        QStringLiteral("category-operation-%1").arg(id));
}

} // namespace

TEST(HomePage, BeforeTheFirstValueItShowsSkeletonsUnderOneRecommendTab)
{
    HomeScreen screen([](HomeScreen &s) { s.server.on("GET", kHome, FakeReply::held()); });
    // Waits until the request has really reached the server. Released or examined earlier, there
    // would be no held reply to speak of.
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    screen.settle();
    HomeListHeader *top = header(screen);
    // The placeholder's parent is checked, here and after the load, because that is the widget
    // that gives way to the banner.
    EXPECT_TRUE(top->bannerPlaceholder()->parentWidget()->isVisible());
    EXPECT_FALSE(top->banner()->isVisible());
    ASSERT_NE(top->companionEntry(), nullptr);
    EXPECT_TRUE(top->isAncestorOf(top->companionEntry()));
    EXPECT_EQ(top->tabs()->labels(), QStringList{QStringLiteral("推荐")});
    ASSERT_EQ(top->creatorLoadingCards().size(), 2);
    for (HomeLoadingCard *card : top->creatorLoadingCards())
        EXPECT_TRUE(card->isVisible());
    // A single row with the key "loading" stands in for the posts, while the skeletons for banner
    // and creators sit in the header above.
    EXPECT_EQ(postTitles(screen), QStringList{QStringLiteral("loading")});
    EXPECT_FALSE(top->stateCard()->isVisible());
    EXPECT_FALSE(top->emptyCard()->isVisible());
    EXPECT_TRUE(top->operationRows().isEmpty());
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("home-loading"));

    // Answers the held request with the screen's standard home payload, and the same header then
    // has to swap its placeholders for content.
    ASSERT_TRUE(screen.server.release(FakeReply::envelope(screen.home)));
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    screen.settle();
    EXPECT_TRUE(top->banner()->isVisible());
    EXPECT_FALSE(top->bannerPlaceholder()->parentWidget()->isVisible());
    EXPECT_EQ(top->tabs()->labels(),
              (QStringList{QStringLiteral("推荐"), QStringLiteral("美食"), QStringLiteral("旅行")}));
    EXPECT_EQ(top->creatorCards().size(), 2);
    ASSERT_NE(operation(screen, 31), nullptr);
    EXPECT_EQ(operation(screen, 31)->accessibleName(), QStringLiteral("本周美食榜"));
    // The posts are pooled rows of the one list: only those in view have a widget.
    EXPECT_GE(screen.page()->rowWidgets().size(), 1);
    // Three posts exist, so the widget count lies between one and three, depending on how many fit
    // into the window.
    EXPECT_LE(screen.page()->rowWidgets().size(), 3);
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("home-content"));
}

TEST(HomePage, ATimedOutFirstLoadOffersARetryThatShowsItsProgress)
{
    HomeScreen screen([](HomeScreen &s) { s.server.on("GET", kHome, FakeReply::held()); });
    // The first load is tried twice before it fails.
    for (int held = 1; held <= 2; ++held) {
        // The clock may only move once the attempt is under way: advanced before the request was
        // sent, it would not count towards that request's timeout. Two rounds of sixteen seconds
        // let both attempts run out, and only then does the state card appear.
        ASSERT_TRUE(waitUntil([&] { return screen.server.count("GET", kHome) == held; }));
        screen.settle();
        screen.advance(std::chrono::seconds(16));
    }
    HomeStateCard *card = header(screen)->stateCard();
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }));
    EXPECT_EQ(card->title(), QStringLiteral("内容加载得有点慢"));
    EXPECT_EQ(card->message(), QStringLiteral("页面结构已就绪，稍后再试一次或下拉刷新"));
    EXPECT_EQ(card->primaryButton()->text(), QStringLiteral("再试一次"));
    EXPECT_TRUE(card->primaryButton()->isEnabled());
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("home-timeout"));

    click(card->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return screen.server.count("GET", kHome) == 3; }));
    screen.settle();
    // The disabled button and its changed text belong to the same card: it stays in place during
    // the retry instead of giving way to skeletons.
    EXPECT_FALSE(card->primaryButton()->isEnabled());
    EXPECT_EQ(card->primaryButton()->text(), QStringLiteral("正在加载…"));
    EXPECT_EQ(card->primaryButton()->accessibleName(), QStringLiteral("正在加载…"));
    EXPECT_TRUE(header(screen)->progressStrip()->running());
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("home-timeout-retrying"));
    // A second press meanwhile starts nothing.
    screen.page()->refreshFromUser();
    screen.settle();
    // Still the two attempts that timed out plus the one retry. The further refresh request must
    // not add a fourth while that retry is running.
    EXPECT_EQ(screen.server.count("GET", kHome), 3);

    // The two that timed out are still held at the server, oldest first.
    while (screen.server.heldCount() > 0)
        ASSERT_TRUE(screen.server.release(FakeReply::envelope(screen.home)));
    // The replies go out oldest first, so the retry's own answer comes last. The wait asks for
    // both the hidden card and a value, because a late answer to a request that was given up is
    // not enough.
    ASSERT_TRUE(waitUntil([&] { return !card->isVisible() && loaded(screen); }));
    EXPECT_FALSE(header(screen)->progressStrip()->running());
}

TEST(HomePage, EmptyContentShowsItsCardOnlyWhenNothingElseSpeaks)
{
    // The payload is replaced before the first load, so the page is loaded and empty, not failed.
    HomeScreen screen([](HomeScreen &s) { s.home = emptyHomePayload(); });
    ASSERT_TRUE(waitUntil([&] { return loaded(screen); }));
    screen.settle();
    HomeListHeader *top = header(screen);
    HomeStateCard *empty = top->emptyCard();
    ASSERT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->title(), QStringLiteral("暂时没有新的推荐"));
    EXPECT_EQ(empty->primaryButton()->text(), QStringLiteral("刷新内容"));
    EXPECT_TRUE(top->bannerEmpty()->isVisible());
    EXPECT_EQ(top->bannerEmpty()->text(), QStringLiteral("暂无进行中的精选活动"));
    EXPECT_TRUE(top->featuredEmpty()->isVisible());
    // A loaded home without posts has one row with the key "empty", where the loading home had
    // "loading".
    EXPECT_EQ(postTitles(screen), QStringList{QStringLiteral("empty")});
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("home-empty"));

    click(empty->secondaryButton());
    ASSERT_TRUE(waitUntil([&] { return screen.location() == QStringLiteral("/treasure-creators"); }));
}

TEST(HomePage, NoEmptyCardWhileRefreshingOrUnderAFailureNotice)
{
    HomeScreen screen([](HomeScreen &s) { s.home = emptyHomePayload(); });
    ASSERT_TRUE(waitUntil([&] { return loaded(screen); }));
    HomeListHeader *top = header(screen);
    HomeStateCard *empty = top->emptyCard();
    ASSERT_TRUE(waitUntil([&] { return empty->isVisible(); }));

    // A queued reply is used for one request, ahead of the standing one. After the failure below,
    // the retry gets the normal empty home again without further setup.
    screen.server.enqueue("GET", kHome, FakeReply::held());
    click(empty->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    screen.settle();
    // The content is still empty here, but the refresh may be about to bring some, so the card
    // steps aside while the strip runs.
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(top->progressStrip()->running());

    // This fails after a value has been loaded, so the page keeps what it had and shows a notice
    // over it, unlike the failed first load with its state card.
    ASSERT_TRUE(screen.server.release(FakeReply::raw(500)));
    ASSERT_TRUE(waitUntil([&] { return top->refreshNotice()->isVisible(); }));
    EXPECT_EQ(top->refreshNotice()->message(), QStringLiteral("刷新失败，当前展示上次内容"));
    EXPECT_EQ(top->refreshNotice()->accessibleName(), top->refreshNotice()->message());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_FALSE(top->progressStrip()->running());
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("home-refresh-notice"));

    // "重试" of the notice refreshes again, once the failed refresh's other
    // reads are in (one refresh runs at a time).
    ASSERT_TRUE(waitUntil([&] { return networkQuiet(screen.container()); }));
    click(top->refreshNotice()->retryButton());
    // The three requests are the first load, the failed refresh and this retry. The empty card
    // returns once the retry has succeeded and the notice is gone.
    ASSERT_TRUE(waitUntil([&] { return screen.server.count("GET", kHome) == 3; }));
    ASSERT_TRUE(waitUntil([&] { return empty->isVisible(); }));
    EXPECT_FALSE(top->refreshNotice()->isVisible());
}

TEST(HomePage, AFailedCategorySwitchHoldsTheOldContentOutOfReach)
{
    HomeScreen screen;
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    screen.settle();
    // Only the switch to the new category fails; the first content is already in place and becomes
    // the content that is held.
    screen.server.enqueue("GET", kHome, FakeReply::raw(500));
    // Sends the tab bar's signal directly. Index 1 is "美食" after the leading "推荐", and the request
    // checked below must carry its key, "food".
    emit header(screen)->tabs()->selected(1);
    HomeListHeader *top = header(screen);
    ASSERT_TRUE(waitUntil([&] { return top->refreshNotice()->isVisible(); }));
    EXPECT_EQ(top->refreshNotice()->message(),
              QStringLiteral("分类加载失败，暂时保留上次内容，请下拉刷新重试"));
    EXPECT_EQ(screen.server.requestsTo("GET", kHome).last().query.queryItemValue(QStringLiteral("category")),
              QStringLiteral("food"));
    screen.settle();
    ASSERT_NE(operation(screen, 31), nullptr);
    // The tiles, the featured creators and the posts still belong to the old category while the
    // tab bar has moved on, so each group has to be disabled, not just greyed by a notice.
    EXPECT_FALSE(operation(screen, 31)->isEnabled());
    EXPECT_FALSE(top->featuredScroll()->isEnabled());
    const QList<HomePostRowWidget *> rows = screen.page()->rowWidgets();
    // Guards the loop below: without a row in view it would pass without checking anything.
    ASSERT_FALSE(rows.isEmpty());
    for (HomePostRowWidget *row : rows) {
        ASSERT_NE(row->card(), nullptr);
        EXPECT_FALSE(row->card()->isEnabled());
    }
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("home-category-failed"));

    // Taps on what is held go nowhere.
    click(operation(screen, 31));
    click(rows.front()->card());
    screen.settle();
    EXPECT_EQ(screen.location(), QStringLiteral("/home"));

    // A successful refresh gives them back.
    screen.page()->refreshFromUser();
    ASSERT_TRUE(waitUntil([&] { return !top->refreshNotice()->isVisible(); }));
    // The tile is looked up anew on each try and tested for null, since a refresh may replace the
    // widgets in the header. A pointer kept from before could be out of date.
    EXPECT_TRUE(waitUntil([&] {
        QWidget *tile = operation(screen, 31);
        return tile && tile->isEnabled();
    }));
    EXPECT_TRUE(top->featuredScroll()->isEnabled());
}

TEST(HomePage, BannersAndOperationsOpenWhatTheirTypeSays)
{
    HomeScreen screen;
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    HomePage *page = screen.page();

    // A creator operation without an id has no target. Settling gives a wrong navigation time to
    // happen before the location is compared.
    HomeBanner withoutId;
    withoutId.targetType = QStringLiteral("creator");
    page->openOperation(withoutId);
    screen.settle();
    EXPECT_EQ(screen.location(), QStringLiteral("/home"));

    // Without an activity id the tap leads to the list of activities instead of nowhere, which
    // sets it apart from the creator case above.
    HomeBanner activity;
    activity.targetType = QStringLiteral("activity");
    page->openOperation(activity);
    ASSERT_TRUE(waitUntil([&] { return screen.location() == QStringLiteral("/home/activity"); }));
}

TEST(HomePage, ALinkThatCannotOpenSaysSo)
{
    HomeScreen screen;
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    // Makes the screen's link opener report failure. The attempt is still recorded in openedLinks,
    // so the test can check the address handed over as well as the message that follows.
    screen.linkOpens = false;
    HomeBanner link;
    link.targetType = QStringLiteral("url");
    link.targetUrl = QStringLiteral("https://sorvane.example/events/1");
    screen.page()->openOperation(link);
    ASSERT_TRUE(waitUntil([&] { return !screen.openedLinks.isEmpty(); }));
    EXPECT_EQ(screen.openedLinks.front(), link.targetUrl);
    OrvatToastPresenter *toasts = OrvatToastPresenter::of(screen.page());
    ASSERT_NE(toasts, nullptr);
    // The toast comes after the failed attempt, so it is waited for separately from the recorded
    // link.
    ASSERT_TRUE(waitUntil([&] { return toasts->currentToast() != nullptr; }));
    EXPECT_EQ(toasts->currentToast()->message(), QStringLiteral("无法打开该链接"));
}

TEST(HomePage, EveryPlaceItLeadsToGoesThroughTheRouter)
{
    // Each case has an action and the location it must reach. Some actions click a real button and
    // others emit the widget's signal; either way the page's own connection to the router is what
    // gets tested.
    struct Case
    {
        const char *name;
        std::function<void(HomeScreen &)> act;
        QString location;
    };
    const Case cases[] = {
        {"search", [](HomeScreen &s) { emit s.page()->homeHeader()->searchRequested(); },
         QStringLiteral("/search")},
        {"treasure", [](HomeScreen &s) { click(header(s)->postsHeader()->actionButton()); },
         QStringLiteral("/treasure-creators")},
        {"hall of fame",
         [](HomeScreen &s) { click(header(s)->featuredHeader()->actionButton()); },
         QStringLiteral("/home/hall-of-fame")},
        {"operation", [](HomeScreen &s) { click(operation(s, 31)); },
         QStringLiteral("/creators/8")},
        {"banner", [](HomeScreen &s) { emit header(s)->banner()->bannerTapped(); },
         QStringLiteral("/activities/5")},
        {"featured creator",
         [](HomeScreen &s) { emit header(s)->creatorCards().front()->openRequested(); },
         QStringLiteral("/creators/8")},
        {"post", [](HomeScreen &s) { emit s.page()->rowWidgets().front()->card()->openRequested(); },
         QStringLiteral("/posts/501")},
    };
    // A new screen for each case means each one starts at the home and no earlier navigation can
    // satisfy the wait.
    for (const Case &c : cases) {
        HomeScreen screen;
        ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; })) << c.name;
        screen.settle();
        c.act(screen);
        // The stream adds the case's name and the location reached, without which a timeout in
        // this loop would say little.
        ASSERT_TRUE(waitUntil([&] { return screen.location() == c.location; }))
            << c.name << ": " << screen.location().toStdString();
    }
}

TEST(HomePage, TheViewersOwnCreatorAndPostsHaveNoFollowButton)
{
    // Tall enough for every post to be in view.
    HomeScreen screen({}, QSize(390, 2400));
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    screen.settle();
    // The second featured creator and the second post are the viewer's own in the standard
    // payload, so the others must keep their buttons.
    const QList<HallCreatorCard *> cards = header(screen)->creatorCards();
    ASSERT_EQ(cards.size(), 2);
    // isVisibleTo asks whether the button would show if its card did. It is not affected by a card
    // that lies in a hidden or scrolled ancestor.
    EXPECT_TRUE(cards[0]->followButton()->isVisibleTo(cards[0]));
    EXPECT_FALSE(cards[1]->followButton()->isVisibleTo(cards[1]));
    // Both cards stay as high as the row.
    EXPECT_EQ(cards[0]->height(), cards[1]->height());
    const QList<HomePostRowWidget *> rows = screen.page()->rowWidgets();
    ASSERT_EQ(rows.size(), 3);
    // Both the card's own statement and the button's visibility must agree, so a flag that is set
    // without the button following it does not pass.
    const auto followShown = [](HomePostRowWidget *row) {
        return row->card()->showsFollow() &&
               row->card()->followButton()->isVisibleTo(row->card());
    };
    EXPECT_TRUE(followShown(rows[0]));
    EXPECT_FALSE(followShown(rows[1]));
    EXPECT_TRUE(followShown(rows[2]));
}

TEST(HomePage, FollowingAFeaturedCreatorCountsAtOnce)
{
    HomeScreen screen([](HomeScreen &s) {
        // The reply confirms the follow and gives the new follower count, 11. Without a reply for
        // this path the follow could not complete.
        s.server.on("PUT", QStringLiteral("/api/v1/me/followed-creators/8"),
                    FakeReply::envelope({{"creator_id", 8},
                                         {"is_following", true},
                                         {"follower_count", 11},
                                         {"changed", true}}));
    });
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    screen.settle();
    emit header(screen)->creatorCards().front()->followRequested();
    ASSERT_TRUE(waitUntil([&] {
        return screen.server.count("PUT", QStringLiteral("/api/v1/me/followed-creators/8")) == 1;
    }));
    // The pointer returned by value is dereferenced here, which relies on the wait for three posts
    // above.
    ASSERT_TRUE(waitUntil([&] { return value(screen)->content.featuredCreators[0].isFollowing; }));
    screen.settle();
    // One follow has to reach two places: the featured creator's card and the first post row, each
    // holding its own copy of the following flag.
    EXPECT_TRUE(header(screen)->creatorCards().front()->content().following);
    EXPECT_TRUE(screen.page()->rowWidgets().front()->row().post.isFollowing);
}

TEST(HomePage, ABackgroundRefreshShowsNoStripAndNoMessage)
{
    HomeScreen screen;
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    auto &refreshes = screen.container().read(primaryTabRefreshProvider.notifier());
    HomeListHeader *top = header(screen);

    // Holding the reply leaves the background refresh running long enough to see that no strip
    // appears, and only then is it made to fail.
    screen.server.enqueue("GET", kHome, FakeReply::held());
    refreshes.requestRefresh(homeTab, RefreshOrigin::Background);
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    screen.settle();
    EXPECT_FALSE(top->progressStrip()->running());
    ASSERT_TRUE(screen.server.release(FakeReply::raw(500)));
    // Nothing visible marks the end of a silent failure, so there is no state to wait for. The
    // page is settled twice to let the failure pass through before the absence of the notice is
    // checked.
    screen.settle();
    screen.settle();
    EXPECT_FALSE(top->refreshNotice()->isVisible());
    EXPECT_FALSE(top->progressStrip()->running());

    // The user's own tap on the tab shows both.
    screen.advance(std::chrono::seconds(1));
    screen.server.enqueue("GET", kHome, FakeReply::held());
    // The same request and the same failure as before, with only the origin changed, so the strip
    // and the notice can be put down to the foreground origin.
    refreshes.requestRefresh(homeTab, RefreshOrigin::Foreground);
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return top->progressStrip()->running(); }));
    ASSERT_TRUE(screen.server.release(FakeReply::raw(500)));
    ASSERT_TRUE(waitUntil([&] { return top->refreshNotice()->isVisible(); }));
}

TEST(HomePage, AForegroundRefreshReadsTheCatalogueAgain)
{
    const QString products = QStringLiteral("/api/v1/companion/products");
    // The companion feature is switched on and given an empty product list, so that the catalogue
    // has something to request. The path is captured by reference and is also used for the counts
    // below.
    HomeScreen screen([&products](HomeScreen &s) {
        s.server.on("GET", QStringLiteral("/api/v1/companion/status"),
                    FakeReply::envelope(
                        {{"enabled", true}, {"history_enabled", true}, {"sales_enabled", true}}));
        s.server.on("GET", products,
                    FakeReply::envelope(
                        {{"items", nlohmann::json::array()}, {"next_cursor", nullptr}}));
    });
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    // A catalogue page left open below the home.
    auto watching = screen.container().listen(companionProductsProvider, [](const auto &) {});
    // The listener is what causes this first read, and it keeps the catalogue in use until the
    // test ends. The count of 1 is the baseline that the foreground refresh must raise to 2.
    ASSERT_TRUE(waitUntil([&] { return screen.server.count("GET", products) == 1; }));

    screen.advance(std::chrono::seconds(1));
    screen.container()
        .read(primaryTabRefreshProvider.notifier())
        .requestRefresh(homeTab, RefreshOrigin::Foreground);
    ASSERT_TRUE(waitUntil([&] { return screen.server.count("GET", products) == 2; }));
}

TEST(HomePage, F5RefreshesAndTheFirstFrameAsksForPermissions)
{
    HomeScreen screen;
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 3; }));
    // The revision reaches 1 without any action by the test, after the page has been shown.
    ASSERT_TRUE(waitUntil([&] {
        return screen.container().read(notificationPermissionRevisionProvider) == 1;
    }));
    OrvatPagedListView *list = screen.page()->list();
    // The key is sent to the list, so the list has to pass it on or handle it for the page to
    // refresh.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return screen.server.count("GET", kHome) == 2; }));
    screen.settle();
    // The refresh must not ask for the permission again: the revision stays at 1 although the home
    // has been requested twice.
    EXPECT_EQ(screen.container().read(notificationPermissionRevisionProvider), 1);
}

TEST(HomePage, ManyPostsKeepOnlyTheRowsInViewAlive)
{
    HomeScreen screen([](HomeScreen &s) {
        nlohmann::json posts = nlohmann::json::array();
        // Ids run from 1000 to 1299, so each post is distinct, while i % 7 spreads them over the
        // creators 20 to 26.
        for (int i = 0; i < 300; ++i)
            posts.push_back(homePost(1000 + i, 20 + i % 7, "新人", "一篇"));
        s.home["new_creator_posts"] = posts;
    });
    ASSERT_TRUE(waitUntil([&] { return postTitles(screen).size() == 300; }));
    screen.settle();
    OrvatPagedListView *list = screen.page()->list();
    // Counts the post cards that exist under the page, seen or not. Were a card built for each
    // row, this would be 300.
    const int atTop = int(screen.page()->findChildren<NewCreatorPostCard *>().size());
    list->scrollToBottom();
    screen.settle();
    const int atBottom = int(screen.page()->findChildren<NewCreatorPostCard *>().size());
    EXPECT_LE(atTop, 12);
    EXPECT_LE(atBottom, 12);
    // Keeps the upper limit from passing on an empty page: after the jump to the end the list must
    // have built cards for the last rows.
    EXPECT_GT(atBottom, 0);
}
