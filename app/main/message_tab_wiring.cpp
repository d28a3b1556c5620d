/*
 * Supplies the badge number and the tap action of the Messages tab through two provider overrides.
 * The badge is recomputed from watched state, while the tap starts a refresh in the background and
 * returns at once.
 */
#include "message_tab_wiring.h"

#include "app/core/platform/platform_providers.h"
#include "app/models/notification/messages_badge_counts.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/stores/shell/message_tab_sources.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

int messageTabBadgeCount(Ref &ref)
{
    const AsyncValue<QList<ImConversation>> conversations =
        ref.watch(displayedImConversationsProvider);
    // Null while there is no list to show; it then counts as empty, so the message centre's
    // counters still make up the badge.
    const QList<ImConversation> *list = conversations.valueOrNull();
    return badgeCount(MessagesBadgeCounts::of(list ? *list : QList<ImConversation>(),
                                              ref.watch(visibleMessageCenterSummaryProvider))
                          .total());
}

MessageCenterRefresh refreshOnTap(Ref &ref)
{
    // The returned closure runs long after this call, so it holds its own copy of the Ref. A tap
    // after the provider is gone finds it unmounted and does nothing.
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
