// The history search of one conversation: paging in with the filters, what
// is listed, the guards of an ended private chat and the end of the session,
// on the fake IM client and the virtual clock.

#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/viewmodels/messages/recent_message_search_state.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using Area = RecentMessageSearchState::Area;
using Footer = RecentMessageSearchState::Footer;

// Turns a plain message into an image, a file or a recalled one. It changes a copy, so the message
// passed in stays as it was; for other kinds the text is kept, which lets a test recall a text
// message by passing the text kind again.
ImMessagePtr withKind(ImMessagePtr base, ImMessageKind kind, const QString &detail = {},
                      ImMessageVisibility visibility = ImMessageVisibility::normal)
{
    ImMessage m = *base;
    m.kind = kind;
    m.visibility = visibility;
    if (kind == ImMessageKind::image) {
        m.text = QStringLiteral("[图片]");
        // The address is built from the message id, so two images in one test never share a
        // picture.
        m.image = ImImageContent{QStringLiteral("https://img.example/") + m.providerMessageId,
                                 std::nullopt, 64, 64};
    } else if (kind == ImMessageKind::file) {
        m.text = QStringLiteral("[文件]");
        // The detail argument serves as the file name, which is what the keyword test searches in.
        m.file = ImFileContent{detail, 2048, std::nullopt, std::nullopt};
    }
    return makeImMessage(std::move(m));
}

// A test queues pages first, then opens the search, settles it, and only then types, filters or
// asks for more. Opening starts the first read by itself, so pages, hangs and failures meant for
// that read must be in place beforehand.
class RecentMessageSearchStateTest : public ::testing::Test
{
protected:
    // Replaces the search of an earlier call, so a reference returned before is dead after the
    // next open.
    RecentMessageSearchState &open(const ImConversationKey &key)
    {
        state = std::make_unique<RecentMessageSearchState>(world.container(), key);
        return *state;
    }
    RecentMessageSearchState &openPeer()
    {
        // A private chat is refused with an error while its guards are not synchronised, so they
        // are made ready before the search is built.
        world.setGuardsReady(true);
        return open(world.peer);
    }
    // Events are drained on each poll so that queued work can move the load forward. Callers
    // assert the result, so a load still running stops the test before later checks read a
    // half-finished state.
    bool settle()
    {
        return waitUntil([&] {
            drainEvents();
            return !state->loading();
        });
    }
    // Scripts the answer to one history read. The second argument is the cursor the following read
    // must send; nullopt says that no older history is left.
    void page(QList<ImMessagePtr> messages, std::optional<QString> next)
    {
        world.client->pages.push_back(ImHistoryPage{std::move(messages), std::move(next)});
    }
    // The cursor of every history read, "" for the newest page.
    QStringList readCursors() const
    {
        QStringList cursors;
        for (const FakeImCall &call : world.fake->calls) {
            // The fake records the cursor behind the first '<' of the detail, and section from
            // field 1 returns everything after it. The newest page has nothing there, and
            // QString() compares equal to that empty text.
            if (call.method == QLatin1String("loadHistoryPage"))
                cursors.append(call.detail.section(QLatin1Char('<'), 1));
        }
        return cursors;
    }
    QStringList resultIds() const { return idsOf(state->results()); }

    // Declared before the state so that it is destroyed after it: the search holds on to the
    // world's container.
    ConversationPageWorld world;
    std::unique_ptr<RecentMessageSearchState> state;
};

// The load is held halfway to see the screen before any page has arrived, then released. With a
// page loaded but no keyword and no filter, the area prompts for text and lists no results,
// although messages() already holds m1.
TEST_F(RecentMessageSearchStateTest, OpeningLoadsTheNewestPageThenAsksForAKeyword)
{
    // Must be set before the search opens, because the read to be held is the one that opening
    // starts.
    world.fake->hangNext(QStringLiteral("loadHistoryPage"));
    page({chatMessage(world.peer, QStringLiteral("m1"), 1)}, QStringLiteral("m1"));
    RecentMessageSearchState &search = openPeer();
    drainEvents();
    EXPECT_TRUE(search.loading());
    EXPECT_EQ(search.area(), Area::blank) << "nothing under the progress bar yet";
    EXPECT_EQ(search.footer(), Footer::loading);
    EXPECT_EQ(search.footerText(), QStringLiteral("正在加载…"));

    world.fake->releaseHung();
    ASSERT_TRUE(settle());
    EXPECT_EQ(readCursors(), QStringList{QString()});
    EXPECT_EQ(idsOf(search.messages()), QStringList{QStringLiteral("m1")});
    EXPECT_EQ(search.area(), Area::prompt);
    EXPECT_EQ(search.areaText(), QStringLiteral("输入关键词查找聊天记录"));
    EXPECT_TRUE(search.results().isEmpty());
    EXPECT_EQ(search.footerText(), QStringLiteral("加载更早的记录"));
    EXPECT_EQ(search.cursor(), QStringLiteral("m1"));
}

