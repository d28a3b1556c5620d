/*
 * Exercises OrvatPagedListState against scripted page answers: first load, appending, refreshing,
 * retrying and failing. ScriptedPages plays the server: serve has an answer ready for a request,
 * hold leaves requests waiting until answer or fail settles them, and fetches counts the requests
 * per cursor. The tests read the outcome from the live cursors, the snapshot and the shown keys.
 * An appended page blocks another append for the rest of the event-loop turn, so tests drain
 * events between steps.
 */
#include "app/components/common/paged_list/orvat_paged_list_state.h"
#include "scripted_pages.h"
#include "shown_entries.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::pageOf;
using test::testPage;

// The first page has no cursor of its own, so nullopt names it both in requests and in the list of
// live cursors.
const PageCursor first = std::nullopt;
const PageCursor c1 = QStringLiteral("c1");
const PageCursor c2 = QStringLiteral("c2");

// A bare braced list cannot be an argument of EXPECT_EQ, so this wraps it in a typed value.
QList<PageCursor> cursors(std::initializer_list<PageCursor> list)
{
    return QList<PageCursor>(list);
}

class PagedListStateTest : public ::testing::Test
{
protected:
    // Pages scroll in one by one, each in its own event-loop turn.
    void loadMoreNow()
    {
        state->loadMore();
        // Ends the turn, which lifts the guard against appending a second page.
        test::drainEvents();
    }

    // Declared before the state, so at teardown the fixture lets go of the state while the
    // scripted pages still exist.
    test::ScriptedPages pages;
    std::shared_ptr<OrvatPagedListState> state;
};

TEST_F(PagedListStateTest, LoadsTheFirstPageAndAppendsTheNextOnesOnRequest)
{
    pages.serve(first, testPage("a", 3, c1));
    pages.serve(c1, testPage("b", 2, c2));
    pages.serve(c2, testPage("c", 1));
    // Making the state already fetches the first page, so its answer is scripted beforehand.
    state = pages.state();

    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2", "a3"}));
    EXPECT_TRUE(state->snapshot().hasMore);
    EXPECT_FALSE(state->snapshot().firstPageLoading);

    loadMoreNow();
    loadMoreNow();
    EXPECT_EQ(state->cursors(), cursors({first, c1, c2}));
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2", "a3", "b1", "b2", "c1"}));
    EXPECT_FALSE(state->snapshot().hasMore);

    loadMoreNow(); // nothing left: nothing happens
    EXPECT_EQ(state->cursors().size(), 3);
    EXPECT_EQ(pages.fetches(first) + pages.fetches(c1) + pages.fetches(c2), 3);
}

