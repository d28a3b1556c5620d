// The history search page as a user meets it: opened over a chat for a
// conversation key, typing, the filters, the picture grid, failures and the
// end of the session, on the fake IM client and the virtual clock.

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/messages/message_search_image_grid.h"
#include "app/components/messages/message_search_result_list.h"
#include "app/components/messages/messages_status_panel.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/pages/messages/recent_message_search_launch.h"
#include "app/pages/messages/recent_message_search_page.h"
#include "app/session/session_store.h"
#include "app/viewmodels/messages/recent_message_search_state.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Each test queues history pages or failures on the fake IM client, opens the search over a label
// page at "/chat", waits until the page's state has stopped loading, and then compares texts,
// visibility and the number of history calls. The fixture's world holds the client, the virtual
// clock and the provider container, and every helper works on them. Whatever a load is to return
// has to be queued before the call or click that starts it. The last test needs no window: it
// checks how a long result text is cut and how its match positions survive the cut.
ImMessagePtr imageMessage(const ImConversationKey &key, const QString &id, int minute)
{
    // Works on a copy, so the message behind the shared pointer from chatMessage() keeps its own
    // kind and text.
    ImMessage m = *chatMessage(key, id, minute);
    m.kind = ImMessageKind::image;
    m.text = QStringLiteral("[图片]");
    // Both addresses end in the message id and differ only in "full" and "small", so a test can
    // tell which of the two a tile uses: the tile of i2 must hold the one with full/i2.
    m.image = ImImageContent{QStringLiteral("http://127.0.0.1:9/full/") + id,
                             QStringLiteral("http://127.0.0.1:9/small/") + id, 64, 64};
    return makeImMessage(std::move(m));
}

// Rebuilds a message with another sender. The name and the IM id are set separately because a
// row's sender can come from either: a name in scope found by the id, or the name the message
// carries, which may be blank.
ImMessagePtr named(ImMessagePtr base, const QString &senderName, const QString &senderId)
{
    ImMessage m = *base;
    m.senderName = senderName;
    m.senderImUserId = senderId;
    return makeImMessage(std::move(m));
}

// A chat stand-in ("/chat") in a window inside the world's provider scope,
// with the router's overlay on the virtual clock: the search is opened from
// it exactly as the settings pages open it.
class RecentMessageSearchPageTest : public ::testing::Test
{
protected:
    // The preferences are opened and put among the overrides before the login user is cached,
    // since that cache writes to them. The window is built last, around the container that already
    // holds the user.
    RecentMessageSearchPageTest()
    {
        applyAppTheme();
        // The current user's cache keeps its copy in the preferences.
        Preferences preferences(world.engine.messenger());
        runTask(preferences.open());
        world.extraOverrides.push_back(preferencesProvider.overrideWithValue(preferences));
        world.setGuardsReady(true);
        // This nickname is what a row of one's own message must start with: m3 in the keyword test
        // reads "我自己" although no sender is set on it.
        OVUser::Fields me;
        me.id = QStringLiteral("42");
        me.status = QStringLiteral("normal");
        me.nickname = QStringLiteral("我自己");
        runTask(world.container().read(ovUserManagerProvider)->cacheLoginUser(OVUser(me)));

        RouterConfig config;
        config.initialLocation = QStringLiteral("/chat");
        config.routes = {Route{.path = QStringLiteral("/chat"), .builder = labelPage}};
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The scope is created without a parent; adding it to the window's layout gives it one.
        // The router is a child of the scope, so the window owns the whole tree and `router` is
        // only a guarded pointer to a part of it.
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        router = new Router(std::move(config), scope);
        auto *view = new RouterView(router);
        // Puts the overlay on the world's clock before any page is opened, so that world.advance()
        // moves the transitions and no test waits for them in real time.
        setOverlayClock(view->overlay(), world.clock.get());
        scope->setChild(view);
        window->resize(390, 760);
        window->show();
        drainEvents();
    }
    ~RecentMessageSearchPageTest() override
    {
        // The window goes first and the events are drained while the world still exists, so work
        // posted during the teardown can still reach the container, the client and the clock.
        window.reset();
        drainEvents();
    }