// The four messages differ in one respect each: m4 lacks the word, m3 has it only in its file
// name, m2 in its text, and m1 has it but was recalled. Only m3 and m2 may be listed, newest
// first.
TEST_F(RecentMessageSearchStateTest, AKeywordFiltersLoadedTextsAndFileNamesIgnoringCase)
{
    page({chatMessage(world.peer, QStringLiteral("m4"), 4, false, QStringLiteral("see you")),
          withKind(chatMessage(world.peer, QStringLiteral("m3"), 3), ImMessageKind::file,
                   QStringLiteral("Hello-plan.pdf")),
          chatMessage(world.peer, QStringLiteral("m2"), 2, true, QStringLiteral("hello there")),
          withKind(chatMessage(world.peer, QStringLiteral("m1"), 1, false, QStringLiteral("hello")),
                   ImMessageKind::text, {}, ImMessageVisibility::recalled)},
         std::nullopt);
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());
    // The count is taken after the opening load, so any read caused by typing or filtering would
    // show up as a difference at the end.
    const int reads = world.fake->count(QStringLiteral("loadHistoryPage"));

    // The query is trimmed but keeps its typed case in the heading, while the matching ignores
    // case.
    search.setQuery(QStringLiteral("  HELLO "));
    EXPECT_EQ(resultIds(), (QStringList{QStringLiteral("m3"), QStringLiteral("m2")}))
        << "a file name counts, a recalled text never";
    EXPECT_EQ(search.heading(), QStringLiteral("以下是含有 “HELLO” 的聊天记录"));
    EXPECT_EQ(search.area(), Area::list);

    // The filter works together with the keyword still set: of the two matches, m3 is the file.
    search.selectFilter(MessageSearchFilter::file);
    EXPECT_EQ(resultIds(), QStringList{QStringLiteral("m3")});
    search.setQuery(QStringLiteral("nothing like it"));
    EXPECT_EQ(search.area(), Area::noMatch);
    EXPECT_EQ(search.areaText(), QStringLiteral("未找到相关聊天记录")) << "no older history";
    EXPECT_EQ(search.footerText(), QStringLiteral("没有更多可读取的记录"));
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), reads)
        << "typing never loads, nor a filter once history ended";
}

// Choosing a filter with no loaded match reads on by itself, at most three pages. Here the third
// page, i6, is the first with a visible image, so the limit and the match fall on the same page.
TEST_F(RecentMessageSearchStateTest, TheImageFilterLoadsUpToThreePagesUntilOneHoldsAVisibleImage)
{
    page({chatMessage(world.peer, QStringLiteral("t9"), 90)}, QStringLiteral("c1"));
    page({chatMessage(world.peer, QStringLiteral("t8"), 80)}, QStringLiteral("c2"));
    page({withKind(chatMessage(world.peer, QStringLiteral("r7"), 70), ImMessageKind::image, {},
                   ImMessageVisibility::recalled)},
         QStringLiteral("c3"));
    page({withKind(chatMessage(world.peer, QStringLiteral("i6"), 60), ImMessageKind::image)},
         QStringLiteral("c4"));
    page({withKind(chatMessage(world.peer, QStringLiteral("i5"), 50), ImMessageKind::image)},
         QStringLiteral("c5"));
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());

    // Opening read t9 with an empty cursor. The filter now reads with c1 (t8), c2 (the recalled
    // r7) and c3 (i6), and leaves the i5 page behind c4 unread.
    search.selectFilter(MessageSearchFilter::image);
    ASSERT_TRUE(settle());
    EXPECT_EQ(readCursors(), (QStringList{QString(), QStringLiteral("c1"), QStringLiteral("c2"),
                                          QStringLiteral("c3")}))
        << "a recalled image does not stop the paging";
    EXPECT_EQ(resultIds(), QStringList{QStringLiteral("i6")});
    EXPECT_EQ(search.area(), Area::images);
    EXPECT_TRUE(search.heading().isEmpty());
    ASSERT_EQ(search.imageDays().size(), 1);

    // Selected again with a match: nothing more is read.
    search.selectFilter(MessageSearchFilter::image);
    drainEvents();
    EXPECT_EQ(readCursors().size(), 4);
}

