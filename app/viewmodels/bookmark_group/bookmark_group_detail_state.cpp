/*
 * Two cursor-paged lists are read side by side here, and each keeps its own cursor, key set,
 * loading state and error, so a failure in one leaves the other usable. The public coroutines set
 * the flags, emit changed() and hand over to runPosts or runUnavailable, which fetch, check that
 * the answer still counts and then write it. A null cursor stands for the first page, which
 * replaces the rows; a set cursor stands for a page to append. Only reload() raises the
 * generation, so paging shares the one of the last reload.
 */
#include "bookmark_group_detail_state.h"

#include "app/api/bookmark_group/bookmark_group_repository.h"
#include "app/api/post/feed_repository.h"
#include "app/session/session_store.h"
#include "framework/state/provider_container.h"

namespace orvat {

namespace {
const QString kReadFailed = QStringLiteral("收藏暂时无法读取，请重试");
const QString kMoreFailed = QStringLiteral("加载更多失败，可重试");
const QString kUnavailableFailed = QStringLiteral("暂时无法读取不可查看的收藏");

// A page that says there is more must also say where.
bool pagesOn(const std::optional<QString> &cursor, bool hasMore)
{
    // A null or empty cursor ends the paging even when hasMore is true. Without this, a null
    // cursor handed on by loadMore() would be taken for a first page and replace the rows.
    return hasMore && cursor && !cursor->isEmpty();
}
} // namespace

// Nothing is fetched here; both lists stay empty until reload() is called.
BookmarkGroupDetailState::BookmarkGroupDetailState(ProviderContainer &container, QString groupId,
                                                   QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(std::move(groupId))
    , m_identity(container.read(sessionIdentityProvider))
{}

BookmarkGroupDetailState::~BookmarkGroupDetailState() = default;

bool BookmarkGroupDetailState::isSystemView() const
{
    return m_groupId == BookmarkGroupsSnapshot::allViewId() ||
           m_groupId == BookmarkGroupsSnapshot::ungroupedViewId();
}

bool BookmarkGroupDetailState::identityChanged() const
{
    // The session is read afresh on each call and compared with the identity stored at
    // construction or by the last reload().
    return !(m_container.read(sessionIdentityProvider) == m_identity);
}

bool BookmarkGroupDetailState::current(quint64 generation) const
{
    // Both tests are needed: a newer reload shows in the generation, but a session change leaves
    // the generation as it is.
    return generation == m_generation && !identityChanged();
}

void BookmarkGroupDetailState::toggleOrganising(const QString &postId)
{
    // At most one post is open: with A open, toggling B moves to B, and toggling B again closes
    // it.
    if (m_organising == postId)
        m_organising.reset();
    else
        m_organising = postId;
    emit changed();
}

void BookmarkGroupDetailState::setActing(std::optional<QString> postId)
{
    m_acting = std::move(postId);
    emit changed();
}

QCoro::Task<> BookmarkGroupDetailState::reload()
{
    const quint64 generation = ++m_generation;
    m_identity = m_container.read(sessionIdentityProvider);
    m_loading = true;
    // A page still in flight becomes stale with the new generation and returns without clearing
    // its flag, so the flag is cleared here.
    m_loadingMore = false;
    m_loadError.reset();
    m_loadMoreError.reset();
    m_unavailableLoading = true;
    m_unavailableError.reset();
    emit changed();
    // Both lists are asked for before either answer is awaited.
    QCoro::Task<> unavailable = runUnavailable(this, generation, std::nullopt);
    QCoro::Task<> posts = runPosts(this, generation, std::nullopt);
    // QCoro tasks start when they are called, so these awaits only gather the results. Failed
    // fetches are caught inside, so a failure of the posts does not skip the second await. No
    // member is touched from here on, since the object may be gone.
    co_await std::move(posts);
    co_await std::move(unavailable);
}

QCoro::Task<> BookmarkGroupDetailState::loadMore()
{
    // m_loading counts too: during a reload the old cursor is still held, and a page asked for
    // with it would carry the new generation and pass current().
    if (m_loading || m_loadingMore || !pagesOn(m_cursor, m_hasMore))
        co_return;
    m_loadingMore = true;
    m_loadMoreError.reset();
    emit changed();
    co_await runPosts(this, m_generation, m_cursor);
}

QCoro::Task<> BookmarkGroupDetailState::loadMoreUnavailable()
{
    // This list has one flag for first and later pages, so either kind of request blocks the
    // other.
    if (m_unavailableLoading || !pagesOn(m_unavailableCursor, m_unavailableHasMore))
        co_return;
    m_unavailableLoading = true;
    m_unavailableError.reset();
    emit changed();
    co_await runUnavailable(this, m_generation, m_unavailableCursor);
}

QCoro::Task<> BookmarkGroupDetailState::reloadUnavailable()
{
    if (m_unavailableLoading)
        co_return;
    m_unavailableLoading = true;
    m_unavailableError.reset();
    emit changed();
    // The generation stays as it is, so posts in flight are not dropped. The old rows remain until
    // the new page arrives.
    co_await runUnavailable(this, m_generation, std::nullopt);
}

void BookmarkGroupDetailState::appendPage(const QList<FeedPost> &posts)
{
    for (const FeedPost &post : posts) {
        if (m_postKeys.contains(post.id))
            continue;
        m_postKeys.insert(post.id);
        m_posts.append(std::make_shared<const FeedPost>(post));
    }
    // Sent even when every post was a duplicate, because runPosts relies on it to announce the new
    // cursor and flags.
    emit changed();
}

QCoro::Task<> BookmarkGroupDetailState::runPosts(QPointer<BookmarkGroupDetailState> self,
                                                 quint64 generation, std::optional<QString> cursor)
{
    const bool first = !cursor.has_value();
    std::optional<CursorPage<FeedPost>> page;
    try {
        // Only the "all" view reads from the feed; "ungrouped" goes to the group repository like a
        // real group, with its view id.
        if (self->m_groupId == BookmarkGroupsSnapshot::allViewId()) {
            const std::shared_ptr<FeedRepository> feed =
                self->m_container.read(feedRepositoryProvider);
            page = co_await feed->fetchMyBookmarks(cursor);
        } else {
            const std::shared_ptr<BookmarkGroupRepository> repository =
                self->m_container.read(bookmarkGroupRepositoryProvider);
            page = co_await repository->listBookmarks(self->m_groupId, cursor);
        }
    } catch (...) {
        // No page is the failure: the error texts below say so.
    }
    // The object may have been deleted during the await, so self is tested before anything is read
    // through it. A stale answer leaves the flags alone, as they may belong to a newer reload.
    if (!self || !self->current(generation))
        co_return;
    if (page) {
        // Cleared only once a page is there, so a failed reload keeps the earlier rows. The keys
        // go with the rows, or reloaded posts would be skipped as duplicates.
        if (first) {
            self->m_posts.clear();
            self->m_postKeys.clear();
        }
        // Cursor and flags are set before appendPage(), whose changed() lets listeners read them
        // at once.
        self->m_cursor = page->nextCursor;
        self->m_hasMore = pagesOn(page->nextCursor, page->hasMore);
        if (first)
            self->m_loading = false;
        else
            self->m_loadingMore = false;
        self->appendPage(page->items);
        co_return;
    } else if (first) {
        self->m_loadError = kReadFailed;
    } else {
        self->m_loadMoreError = kMoreFailed;
    }
    if (first)
        self->m_loading = false;
    else
        self->m_loadingMore = false;
    emit self->changed();
}

QCoro::Task<> BookmarkGroupDetailState::runUnavailable(QPointer<BookmarkGroupDetailState> self,
                                                       quint64 generation,
                                                       std::optional<QString> cursor)
{
    const bool first = !cursor.has_value();
    std::optional<CursorPage<UnavailableBookmark>> page;
    try {
        const std::shared_ptr<BookmarkGroupRepository> repository =
            self->m_container.read(bookmarkGroupRepositoryProvider);
        page = co_await repository->listUnavailable(self->m_groupId, cursor);
    } catch (...) {
        // No page is the failure: the error texts below say so.
    }
    if (!self || !self->current(generation))
        co_return;
    if (page) {
        if (first) {
            self->m_unavailable.clear();
            self->m_unavailableKeys.clear();
        }
        for (const UnavailableBookmark &bookmark : page->items) {
            if (self->m_unavailableKeys.contains(bookmark.postId))
                continue;
            self->m_unavailableKeys.insert(bookmark.postId);
            self->m_unavailable.append(bookmark);
        }
        self->m_unavailableCursor = page->nextCursor;
        self->m_unavailableHasMore = pagesOn(page->nextCursor, page->hasMore);
    } else {
        // Rows and cursor stay untouched, so loading more after a failed later page asks for the
        // same page again.
        self->m_unavailableError = kUnavailableFailed;
    }
    self->m_unavailableLoading = false;
    emit self->changed();
}

} // namespace orvat
