/*
 * The callbacks built here let a group list load pages and read or save a local copy for one mode.
 * The mode is resolved once into a summary tab and a fetch function, and the callbacks for saved
 * groups also hold the identity they were made for, so they do nothing once another session is
 * current. Loads of joined and managed groups filter their rows and read on past pages that the
 * filter empties. The container is held by pointer and must outlive the callbacks and the tasks
 * they start.
 */
#include "chat_group_collection_sources.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "framework/state/provider_container.h"

namespace orvat {

namespace {

bool isKept(const ChatGroupSummary &group)
{
    // Both states must be active: the user's membership and the group itself.
    return group.membershipStatus == QLatin1String("active") &&
           group.status == QLatin1String("active");
}

QList<ChatGroupSummary> keptOf(const QList<ChatGroupSummary> &groups)
{
    QList<ChatGroupSummary> kept;
    for (const ChatGroupSummary &group : groups) {
        if (isKept(group))
            kept.append(group);
    }
    return kept;
}

bool namesNext(const CursorPage<ChatGroupSummary> &page)
{
    // A blank cursor counts as none, so the loop in fetchActiveChatGroups cannot go on without a
    // place to continue from.
    return page.hasMore && page.nextCursor && !page.nextCursor->trimmed().isEmpty();
}

bool sessionStillAt(ProviderContainer &container, const SessionIdentity &identity)
{
    // An equal identity is not enough: a raised termination barrier also stops the work while the
    // identity still matches.
    return container.read(sessionIdentityProvider) == identity &&
           !container.read(sessionTerminationBarrierProvider);
}

bool savingAllowed(ProviderContainer &container, const SessionIdentity &identity)
{
    return container.read(sessionStoreProvider).isAuthenticated() &&
           sessionStillAt(container, identity);
}

QCoro::Task<CursorPage<ChatGroupSummary>> fetchRecommended(ProviderContainer *container,
                                                           std::optional<QString> cursor)
{
    const std::shared_ptr<ChatGroupRepository> repository =
        container->read(chatGroupRepositoryProvider);
    co_return co_await repository->fetchRecommendations(std::move(cursor));
}

QCoro::Task<std::optional<QList<ChatGroupSummary>>>
readSavedGroups(ProviderContainer *container, SessionIdentity identity, GroupSummaryTab tab)
{
    if (!savingAllowed(*container, identity))
        co_return std::nullopt;
    const std::shared_ptr<GroupSummaryCache> cache = container->read(groupSummaryCacheProvider);
    // The user id comes from the captured identity, so the copy read belongs to the user the list
    // was made for.
    co_return co_await cache->read(identity.userId.value_or(QString()), tab);
}

QCoro::Task<> saveGroups(ProviderContainer *container, SessionIdentity identity,
                         GroupSummaryTab tab, QList<ChatGroupSummary> groups)
{
    // Tested when the save runs, not when the list was built; groups that arrive after the session
    // has changed are dropped silently.
    if (!savingAllowed(*container, identity))
        co_return;
    const std::shared_ptr<GroupSummaryCache> cache = container->read(groupSummaryCacheProvider);
    co_await cache->write(identity.userId.value_or(QString()), tab, std::move(groups));
}

} // namespace

QCoro::Task<CursorPage<ChatGroupSummary>>
fetchActiveChatGroups(ProviderContainer *container, std::optional<QString> cursor, bool managed)
{
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    // Copied before the first request, so a group marked for the first time while the request runs
    // is not in this copy and keeps its marker.
    const QHash<QString, ChatGroupSummaryRef> markers =
        container->read(chatGroupMembershipProfileRefreshesProvider);
    const std::shared_ptr<ChatGroupRepository> repository =
        container->read(chatGroupRepositoryProvider);

    ChatGroupMineQuery query;
    query.cursor = std::move(cursor);
    query.scope = managed ? ChatGroupListScope::managed : ChatGroupListScope::joined;
    query.limit = 50;
    CursorPage<ChatGroupSummary> page = co_await repository->fetchMine(query);
    QList<ChatGroupSummary> kept = keptOf(page.items);
    // Reading on stops at the first page with a kept group. If page one has only inactive groups
    // and page two has one active group, two requests are made and that group is returned. The
    // limit on extra requests bounds a long run of emptied pages.
    for (int extra = 0; kept.isEmpty() && namesNext(page) && extra < kActiveGroupExtraRequests;
         ++extra) {
        query.cursor = page.nextCursor;
        page = co_await repository->fetchMine(query);
        kept = keptOf(page.items);
    }

    // A session change during the awaits only skips the marker removal; the page is still returned
    // to the caller.
    if (sessionStillAt(*container, identity)) {
        auto &refreshes = container->read(chatGroupMembershipProfileRefreshesProvider.notifier());
        for (const ChatGroupSummary &group : std::as_const(kept)) {
            const QString imGroupId = group.providerGroupId.value_or(QString()).trimmed();
            const auto marker = markers.constFind(imGroupId);
            // The marker value seen before the request is handed over, not the one current now.
            if (!imGroupId.isEmpty() && marker != markers.constEnd())
                refreshes.remove(imGroupId, marker.value());
        }
    }
    CursorPage<ChatGroupSummary> result;
    result.items = kept;
    // Cursor and hasMore come from the last page read, so the next load continues after the
    // skipped pages. The items can be empty with hasMore true when the extra requests ran out.
    result.nextCursor = page.nextCursor;
    result.hasMore = page.hasMore;
    co_return result;
}

ChatGroupCollectionSources makeChatGroupCollectionSources(ProviderContainer &container,
                                                          ChatGroupCollectionMode mode,
                                                          SessionIdentity identity)
{
    ProviderContainer *c = &container;
    const GroupSummaryTab tab = groupSummaryTabOf(mode);
    ChatGroupCollectionSources sources;
    if (mode == ChatGroupCollectionMode::recommended) {
        sources.load = [c](std::optional<QString> cursor) {
            return fetchRecommended(c, std::move(cursor));
        };
    } else {
        const bool managed = mode == ChatGroupCollectionMode::managed;
        sources.load = [c, managed](std::optional<QString> cursor) {
            return fetchActiveChatGroups(c, std::move(cursor), managed);
        };
    }
    // The lambdas are plain functions that pass copies into a coroutine, so a running task does
    // not depend on the lambda object staying alive.
    sources.readSaved = [c, identity, tab] { return readSavedGroups(c, identity, tab); };
    sources.save = [c, identity, tab](QList<ChatGroupSummary> groups) {
        return saveGroups(c, identity, tab, std::move(groups));
    };
    // The cache is asked at each call, so the answer follows its state at that moment.
    sources.savedPageIsBackground = [c] { return c->read(primaryPageCacheProvider)->isActive(); };
    return sources;
}

} // namespace orvat