// The counterpart to the image case: no page matches, so it is the limit that stops the loop.
// History is not used up then, and the wording has to say that more can be loaded.
TEST_F(RecentMessageSearchStateTest, ThreePagesWithoutAMatchEndTheLoadAndOfferMore)
{
    // Gives t1 to t4 with cursors c1 to c4. Opening takes t1 and the file filter takes the other
    // three, which makes four reads.
    for (int i = 1; i <= 4; ++i) {
        page({chatMessage(world.peer, QStringLiteral("t%1").arg(i), 100 - i)},
             QStringLiteral("c%1").arg(i));
    }
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());
    search.selectFilter(MessageSearchFilter::file);
    ASSERT_TRUE(settle());
    EXPECT_EQ(readCursors().size(), 4) << "the first page and three more";
    EXPECT_EQ(search.area(), Area::noMatch);
    EXPECT_EQ(search.areaText(), QStringLiteral("已加载记录中暂无匹配，可继续加载"));
    EXPECT_EQ(search.footerText(), QStringLiteral("加载更早的记录"));

    // A page without a next cursor ends the history and the loop.
    page({chatMessage(world.peer, QStringLiteral("t5"), 10)}, std::nullopt);
    // The fifth page holds no file either. With no next cursor the text changes from "may load
    // more" to "not found", though the area stays noMatch.
    search.requestLoad();
    ASSERT_TRUE(settle());
    EXPECT_EQ(readCursors().size(), 5);
    EXPECT_FALSE(search.hasMore());
    EXPECT_EQ(search.areaText(), QStringLiteral("未找到相关聊天记录"));
    // Both ways to ask for older messages must do nothing once history has ended, so the count
    // stays at five.
    search.requestLoad();
    search.reachedEnd();
    drainEvents();
    EXPECT_EQ(readCursors().size(), 5) << "nothing older to read";
}

// Pages can overlap, so messages are merged by id: m1 arrives twice and the copy from the later
// page wins, at its old place in the list.
TEST_F(RecentMessageSearchStateTest, AMessageInTwoPagesIsListedOnceAsItsLaterCopy)
{
    page({chatMessage(world.peer, QStringLiteral("m2"), 2, false, QStringLiteral("lunch?")),
          chatMessage(world.peer, QStringLiteral("m1"), 1, false, QStringLiteral("lunch at one"))},
         QStringLiteral("m1"));
    page({chatMessage(world.peer, QStringLiteral("m1"), 1, false, QStringLiteral("lunch at two")),
          chatMessage(world.group, QStringLiteral("g1"), 1, false, QStringLiteral("lunch group")),
          chatMessage(world.peer, QStringLiteral("m0"), 0, false, QStringLiteral("no"))},
         std::nullopt);
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());
    search.setQuery(QStringLiteral("lunch"));
    // Reaching the end of the list loads one more page, the same step as the button while no
    // failure stands.
    search.reachedEnd();
    ASSERT_TRUE(settle());
    EXPECT_EQ(resultIds(), (QStringList{QStringLiteral("m2"), QStringLiteral("m1")}))
        << "another conversation's message stays out";
    EXPECT_EQ(search.results().last()->text, QStringLiteral("lunch at two"));
    // The three are m2, m1 and m0. The group's message is left out of the loaded messages as well,
    // not just of the results.
    EXPECT_EQ(search.messages().size(), 3);
}