    // Returns whatever lies on top of the root navigator, which is the label page only as long as
    // nothing has been pushed there.
    QWidget *chat() const { return router->rootNavigator()->topPage(); }
    // Visibility is asked relative to the window, so a search page that is still in the widget
    // tree but hidden does not count. Gives null when no search is showing, which is why the tests
    // assert on the result before using it.
    RecentMessageSearchPage *shown() const
    {
        for (RecentMessageSearchPage *page : window->findChildren<RecentMessageSearchPage *>()) {
            if (page->isVisibleTo(window.get()))
                return page;
        }
        return nullptr;
    }
    // Moves the virtual clock past the page transition, then delivers the deferred deletions by
    // name, because ordinary event processing outside a running event loop leaves them queued.
    // Without that step a closed search page would still be found by findChildren().
    void finishTransitions()
    {
        world.advance(400ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }
    // Opens the search and waits for its first load, so pages and failures for that load must be
    // queued beforehand. Returns null if no search page came up. A test that wants to see the page
    // while it loads cannot use this and calls openRecentMessageSearch() itself.
    RecentMessageSearchPage *open(const ImConversationKey &key)
    {
        openRecentMessageSearch(chat(), key);
        finishTransitions();
        RecentMessageSearchPage *page = shown();
        if (page) {
            // Row and tile times are shown in the page's time zone. Fixing it to UTC makes texts
            // such as "06-01 10:04" the same on each machine.
            page->setTimeZone(QTimeZone::utc());
            settle(page);
        }
        return page;
    }
    // Drains events on each poll, because the load's result arrives through them, and returns
    // false if loading has not ended by the time waitUntil() gives up. The page must not be null.
    bool settle(RecentMessageSearchPage *page)
    {
        return waitUntil([&] {
            drainEvents();
            return !page->state()->loading();
        });
    }
    // Adds one page of history, newest message first. `next` is the cursor for older history: with
    // a value the footer offers to load more, with nullopt it says that no more records can be
    // read.
    void page(QList<ImMessagePtr> messages, std::optional<QString> next)
    {
        world.client->pages.push_back(ImHistoryPage{std::move(messages), std::move(next)});
    }
    // Reads the rows from the model rather than from painted pixels. A role that holds a list is
    // joined with "|", so a row with two highlighted matches would read "Trip|trip", while a row
    // with one match reads as the plain word.
    static QStringList rowTexts(RecentMessageSearchPage *page, int role = Qt::AccessibleTextRole)
    {
        QStringList texts;
        const QAbstractItemModel *model = page->resultList()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QVariant value = model->index(i, 0).data(role);
            texts.append(value.typeId() == QMetaType::QStringList
                             ? value.toStringList().join(QLatin1Char('|'))
                             : value.toString());
        }
        return texts;
    }
    // Sends the text as an input method commit, the way composed Chinese text arrives, and not as
    // key presses. It is inserted at the cursor, so text already in the field stays.
    static void type(QWidget *field, const QString &text)
    {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(field, &typed);
        drainEvents();
    }

    // Declared before the window and the router, so it is destroyed after them; both use its
    // container and clock.
    ConversationPageWorld world;
    std::unique_ptr<QWidget> window;
    QPointer<Router> router;
};

