/*
 * Loads and pages two community lists as one unit. The public calls pass a guarded pointer and a
 * copy of the fetch function to static coroutines, which can therefore outlive the object while
 * they wait. A reload replaces both lists, a further page extends those that have more, and either
 * run applies its results only when both requests succeeded. Listeners get `changed` when a run
 * starts and again when it ends while still current.
 */
#include "mine_communities_state.h"

#include <QSet>

namespace orvat {

namespace {

// A page that claims more but has a missing or blank cursor counts as the last one: asking without
// a cursor would bring the first page again.
bool namesMore(const CursorPage<CommunitySummary> &page)
{
    return page.hasMore && page.nextCursor && !page.nextCursor->trimmed().isEmpty();
}

QCoro::Task<CursorPage<CommunitySummary>> emptyPage()
{
    co_return CursorPage<CommunitySummary>{};
}

} // namespace

MineCommunitiesState::MineCommunitiesState(Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
{}

QList<CommunitySummary>
MineCommunitiesState::uniqueCommunities(const QList<CommunitySummary> &items)
{
    return appendUnique({}, items);
}

QList<CommunitySummary> MineCommunitiesState::appendUnique(QList<CommunitySummary> list,
                                                           const QList<CommunitySummary> &page)
{
    // Seeded with the ids already listed and extended on the way, so repeats inside `page` are
    // dropped too: ids 1, 2 plus a page of 2, 3, 3 give 1, 2, 3.
    QSet<qint64> seen;
    for (const CommunitySummary &community : std::as_const(list))
        seen.insert(community.id);
    for (const CommunitySummary &community : page) {
        if (seen.contains(community.id))
            continue;
        seen.insert(community.id);
        list.append(community);
    }
    return list;
}

QList<CommunitySummary> MineCommunitiesState::joinedShown() const
{
    // Worked out on each call, so a joined community disappears from this section once a later
    // page lists it as created.
    QSet<qint64> created;
    for (const CommunitySummary &community : m_created)
        created.insert(community.id);
    QList<CommunitySummary> shown;
    for (const CommunitySummary &community : m_joined) {
        if (!created.contains(community.id))
            shown.append(community);
    }
    return shown;
}

QCoro::Task<> MineCommunitiesState::reload()
{
    return runReload(QPointer<MineCommunitiesState>(this), m_fetch);
}

QCoro::Task<> MineCommunitiesState::loadMore()
{
    return runLoadMore(QPointer<MineCommunitiesState>(this), m_fetch);
}

QCoro::Task<> MineCommunitiesState::runReload(QPointer<MineCommunitiesState> self, Fetch fetch)
{
    if (!self)
        co_return;
    const quint64 generation = ++self->m_generation;
    self->m_loading = true;
    self->m_error = nullptr;
    emit self->changed();

    // Both go out now; the answers are awaited after.
    QCoro::Task<Page> created = fetch(QStringLiteral("created"), std::nullopt);
    QCoro::Task<Page> joined = fetch(QStringLiteral("joined"), std::nullopt);
    std::exception_ptr failure;
    std::optional<Page> createdPage;
    std::optional<Page> joinedPage;
    try {
        createdPage = co_await std::move(created);
    } catch (...) {
        // Kept rather than thrown, so the second request is still awaited; when both fail, this
        // first failure is the one stored.
        failure = std::current_exception();
    }
    try {
        joinedPage = co_await std::move(joined);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!self || self->m_generation != generation)
        co_return;
    // After a failure the earlier lists and cursors stay in place beside the error. Without one,
    // both pages are set, which makes the dereferences below valid.
    if (failure) {
        self->m_error = failure;
    } else {
        self->m_created = uniqueCommunities(createdPage->items);
        self->m_joined = uniqueCommunities(joinedPage->items);
        self->m_createdCursor = createdPage->nextCursor;
        self->m_joinedCursor = joinedPage->nextCursor;
        self->m_createdMore = namesMore(*createdPage);
        self->m_joinedMore = namesMore(*joinedPage);
    }
    self->m_loading = false;
    emit self->changed();
}

QCoro::Task<MineCommunitiesState::Page>
MineCommunitiesState::nextPage(Fetch fetch, QString role, bool more, std::optional<QString> cursor)
{
    // A list without more gets an empty page at once, which lets the caller await both tasks the
    // same way.
    if (!more)
        return emptyPage();
    return fetch(std::move(role), std::move(cursor));
}

QCoro::Task<> MineCommunitiesState::runLoadMore(QPointer<MineCommunitiesState> self, Fetch fetch)
{
    // `m_loading` starts out true, so nothing is paged before a first reload has ended.
    if (!self || self->m_loading || self->m_loadingMore || !self->hasMore())
        co_return;
    const quint64 generation = self->m_generation;
    self->m_loadingMore = true;
    emit self->changed();

    const bool createdMore = self->m_createdMore;
    const bool joinedMore = self->m_joinedMore;
    QCoro::Task<Page> created =
        nextPage(fetch, QStringLiteral("created"), createdMore, self->m_createdCursor);
    QCoro::Task<Page> joined =
        nextPage(fetch, QStringLiteral("joined"), joinedMore, self->m_joinedCursor);
    bool failed = false;
    std::optional<Page> createdPage;
    std::optional<Page> joinedPage;
    try {
        createdPage = co_await std::move(created);
    } catch (...) {
        failed = true;
    }
    try {
        joinedPage = co_await std::move(joined);
    } catch (...) {
        failed = true;
    }
    if (!self || self->m_generation != generation)
        co_return;
    // One failure discards both pages. The cursors have not moved, so the next call asks for the
    // same pages again.
    if (!failed) {
        // The flag taken before the wait tells a fetched page from the empty one, whose missing
        // cursor must not be stored.
        if (createdMore) {
            self->m_created = appendUnique(self->m_created, createdPage->items);
            self->m_createdCursor = createdPage->nextCursor;
            self->m_createdMore = namesMore(*createdPage);
        }
        if (joinedMore) {
            self->m_joined = appendUnique(self->m_joined, joinedPage->items);
            self->m_joinedCursor = joinedPage->nextCursor;
            self->m_joinedMore = namesMore(*joinedPage);
        }
    }
    self->m_loadingMore = false;
    emit self->changed();
    // A failed page is reported by signal only; `m_error` belongs to reloads.
    if (failed)
        emit self->loadMoreFailed();
}

} // namespace orvat
