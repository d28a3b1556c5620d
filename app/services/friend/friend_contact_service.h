#pragma once

#include "app/models/friend/friend_contact.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The platform's address book. A platform that can read contacts overrides
// friendContactServiceProvider and friendContactMatchingAvailableProvider.
class FriendContactService
{
public:
    virtual ~FriendContactService() = default;

    virtual QCoro::Task<FriendContactPermissionState> permissionState() = 0;
    // Asks for permission first when `requestPermission`, then reads.
    virtual QCoro::Task<FriendContactReadResult> requestAndRead(bool requestPermission) = 0;
    // Opens the system's permission settings; false when nothing opened.
    virtual QCoro::Task<bool> openSettings() = 0;
};

// The desktop: there is no address book to read.
class NativeFriendContactService final : public FriendContactService
{
public:
    QCoro::Task<FriendContactPermissionState> permissionState() override;
    // State unsupported, no contacts, zero counters.
    QCoro::Task<FriendContactReadResult> requestAndRead(bool requestPermission) override;
    QCoro::Task<bool> openSettings() override;
};

inline const Provider<std::shared_ptr<FriendContactService>> friendContactServiceProvider(
    [](Ref &) -> std::shared_ptr<FriendContactService> {
        return std::make_shared<NativeFriendContactService>();
    });

// Whether address-book matching can run here; never on the desktop.
inline const Provider<bool> friendContactMatchingAvailableProvider([](Ref &) { return false; });

} // namespace orvat
