/*
 * Runs a debounced search for friends to invite and pages through the results. changed() clears
 * the old results and arms a timer that calls search(), which can also be called directly.
 * search() and more() start the coroutines runSearch() and runMore(), which write their answers
 * back into the object and emit stateChanged. m_generation ties them together: each coroutine
 * carries the number it started with, and current() rejects its answer once the number has moved
 * on or the sheet is closed.
 */
#include "manager_invite_search.h"

#include "framework/async/spawn.h"

#include <QHash>
#include <QRegularExpression>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("creator_managers.invite_search");

InviteCandidate fromFriend(const FriendSummary &friendSummary)
{
    const QString name = friendSummary.nickname.trimmed();
    return {friendSummary.friendUserId, name.isEmpty() ? QStringLiteral("Sorv 用户") : name,
            friendSummary.platformId(), friendSummary.avatarUrl};
}

InviteCandidate fromCandidate(const FriendCandidate &candidate)
{
    const QString name = candidate.nickname.trimmed();
    return {candidate.id, name.isEmpty() ? QStringLiteral("Sorv 用户") : name,
            candidate.platformId(), candidate.avatarUrl};
}

QList<InviteCandidate> friendsOf(const CursorPage<FriendSummary> &page)
{
    QList<InviteCandidate> out;
    for (const FriendSummary &f : page.items)
        out.append(fromFriend(f));
    return out;
}

std::optional<QString> nextCursorOf(const CursorPage<FriendSummary> &page)
{
    // A page that promises more but has no usable cursor counts as the last one, so paging ends
    // instead of asking with a blank cursor.
    if (!page.hasMore || !page.nextCursor || page.nextCursor->trimmed().isEmpty())
        return std::nullopt;
    return page.nextCursor->trimmed();
}

} // namespace

