/*
 * Turns a page key into one repository read of the viewer's group invitations. Watching the
 * refresh provider and the repository lets a change in either one run the read again.
 */
#include "chat_group_invitation_page_provider.h"

#include "app/stores/messages/social_invitation_refresh.h"

namespace orvat {

QCoro::Task<CursorPage<ChatGroupInvitationSummary>>
loadChatGroupInvitationPage(Ref ref, ChatGroupInvitationPageKey key)
{
    ref.watch(socialInvitationRefreshProvider);
    const std::shared_ptr<ChatGroupRepository> repository = ref.watch(chatGroupRepositoryProvider);
    std::optional<QString> cursor;
    // A cursor of nothing but spaces counts as none and reads the first page.
    if (key.cursor && !key.cursor->trimmed().isEmpty())
        cursor = key.cursor->trimmed();
    std::optional<QString> status;
    if (key.direction == kIncomingChatGroupInvitations)
        status = QStringLiteral("pending");
    co_return co_await repository->fetchInvitations(std::move(cursor), key.direction,
                                                    std::move(status));
}

} // namespace orvat
