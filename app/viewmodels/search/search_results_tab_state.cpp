/*
 * Loads one scope's search results, pages them on and applies follow and join changes to the held
 * cards. The public operations hand a QPointer to static coroutines, which check it after every
 * request, so a tab destroyed meanwhile is not touched. Loads and pages are also matched against a
 * generation counter: a full load raises it, a page only remembers it, so a reload outdates a page
 * still under way. The view draws from body() and footer(), which are worked out from the held
 * results, flags and errors on each call, and changed() tells it to ask again.
 */
#include "search_results_tab_state.h"

#include "app/api/community/community_repository.h"
#include "app/api/creator/creator_repository_provider.h"
#include "app/api/search/search_results_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/utils/action_guard.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

// Rethrowing is the way to look inside an exception_ptr. It must not be null, and both callers
// come here only when no answer arrived, which means their catch block has filled it.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("搜索失败，请稍后重试");
    }
}

// A task that is already finished, so toggleFollow can refuse a creator and still return something
// to await.
QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

// Starts no request; the first one comes from setKeyword() or load(). The container is kept by
// reference and has to outlive the tab.
SearchResultsTabState::SearchResultsTabState(ProviderContainer &container, SearchScope scope,
                                             QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_clock(container.read(clockProvider))
    , m_scope(scope)
{}

SearchResultsTabState::~SearchResultsTabState() = default;

void SearchResultsTabState::setKeyword(const QString &keyword)
{
    const QString trimmed = keyword.trimmed();
    // An equal keyword is skipped only when there is something to show for it: results, a running
    // load or an error. A fresh tab has none of these, so its first call goes through even with an
    // empty keyword.
    if (trimmed == m_keyword && (m_results || m_loading || m_loadError))
        return;
    // Raised here and again in runLoad. From 0, a first keyword gives 1 and its request goes out
    // with 2; the next keyword makes it 3, and the answer to 2 is dropped.
    ++m_generation;
    m_keyword = trimmed;
    m_results.reset();
    m_loadError.reset();
    m_loadMoreError.reset();
    // Has to be cleared before load() below, which returns at once while the flag is set. The
    // outdated request will not clear it, as it fails isCurrent().
    m_loading = false;
    m_loadingMore = false;
    emit changed();
    spawn(load(), QStringLiteral("search.load"));
}

bool SearchResultsTabState::isCurrent(quint64 generation, const QString &keyword) const
{
    return generation == m_generation && keyword == m_keyword;
}

// Looks at all three kinds whatever the scope, unlike hasTabItems(), which counts only what this
// tab lists.
bool SearchResultsTabState::holdsAnyItem() const
{
    if (!m_results)
        return false;
    const SearchResultsData &data = m_results->data();
    return (data.creators && !data.creators->items.isEmpty()) ||
           (data.contents && !data.contents->items.isEmpty()) ||
           (data.communities && !data.communities->items.isEmpty());
}

bool SearchResultsTabState::hasTabItems() const
{
    if (!m_results)
        return false;
    const SearchResultsData &data = m_results->data();
    const auto filled = [](const auto &page) { return page && !page->items.isEmpty(); };
    switch (m_scope) {
    // Communities do not count in this scope: an answer holding nothing but communities gives
    // noResults.
    case SearchScope::all:
        return filled(data.creators) || filled(data.contents);
    case SearchScope::content:
        return filled(data.contents);
    case SearchScope::creators:
        return filled(data.creators);
    case SearchScope::communities:
        return filled(data.communities);
    }
    return false;
}

// The order of the checks decides. Held results keep their place during a reload, because loading
// needs m_results to be empty, and an error takes the whole body only when no item is held.
SearchResultsTabState::Body SearchResultsTabState::body() const
{
    if (m_loading && !m_results)
        return Body::loading;
    if (m_loadError && !holdsAnyItem())
        return Body::failed;
    if (m_keyword.isEmpty())
        return Body::noKeyword;
    if (!m_results || !hasTabItems())
        return Body::noResults;
    return Body::list;
}

bool SearchResultsTabState::showsRefreshFailure() const
{
    return m_loadError.has_value() && body() == Body::list;
}

SearchResultsTabState::Footer SearchResultsTabState::footer() const
{
    if (m_loadingMore)
        return Footer::loading;
    // Without results the default cursor stands in, and the checks below treat a page that is not
    // present as the end.
    const SearchPageCursor page =
        m_results ? searchPageCursor(m_results->data(), searchActivePage(m_scope))
                  : SearchPageCursor{};
    // A failed page comes before "more", since its cursor still says there is more to read.
    if (m_loadMoreError && !m_loading)
        return Footer::retry;
    if (!m_loading && page.present && page.hasMore)
        return Footer::more;
    if (!page.present || !page.hasMore)
        return Footer::end;
    // Reached only while a full load runs over results that have a further page.
    return Footer::loading;
}

bool SearchResultsTabState::shouldAutoLoad(int remainingBelow) const
{
    // With a distance of 160, 159 pixels left start a page and 160 do not. A failed page stops the
    // automatic loading, so scrolling near the end does not repeat the request; loadMore() itself
    // still works as the retry.
    return remainingBelow < autoLoadDistance && !m_loadMoreError;
}

QCoro::Task<> SearchResultsTabState::load()
{
    return runLoad(QPointer<SearchResultsTabState>(this));
}

QCoro::Task<> SearchResultsTabState::runLoad(QPointer<SearchResultsTabState> self)
{
    if (!self || self->m_loading)
        co_return;
    // Outdates any page request still under way, which is why m_loadingMore can be cleared below
    // without waiting for it.
    const quint64 generation = ++self->m_generation;
    const QString keyword = self->m_keyword;
    const SearchScope scope = self->m_scope;
    // No request for an empty keyword. The generation has already risen, so late answers to the
    // former keyword are dropped too.
    if (keyword.isEmpty()) {
        self->m_results.reset();
        self->m_loadError.reset();
        emit self->changed();
        co_return;
    }
    self->m_loading = true;
    self->m_loadError.reset();
    self->m_loadMoreError.reset();
    self->m_loadingMore = false;
    emit self->changed();

    const std::shared_ptr<SearchResultsRepository> repository =
        self->m_container.read(searchResultsRepositoryProvider);
    std::optional<SearchResultsData> answer;
    std::exception_ptr failure;
    try {
        answer = co_await repository->search(keyword, scope, std::nullopt);
    } catch (...) {
        // Kept rather than handled here, so that a failure passes the same check as an answer and
        // an outdated one shows no error.
        failure = std::current_exception();
    }
    // An outdated load leaves m_loading alone, since the flag may by now belong to a newer load.
    if (!self || !self->isCurrent(generation, keyword))
        co_return;
    // A failure leaves the old results in place, which lets showsRefreshFailure() report it above
    // them.
    if (answer)
        self->m_results.emplace(std::move(*answer));
    else
        self->m_loadError = failureText(failure);
    self->m_loading = false;
    emit self->changed();
}

QCoro::Task<> SearchResultsTabState::loadMore()
{
    return runLoadMore(QPointer<SearchResultsTabState>(this));
}

QCoro::Task<> SearchResultsTabState::runLoadMore(QPointer<SearchResultsTabState> self)
{
    if (!self || self->m_loading || self->m_loadingMore || !self->m_results)
        co_return;
    // The cursor is read before the request and sent with it. The generation is not raised, as the
    // page belongs to the results already held.
    const SearchPageCursor page =
        searchPageCursor(self->m_results->data(), searchActivePage(self->m_scope));
    if (!page.present || !page.hasMore || !page.nextCursor)
        co_return;
    const quint64 generation = self->m_generation;
    const QString keyword = self->m_keyword;
    const SearchScope scope = self->m_scope;
    self->m_loadingMore = true;
    self->m_loadMoreError.reset();
    emit self->changed();

    const std::shared_ptr<SearchResultsRepository> repository =
        self->m_container.read(searchResultsRepositoryProvider);
    std::optional<SearchResultsData> answer;
    std::exception_ptr failure;
    try {
        answer = co_await repository->search(keyword, scope, page.nextCursor);
    } catch (...) {
        failure = std::current_exception();
    }
    // A full load or a new keyword since then cleared the flag already.
    if (!self || !self->isCurrent(generation, keyword))
        co_return;
    // The page is merged into the held results; a failure leaves them and their cursor as they
    // were, so a retry asks for the same page.
    if (answer && self->m_results)
        self->m_results->merge(std::move(*answer), scope);
    else if (!answer)
        self->m_loadMoreError = failureText(failure);
    self->m_loadingMore = false;
    emit self->changed();
}

ActionGuard &SearchResultsTabState::followGuard(qint64 creatorId)
{
    // Guards are made on first use and stay for the life of the tab, so the spacing between
    // changes outlasts a single request. The reference points at the shared object, not into the
    // hash, and survives its growth.
    std::shared_ptr<ActionGuard> &guard = m_followGuards[creatorId];
    if (!guard)
        guard = std::make_shared<ActionGuard>(*m_clock);
    return *guard;
}

bool SearchResultsTabState::isFollowBusy(qint64 creatorId) const
{
    return m_following.contains(creatorId);
}

QCoro::Task<> SearchResultsTabState::toggleFollow(qint64 creatorId)
{
    const std::optional<CreatorSummary> creator =
        m_results ? m_results->creator(creatorId) : std::nullopt;
    if (!creator || creator->isSelf)
        return nothing();
    // The card and the session identity are taken at the click. The lambda only starts runFollow,
    // whose parameters are copies of its own and last through the request.
    ActionGuard::Action action = [self = QPointer<SearchResultsTabState>(this),
                                  creator = *creator,
                                  identity = m_container.read(sessionIdentityProvider)] {
        return runFollow(self, creator, identity);
    };
    return followGuard(creatorId).run(std::move(action));
}

QCoro::Task<> SearchResultsTabState::runFollow(QPointer<SearchResultsTabState> self,
                                               CreatorSummary creator, SessionIdentity identity)
{
    if (!self)
        co_return;
    const std::shared_ptr<CreatorRepository> repository =
        self->m_container.read(creatorRepositoryProvider);
    self->m_following.insert(creator.id);
    emit self->changed();
    std::optional<CreatorFollowMutationResult> answer;
    try {
        answer = co_await repository->setFollowing(creator, !creator.isFollowing);
    } catch (...) {
        answer.reset();
    }
    if (!self)
        co_return;
    self->m_following.remove(creator.id);
    if (!answer) {
        emit self->failed(QStringLiteral("关注操作失败"));
        emit self->changed();
        co_return;
    }
    if (self->m_results) {
        // The results may have been replaced during the request, so the card is looked up again
        // and only its count and follow flag change. The card from the click serves when it is no
        // longer listed.
        const CreatorSummary shown = self->m_results->creator(creator.id).value_or(creator);
        self->m_results->replaceCreator(shown.copyWith(
            {.followerCount = answer->followerCount, .isFollowing = answer->isFollowing}));
    }
    // Home, the hall, the creator page and the followed list show it too.
    const std::optional<qint64> count =
        answer->projectionPending ? std::nullopt : std::optional<qint64>(answer->followerCount);
    // A count whose projection is pending is withheld from the other lists, though this tab's card
    // has taken it. The identity is the one from the click, not the one of the moment.
    self->m_container.read(creatorFollowCoordinatorProvider.notifier())
        .publish(creator.id, identity, answer->isFollowing, count);
    // Publishing runs code outside this class, so the pointer is checked once more.
    if (self)
        emit self->changed();
}

// A community that is not held goes on as a default CommunitySummary; runJoin refuses an id of 0
// or less.
QCoro::Task<> SearchResultsTabState::join(qint64 communityId)
{
    return runJoin(QPointer<SearchResultsTabState>(this),
                   m_results ? m_results->community(communityId).value_or(CommunitySummary{})
                             : CommunitySummary{});
}

QCoro::Task<> SearchResultsTabState::runJoin(QPointer<SearchResultsTabState> self,
                                             CommunitySummary community)
{
    if (!self || community.id <= 0 || community.viewer.isJoined ||
        self->m_joining.contains(community.id))
        co_return;
    const std::shared_ptr<CommunityRepository> repository =
        self->m_container.read(communityRepositoryProvider);
    // Marked before the request, so a second join of the same community is turned away until this
    // one has ended, whether it succeeded or not.
    self->m_joining.insert(community.id);
    emit self->changed();
    std::optional<CommunitySummary> joined;
    try {
        joined = co_await repository->setMembership(community, CommunityMembershipChange::join);
    } catch (...) {
        joined.reset();
    }
    if (!self)
        co_return;
    self->m_joining.remove(community.id);
    if (joined && self->m_results)
        self->m_results->replaceCommunity(*joined);
    if (!joined)
        emit self->failed(QStringLiteral("加入社区失败"));
    emit self->changed();
}

} // namespace orvat
