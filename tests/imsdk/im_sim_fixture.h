#pragma once

#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_conversation_manager.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/sdk/v2tim_group_manager.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sdk/v2tim_message_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"

#include <memory>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace orvat::test {

inline constexpr qint64 kTestAppId = 1400000001;

// What a device's listeners heard, in order: "callback" or "callback:detail".
struct Heard
{
    QStringList events;
    QList<V2TimMessage> received;
    QStringList revoked;
    QList<V2TimMessageReceipt> c2cReceipts;
    QList<V2TimMessageReceipt> groupReceipts;
    QList<V2TimConversation> conversations;
    QStringList deletedConversations;
    QList<V2TimUserStatus> statuses;
    QList<std::pair<QString, int>> progress; // msgID, percent

    int count(const QString &prefix) const;
};

// One SDK instance with recording listeners on all four listener kinds.
struct Device
{
    std::unique_ptr<V2TIMManager> sdk;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
    std::shared_ptr<V2TimSDKListener> sdkListener;
    std::shared_ptr<V2TimAdvancedMsgListener> messageListener;
    std::shared_ptr<V2TimConversationListener> conversationListener;
    std::shared_ptr<V2TimGroupListener> groupListener;

    V2TIMMessageManager &messages() { return sdk->getMessageManager(); }
    V2TIMConversationManager &conversations() { return sdk->getConversationManager(); }
};

// Builds the listeners and registers them (initSDK with the SDK listener, then the others).
void initialiseDevice(Device &device, qint64 appId = kTestAppId);

// A service with accounts alice, bob and carol on a virtual clock.
class ImSimTest : public VirtualClockTest
{
protected:
    static ImSimConfig testConfig();

    std::unique_ptr<Device> device(const QString &label = QStringLiteral("device"));
    std::unique_ptr<Device> loggedIn(const QString &user,
                                     const QString &label = QStringLiteral("device"));
    QString sig(const QString &user, std::chrono::seconds lifetime = std::chrono::hours(1));

    // A text message from one device to a peer; the sent message.
    V2TimMessage sendText(Device &from, const QString &to, const QString &text);
    V2TimMessage sendGroupText(Device &from, const QString &groupId, const QString &text,
                               bool needReadReceipt = false);
    QList<V2TimMessage> history(Device &device, V2TimHistoryMessageParams params);
    // The entry of the device's conversation list with this id (an empty one when absent).
    V2TimConversation conversation(Device &device, const QString &conversationId);

    template <typename T> T await(QCoro::Task<T> task) { return runTask(std::move(task)); }

    ImSimService service{clock, testConfig()};
    SimScript &script = service.script();
};

} // namespace orvat::test
