/*
 * Keeps an ordered chain of page cursors, follows each in the source and merges the pages that
 * have values into one snapshot. loadMore() lengthens the chain, while a refresh or an outside
 * reload of the first page cuts it back to one. Page callbacks, loadMore() and both ends of a
 * refresh go through update(), which rebuilds the snapshot from the source and the refresh flags
 * and then emits changed(). So flags and cursors must be set before update() is called.
 */
#include "orvat_paged_list_state.h"

#include "framework/async/spawn.h"

#include <QSet>
#include <QTimer>
#include <coroutine>

namespace orvat {

// Opens when a refresh is over. The shared task of a refresh waits on it, so
// that the task exists before any of the refresh's work (which may call back
// into refresh()) has run.
struct OrvatPagedListState::RefreshGate
{
    bool open = false;
    std::vector<std::coroutine_handle<>> waiters;

    void release()
    {
        // Opened before anyone resumes, so a wait begun by a resumed coroutine passes straight
        // through. The list is emptied first too, so each handle is resumed once and the loop
        // never walks a vector that is being changed.
        open = true;
        for (const auto waiter : std::exchange(waiters, {}))
            waiter.resume();
    }
};

QCoro::Task<> OrvatPagedListState::waitFor(std::shared_ptr<RefreshGate> gate)
{
    struct Awaiter
    {
        std::shared_ptr<RefreshGate> gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) const { gate->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter awaiter{std::move(gate)};
    co_await awaiter;
}

OrvatPagedListState::OrvatPagedListState(std::unique_ptr<PagedListSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    // The null cursor stands for the first page and is never removed, so m_cursors.first() and
    // last() are valid throughout.
    m_cursors.append(std::nullopt);
    follow(std::nullopt);
    update();
}

OrvatPagedListState::~OrvatPagedListState()
{
    // Page callbacks point here: end them before anything else goes.
    m_source.reset();
}

SharedTask<> OrvatPagedListState::refresh()
{
    if (m_refreshing)
        return m_refreshDone;
    // The flag and the task are both in place before update() emits, so a listener that calls
    // refresh() gets this same task.
    m_refreshing = true;
    m_refreshFailed = false;
    auto gate = std::make_shared<RefreshGate>();
    m_refreshDone = SharedTask<>(waitFor(gate));
    // A local copy, because a listener may start another refresh once this one ends and so replace
    // m_refreshDone.
    const SharedTask<> done = m_refreshDone;
    update();
    spawn(runRefresh(QPointer<OrvatPagedListState>(this), gate),
          QStringLiteral("paged_list.refresh"));
    return done;
}

QCoro::Task<> OrvatPagedListState::runRefresh(QPointer<OrvatPagedListState> self,
                                              std::shared_ptr<RefreshGate> gate)
{
    // Opens the gate on every way out, including the early returns when the state is gone. On a
    // normal end it runs after the last update(), so waiters see the finished snapshot. A failure
    // reaches them through that snapshot, not as an exception.
    struct Release
    {
        std::shared_ptr<RefreshGate> gate;
        ~Release() { gate->release(); }
    } release{std::move(gate)};

    bool failed = false;
    try {
        if (!self)
            co_return;
        const PageCursor first = self->m_cursors.first();
        // A first page already loading is not started again; its running load serves as the
        // refresh.
        if (!self->m_source->page(first).isLoading())
            self->m_source->reload(first);
        QCoro::Task<> firstPage = self->m_source->settled(first);
        co_await std::move(firstPage);
        // The state may be destroyed during any wait, so self is tested again after each one
        // before it is used.
        if (!self)
            co_return;
        // Reached only once the first page has settled without throwing; if the wait throws, the
        // later pages keep their cursors.
        self->dropLaterCursors();
        if (self->m_onRefresh) {
            QCoro::Task<> extra = self->m_onRefresh();
            co_await std::move(extra);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    self->m_refreshFailed = failed;
    self->m_refreshing = false;
    self->update();
}

void OrvatPagedListState::loadMore()
{
    if (m_refreshing || m_appendedThisTurn)
        return;
    const AsyncValue<PagedListPage> last = m_source->page(m_cursors.last());
    // A failed last page is left to retryLastPage(); its next cursor is not used while it has an
    // error.
    if (last.isLoading() || last.hasError() || !last.hasValue())
        return;
    const PageCursor next = last.value().nextCursor;
    // A cursor already in the chain would make the pages go round in a circle: with null, a, b
    // followed, a last page that names a again ends the list.
    if (!next || next->isEmpty() || m_cursors.contains(next))
        return;
    m_appendedThisTurn = true;
    // Allows one new page per turn of the event loop, however often the view asks.
    QTimer::singleShot(0, this, [this] { m_appendedThisTurn = false; });
    m_cursors.append(next);
    follow(next);
    update();
}

void OrvatPagedListState::retryLastPage()
{
    if (m_refreshing)
        return;
    const PageCursor last = m_cursors.last();
    if (m_source->page(last).isLoading())
        return;
    m_source->reload(last);
}

void OrvatPagedListState::setOnRefresh(std::function<QCoro::Task<>()> onRefresh)
{
    m_onRefresh = std::move(onRefresh);
}

void OrvatPagedListState::follow(const PageCursor &cursor)
{
    m_source->follow(cursor, [this, cursor] { pageChanged(cursor); });
}

void OrvatPagedListState::pageChanged(const PageCursor &cursor)
{
    // A page dropped from the chain may still report; it no longer counts.
    if (!m_cursors.contains(cursor))
        return;
    if (cursor == m_cursors.first()) {
        // Someone else reloaded the first page: what follows it may no longer
        // fit, so later pages are fetched again as the user scrolls.
        const AsyncValue<PagedListPage> first = m_source->page(cursor);
        // m_firstPageWasLoading is what the last update() saw, so this catches the step from
        // loading to a value without error. During a refresh, runRefresh() does the dropping
        // itself.
        const bool reloadedElsewhere = m_firstPageWasLoading && !first.isLoading() &&
                                       first.hasValue() && !first.hasError() && !m_refreshing;
        if (reloadedElsewhere && m_cursors.size() > 1)
            dropLaterCursors();
    }
    update();
}

void OrvatPagedListState::dropLaterCursors()
{
    while (m_cursors.size() > 1)
        m_source->unfollow(m_cursors.takeLast());
}

void OrvatPagedListState::update()
{
    std::vector<AsyncValue<PagedListPage>> pages; // those with a value, in order
    AsyncValue<PagedListPage> first;
    AsyncValue<PagedListPage> last;
    for (qsizetype i = 0; i < m_cursors.size(); ++i) {
        AsyncValue<PagedListPage> page = m_source->page(m_cursors[i]);
        if (i == 0)
            first = page;
        if (i == m_cursors.size() - 1)
            last = page;
        if (page.valueOrNull())
            pages.push_back(std::move(page));
    }

    // Pages are values that never change: when the pages merged last time
    // still lead, only the ones after them are merged onto their items.
    std::size_t kept = 0;
    // Pages are compared by address. After P1 and P2, a list of P1, P2, P3 keeps 2 and reads only
    // P3. If P1 was replaced or P2 dropped, the merge starts over, since entries cannot be taken
    // back out of it.
    while (kept < m_merge.pages.size() && kept < pages.size() &&
           m_merge.pages[kept].valueOrNull() == pages[kept].valueOrNull())
        ++kept;
    if (kept < m_merge.pages.size()) {
        m_merge = {};
        kept = 0;
    }
    Merge &merge = m_merge;
    std::vector<std::shared_ptr<const void>> keepAlive;
    keepAlive.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PagedListPage *value = pages[i].valueOrNull();
        // Kept pages are held as well, because their entries point into the page storage.
        keepAlive.push_back(value->storage);
        if (i < kept)
            continue;
        // A first page whose keys are known to differ is taken whole: a row
        // source's one page then costs no key set however long it grows.
        if (merge.items.empty() && value->keysUnique) {
            merge.items = value->entries;
            continue;
        }
        if (!merge.seenBuilt) {
            for (const PagedListEntry &entry : merge.items)
                merge.seen.insert(entry.key);
            merge.seenBuilt = true;
        }
        for (const PagedListEntry &entry : value->entries) {
            // The first entry with a key wins: a first page with keys 1, 2, 3 and a second with 3,
            // 4 give 1, 2, 3, 4.
            if (merge.seen.contains(entry.key))
                continue;
            merge.seen.insert(entry.key);
            merge.items.push_back(entry);
        }
    }
    merge.pages = std::move(pages);
    PagedListEntries merged = merge.items;

    // Remembers the last good list together with the pages that hold its items; the two must be
    // replaced as a pair.
    if (!m_refreshing && first.hasValue() && !first.hasError()) {
        m_lastSettled = merged;
        m_lastSettledKeepAlive = keepAlive;
    }

    PagedListSnapshot next;
    // Shows the remembered list, so rows do not vanish during a refresh or after the first page
    // fails: 40 items stay 40 until the refresh is over.
    if (m_refreshing || first.hasError()) {
        next.items = m_lastSettled;
        next.keepAlive = m_lastSettledKeepAlive;
    } else {
        next.items = std::move(merged);
        next.keepAlive = std::move(keepAlive);
    }
    next.firstPageLoading = first.isLoading();
    next.firstPageFailed = first.hasError();
    next.lastPageLoading = last.isLoading();
    next.lastPageFailed = last.hasError();
    if (const PagedListPage *value = last.valueOrNull()) {
        const PageCursor &cursor = value->nextCursor;
        // The same cursor tests as in loadMore(), so the two agree on where the list ends.
        next.hasMore = cursor && !cursor->isEmpty() && !m_cursors.contains(cursor);
    }
    next.liveCursors = int(m_cursors.size());
    next.refreshing = m_refreshing;
    next.refreshFailed = m_refreshFailed;
    m_snapshot = std::move(next);
    m_firstPageWasLoading = first.isLoading();
    // Emitted last, with the snapshot and flags stored, as a listener may call loadMore() or
    // refresh() and run update() again from here.
    emit changed();
}

} // namespace orvat
