/*
 * Finds the summary, with a usable avatar, for one group conversation. The loaded profiles are
 * tried first; failing that, the service is asked for this group up to three times, and a match
 * without an avatar triggers one shared reread of the profiles. Session and lifetime are checked
 * again after waits and service answers, so a lookup that lost its session ends with nothing.
 */
#include "chat_group_conversation_profile_lookup.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "chat_group_overrides.h"

namespace orvat {

namespace {

constexpr int kAttempts = 3;

// Both the group and the user's membership must be active, and the provider id must equal the
// already trimmed id.
bool matches(const ChatGroupSummary *summary, const QString &id)
{
    return summary && summary->id > 0 && summary->status == QStringLiteral("active") &&
           summary->membershipStatus == QStringLiteral("active") &&
           summary->providerGroupId.value_or(QString()).trimmed() == id;
}

std::optional<ChatGroupSummary> drawableEntry(const ChatGroupConversationProfiles &profiles,
                                              const QString &id)
{
    const auto found = profiles.constFind(id);
    const ChatGroupSummary *entry = found == profiles.cend() ? nullptr : &*found;
    if (matches(entry, id) && hasChatGroupConversationAvatar(entry))
        return *entry;
    return std::nullopt;
}

// The service refused this session: asking again cannot help.
bool endsLookup(const ApiException &e)
{
    const std::optional<int> status = e.statusCode();
    return e.type() == ApiExceptionType::unauthorized || e.type() == ApiExceptionType::cancelled ||
           status == 401 || status == 403;
}

struct LookupScope
{
    Ref ref;
    SessionIdentity identity;

    bool isCurrent() const
    {
        // mounted() is tested first, so that nothing is read through a ref that is gone.
        return ref.mounted() && ref.read(sessionIdentityProvider) == identity &&
               !ref.read(sessionTerminationBarrierProvider);
    }
};

} // namespace

QCoro::Task<ChatGroupConversationProfiles> ChatGroupProfilesRefresher::refresh(Ref ref)
{
    // Lookups for several groups that need a reread at the same time share one run; once it is
    // done, the next call starts another.
    if (!m_running.isValid() || m_running.isDone())
        m_running = SharedTask<ChatGroupConversationProfiles>(reread(std::move(ref)));
    return m_running.result();
}

QCoro::Task<ChatGroupConversationProfiles> ChatGroupProfilesRefresher::reread(Ref ref)
{
    co_return co_await ref.refresh(chatGroupConversationProfilesProvider);
}

std::shared_ptr<ChatGroupProfilesRefresher> makeChatGroupProfilesRefresher(Ref &ref)
{
    // A new session gets its own refresher and so never joins a run begun for the previous one.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<ChatGroupProfilesRefresher>();
}

QCoro::Task<std::optional<ChatGroupSummary>> lookUpChatGroupConversationProfile(Ref ref,
                                                                                QString imGroupId)
{
    // The dependencies are watched before the first suspension; from there on the lookup only
    // reads.
    const LookupScope scope{ref, ref.watch(sessionIdentityProvider)};
    const bool terminating = ref.watch(sessionTerminationBarrierProvider);
    const bool authenticated = ref.watch(
        sessionStoreProvider.select([](const SessionState &s) { return s.isAuthenticated(); }));
    const QString id = imGroupId.trimmed();
    if (terminating || !authenticated || id.isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<Clock> clock = ref.read(clockProvider);
    const std::shared_ptr<ChatGroupRepository> repository = ref.read(chatGroupRepositoryProvider);
    const std::shared_ptr<ChatGroupProfilesRefresher> refresher =
        ref.read(chatGroupProfilesRefresherProvider);
    CancellationToken waits;
    // Disposal cancels a pending sleep, which then throws and ends the lookup.
    ref.onDispose([waits]() mutable { waits.cancel(); });

    try {
        const ChatGroupConversationProfiles loaded =
            co_await ref.read(chatGroupConversationProfilesProvider.future());
        if (auto entry = drawableEntry(loaded, id))
            co_return entry;
    } catch (...) {
        // The service is asked below.
    }

    bool reread = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            try {
                // The first attempt runs at once, the second after 1 second and the third after 2
                // more.
                co_await clock->sleep(std::chrono::seconds(attempt), waits);
            } catch (...) {
                co_return std::nullopt; // disposed while waiting
            }
        }
        if (!scope.isCurrent())
            co_return std::nullopt;
        ChatGroupMineQuery query;
        query.limit = 1;
        query.providerGroupId = id;
        try {
            const CursorPage<ChatGroupSummary> page = co_await repository->fetchMine(query);
            if (!scope.isCurrent())
                co_return std::nullopt;
            // No item is treated as not available yet and uses up an attempt.
            if (page.items.isEmpty())
                continue;
            // Several items, or one that is inactive or has another id, are a final answer: no
            // retry follows.
            if (page.items.size() > 1 || !matches(&page.items.first(), id))
                co_return std::nullopt;
            if (hasChatGroupConversationAvatar(&page.items.first()))
                co_return page.items.first();
            if (reread)
                continue;
            // Set before the await, so a reread that fails is not repeated; later attempts only
            // ask the service again.
            reread = true;
            const ChatGroupConversationProfiles fresh = co_await refresher->refresh(ref);
            if (!scope.isCurrent())
                co_return std::nullopt;
            if (auto entry = drawableEntry(fresh, id))
                co_return entry;
        } catch (const ApiException &e) {
            // Other service errors fall through to the next attempt, if one is left.
            if (endsLookup(e))
                co_return std::nullopt;
        } catch (...) {
            // Asked again at the next attempt.
        }
    }
    co_return std::nullopt;
}

} // namespace orvat