TEST_F(PagedListStateTest, PagingEndsOnAnAbsentEmptyOrRepeatedCursor)
{
    struct Case
    {
        const char *name;
        // The next cursor that page 2 returns. In the last case it is c1, the cursor page 2 was
        // itself fetched with, so following it would ask for the same page again and again.
        std::optional<QString> secondPageNext;
    };
    const Case cases[] = {
        {"absent", std::nullopt},
        {"empty", QString()},
        {"the first page's own cursor again", QStringLiteral("c1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case keeps the fetch counts from adding up across cases.
        test::ScriptedPages server;
        server.serve(first, testPage("a", 2, c1));
        server.serve(c1, testPage("b", 2, c.secondPageNext));
        auto list = server.state();
        list->loadMore();
        test::drainEvents();
        // The first call appended page 2; this one has to find nothing to follow.
        list->loadMore();
        test::drainEvents();
        EXPECT_EQ(list->cursors(), cursors({first, c1}));
        EXPECT_FALSE(list->snapshot().hasMore);
        EXPECT_EQ(server.fetches(c1), 1);
    }
}

TEST_F(PagedListStateTest, AnItemOnTwoPagesShowsOnceAtItsFirstPosition)
{
    pages.serve(first, pageOf({"x", "y", "z"}, c1));
    // z and x repeat from page 1 and are skipped, while w and v are added in the order they came.
    pages.serve(c1, pageOf({"z", "w", "x", "v"}));
    state = pages.state();
    loadMoreNow();
    EXPECT_EQ(test::shownKeys(*state), QStringList({"x", "y", "z", "w", "v"}));
}

TEST_F(PagedListStateTest, LoadMoreWaitsForTheLastPageAndAppendsOncePerTurn)
{
    pages.hold(first);
    state = pages.state();
    state->loadMore(); // the first page is still loading
    EXPECT_EQ(state->cursors().size(), 1);

    pages.answer(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 2, c2));
    pages.serve(c2, testPage("c", 2));
    // c1 has its answer ready, so a check for a loading page might not stop the second call from
    // going on to c2. The guard that lasts for the turn does.
    state->loadMore();
    state->loadMore(); // same turn: the guard holds
    EXPECT_EQ(state->cursors(), cursors({first, c1}));
    test::drainEvents();
    state->loadMore();
    EXPECT_EQ(state->cursors(), cursors({first, c1, c2}));
}

TEST_F(PagedListStateTest, TwoQuickRefreshesReloadOnceAndDropTheLaterPages)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 2));
    state = pages.state();
    loadMoreNow();
    ASSERT_EQ(state->cursors().size(), 2);

    struct Extra
    {
        // The pointer is a coroutine parameter, so it is copied into the coroutine frame. Captures
        // of a lambda coroutine would stay in the lambda object and dangle once that is gone.
        static QCoro::Task<> count(int *calls)
        {
            ++*calls;
            co_return;
        }
    };
    int extraCalls = 0;
    state->setOnRefresh([&extraCalls] { return Extra::count(&extraCalls); });

    // From here a request for page 1 waits, which keeps the first refresh open while the second
    // call joins it.
    pages.hold(first);
    QSignalSpy changes(state.get(), &OrvatPagedListState::changed);
    test::TaskProbe<void> one(state->refresh().result());
    test::TaskProbe<void> two(state->refresh().result());
    EXPECT_TRUE(state->isRefreshing());
    EXPECT_EQ(pages.fetches(first), 2); // the first load and one reload
    EXPECT_EQ(pages.waiting(first), 1);
    // The rows stay as they were while the reload runs.
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2", "b1", "b2"}));
    EXPECT_TRUE(state->snapshot().refreshing);

    // The new first page names c1 again, yet the old page 2 does not come back: the live cursors
    // shrink to the first alone.
    pages.answer(first, testPage("n", 1, c1));
    test::drainEvents();
    EXPECT_TRUE(one.done());
    EXPECT_TRUE(two.done());
    EXPECT_EQ(extraCalls, 1);
    EXPECT_FALSE(state->isRefreshing());
    EXPECT_FALSE(state->hasRefreshFailed());
    EXPECT_EQ(state->cursors(), cursors({first}));
    EXPECT_EQ(test::shownKeys(*state), QStringList({"n1"}));
    EXPECT_GT(changes.count(), 0);

    // Later pages are fetched again as the user scrolls.
    loadMoreNow();
    // One fetch from before the refresh and one now, so the dropped page was not reused.
    EXPECT_EQ(pages.fetches(c1), 2);
}

TEST_F(PagedListStateTest, AFailedRefreshKeepsTheRowsAndSaysSo)
{
    pages.serve(first, testPage("a", 2, c1));
    state = pages.state();
    // Replaces the ready answer, so the reload stays open until fail ends it.
    pages.hold(first);
    test::TaskProbe<void> refresh(state->refresh().result());
    pages.fail(first);
    test::drainEvents();

    ASSERT_TRUE(refresh.done());
    EXPECT_FALSE(refresh.failed()); // the failure is state, not an exception
    EXPECT_TRUE(state->hasRefreshFailed());
    EXPECT_TRUE(state->snapshot().firstPageFailed);
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2"}));

    // The next refresh clears the failure when it starts.
    pages.serve(first, testPage("b", 1));
    test::runTask(state->refresh().result());
    EXPECT_FALSE(state->hasRefreshFailed());
    EXPECT_EQ(test::shownKeys(*state), QStringList({"b1"}));
}

TEST_F(PagedListStateTest, APageThatArrivesDuringARefreshIsDropped)
{
    pages.serve(first, testPage("a", 2, c1));
    // Held so that page 2 is still on its way when the refresh starts.
    pages.hold(c1);
    state = pages.state();
    loadMoreNow();
    ASSERT_EQ(pages.waiting(c1), 1);

    pages.hold(first);
    test::TaskProbe<void> refresh(state->refresh().result());
    pages.answer(c1, testPage("late", 3)); // page 2 lands mid-refresh
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2"}));
    EXPECT_TRUE(state->snapshot().refreshing);

    pages.answer(first, testPage("n", 2, c1));
    test::drainEvents();
    ASSERT_TRUE(refresh.done());
    EXPECT_EQ(state->cursors(), cursors({first}));
    EXPECT_EQ(test::shownKeys(*state), QStringList({"n1", "n2"}));
}