// The second page hands back m5, the very cursor it was asked with. That is treated as a failure
// and the whole page is discarded, m4 included; the cursor stays at m5, so a later retry asks for
// the same place again.
TEST_F(RecentMessageSearchStateTest, AFailedLoadKeepsWhatWasLoadedAndOnlyTheButtonsRetry)
{
    page({chatMessage(world.peer, QStringLiteral("m5"), 5, false, QStringLiteral("ok"))},
         QStringLiteral("m5"));
    // A page whose cursor does not move would be read for ever.
    page({chatMessage(world.peer, QStringLiteral("m4"), 4, false, QStringLiteral("ok"))},
         QStringLiteral("m5"));
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());
    search.setQuery(QStringLiteral("ok"));
    search.reachedEnd();
    ASSERT_TRUE(settle());
    EXPECT_EQ(search.error(), QStringLiteral("历史消息分页未推进"));
    EXPECT_EQ(resultIds(), QStringList{QStringLiteral("m5")}) << "nothing of the stuck page";
    EXPECT_EQ(search.footer(), Footer::failed);
    EXPECT_EQ(search.footerText(), QStringLiteral("加载失败，重试"));
    EXPECT_EQ(search.area(), Area::list) << "the loaded results stay";

    // Scrolling can fire again and again, so a standing failure blocks it; otherwise a dead
    // connection would be asked without end. requestLoad is the deliberate retry.
    search.reachedEnd();
    drainEvents();
    EXPECT_EQ(readCursors().size(), 2) << "scrolling does not retry a failure";

    world.fake->failNext(QStringLiteral("loadHistoryPage"),
                         ImClientException(QStringLiteral("网络不可用")));
    search.requestLoad();
    ASSERT_TRUE(settle());
    EXPECT_EQ(search.error(), QStringLiteral("网络不可用"));
    // Queued without a next cursor, so this retry also ends the history.
    page({chatMessage(world.peer, QStringLiteral("m3"), 3, false, QStringLiteral("ok"))},
         std::nullopt);
    search.requestLoad();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(search.error());
    EXPECT_EQ(resultIds(), (QStringList{QStringLiteral("m5"), QStringLiteral("m3")}));
    // The first read, the stuck page, the network failure and the good retry. The last three share
    // m5, since neither failure moved the cursor.
    EXPECT_EQ(readCursors(), (QStringList{QString(), QStringLiteral("m5"), QStringLiteral("m5"),
                                          QStringLiteral("m5")}));
}

// With nothing loaded there is no list to keep, so a failure takes the whole area instead of the
// footer alone, and requestLoad starts again from the newest page.
TEST_F(RecentMessageSearchStateTest, AFirstLoadThatFailsSaysSoAndRetries)
{
    world.fake->failNext(QStringLiteral("loadHistoryPage"),
                         ImClientException(QStringLiteral("网络不可用")));
    RecentMessageSearchState &search = open(world.group);
    ASSERT_TRUE(settle());
    EXPECT_EQ(search.area(), Area::failed);
    EXPECT_EQ(search.areaText(), QStringLiteral("聊天记录加载失败"));

    world.fake->messages = {chatMessage(world.group, QStringLiteral("g1"), 1)};
    search.requestLoad();
    ASSERT_TRUE(settle());
    EXPECT_EQ(search.area(), Area::prompt);
    EXPECT_FALSE(search.hasMore());
}

// Both cases must be stopped before a request goes out: the first because the permission is not
// known yet, the second because the peer is listed as ended. A message is ready in the fake, so a
// read that slipped through would find something.
TEST_F(RecentMessageSearchStateTest, AnEndedPrivateChatIsNeitherReadNorShown)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        const char *error;
    };
    const Case cases[] = {
        {"guards not synchronised", [&] { world.setGuardsReady(false); },
         "私聊权限尚未同步，请稍后重试"},
        {"the chat ended",
         [&] {
             world.setGuardsReady(true);
             C2cGuardSnapshot guards;
             guards.legacyPeers = {world.peer.targetId};
             world.container().read(c2cGuardSnapshotProvider.notifier()).setState(guards);
         },
         "该私聊已结束"},
    };
    for (const Case &c : cases) {
        c.arrange();
        // Each case opens a new search, because the guards are checked when the first load starts.
        RecentMessageSearchState &search = open(world.peer);
        ASSERT_TRUE(settle()) << c.what;
        EXPECT_EQ(search.error(), QString::fromUtf8(c.error)) << c.what;
        EXPECT_EQ(search.area(), Area::failed) << c.what;
        EXPECT_EQ(search.areaText(), QStringLiteral("聊天记录加载失败")) << c.what;
    }
    // Checked once after the loop, so it covers both cases.
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 0);
}