TEST_F(RecentMessageSearchPageTest, OpensOverTheChatOnceAndBackClosesIt)
{
    page({chatMessage(world.peer, QStringLiteral("m1"), 1)}, QStringLiteral("m1"));
    // Holds the first load back, so that the state with the progress bar can be examined before
    // releaseHung() lets the queued page through.
    world.fake->hangNext(QStringLiteral("loadHistoryPage"));
    openRecentMessageSearch(chat(), world.peer);
    finishTransitions();
    RecentMessageSearchPage *search = shown();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->scaffold()->appBar()->title(), QStringLiteral("查找聊天记录"));
    EXPECT_TRUE(search->progressBar()->isVisibleTo(search));
    EXPECT_FALSE(search->statusPanel()->isVisibleTo(search)) << "nothing under the progress bar";

    // The second call comes while the first search is still open and loading, and must not stack
    // another page on it.
    openRecentMessageSearch(chat(), world.peer);
    finishTransitions();
    EXPECT_EQ(window->findChildren<RecentMessageSearchPage *>().size(), 1) << "one at a time";

    world.fake->releaseHung();
    ASSERT_TRUE(settle(search));
    EXPECT_FALSE(search->progressBar()->isVisibleTo(search));
    // One message is loaded by now, but without a keyword the page asks for one instead of listing
    // the message.
    EXPECT_EQ(search->shownArea(), search->statusPanel());
    EXPECT_EQ(search->statusPanel()->title(), QStringLiteral("输入关键词查找聊天记录"));
    EXPECT_EQ(search->footerButton()->text(), QStringLiteral("加载更早的记录"));
    EXPECT_EQ(search->searchField()->decoration().hintText, QStringLiteral("搜索聊天记录"));

    search->scaffold()->appBar()->backButton()->click();
    finishTransitions();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_TRUE(chat()->isVisible());

    EXPECT_TRUE(open(world.peer)) << "opens again once closed";
    // No expectation follows these two calls: a missing context and a target id of only blanks
    // have to be survived without a crash.
    openRecentMessageSearch(nullptr, world.peer);
    openRecentMessageSearch(chat(),
                            ImConversationKey{ImConversationKind::c2c, QStringLiteral(" ")});
}

