#pragma once

#include "app/models/im/im_conversation.h"
#include "message_center_summary.h"

#include <QList>
#include <optional>

namespace orvat {

// What waits on the Messages tab, split as its two inner tabs show it. The
// shell's Messages badge shows the sum, so the inner badges add up to it.
struct MessagesBadgeCounts
{
    // The unread messages of the conversations (a negative count counts as
    // none) and the entries above the chats.
    qint64 chats = 0;
    // The cards above the friends.
    qint64 friends = 0;

    // No summary counts nothing of the message centre.
    static MessagesBadgeCounts of(const QList<ImConversation> &conversations,
                                  const std::optional<MessageCenterSummary> &summary);

    qint64 total() const { return chats + friends; }
};

// `count` as a badge takes it: kept within 0 and the largest int.
int badgeCount(qint64 count);

} // namespace orvat
