#pragma once

#include "app/models/im/im_conversation_key.h"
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
    // Carries one pin change made on a settings page to the SDK.
    virtual QCoro::Task<> submitConversationPin(std::shared_ptr<ImChatClient> client,
                                                ImConversationKey key, bool pinned,
                                                qint64 version) = 0;
    // Completes once the last SDK write has ended (successfully or not).
    virtual QCoro::Task<> whenSdkWritesSettled() = 0;

    // Hooks of the chat settings pages after a friend's or a group's mute
    // setting was saved. No mute state is carried to the SDK yet: both
    // complete at once.
    virtual QCoro::Task<> submitFriendNotification(std::shared_ptr<ImChatClient>, QString)
    {
        co_return;
    }
    virtual QCoro::Task<> submitGroupNotification(std::shared_ptr<ImChatClient>, QString)
    {
        co_return;
    }
};

// Replays nothing; for tests of what sits on the connection alone.
class NoImNotificationPreferenceSync final : public ImNotificationPreferenceSync
{
public:
    QCoro::Task<> syncLatest(std::shared_ptr<ImChatClient>, ImPreferenceSyncTrigger,
                             std::function<bool()>) override
    {
        co_return;
    }
    QCoro::Task<> submitConversationPin(std::shared_ptr<ImChatClient>, ImConversationKey, bool,
                                        qint64) override
    {
        co_return;
    }
    QCoro::Task<> whenSdkWritesSettled() override { co_return; }
};

// The one synchroniser of the app (im_notification_preference_synchronizer.h);
// its disposal stops its timers and fails every later step.
std::shared_ptr<ImNotificationPreferenceSync> makeImNotificationPreferenceSynchronizer(Ref &ref);
inline const Provider<std::shared_ptr<ImNotificationPreferenceSync>>
    imNotificationPreferenceSynchronizerProvider(makeImNotificationPreferenceSynchronizer);

// True while the app is in the foreground, as the connection controller sees it.
inline const StateProvider<bool> imNotificationPreferenceForegroundProvider(true);

} // namespace orvat
