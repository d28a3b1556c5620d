#pragma once

#include "app/services/im/im_notification_preference_sync.h"

#include <QStringList>
#include <stdexcept>

namespace orvat::test {

// The IM preference synchroniser as a journal: each hook notes its call
// ("pin <key> on|off v<version>", "mute <friend>", "group <group>") and fails
// while told to.
class PreferenceSyncJournal final : public ImNotificationPreferenceSync
{
public:
    QStringList calls;
    bool failPins = false;
    bool failMutes = false;         // a friend's notification hook
    bool failNotifications = false; // a group's notification hook

    QCoro::Task<> syncLatest(std::shared_ptr<ImChatClient>, ImPreferenceSyncTrigger,
                             std::function<bool()>) override
    {
        co_return;
    }
    QCoro::Task<> submitConversationPin(std::shared_ptr<ImChatClient>, ImConversationKey key,
                                        bool pinned, qint64 version) override
    {
        calls.append(QStringLiteral("pin %1 %2 v%3")
                         .arg(key.value(), pinned ? QStringLiteral("on") : QStringLiteral("off"))
                         .arg(version));
        if (failPins)
            throw std::runtime_error("sdk offline");
        co_return;
    }
    QCoro::Task<> whenSdkWritesSettled() override { co_return; }
    QCoro::Task<> submitFriendNotification(std::shared_ptr<ImChatClient>, QString imUserId) override
    {
        calls.append(QStringLiteral("mute ") + imUserId);
        if (failMutes)
            throw std::runtime_error("sdk offline");
        co_return;
    }
    QCoro::Task<> submitGroupNotification(std::shared_ptr<ImChatClient>, QString imGroupId) override
    {
        calls.append(QStringLiteral("group ") + imGroupId);
        if (failNotifications)
            throw std::runtime_error("sdk offline");
        co_return;
    }
};

} // namespace orvat::test
