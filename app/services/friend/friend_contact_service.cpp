/*
 * Answers each contact call with a fixed result, without asking the system: permission
 * unsupported, a default read result and no settings opened.
 */
#include "friend_contact_service.h"

namespace orvat {

QCoro::Task<FriendContactPermissionState> NativeFriendContactService::permissionState()
{
    co_return FriendContactPermissionState::unsupported;
}

QCoro::Task<FriendContactReadResult> NativeFriendContactService::requestAndRead(bool)
{
    co_return FriendContactReadResult{};
}

QCoro::Task<bool> NativeFriendContactService::openSettings()
{
    co_return false;
}

} // namespace orvat