TEST_F(RecentMessageSearchPageTest, TypedKeywordsListHighlightedRowsWithTheirSenders)
{
    // Each message covers one case. In m4 "Trip" starts at index 9, but İ becomes two characters
    // in lower case, so an index taken from lowered text would be 10 and highlight "rip". m3 is
    // the user's own message, m2 must not be listed, and m1 has a blank sender name and an id
    // without a known name, so its row falls back to "群成员".
    page(
        {named(chatMessage(world.group, QStringLiteral("m4"), 4, false,
                           QStringLiteral("İstanbul Trip")),
               QStringLiteral("阿林"), QStringLiteral("im-lin")),
         chatMessage(world.group, QStringLiteral("m3"), 3, true, QStringLiteral("trip plan")),
         named(chatMessage(world.group, QStringLiteral("m2"), 2, false, QStringLiteral("no match")),
               QStringLiteral("阿林"), QStringLiteral("im-lin")),
         named(chatMessage(world.group, QStringLiteral("m1"), 1, false, QStringLiteral("TRIP!")),
               QStringLiteral(" "), QStringLiteral("im-x"))},
        std::nullopt);
    RecentMessageSearchPage *search = open(world.group);
    ASSERT_TRUE(search);
    UserDisplayNameData *names = userDisplayNameData(search);
    ASSERT_TRUE(names);
    // Set on the page's own name scope, so it can only happen once the page exists. The entry for
    // im-lin must win over the name "阿林" carried by the message.
    names->setNames(std::make_shared<UserDisplayNames>(
        QHash<QString, QString>{},
        QHash<QString, QString>{{QStringLiteral("im-lin"), QStringLiteral("林老师")}},
        QHash<qint64, QString>{}));

    // The two leading blanks must not become part of the keyword: the heading quotes “TRIP”
    // without them, and the rows still match.
    type(search->searchEdit(), QStringLiteral("  TRIP"));
    EXPECT_TRUE(search->clearButton()->isVisible());
    EXPECT_EQ(search->headingLabel()->text(), QStringLiteral("以下是含有 “TRIP” 的聊天记录"));
    EXPECT_EQ(search->shownArea(), search->resultList());
    // Minutes 1-4 after 10:00 on 2024-06-01, long before the virtual today.
    EXPECT_EQ(rowTexts(search), (QStringList{QStringLiteral("林老师，06-01 10:04，İstanbul Trip"),
                                             QStringLiteral("我自己，06-01 10:03，trip plan"),
                                             QStringLiteral("群成员，06-01 10:01，TRIP!")}));
    EXPECT_EQ(rowTexts(search, MessageSearchResultModel::HighlightedRole),
              (QStringList{QStringLiteral("Trip"), QStringLiteral("trip"), QStringLiteral("TRIP")}))
        << "cut where the keyword is in the original text";

    // Clearing returns to the prompt, not to an unfiltered list. The footer shows its label
    // instead of the button because the only page came without a cursor.
    QTest::mouseClick(search->clearButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(search->searchEdit()->text().isEmpty());
    EXPECT_FALSE(search->clearButton()->isVisible());
    EXPECT_EQ(search->statusPanel()->title(), QStringLiteral("输入关键词查找聊天记录"));
    EXPECT_FALSE(search->headingLabel()->isVisible());
    EXPECT_EQ(search->footerLabel()->text(), QStringLiteral("没有更多可读取的记录"));
    EXPECT_FALSE(search->footerButton()->isVisible());
}

TEST_F(RecentMessageSearchPageTest, ThePictureFilterShowsDaysOfTilesThatOpenThePicture)
{
    // The minutes count from 2024-06-01 10:00. 24 * 60 * 2 puts t1 on 06-03, 24 * 60 + 5 puts i3
    // at 06-02 10:05, and 3 puts i1 at 06-01 10:03. The first page holds no picture, so tiles can
    // appear only once the second page has been read, and t1 must not add a heading for 06-03.
    page({chatMessage(world.peer, QStringLiteral("t1"), 24 * 60 * 2)}, QStringLiteral("c1"));
    page({imageMessage(world.peer, QStringLiteral("i3"), 24 * 60 + 5),
          imageMessage(world.peer, QStringLiteral("i2"), 24 * 60 + 1),
          imageMessage(world.peer, QStringLiteral("i1"), 3)},
         QStringLiteral("c2"));
    RecentMessageSearchPage *search = open(world.peer);
    ASSERT_TRUE(search);
    // A keyword that matches nothing is typed first, so the tiles found later show that the
    // picture filter ignores it.
    type(search->searchEdit(), QStringLiteral("abc"));

    QPushButton *pictures = search->filterChips().at(1);
    EXPECT_EQ(pictures->text(), QStringLiteral("图片"));
    QTest::mouseClick(pictures, Qt::LeftButton);
    ASSERT_TRUE(settle(search));
    EXPECT_TRUE(pictures->isChecked());
    EXPECT_FALSE(search->filterChips().at(0)->isChecked());
    EXPECT_FALSE(search->searchField()->isEnabled());
    EXPECT_EQ(search->searchField()->decoration().hintText, QStringLiteral("按时间浏览图片"));
    EXPECT_FALSE(search->headingLabel()->isVisible()) << "the keyword does not apply to pictures";
    EXPECT_EQ(search->shownArea(), search->imageGrid());
    EXPECT_EQ(search->imageGrid()->headings(),
              (QStringList{QStringLiteral("2024-06-02"), QStringLiteral("2024-06-01")}));
    EXPECT_EQ(search->imageGrid()->tileIds(),
              (QStringList{QStringLiteral("i3"), QStringLiteral("i2"), QStringLiteral("i1")}));
    OrvatImagePreview *tile = search->imageGrid()->tile(QStringLiteral("i2"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->objectName(), QStringLiteral("search-image-i2"));
    EXPECT_EQ(tile->address(), QStringLiteral("http://127.0.0.1:9/full/i2"));
    EXPECT_EQ(tile->accessibleName(), QStringLiteral("图片，06-02 10:01"));
    EXPECT_EQ(tile->width(), tile->height());
    // Four tiles a row could be at most 390 / 4 = 97 px wide, so a width of 100 or more rules out
    // a fourth column.
    EXPECT_GE(tile->width(), 100) << "three a row in a 390 px window";

    saveSnapshots(*window, QStringLiteral("recent_message_search_images"));
    QTest::mouseClick(tile, Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(tile->overlay()) << "the picture opens full screen";
}

TEST_F(RecentMessageSearchPageTest, AFailedFirstLoadOffersARetryAndAFailedLaterOneAButton)
{
    // Must be set before open(), which starts the load that is to fail.
    world.fake->failNext(QStringLiteral("loadHistoryPage"),
                         ImClientException(QStringLiteral("网络不可用")));
    RecentMessageSearchPage *search = open(world.group);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->statusPanel()->title(), QStringLiteral("聊天记录加载失败"));
    ASSERT_TRUE(search->statusPanel()->actionButton()->isVisible());
    EXPECT_EQ(search->statusPanel()->actionButton()->text(), QStringLiteral("重试"));
    EXPECT_EQ(search->footerButton()->text(), QStringLiteral("加载失败，重试"));

    // The good page is queued before the retry is clicked. Its cursor keeps the footer button
    // available for the second failure below.
    page({chatMessage(world.group, QStringLiteral("g1"), 1, false, QStringLiteral("hello"))},
         QStringLiteral("g1"));
    QTest::mouseClick(search->statusPanel()->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(search));
    EXPECT_EQ(search->statusPanel()->title(), QStringLiteral("输入关键词查找聊天记录"));

    world.fake->failNext(QStringLiteral("loadHistoryPage"),
                         ImClientException(QStringLiteral("网络不可用")));
    // This failure comes with g1 already loaded, so only the footer reports it; the panel keeps
    // its prompt instead of turning into the error of an empty page.
    QTest::mouseClick(search->footerButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(search));
    EXPECT_EQ(search->footerButton()->text(), QStringLiteral("加载失败，重试"));
    EXPECT_EQ(search->statusPanel()->title(), QStringLiteral("输入关键词查找聊天记录"))
        << "what was loaded stays searchable";
}

TEST_F(RecentMessageSearchPageTest, AnEndedPrivateChatShowsTheFailure)
{
    // The guards are set before the page opens, so its first load already finds the peer among the
    // ended ones. The count of 0 shows that the failure appears without the client being asked for
    // history.
    C2cGuardSnapshot guards;
    guards.legacyPeers = {world.peer.targetId};
    world.container().read(c2cGuardSnapshotProvider.notifier()).setState(guards);
    RecentMessageSearchPage *search = open(world.peer);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->statusPanel()->title(), QStringLiteral("聊天记录加载失败"));
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 0);
}