// The guards are applied when results are asked for, not when messages are stored. Results can
// therefore vanish and return while the loaded messages stay, and the single read at the end
// proves that nothing was fetched again.
TEST_F(RecentMessageSearchStateTest, GuardChangesHideAndBringBackResultsWithoutAReload)
{
    page({chatMessage(world.peer, QStringLiteral("m3"), 30, false, QStringLiteral("go")),
          chatMessage(world.peer, QStringLiteral("m1"), 10, false, QStringLiteral("go"))},
         std::nullopt);
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());
    search.setQuery(QStringLiteral("go"));
    ASSERT_EQ(resultIds().size(), 2);
    int changes = 0;
    QObject::connect(&search, &RecentMessageSearchState::changed, [&] { ++changes; });

    auto &terminated = world.container().read(c2cTerminatedPeersProvider.notifier());
    terminated.setState({world.peer.targetId});
    EXPECT_TRUE(resultIds().isEmpty());
    // The message is still held in messages(); it is only not permitted to be shown.
    EXPECT_FALSE(search.permitsShown(*search.messages().first()));
    terminated.setState({});
    EXPECT_EQ(resultIds().size(), 2);

    // A reopened chat shows only what came after its cut-off.
    C2cGuardSnapshot guards;
    C2cGuardRecord record;
    record.event.peerUserId = 9;
    record.event.peerImUserId = world.peer.targetId;
    record.event.eventType = QStringLiteral("reopened");
    // The cut-off lies at 20, between the two messages: m3 at 30 comes after it and is shown, m1
    // at 10 comes before it and stays hidden.
    record.cutoff = minuteOf(20);
    guards.records.insert(9, record);
    world.container().read(c2cGuardSnapshotProvider.notifier()).setState(guards);
    EXPECT_EQ(resultIds(), QStringList{QStringLiteral("m3")});

    // Losing the synchronised state hides even m3, which the record allows: unknown permissions
    // count as refused.
    world.setGuardsReady(false);
    EXPECT_TRUE(resultIds().isEmpty());
    // The four changes are the peer ending, its return, the reopened record and the lost guards.
    // The check is a lower bound, so one change may signal more than once.
    EXPECT_GE(changes, 4) << "each change redraws";
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 1);
}

// Two things must hold after the session ends: what was loaded is gone at once, and a read that
// was already sent cannot bring anything back.
TEST_F(RecentMessageSearchStateTest, SigningOutEmptiesTheListAndDropsALoadUnderWay)
{
    page({chatMessage(world.peer, QStringLiteral("m2"), 2, false, QStringLiteral("hi"))},
         QStringLiteral("m2"));
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());
    search.setQuery(QStringLiteral("hi"));
    ASSERT_EQ(resultIds().size(), 1);

    // Holds the second read open, so that the session can end between its request and its answer.
    world.fake->hangNext(QStringLiteral("loadHistoryPage"));
    page({chatMessage(world.peer, QStringLiteral("m1"), 1, false, QStringLiteral("hi"))},
         std::nullopt);
    search.requestLoad();
    drainEvents();
    ASSERT_TRUE(search.loading());

    world.container().read(sessionStoreProvider.notifier()).clear();
    drainEvents();
    EXPECT_FALSE(search.isCurrent());
    EXPECT_TRUE(search.messages().isEmpty());
    EXPECT_TRUE(resultIds().isEmpty());
    EXPECT_FALSE(search.hasMore());

    world.fake->releaseHung();
    // The abandoned load must still finish and clear its loading flag, without a message and
    // without an error.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(search.messages().isEmpty()) << "the late page is dropped";
    EXPECT_FALSE(search.error());
    search.requestLoad();
    drainEvents();
    // One read from opening and one that was held. The request after the sign-out adds none.
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 2);
}

} // namespace

namespace {

// The barrier goes up while the session itself is still in place. The search has to treat that as
// the end already, or it could read history during the sign-out.
TEST_F(RecentMessageSearchStateTest, ASignOutUnderWayStopsTheSearchBeforeTheSessionChanges)
{
    page({chatMessage(world.peer, QStringLiteral("m2"), 2, false, QStringLiteral("hi"))},
         QStringLiteral("m2"));
    RecentMessageSearchState &search = openPeer();
    ASSERT_TRUE(settle());
    search.setQuery(QStringLiteral("hi"));
    ASSERT_EQ(resultIds().size(), 1);

    // There is no event draining before the checks, so the list must be empty as soon as the
    // barrier is set.
    world.container().read(sessionTerminationBarrierProvider.notifier()).setState(true);
    EXPECT_FALSE(search.isCurrent());
    EXPECT_TRUE(search.messages().isEmpty());
    EXPECT_FALSE(search.hasMore());
    search.requestLoad();
    drainEvents();
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 1);
    world.container().read(sessionTerminationBarrierProvider.notifier()).setState(false);
}

} // namespace
