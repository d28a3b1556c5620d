#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

class ProviderContainer;

// The peer as the relationship flows name it; `imUserId` lets the clean-up
// end the private chat even when the friend list is not loaded.
struct FriendRelationshipTarget
{
    qint64 userId = 0;
    QString nickname;
    std::optional<QString> imUserId;
};

// Asks "加入黑名单？", blocks the user and cleans up on this device. `busy`
// is called with true before the call and with false on every way out.
// True when the block was done; false when the user did not confirm, the
// context went, the call failed (a toast says why) or the session moved on
// (nothing is shown or cleaned up then).
QCoro::Task<bool> confirmAndBlockUser(QWidget *context, ProviderContainer &container,
                                      FriendRelationshipTarget target,
                                      std::function<void(bool)> busy);

// The same for "删除好友？" and the removal of the friend.
QCoro::Task<bool> confirmAndRemoveFriend(QWidget *context, ProviderContainer &container,
                                         FriendRelationshipTarget target,
                                         std::function<void(bool)> busy);

// The notice both confirmations end with.
QString friendRelationshipSyncNotice();

} // namespace orvat