TEST_F(RecentMessageSearchPageTest, ScrollingNearTheEndLoadsOlderHistory)
{
    QList<ImMessagePtr> many;
    // Counts down because a history page runs from the newest message to the oldest; its cursor m1
    // is the oldest one.
    for (int i = 40; i > 0; --i) {
        many.append(chatMessage(world.peer, QStringLiteral("m%1").arg(i), i, false,
                                QStringLiteral("第 %1 条 hello").arg(i)));
    }
    page(many, QStringLiteral("m1"));
    page({chatMessage(world.peer, QStringLiteral("m0"), 0, false, QStringLiteral("hello"))},
         std::nullopt);
    RecentMessageSearchPage *search = open(world.peer);
    ASSERT_TRUE(search);
    type(search->searchEdit(), QStringLiteral("hello"));
    EXPECT_EQ(search->resultList()->model()->rowCount(), 40);
    saveSnapshots(*window, QStringLiteral("recent_message_search_results"));

    QScrollBar *bar = search->resultList()->verticalScrollBar();
    // Guards the next step: with a range above 200 px the middle is more than 100 px from the end,
    // which must not yet count as near it.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(bar->maximum() / 2);
    drainEvents();
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 1);
    // Narrowing the results pulls the end up to the top: that is no scroll.
    search->searchEdit()->setText(QStringLiteral("第 4 条"));
    drainEvents();
    EXPECT_EQ(search->resultList()->model()->rowCount(), 1);
    search->searchEdit()->setText(QStringLiteral("hello"));
    drainEvents();
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 1) << "typing never loads";
    ASSERT_GT(bar->maximum(), 200);
    // A position 50 px before the end is near enough to start the second load. m0 contains the
    // keyword still in the field, so the rows grow from 40 to 41, and the missing cursor then
    // brings up the footer label.
    bar->setValue(bar->maximum() - 50);
    ASSERT_TRUE(settle(search));
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 2);
    EXPECT_EQ(search->resultList()->model()->rowCount(), 41);
    EXPECT_TRUE(search->footerLabel()->isVisible());
}