// The first pattern needs 6 to 20 characters, so "abcde" fails, but an ordinary word such as
// "friend" passes and triggers the candidate search too.
bool isExactInviteIdentifier(const QString &query)
{
    static const QRegularExpression publicNumber(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{5,19}$"));
    static const QRegularExpression userId(QStringLiteral("^[a-fA-F0-9]{24}$"));
    static const QRegularExpression mobile(QStringLiteral("^(?:\\+86)?1[3-9]\\d{9}$"));
    return publicNumber.match(query).hasMatch() || userId.match(query).hasMatch() ||
           mobile.match(query).hasMatch();
}

QList<InviteCandidate> mergeInviteCandidates(QList<InviteCandidate> first,
                                             const QList<InviteCandidate> &later)
{
    // Maps a user id to its index in `out`. With ids 7, 9 first and 9, 4 later, the result is 7,
    // 9, 4, where 9 holds the later entry.
    QHash<qint64, qsizetype> at;
    QList<InviteCandidate> out;
    const auto add = [&](const InviteCandidate &entry) {
        if (const auto found = at.constFind(entry.userId); found != at.constEnd()) {
            out[*found] = entry;
            return;
        }
        at.insert(entry.userId, out.size());
        out.append(entry);
    };
    for (const InviteCandidate &entry : first)
        add(entry);
    for (const InviteCandidate &entry : later)
        add(entry);
    return out;
}

ManagerInviteSearch::ManagerInviteSearch(std::shared_ptr<FriendRepository> friends,
                                         std::shared_ptr<Clock> clock, std::function<bool()> isOpen,
                                         QObject *parent)
    : QObject(parent)
    , m_friends(std::move(friends))
    , m_clock(std::move(clock))
    , m_isOpen(std::move(isOpen))
{}

ManagerInviteSearch::~ManagerInviteSearch()
{
    m_timer.cancel();
    if (m_cancel)
        m_cancel->cancel();
}

bool ManagerInviteSearch::current(quint64 generation) const
{
    return generation == m_generation && (!m_isOpen || m_isOpen());
}

void ManagerInviteSearch::cancelInFlight(const QString &reason)
{
    if (m_cancel && !m_cancel->isCancelled()) {
        m_cancelReason = reason;
        m_cancel->cancel();
    }
    m_cancel.reset();
}

void ManagerInviteSearch::changed(const QString &text)
{
    m_timer.cancel();
    cancelInFlight(QStringLiteral("搜索词已变更"));
    // fetchFriends gets no token, so its answer can still arrive after the cancel; the new
    // generation is what discards it.
    ++m_generation;
    m_candidates.clear();
    m_cursor.reset();
    m_requestedCursors.clear();
    m_searching = m_hasSearched = m_loadingMore = m_searchError = m_loadMoreError = false;
    m_query = text.trimmed();
    if (!m_query.isEmpty()) {
        QPointer<ManagerInviteSearch> self(this);
        m_timer = m_clock->singleShot(debounce, [self] {
            if (self)
                self->search();
        });
    }
    emit stateChanged();
}

void ManagerInviteSearch::search()
{
    if ((m_isOpen && !m_isOpen()) || m_query.isEmpty() || m_searching)
        return;
    // Without this, a search started by hand within the 300 ms could be followed by a second one
    // from the timer.
    m_timer.cancel();
    cancelInFlight(QStringLiteral("搜索已重置"));
    CancellationToken cancel;
    m_cancel = cancel;
    ++m_generation;
    m_searching = m_hasSearched = true;
    m_candidates.clear();
    m_cursor.reset();
    m_requestedCursors.clear();
    m_searchError = m_loadMoreError = false;
    emit stateChanged();
    spawn(runSearch(this, m_generation, m_query, cancel), kTag);
}

// Static, with its arguments held by value, because the object can be destroyed during an await.
// `self` needs no check before the first await: a QCoro task starts running at the call, while
// search() is still on the stack.
QCoro::Task<> ManagerInviteSearch::runSearch(QPointer<ManagerInviteSearch> self, quint64 generation,
                                             QString query, CancellationToken cancel)
{
    std::shared_ptr<FriendRepository> friends = self->m_friends;
    // Both requests start before either is awaited.
    QCoro::Task<CursorPage<FriendSummary>> friendPage = friends->fetchFriends(std::nullopt, query);
    const bool exact = isExactInviteIdentifier(query);
    std::optional<QCoro::Task<CursorPage<FriendCandidate>>> candidatePage;
    if (exact)
        candidatePage.emplace(friends->searchFriendCandidates(query, cancel));
    std::optional<CursorPage<FriendSummary>> friendResult;
    std::optional<CursorPage<FriendCandidate>> candidateResult;
    // One flag covers both requests. Each has its own try, so when one fails the other's results
    // are still shown beside the error.
    bool failed = false;
    try {
        friendResult = co_await std::move(friendPage);
    } catch (...) {
        failed = true;
    }
    if (candidatePage) {
        try {
            candidateResult = co_await std::move(*candidatePage);
        } catch (...) {
            failed = true;
        }
    }
    if (!self || !self->current(generation))
        co_return;
    QList<InviteCandidate> fromSearch;
    if (candidateResult) {
        for (const FriendCandidate &candidate : candidateResult->items) {
            if (candidate.isFriend && !candidate.isBlocked)
                fromSearch.append(fromCandidate(candidate));
        }
    }
    // Candidates go first so the exact match leads the list, while the friend page's data wins for
    // a repeated id: candidate 5 with friends 2, 5 gives 5, 2, and 5 comes from the friend page.
    self->m_candidates = mergeInviteCandidates(fromSearch, friendResult ? friendsOf(*friendResult)
                                                                        : QList<InviteCandidate>{});
    self->m_cursor = friendResult ? nextCursorOf(*friendResult) : std::nullopt;
    self->m_searching = false;
    self->m_searchError = failed;
    self->m_cancel.reset();
    emit self->stateChanged();
}

void ManagerInviteSearch::more()
{
    // After a failure m_loadMoreError blocks further calls, so scrolling near the end does not
    // repeat the request; retryMore() lifts it.
    if (m_searching || m_loadingMore || m_loadMoreError || !m_cursor ||
        m_requestedCursors.contains(*m_cursor) || (m_isOpen && !m_isOpen()))
        return;
    m_requestedCursors.insert(*m_cursor);
    m_loadingMore = true;
    emit stateChanged();
    spawn(runMore(this, m_generation, m_query, *m_cursor), kTag);
}

void ManagerInviteSearch::retryMore()
{
    // Both the error flag and the cursor's mark would make more() return. runMore() leaves
    // m_cursor alone on failure, so the same page is asked for again.
    m_loadMoreError = false;
    if (m_cursor)
        m_requestedCursors.remove(*m_cursor);
    more();
}

QCoro::Task<> ManagerInviteSearch::runMore(QPointer<ManagerInviteSearch> self, quint64 generation,
                                           QString query, QString cursor)
{
    std::shared_ptr<FriendRepository> friends = self->m_friends;
    std::optional<CursorPage<FriendSummary>> page;
    try {
        page = co_await friends->fetchFriends(cursor, query);
    } catch (...) {
        // No page is the failure: the list's error flag below says so.
    }
    if (!self || !self->current(generation))
        co_return;
    self->m_loadingMore = false;
    if (!page) {
        self->m_loadMoreError = true;
    } else {
        self->m_candidates = mergeInviteCandidates(self->m_candidates, friendsOf(*page));
        const std::optional<QString> next = nextCursorOf(*page);
        // A cursor that was already requested would loop: if A leads to B and B back to A, the
        // second A is dropped and complete() turns true.
        self->m_cursor = next && !self->m_requestedCursors.contains(*next) ? next : std::nullopt;
    }
    emit self->stateChanged();
}

void ManagerInviteSearch::close()
{
    m_timer.cancel();
    cancelInFlight(QStringLiteral("搜索面板已关闭"));
    // Answers still on their way are dropped from here on, even if m_isOpen still says open.
    ++m_generation;
}

} // namespace orvat
