/*
 * Collects the user's groups into a hash by walking the pages of the repository's list one after
 * another. The result is handed over only when the walk ends, so a failure on a later page
 * discards what was read before.
 */
#include "chat_group_conversation_profiles.h"

#include "app/session/session_store.h"
#include "chat_group_repository.h"

namespace orvat {

namespace {
constexpr int kPageSize = 50;
constexpr int kMaxPages = 100;
} // namespace

QCoro::Task<ChatGroupConversationProfiles> loadChatGroupConversationProfiles(Ref ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const std::shared_ptr<ChatGroupRepository> repository = ref.watch(chatGroupRepositoryProvider);
    ChatGroupConversationProfiles profiles;
    // Leaves before the first request, as there is no user whose groups could be listed.
    if (identity.userId.value_or(QString()).isEmpty())
        co_return profiles;
    ChatGroupMineQuery query;
    query.limit = kPageSize;
    for (int pages = 1;; ++pages) {
        const CursorPage<ChatGroupSummary> page = co_await repository->fetchMine(query);
        for (const ChatGroupSummary &summary : page.items) {
            const QString id = summary.providerGroupId.value_or(QString()).trimmed();
            if (!id.isEmpty())
                profiles.insert(id, summary);
        }
        const QString next = page.nextCursor.value_or(QString()).trimmed();
        // A page that promises more but brings no cursor ends the walk too, since nothing tells
        // where to go on. The hundredth page is still kept before the limit stops the loop.
        if (!page.hasMore || next.isEmpty() || pages >= kMaxPages)
            break;
        query.cursor = next;
    }
    co_return profiles;
}

} // namespace orvat
