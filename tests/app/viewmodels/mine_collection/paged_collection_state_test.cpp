/*
 * Exercises the generic state behind a paged list: first load, reload, next page, saved page,
 * removal and filtering, with duplicates dropped by key. The fixture wires scripted sources into
 * the state: a load takes the next queued answer, either a page or an error text, and can be
 * parked until a signal lets it go on. Parking is what makes overlaps testable, such as a reload
 * during a reload or a state destroyed mid-load. Set the hold and the answers before the call that
 * should use them, and wait for the waiting count before releasing.
 */
#include "app/viewmodels/mine_collection/paged_collection_state.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <variant>

using namespace orvat;
using namespace orvat::test;

namespace {

// The version sits outside the key, so two copies of the same item can be told apart when checking
// which one was kept.
struct Entry
{
    QString id;
    int version = 0;
};

using Page = CursorPage<Entry>;

// More is true by default even without a cursor, so a plain page of ids also relies on the state
// ending its paging when no cursor is named.
Page page(QStringList ids, std::optional<QString> next = std::nullopt, bool more = true)
{
    Page p;
    for (const QString &id : ids)
        p.items.append({id});
    p.nextCursor = next;
    p.hasMore = more;
    return p;
}

QStringList idsOf(const QList<Entry> &entries)
{
    QStringList ids;
    for (const Entry &e : entries)
        ids.append(e.id);
    return ids;
}

// Pages answered in order, each held until released while `hold` is set; the
// cursors asked for ("-" for the first page).
class ScriptedPages : public QObject
{
    Q_OBJECT
public:
    QStringList asked;
    QList<std::variant<Page, QString>> answers; // a text fails the load
    bool hold = false;
    int waiting = 0;
    std::optional<QList<Entry>> saved;
    int stored = 0;

    void release() { emit released(); }

signals:
    void released();
};

QCoro::Task<Page> scriptedLoad(ScriptedPages *pages, std::optional<QString> cursor)
{
    pages->asked.append(cursor.value_or(QStringLiteral("-")));
    if (pages->hold) {
        ++pages->waiting;
        co_await qCoro(pages, &ScriptedPages::released);
        --pages->waiting;
    }
    // Taken after the hold, so a load parked by a test consumes its answer on waking. Tests must
    // queue one answer per load that gets this far.
    const auto answer = pages->answers.takeFirst();
    if (const auto *error = std::get_if<QString>(&answer))
        throw std::runtime_error(error->toStdString());
    co_return std::get<Page>(answer);
}

QCoro::Task<std::optional<QList<Entry>>> scriptedSaved(ScriptedPages *pages)
{
    // Finishes without suspending, so the hold switch delays the page load but not the saved page.
    co_return pages->saved;
}

QCoro::Task<> scriptedStore(ScriptedPages *pages, QList<Entry>)
{
    ++pages->stored;
    co_return;
}

class PagedCollectionStateTest : public ::testing::Test
{
protected:
    using State = PagedCollectionState<Entry>;

    PagedCollectionSources<Entry> sources()
    {
        ScriptedPages *p = &pages;
        PagedCollectionSources<Entry> s;
        // The lambda only calls a coroutine and is not one itself. The pointer lives in
        // scriptedLoad's own frame, so a parked load survives the destruction of the state and of
        // this lambda with it.
        s.load = [p](std::optional<QString> cursor) { return scriptedLoad(p, std::move(cursor)); };
        s.key = [](const Entry &e) { return e.id; };
        s.readSaved = [p] { return scriptedSaved(p); };
        s.save = [p](QList<Entry> entries) { return scriptedStore(p, std::move(entries)); };
        // Reads the flag at each call through the fixture, so a test can switch it before making a
        // state.
        s.savedPageIsBackground = [this] { return cacheActive; };
        return s;
    }

    std::unique_ptr<State> make(PagedCollectionPaging paging = PagedCollectionPaging::Flowing)
    {
        return std::make_unique<State>(sources(), paging);
    }

