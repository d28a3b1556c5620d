#include "message_tab_wiring.h"

#include "app/core/platform/platform_providers.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/stores/shell/message_tab_sources.h"
#include "framework/async/spawn.h"

#include <algorithm>
#include <limits>

namespace orvat {

namespace {

int messageTabBadgeCount(Ref &ref)
{
    qint64 unreadConversations = 0;
    const AsyncValue<QList<ImConversation>> conversations =
        ref.watch(displayedImConversationsProvider);
    if (const QList<ImConversation> *list = conversations.valueOrNull()) {
        for (const ImConversation &conversation : *list)
            unreadConversations += std::max<qint64>(conversation.unreadCount, 0);
    }
    const std::optional<MessageCenterSummary> summary =
        ref.watch(visibleMessageCenterSummaryProvider);
    const qint64 total = unreadConversations + (summary ? summary->total() : 0);
    return int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max()));
}

MessageCenterRefresh refreshOnTap(Ref &ref)
{
    const Ref build = ref;
    return [build] {
        if (build.mounted())
            spawn(refreshMessageCenterSummary(build), QStringLiteral("message_tab.refresh"),
                  build.read(loggerProvider));
    };
}

} // namespace

std::vector<Override> messageTabWiring()
{
    return {
        messageTabBadgeCountProvider.overrideWith(messageTabBadgeCount),
        messageCenterRefreshProvider.overrideWith(refreshOnTap),
    };
}

} // namespace orvat