TEST_F(PagedListStateTest, LoadingMoreDuringARefreshDoesNothing)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 2));
    state = pages.state();
    pages.hold(first);
    test::TaskProbe<void> refresh(state->refresh().result());
    // Page 1 has named c1 and its answer is ready, so it is the running refresh that holds this
    // call back.
    loadMoreNow();
    EXPECT_EQ(state->cursors().size(), 1);
    EXPECT_EQ(pages.fetches(c1), 0);
    pages.answer(first, testPage("a", 2, c1));
    test::drainEvents();
    EXPECT_TRUE(refresh.done());
}

TEST_F(PagedListStateTest, RetryingTheLastPageRefetchesOnlyThatPage)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.hold(c1);
    state = pages.state();
    loadMoreNow();
    pages.fail(c1);
    EXPECT_TRUE(state->snapshot().lastPageFailed);
    // A page that failed has not said what follows it, so there is no next cursor to offer;
    // retryLastPage is the way on.
    EXPECT_FALSE(state->snapshot().hasMore);
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2"}));

    state->retryLastPage();
    state->retryLastPage(); // already loading again: no second fetch
    EXPECT_TRUE(state->snapshot().lastPageLoading);
    EXPECT_EQ(pages.fetches(c1), 2);
    EXPECT_EQ(pages.fetches(first), 1);

    pages.answer(c1, testPage("b", 1));
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2", "b1"}));
    EXPECT_FALSE(state->snapshot().lastPageFailed);
}

TEST_F(PagedListStateTest, TheRefreshCallbackRunsAfterTheFirstPageAndItsFailureCounts)
{
    pages.serve(first, testPage("a", 1));
    state = pages.state();
    int calls = 0;
    bool failCallback = false;
    struct Calls
    {
        static QCoro::Task<> run(int *calls, bool fail)
        {
            ++*calls;
            // The exception is kept in the task and comes out where the task is awaited, not from
            // the call that starts the coroutine.
            if (fail)
                throw std::runtime_error("account summary failed");
            co_return;
        }
    };
    // failCallback is captured by reference and read on each run, so flipping it below changes the
    // next refresh without setting a new callback.
    state->setOnRefresh([&calls, &failCallback] { return Calls::run(&calls, failCallback); });

    test::runTask(state->refresh().result());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(state->hasRefreshFailed());

    failCallback = true;
    test::runTask(state->refresh().result());
    EXPECT_EQ(calls, 2);
    // Page 1 loaded well this time too; the exception from the callback is enough to mark the
    // refresh as failed, and the rows stay.
    EXPECT_TRUE(state->hasRefreshFailed());
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1"}));
}

TEST_F(PagedListStateTest, AFailedFirstLoadShowsNothingAndARefreshRecovers)
{
    pages.hold(first);
    state = pages.state();
    EXPECT_TRUE(state->snapshot().firstPageLoading);
    pages.fail(first);
    EXPECT_TRUE(state->snapshot().firstPageFailed);
    EXPECT_TRUE(test::shownKeys(*state).isEmpty());
    // A first load that fails is reported through firstPageFailed and leaves the refresh flag
    // alone.
    EXPECT_FALSE(state->hasRefreshFailed());

    pages.serve(first, testPage("a", 1));
    test::runTask(state->refresh().result());
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1"}));
    EXPECT_FALSE(state->snapshot().firstPageFailed);
}

TEST_F(PagedListStateTest, AStateThatGoesMidRefreshStillEndsTheRefresh)
{
    pages.serve(first, testPage("a", 1));
    state = pages.state();
    pages.hold(first);
    test::TaskProbe<void> refresh(state->refresh().result());
    // Drops the fixture's reference while the reload is still waiting. The task must finish all
    // the same, or whoever awaits it would wait forever.
    state.reset();
    pages.answer(first, testPage("b", 1));
    test::drainEvents();
    EXPECT_TRUE(refresh.done());
    EXPECT_FALSE(refresh.failed());
}

} // namespace
} // namespace orvat