    static PagedCollectionReload first()
    {
        PagedCollectionReload o;
        o.restoreSaved = true;
        return o;
    }

    // For reloading a list that already has items, which must still be there if the load fails.
    static PagedCollectionReload keep()
    {
        PagedCollectionReload o;
        o.preserveContent = true;
        return o;
    }

    ScriptedPages pages;
    bool cacheActive = true;
};

TEST_F(PagedCollectionStateTest, PagingEndsWhenThePageNamesNoUsableCursor)
{
    struct Case
    {
        const char *name;
        std::optional<QString> next;
        bool more;
        bool pagesOn;
    };
    // The first page always hands out c1, so each row is the answer to the request for c1. Getting
    // c1 back would ask for the same page for ever, which is why it ends paging just like a
    // missing or blank cursor.
    const Case cases[] = {
        {"a next cursor", QStringLiteral("c2"), true, true},
        {"has more without a cursor", std::nullopt, true, false},
        {"has more with an empty cursor", QString(), true, false},
        {"has more with a blank cursor", QStringLiteral("  "), true, false},
        {"the same cursor again", QStringLiteral("c1"), true, false},
        {"a cursor but no more", QStringLiteral("c2"), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pages.asked.clear();
        auto state = make();
        pages.answers = {page({"a"}, QStringLiteral("c1"))};
        runTask(state->reload(first()));
        ASSERT_TRUE(state->hasMore());
        pages.answers = {page({"b"}, c.next, c.more)};
        runTask(state->loadMore());
        EXPECT_EQ(state->hasMore(), c.pagesOn);
        pages.answers = {page({"c"})};
        runTask(state->loadMore());
        // The third request happens only if c2 was accepted: first page, c1, c2. Otherwise the
        // last loadMore returns without asking, and its answer stays queued until the next
        // assignment overwrites the list.
        EXPECT_EQ(pages.asked.size(), c.pagesOn ? 3 : 2);
    }
    // A first page with more but an empty cursor is the only page.
    pages.asked.clear();
    auto state = make();
    pages.answers = {page({"a"}, QString())};
    runTask(state->reload(first()));
    EXPECT_FALSE(state->hasMore());
    runTask(state->loadMore());
    EXPECT_EQ(pages.asked, QStringList{"-"});
}

TEST_F(PagedCollectionStateTest, RepeatsAreKeptOnceWithinAPageAndAcrossPages)
{
    auto state = make();
    pages.answers = {page({"a", "b", "a"}, QStringLiteral("c1"))};
    runTask(state->reload(first()));
    EXPECT_EQ(idsOf(state->items()), (QStringList{"a", "b"}));

    Page second = page({"b", "c", "c", "d"}, QStringLiteral("c2"));
    second.items[0].version = 9; // a newer copy of a shown item does not replace it
    pages.answers = {second};
    runTask(state->loadMore());
    EXPECT_EQ(idsOf(state->items()), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(state->items()[1].version, 0);

    // A removed item comes back when a later page names it again.
    state->remove(QStringLiteral("a"));
    EXPECT_EQ(idsOf(state->items()), (QStringList{"b", "c", "d"}));
    // Both a and e are appended at the end, so a does not return to its old place: removing it
    // also forgot its key.
    pages.answers = {page({"a", "e"})};
    runTask(state->loadMore());
    EXPECT_EQ(idsOf(state->items()), (QStringList{"b", "c", "d", "a", "e"}));

    // A reload starts the keys afresh.
    pages.answers = {page({"e", "e", "f"})};
    runTask(state->reload(keep()));
    EXPECT_EQ(idsOf(state->items()), (QStringList{"e", "f"}));
}

TEST_F(PagedCollectionStateTest, AReloadDuringAReloadIsIgnoredANewTokenQueuesExactlyOneMore)
{
    auto state = make();
    pages.answers = {page({"a"})};
    runTask(state->reload(first()));
    pages.hold = true;
    // One answer for the running reload and one for the single queued one; a second queued run
    // would find none.
    pages.answers = {page({"a", "b"}), page({"a", "b", "c"})};
    auto reloading = state->reload(keep());
    ASSERT_TRUE(waitUntil([&] { return pages.waiting == 1; }));
    EXPECT_TRUE(state->isRefreshing());
    EXPECT_TRUE(state->showsRefreshProgress());

    runTask(state->reload(keep()));           // ignored
    runTask(state->reloadForNewToken(true));  // queued
    runTask(state->reloadForNewToken(false)); // still one queued
    runTask(state->loadMore());               // paging never overlaps a reload
    EXPECT_EQ(pages.asked.size(), 2);

    // Must be cleared before the release, or the queued reload would park in its turn and its page
    // would not arrive.
    pages.hold = false;
    pages.release();
    runTask(std::move(reloading));
    EXPECT_EQ(pages.asked, (QStringList{"-", "-", "-"}));
    EXPECT_EQ(idsOf(state->items()), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(state->isRefreshing());
}

TEST_F(PagedCollectionStateTest, AQueuedReloadRunsQuietlyWhenTheListIsABackgroundOne)
{
    auto state = make();
    pages.answers = {page({"a"})};
    runTask(state->reload(first()));
    pages.hold = true;
    pages.answers = {page({"a"}), page({"b"})};
    auto reloading = state->reload(keep());
    ASSERT_TRUE(waitUntil([&] { return pages.waiting == 1; }));
    runTask(state->reloadForNewToken(true));
    // The hold stays on here, so the running reload wakes and finishes while the queued one parks,
    // where its flags can be inspected. Three requests with one waiting tells this moment apart
    // from the earlier wait.
    pages.release();
    ASSERT_TRUE(waitUntil([&] { return pages.asked.size() == 3 && pages.waiting == 1; }));
    EXPECT_TRUE(state->isRefreshing());
    EXPECT_FALSE(state->showsRefreshProgress()) << "a background reload shows no progress line";
    pages.hold = false;
    pages.release();
    runTask(std::move(reloading));
}

TEST_F(PagedCollectionStateTest, ClosingMidLoadChangesNothingAfterwards)
{
    struct Case
    {
        const char *name;
        bool paging;
    };
    for (const Case &c : {Case{"first page", false}, Case{"next page", true}}) {
        SCOPED_TRACE(c.name);
        pages.asked.clear();
        pages.waiting = 0;
        auto state = make();
        QSignalSpy changes(state.get(), &PagedCollectionSignals::changed);
        // A next page needs a loaded first page, which has to go through before the hold is set.
        if (c.paging) {
            pages.answers = {page({"a"}, QStringLiteral("c1"))};
            runTask(state->reload(first()));
        }
        pages.hold = true;
        pages.answers = {page({"x"}, QStringLiteral("c9"))};
        auto loading = c.paging ? state->loadMore() : state->reload(first());
        ASSERT_TRUE(waitUntil([&] { return pages.waiting == 1; }));
        const qsizetype before = changes.size();
        state.reset();
        pages.hold = false;
        pages.release();
        runTask(std::move(loading)); // ends without touching the state that is gone
        EXPECT_EQ(changes.size(), before);
        // The paging case stores once for its completed first page; the page in flight at closing
        // must add nothing.
        EXPECT_EQ(pages.stored, c.paging ? 1 : 0) << "nothing stored for a closed list";
        pages.stored = 0;
    }
}

TEST_F(PagedCollectionStateTest, TheSavedPageShowsFirstQuietOnlyWhileTheDisplayCacheIsActive)
{
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "cache active" : "cache inactive");
        cacheActive = active;
        auto state = make();
        pages.saved = QList<Entry>{{"s"}, {"s"}, {"t"}};
        pages.hold = true;
        pages.answers = {page({"a"}, QStringLiteral("c1"))};
        auto loading = state->reload(first());
        ASSERT_TRUE(waitUntil([&] { return pages.waiting == 1; }));
        // The fetch is still parked, so these items can only be the saved ones, with the repeated
        // s dropped. Having them already makes this a refresh and not a loading, and the cache
        // flag decides whether it shows progress.
        EXPECT_EQ(idsOf(state->items()), (QStringList{"s", "t"}));
        EXPECT_FALSE(state->isLoading());
        EXPECT_TRUE(state->isRefreshing());
        EXPECT_EQ(state->showsRefreshProgress(), !active);
        EXPECT_FALSE(state->hasMore()) << "the saved page names no cursor";
        pages.hold = false;
        pages.release();
        runTask(std::move(loading));
        EXPECT_EQ(idsOf(state->items()), QStringList{"a"});
        EXPECT_TRUE(state->hasMore());
    }
}

TEST_F(PagedCollectionStateTest, AFailedNextPageStopsAutomaticPagingOnlyForATabbedList)
{
    struct Case
    {
        const char *name;
        PagedCollectionPaging paging;
        bool stops;
    };
    const Case cases[] = {
        {"tabbed", PagedCollectionPaging::StopsOnFailure, true},
        {"flowing", PagedCollectionPaging::Flowing, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = make(c.paging);
        QSignalSpy failures(state.get(), &PagedCollectionSignals::loadMoreFailed);
        pages.answers = {page({"a"}, QStringLiteral("c1"))};
        runTask(state->reload(first()));
        // The limit is exclusive: 279 asks for more and 280 does not.
        EXPECT_TRUE(state->shouldLoadMore(279));
        EXPECT_FALSE(state->shouldLoadMore(280));

        pages.answers = {QStringLiteral("断网")};
        runTask(state->loadMore());
        EXPECT_EQ(failures.size(), 1) << "every list says so";
        EXPECT_EQ(state->hasLoadMoreFailed(), c.stops);
        // 0 is well under the limit and there is still more, so only the stop after a failure can
        // hold back paging.
        EXPECT_EQ(state->shouldLoadMore(0), !c.stops);
        EXPECT_TRUE(state->hasMore());
        EXPECT_FALSE(state->hasError()) << "the list itself stays as it was";

        // The user's retry pages on and clears the stop.
        pages.answers = {page({"b"})};
        runTask(state->loadMore());
        EXPECT_EQ(idsOf(state->items()), (QStringList{"a", "b"}));
        EXPECT_FALSE(state->hasLoadMoreFailed());
    }
}

TEST_F(PagedCollectionStateTest, AFailedReloadKeepsTheItemsAndAFilterThatHidesAllIsNoMatch)
{
    auto state = make();
    pages.answers = {QStringLiteral("断网")};
    runTask(state->reload(first()));
    EXPECT_TRUE(state->hasError());
    EXPECT_TRUE(state->heldItems().empty());
    EXPECT_FALSE(state->hasNoMatch()) << "nothing loaded is not a failed match";

    // The success clears the earlier error; the failure after it sets the error again but leaves a
    // and b in place.
    pages.answers = {page({"a", "b"}), QStringLiteral("断网")};
    runTask(state->reload(keep()));
    EXPECT_FALSE(state->hasError());
    runTask(state->reload(keep()));
    EXPECT_TRUE(state->hasError());
    EXPECT_EQ(idsOf(state->items()), (QStringList{"a", "b"}));

    // Two items are loaded and none passes, which is what sets no match apart from the empty list
    // above.
    state->setFilter([](const Entry &e) { return e.id == QLatin1String("z"); });
    EXPECT_TRUE(state->visibleItems().empty());
    EXPECT_TRUE(state->hasNoMatch());
    state->setFilter([](const Entry &e) { return e.id == QLatin1String("b"); });
    ASSERT_EQ(state->visibleItems().size(), 1u);
    EXPECT_FALSE(state->hasNoMatch());
}

} // namespace

#include "paged_collection_state_test.moc"
