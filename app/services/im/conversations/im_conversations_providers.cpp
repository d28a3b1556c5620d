/*
 * Filters and decorates the controller's conversation list for display, and builds two callable
 * actions that synchronise guards. The display provider recomputes whenever the list, the
 * terminated peers, the ended groups or the pins change, and it changes none of them. The actions
 * work through the conversations controller and note the session identity before their first wait.
 * They compare it afterwards, so work begun for one account does not carry on under another.
 */
#include "im_conversations_providers.h"

#include "app/api/friend/friend_providers.h"
#include "app/models/im/im_conversation_list.h"
#include "app/services/messages/group_access_store.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/stores/messages/conversation_pins.h"
#include "framework/async/spawn.h"
#include "im_conversations_controller.h"

namespace orvat {

namespace {
QCoro::Task<> ignoring(QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        // A side sync that fails must not fail the relationship change that runs it.
    }
}

// Waits for the list first, whatever the outcome of that load. A failure of the guard
// synchronisation itself is not caught here and reaches whoever awaits the action.
QCoro::Task<> synchronizeAfterLoad(Ref ref)
{
    const SessionIdentity identity = ref.read(sessionIdentityProvider);
    try {
        const SharedTask<QList<ImConversation>> loaded = ref.read(imConversationsProvider.future());
        co_await loaded;
    } catch (...) {
        // A failed load shows on the list itself; the guards still synchronise.
    }
    // The mounted test comes first, so an unmounted ref is not read.
    if (!ref.mounted() || !(ref.read(sessionIdentityProvider) == identity))
        co_return;
    co_await ref.read(imConversationsProvider.notifier()).synchronizeGuards();
}

QCoro::Task<> synchronizeGuardsOf(Ref ref)
{
    co_await ref.read(imConversationsProvider.notifier()).synchronizeGuards();
}

// The result is false both when the friend list failed to reload and when the session changed
// during the guard step. Guard failures do not show in it.
QCoro::Task<FriendRelationshipSyncResult> synchronizeRelationship(Ref ref, LocalTermination local)
{
    const SessionIdentity identity = ref.read(sessionIdentityProvider);
    ImConversationsController &controller = ref.read(imConversationsProvider.notifier());
    if (local == LocalTermination::Reconcile) {
        // A plain lambda that hands `ref` by value to a coroutine, so the coroutine's frame owns
        // its copy and does not depend on the closure staying alive.
        std::function<QCoro::Task<>()> action = [ref] { return synchronizeGuardsOf(ref); };
        co_await ignoring(controller.reconcileLocalTermination(std::move(action)));
    } else {
        co_await ignoring(controller.synchronizeGuards());
    }
    if (!ref.mounted() || !(ref.read(sessionIdentityProvider) == identity))
        co_return FriendRelationshipSyncResult{false};
    bool refreshed = true;
    try {
        co_await ref.refresh(friendsProvider);
    } catch (...) {
        refreshed = false;
    }
    // Checked again because the ref may have been unmounted while the friends reloaded.
    if (ref.mounted())
        spawn(ref.read(imConversationsProvider.notifier()).refresh(),
              QStringLiteral("im.conversations.refresh"));
    co_return FriendRelationshipSyncResult{refreshed};
}

QList<ImConversation> shown(const QList<ImConversation> &list, const QSet<QString> &terminated,
                            const QHash<QString, GroupAccessEndRef> &ended,
                            const QHash<QString, ConversationPin> &pins)
{
    QList<ImConversation> out;
    out.reserve(list.size());
    for (ImConversation conversation : list) {
        const bool c2c = conversation.key.kind == ImConversationKind::c2c;
        if (c2c && terminated.contains(conversation.key.targetId))
            continue;
        if (!c2c && ended.contains(conversation.key.targetId))
            continue;
        // A pin entry overrides the conversation in both directions: an entry of false unpins one
        // the list holds as pinned. Without an entry the list's own value stays. Sorting follows,
        // so it sees the final values.
        const auto pin = pins.constFind(conversation.key.value());
        if (pin != pins.cend())
            conversation.pinned = pin->pinned;
        out.append(std::move(conversation));
    }
    return sortImConversations(out);
}
} // namespace

AsyncValue<QList<ImConversation>> displayedImConversations(Ref &ref)
{
    const AsyncValue<QList<ImConversation>> state = ref.watch(imConversationsProvider);
    const QSet<QString> terminated = ref.watch(c2cTerminatedPeersProvider);
    const QHash<QString, GroupAccessEndRef> ended = ref.watch(groupAccessProvider);
    const QHash<QString, ConversationPin> pins = ref.watch(conversationPinsProvider);
    const QList<ImConversation> *list = state.valueOrNull();
    if (!list)
        return state;
    AsyncValue<QList<ImConversation>> out =
        AsyncValue<QList<ImConversation>>::data(shown(*list, terminated, ended, pins));
    // The error is set before the loading mark, so a reload after a failure keeps the error and
    // the filtered list together.
    if (state.hasError())
        out = AsyncValue<QList<ImConversation>>::error(state.error()).withPreviousValue(out);
    if (state.isLoading())
        out = out.reloading();
    return out;
}

C2cGuardSynchronize makeC2cGuardSynchronize(Ref &ref)
{
    const Ref build = ref;
    return [build] { return synchronizeAfterLoad(build); };
}

FriendRelationshipSynchronize makeFriendRelationshipSynchronize(Ref &ref)
{
    // Copied because the reference parameter may not outlive this call, while the returned
    // function does.
    const Ref build = ref;
    return [build](LocalTermination local) { return synchronizeRelationship(build, local); };
}

} // namespace orvat
