/*
 * Runs a paged list whose pages come from a family of providers, with ScriptedPages standing
 * behind them as the server. A list state asks for a cursor, testPageProvider loads it through
 * loadTestPage(), and that fetches from whichever ScriptedPages the container was given. The tests
 * decide when a fetch is answered, drain the event loop so the result reaches the state, then
 * check the shown keys, the fetch counts and which page providers still exist.
 */
#include "app/components/common/paged_list/orvat_paged_list_state.h"
#include "app/components/common/paged_list/provider_paged_list_source.h"
#include "framework/state/provider.h"
#include "scripted_pages.h"
#include "shown_entries.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::testPage;
using test::TestPage;

// Has no usable default: a container that doesn't override it gets the exception on the first
// read.
inline const Provider<test::ScriptedPages *> scriptedPagesProvider(
    [](Ref &) -> test::ScriptedPages * { throw std::logic_error("override in the test"); });

// The cursor is taken by value because the coroutine frame must keep it across the suspension. An
// empty string stands for the first page, since the family is keyed by a plain QString and cannot
// hold an empty optional.
QCoro::Task<TestPage> loadTestPage(Ref ref, QString cursor)
{
    test::ScriptedPages *pages = ref.read(scriptedPagesProvider);
    QCoro::Task<TestPage> fetch =
        pages->fetch(cursor.isEmpty() ? PageCursor() : PageCursor(cursor));
    co_return co_await std::move(fetch);
}

inline const FutureProviderFamily<TestPage, QString> testPageProvider(loadTestPage, AutoDispose);

const PageCursor first = std::nullopt;
const PageCursor c1 = QStringLiteral("c1");

class ProviderPagedListTest : public ::testing::Test
{
protected:
    // Maps the absent cursor to the empty string, the reverse of what loadTestPage() does, so both
    // sides agree on the first page's provider.
    std::shared_ptr<OrvatPagedListState> makeState()
    {
        return std::make_shared<OrvatPagedListState>(providerPages(
            container,
            [](const PageCursor &cursor) { return testPageProvider(cursor.value_or(QString())); },
            cursorPageReader<TestPage>([](const test::TestItem &item) { return item.id; })));
    }

    // Must stay above container: members are destroyed in reverse order, and the container's
    // override holds a pointer to pages.
    test::ScriptedPages pages;
    ProviderContainer container{{scriptedPagesProvider.overrideWithValue(&pages)}};
};

TEST_F(ProviderPagedListTest, PagesLiveInTheProvidersAndDroppedOnesDispose)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 2));
    auto state = makeState();
    test::drainEvents();
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2"}));

    state->loadMore();
    test::drainEvents();
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2", "b1", "b2"}));
    EXPECT_TRUE(container.exists(testPageProvider(QStringLiteral("c1"))));

    // A second list of the same pages reads them from the providers.
    auto twin = makeState();
    // No events are drained first: the page is already loaded, so the new state shows it at once
    // and the fetch count stays at 1.
    EXPECT_EQ(test::shownKeys(*twin), QStringList({"a1", "a2"}));
    EXPECT_EQ(pages.fetches(first), 1);
    twin.reset();

    // A refresh fetches the first page again and forgets the later ones. With nobody following
    // "c1" any more, its provider is disposed, which the checks below see after the drain.
    test::runTask(state->refresh().result());
    test::drainEvents();
    EXPECT_EQ(pages.fetches(first), 2);
    EXPECT_EQ(state->cursors().size(), 1);
    EXPECT_FALSE(container.exists(testPageProvider(QStringLiteral("c1"))));

    state.reset();
    test::drainEvents();
    EXPECT_FALSE(container.exists(testPageProvider(QString())));
}

TEST_F(ProviderPagedListTest, AFirstPageReloadedElsewhereDropsTheLaterPages)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 2));
    auto state = makeState();
    state->loadMore();
    test::drainEvents();
    ASSERT_EQ(state->cursors().size(), 2);

    // Without the hold, the reload would be answered at once from the served page and there would
    // be no loading phase to check.
    pages.hold(first);
    container.invalidate(testPageProvider(QString())); // another screen reloads it
    EXPECT_EQ(state->cursors().size(), 2);             // nothing changes while it loads
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2", "b1", "b2"}));

    pages.answer(first, testPage("n", 1, c1));
    test::drainEvents();
    // The old "b" page followed the old first page, so it is dropped and not joined to "n1". The
    // new page has a next cursor, hence hasMore.
    EXPECT_EQ(state->cursors().size(), 1);
    EXPECT_EQ(test::shownKeys(*state), QStringList({"n1"}));
    EXPECT_TRUE(state->snapshot().hasMore);
}

TEST_F(ProviderPagedListTest, ARefreshWhileTheFirstPageLoadsWaitsForThatLoad)
{
    pages.hold(first);
    auto state = makeState();
    // The first fetch is still waiting here, so the refresh has to join it; a fetch count of 2
    // would mean it had started another.
    test::TaskProbe<void> refresh(state->refresh().result());
    EXPECT_EQ(pages.fetches(first), 1); // not invalidated again

    pages.answer(first, testPage("a", 1));
    test::drainEvents();
    EXPECT_TRUE(refresh.done());
    EXPECT_FALSE(state->hasRefreshFailed());
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1"}));
}

TEST_F(ProviderPagedListTest, AFailedRefreshThroughTheProviderKeepsTheRows)
{
    pages.serve(first, testPage("a", 2));
    auto state = makeState();
    test::drainEvents();
    // Makes the refresh's fetch wait, so that fail() has something to fail; it throws when no
    // fetch is waiting.
    pages.hold(first);
    test::TaskProbe<void> refresh(state->refresh().result());
    pages.fail(first);
    test::drainEvents();
    ASSERT_TRUE(refresh.done());
    EXPECT_TRUE(state->hasRefreshFailed());
    EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2"}));
}

// A screen's list state kept by a provider, so it outlives the screen.
inline const Provider<std::shared_ptr<OrvatPagedListState>> testListStateProvider([](Ref &ref) {
    return std::make_shared<OrvatPagedListState>(providerPages(
        ref.container(),
        [](const PageCursor &cursor) { return testPageProvider(cursor.value_or(QString())); },
        cursorPageReader<TestPage>([](const test::TestItem &item) { return item.id; })));
});

TEST(ProviderHeldPagedList, LivesInTheContainerAndEndsWithIt)
{
    // Declared outside the block so that it outlives the container, which points to it.
    test::ScriptedPages pages;
    pages.serve(first, testPage("a", 2, c1));
    pages.hold(c1);
    {
        ProviderContainer container({scriptedPagesProvider.overrideWithValue(&pages)});
        auto state = container.read(testListStateProvider);
        state->loadMore();
        test::drainEvents();
        // A second read gives the same object, so the provider keeps the state and doesn't build a
        // new one per read.
        EXPECT_EQ(container.read(testListStateProvider), state);
        EXPECT_EQ(test::shownKeys(*state), QStringList({"a1", "a2"}));
        EXPECT_EQ(pages.waiting(c1), 1);
    } // a page is still loading when the container ends
    // The reply comes after both the list state and the container are gone, and must do no harm.
    // The fetch is still queued at this point, or answer() would throw.
    pages.answer(c1, testPage("b", 1));
    test::drainEvents();
}

} // namespace
} // namespace orvat
