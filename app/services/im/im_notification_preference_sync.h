#pragma once

#include "framework/state/provider.h"

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class ImChatClient;

// Why a full preference synchronisation runs.
enum class ImPreferenceSyncTrigger {
    automatic,
    login,
    reauthentication,
    sdkReset,
    connected,
    foreground,
    manual,
    retry,
};

// What the connection controller asks of the notification-preference
// synchroniser: replay the saved preferences into the SDK after a login, and
// let its SDK writes settle before the SDK is logged out.
class ImNotificationPreferenceSync
{
public:
    virtual ~ImNotificationPreferenceSync() = default;

    virtual QCoro::Task<> syncLatest(std::shared_ptr<ImChatClient> client,
                                     ImPreferenceSyncTrigger trigger,
                                     std::function<bool()> shouldContinue) = 0;
    // Completes once the last SDK write has ended (successfully or not).
    virtual QCoro::Task<> whenSdkWritesSettled() = 0;
};

// Replays nothing: no preference reaches the SDK until the synchroniser is built.
class NoImNotificationPreferenceSync final : public ImNotificationPreferenceSync
{
public:
    QCoro::Task<> syncLatest(std::shared_ptr<ImChatClient>, ImPreferenceSyncTrigger,
                             std::function<bool()>) override
    {
        co_return;
    }
    QCoro::Task<> whenSdkWritesSettled() override { co_return; }
};

inline const Provider<std::shared_ptr<ImNotificationPreferenceSync>>
    imNotificationPreferenceSyncProvider(
        [](Ref &) -> std::shared_ptr<ImNotificationPreferenceSync> {
            return std::make_shared<NoImNotificationPreferenceSync>();
        });

// True while the app is in the foreground, as the connection controller sees it.
inline const StateProvider<bool> imNotificationPreferenceForegroundProvider(true);

} // namespace orvat
