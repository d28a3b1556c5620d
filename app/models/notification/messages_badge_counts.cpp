/*
 * Adds up unread counts in 64 bits and narrows them to int only for display.
 */
#include "messages_badge_counts.h"

#include <algorithm>
#include <limits>

namespace orvat {

MessagesBadgeCounts MessagesBadgeCounts::of(const QList<ImConversation> &conversations,
                                            const std::optional<MessageCenterSummary> &summary)
{
    MessagesBadgeCounts counts;
    // The floor applies to each conversation, so a negative one cannot lower the others: 3, -1 and
    // 2 give 5.
    for (const ImConversation &conversation : conversations)
        counts.chats += std::max<qint64>(conversation.unreadCount, 0);
    if (summary) {
        counts.chats += summary->chatEntriesCount();
        counts.friends = summary->friendCardsCount();
    }
    return counts;
}

int badgeCount(qint64 count)
{
    // Clamping happens before the cast, so 3000000000 shows as 2147483647 instead of wrapping.
    return int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
}

} // namespace orvat
