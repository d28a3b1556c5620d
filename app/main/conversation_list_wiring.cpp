/*
 * Gives the guard lifecycle and the offline display their ways to refresh the conversation and
 * friend lists. ConversationListRefresh forwards the guard's requests to the conversations
 * controller, except for friends, which go through the friends provider. The offline display gets
 * two closures that start work without waiting for it.
 */
#include "conversation_list_wiring.h"

#include "app/api/friend/friend_providers.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/services/im/guards/c2c_guard_list_refresh.h"
#include "app/services/offline/messages_offline_refresh.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

// Holds its own copy of the Ref across the await, and drops the refreshed list, since the
// interface promises only completion.
QCoro::Task<> refreshFriendsOf(Ref ref)
{
    co_await ref.refresh(friendsProvider);
}

class ConversationListRefresh final : public C2cGuardListRefresh
{
public:
    explicit ConversationListRefresh(Ref ref)
        : m_ref(std::move(ref))
    {}

    QCoro::Task<> awaitFirstConversationLoad() override
    {
        return controller().initialLoadFinished();
    }
    void refreshLocalState() override { controller().refreshLocalState(); }
    QCoro::Task<> synchronizeGuards(bool reconcile) override
    {
        return controller().synchronizeGuards(reconcile);
    }
    QCoro::Task<> synchronizeGroupMemberships() override
    {
        return controller().synchronizeGroupMemberships();
    }
    QCoro::Task<> refreshFriends() override { return refreshFriendsOf(m_ref); }
    QCoro::Task<> refreshConversations() override { return controller().refresh(); }

private:
    ImConversationsController &controller() const
    {
        // Looked up on each call and not stored, so no reference to a controller is kept between
        // calls.
        return m_ref.read(imConversationsProvider.notifier());
    }

    Ref m_ref;
};

std::shared_ptr<C2cGuardListRefresh> conversationListRefresh(Ref &ref)
{
    // The value is not used; watching it makes a change of session identity build a new refresher.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<ConversationListRefresh>(ref);
}

MessagesOfflineRefresh messagesOfflineRefresh(Ref &ref)
{
    // The closures outlive this call, so they capture a copy and not the reference parameter.
    const Ref build = ref;
    MessagesOfflineRefresh refresh;
    refresh.invalidateOfflineFriendList = [build] {
        if (build.mounted())
            build.invalidate(friendsProvider);
    };
    refresh.refreshConversationList = [build] {
        // The check comes first because the closure may be called after its provider is gone. The
        // refresh is spawned, so the caller does not wait for its end.
        if (build.mounted())
            spawn(build.read(imConversationsProvider.notifier()).refresh(),
                  QStringLiteral("im.conversations.refresh"));
    };
    return refresh;
}

} // namespace

std::vector<Override> conversationListWiring()
{
    return {
        c2cGuardListRefreshProvider.overrideWith(conversationListRefresh),
        messagesOfflineRefreshProvider.overrideWith(messagesOfflineRefresh),
    };
}

} // namespace orvat
