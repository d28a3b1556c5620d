/*
 * Decides whether a share can be addressed to a recipient.
 */
#include "chat_share_recipient.h"

namespace orvat {

bool ChatShareRecipient::isValid() const
{
    if (conversation.targetId.trimmed().isEmpty())
        return false;
    // A missing group id counts as 0, so absent, zero and negative ids are all refused.
    return conversation.kind == ImConversationKind::c2c || chatGroupId.value_or(0) > 0;
}

} // namespace orvat