TEST_F(RecentMessageSearchPageTest, SigningOutEmptiesThePage)
{
    page({chatMessage(world.peer, QStringLiteral("m1"), 1, false, QStringLiteral("hello"))},
         QStringLiteral("m1"));
    RecentMessageSearchPage *search = open(world.peer);
    ASSERT_TRUE(search);
    type(search->searchEdit(), QStringLiteral("hello"));
    ASSERT_EQ(search->resultList()->model()->rowCount(), 1);

    // Ends the session under the open page. The page itself is not closed, so `search` stays valid
    // and can be asked what is left on it.
    world.container().read(sessionStoreProvider.notifier()).clear();
    drainEvents();
    EXPECT_EQ(search->resultList()->model()->rowCount(), 0);
    EXPECT_FALSE(search->searchField()->isVisibleTo(search)) << "only the bar stays";
    EXPECT_TRUE(search->scaffold()->appBar()->isVisibleTo(search));
}

} // namespace

namespace {

TEST(MessageSearchResultPreview, ALongPreviewKeepsTwoLinesAndOnlyTheMatchesItStillShows)
{
    MessageSearchResultRow row;
    // The text has 6 + 400 + 6 = 412 characters with matches at 0 and 407. Two lines of 200 px
    // cannot hold the 400 letters between them, so the second match falls behind the cut.
    row.preview =
        QStringLiteral("hello ") + QString(400, QLatin1Char('x')) + QStringLiteral(" hello");
    row.matches = messageSearchMatches(row.preview, QStringLiteral("HELLO"));
    ASSERT_EQ(row.matches.size(), 2);
    const MessageSearchResultList::Preview fitted = MessageSearchResultList::fitPreview(row, 200);
    EXPECT_EQ(fitted.lines, 2);
    EXPECT_TRUE(fitted.text.endsWith(QChar(0x2026))) << fitted.text.toStdString();
    EXPECT_LT(fitted.text.size(), row.preview.size());
    ASSERT_EQ(fitted.matches.size(), 1) << "the cut-off occurrence is not drawn";
    // Match positions must fit the shortened text, not just the original, since they are used here
    // to cut the word out of it.
    EXPECT_EQ(fitted.text.mid(fitted.matches[0].start, fitted.matches[0].length),
              QStringLiteral("hello"));

    // Short enough for one line by width, so the count of two can come only from the line break.
    // The match starts at 4, after three characters and the break.
    row.preview = QStringLiteral("第一行\nhello");
    row.matches = messageSearchMatches(row.preview, QStringLiteral("hello"));
    const MessageSearchResultList::Preview lines = MessageSearchResultList::fitPreview(row, 200);
    EXPECT_EQ(lines.lines, 2) << "a line break starts the second line";
    EXPECT_EQ(lines.text.mid(lines.matches[0].start, lines.matches[0].length),
              QStringLiteral("hello"));
}

} // namespace
