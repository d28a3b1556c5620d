#pragma once

#include "app/models/im/im_conversation.h"
#include "framework/state/provider.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The conversations exactly as screens show them: without ended private
// chats and ended groups, with the pins the user just set, sorted. A reload
// or a failure keeps the previous list beside its state.
AsyncValue<QList<ImConversation>> displayedImConversations(Ref &ref);
inline const Provider<AsyncValue<QList<ImConversation>>>
    displayedImConversationsProvider(displayedImConversations);

// Synchronises the guards once the list has loaded, for the session it
// started in.
using C2cGuardSynchronize = std::function<QCoro::Task<>()>;
C2cGuardSynchronize makeC2cGuardSynchronize(Ref &ref);
inline const Provider<C2cGuardSynchronize> c2cGuardSynchronizeProvider(makeC2cGuardSynchronize);

struct FriendRelationshipSyncResult
{
    bool friendsRefreshed = false;

    friend bool operator==(const FriendRelationshipSyncResult &,
                           const FriendRelationshipSyncResult &) = default;
};

enum class LocalTermination { Keep, Reconcile };

// After a friendship changed: the guards, then the friend list, then the
// conversations (without waiting for them).
using FriendRelationshipSynchronize =
    std::function<QCoro::Task<FriendRelationshipSyncResult>(LocalTermination)>;
FriendRelationshipSynchronize makeFriendRelationshipSynchronize(Ref &ref);
inline const Provider<FriendRelationshipSynchronize>
    friendRelationshipSynchronizeProvider(makeFriendRelationshipSynchronize);

} // namespace orvat
