/*
 * Runs the mapper on messages and conversations that the simulated SDK delivers, instead of on
 * JSON written by hand. Bob's SDK instance logs in to an in-process service, and scripts act for
 * Alice. A listener collects what Bob receives; tests map it directly, or load history and
 * conversation lists and map those. settle() has to follow the scripted actions, so that
 * deliveries have arrived before anything is read.
 */
#include "app/services/im/sdk/tencent_im_model_mapper.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_conversation_manager.h"
#include "imsdk/sdk/v2tim_listeners.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sdk/v2tim_message_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvat;
using namespace orvat::test;

namespace {

constexpr qint64 kAppId = 1400000001;

// Only the app id and the signing secret are set; the other fields keep their defaults. The app id
// must be the one SetUp passes to initSDK.
ImSimConfig simConfig()
{
    ImSimConfig config;
    config.sdkAppId = kAppId;
    config.userSigSecret = QByteArrayLiteral("mapper-test-secret-0123456789");
    return config;
}

// Bob's device on the simulated service; what it receives goes through the mapper.
class MapperOnTheSdkTest : public VirtualClockTest
{
protected:
    // The order matters: the accounts exist before a signature is issued, the SDK is initialised
    // before login, and the listener is attached before the first message can arrive. A failed
    // assertion here keeps the test body from running. Alice's name and avatar are the values the
    // first test expects back.
    void SetUp() override
    {
        service.registerAccount(QStringLiteral("alice"), QStringLiteral("Alice"),
                                QStringLiteral("https://img.example/alice.png"));
        service.registerAccount(QStringLiteral("bob"), QStringLiteral("Bob"));
        listener->onRecvNewMessage = [this](const V2TimMessage &m) { received << m; };
        ASSERT_EQ(runTask(bob->initSDK(kAppId, std::make_shared<V2TimSDKListener>())).code, 0);
        runTask(bob->getMessageManager().addAdvancedMsgListener(listener));
        const QString sig = service.issueUserSig(QStringLiteral("bob"), std::chrono::hours(1));
        ASSERT_EQ(runTask(bob->login(QStringLiteral("bob"), sig)).code, 0);
        settle();
    }

    // The newest messages of a group as the app would show them: hidden ones are left out and the
    // rest are mapped. An answer without data counts as an empty list, while the error code is
    // reported as a failure.
    QList<ImMessagePtr> groupHistory(const QString &groupId)
    {
        V2TimHistoryMessageParams params;
        params.groupID = groupId;
        params.count = 50;
        const auto result = runTask(bob->getMessageManager().getHistoryMessageList(params));
        EXPECT_EQ(result.code, 0);
        QList<ImMessagePtr> mapped;
        for (const V2TimMessage &m : result.data.value_or(QList<V2TimMessage>())) {
            if (mapper.shouldIncludeMessage(m))
                mapped << mapper.message(m);
        }
        return mapped;
    }

    // A shared pointer that owns nothing: the empty first argument means it never deletes the
    // clock, which is a member of the base fixture and outlives the mapper below.
    std::shared_ptr<VirtualClock> sharedClock{std::shared_ptr<VirtualClock>(), &clock};
    ImSimService service{clock, simConfig()};
    // Declared after the service it talks to, so it is destroyed first.
    std::unique_ptr<V2TIMManager> bob = createInProcessImSdk(service, clock, QStringLiteral("bob"));
    std::shared_ptr<V2TimAdvancedMsgListener> listener =
        std::make_shared<V2TimAdvancedMsgListener>();
    QList<V2TimMessage> received;
    TencentImModelMapper mapper{std::make_shared<EmptyImMessagePayloadReader>(), sharedClock};
};

TEST_F(MapperOnTheSdkTest, AReceivedPrivateTextMapsToTheChatWithItsSender)
{
    const QString id = service.script().injectText(QStringLiteral("alice"), QStringLiteral("bob"),
                                                   QStringLiteral("  你好  "));
    settle();
    ASSERT_EQ(received.size(), 1);
    const ImMessagePtr m = mapper.message(received.first());
    EXPECT_EQ(m->providerMessageId, id);
    // A private chat is keyed by the other party, so for Bob it is Alice's id.
    EXPECT_EQ(m->conversationKey.value(), QStringLiteral("c2c:alice"));
    EXPECT_EQ(m->senderImUserId, QStringLiteral("alice"));
    EXPECT_EQ(m->senderName, QStringLiteral("Alice"));
    EXPECT_EQ(m->senderAvatarUrl, QStringLiteral("https://img.example/alice.png"));
    EXPECT_EQ(m->text, QStringLiteral("你好"));
    EXPECT_EQ(m->kind, ImMessageKind::text);
    EXPECT_FALSE(m->mine);
    EXPECT_EQ(m->delivery, ImMessageDeliveryState::sent);
    // Both sides are cut to whole seconds, so milliseconds lost on the way do not matter.
    EXPECT_EQ(m->sentAt.toMSecsSinceEpoch() / 1000, clock.epochMillis() / 1000);
    EXPECT_TRUE(m->sequence.has_value());
}

TEST_F(MapperOnTheSdkTest, AnImageKeepsItsSizesAndARecallShowsInHistory)
{
    service.script().injectImage(QStringLiteral("alice"), QStringLiteral("bob"),
                                 QByteArray(2048, 'x'), 800, 600);
    settle();
    ASSERT_EQ(received.size(), 1);
    const ImMessagePtr image = mapper.message(received.first());
    EXPECT_EQ(image->kind, ImMessageKind::image);
    EXPECT_EQ(image->text, QStringLiteral("[图片]"));
    ASSERT_TRUE(image->image);
    EXPECT_TRUE(image->image->url->startsWith(QLatin1String("https://")));
    EXPECT_EQ(image->image->width, 800);

    service.script().peerRecall(image->providerMessageId);
    settle();
    V2TimHistoryMessageParams params;
    params.userID = QStringLiteral("alice");
    const auto history = runTask(bob->getMessageManager().getHistoryMessageList(params));
    ASSERT_EQ(history.code, 0);
    // The recall replaces the picture in place: history still holds one entry, now with a fixed
    // text and no image content.
    ASSERT_EQ(history.data->size(), 1);
    const ImMessagePtr recalled = mapper.message(history.data->first());
    EXPECT_EQ(recalled->visibility, ImMessageVisibility::recalled);
    EXPECT_EQ(recalled->text, QStringLiteral("消息已撤回"));
    EXPECT_FALSE(recalled->image);
}

TEST_F(MapperOnTheSdkTest, APictureOfAbsurdSizeArrivesWithoutItsSize)
{
    // In 64 bits, 2^32 times 2^32 wraps to 0, and a cut to 32 bits also gives 0. Either would turn
    // an absurd picture into one with a plausible area.
    const qint64 twoTo32 = qint64(1) << 32;
    Json element =
        simImageElement(service.storeBlob(QByteArray(64, 'x'), QStringLiteral("p.png")), 800, 600);
    element["image_list"][0]["width"] = twoTo32;
    element["image_list"][0]["height"] = twoTo32;
    Json thumbnail = element["image_list"][0];
    // Here one side is small and the other the largest integer, so doubling it overflows a signed
    // 64-bit value.
    thumbnail["width"] = std::numeric_limits<qint64>::max();
    thumbnail["height"] = 2;
    element["image_list"].push_back(thumbnail);
    SimOutgoingMessage message;
    message.sender = QStringLiteral("alice");
    message.receiver = QStringLiteral("bob");
    message.elements = Json::array({element});
    service.script().inject(message);
    settle();

    ASSERT_EQ(received.size(), 1);
    const ImMessagePtr image = mapper.message(received.first());
    ASSERT_TRUE(image->image);
    // Only the size is dropped; the picture can still be loaded from its address.
    EXPECT_TRUE(image->image->url->startsWith(QLatin1String("https://")));
    EXPECT_FALSE(image->image->width);
    EXPECT_FALSE(image->image->height);
}

TEST_F(MapperOnTheSdkTest, GroupTipsOfTheServiceBecomeManagementNotices)
{
    SimScript &script = service.script();
    const QString group =
        script.createGroup(QStringLiteral("alice"), QStringLiteral("g-1"), {QStringLiteral("bob")});
    script.grantAdmin(group, QStringLiteral("alice"), {QStringLiteral("bob")});
    script.injectGroupText(QStringLiteral("alice"), group, QStringLiteral("@Bob 看"),
                           {QStringLiteral("bob")}, true);
    settle();

    const QList<ImMessagePtr> history = groupHistory(group);
    // Searched by what it is and not by position, so other entries in the group's history do not
    // disturb the test.
    const auto admin = std::find_if(history.cbegin(), history.cend(), [](const ImMessagePtr &m) {
        return m->managementNotice.has_value();
    });
    ASSERT_NE(admin, history.cend());
    EXPECT_EQ((*admin)->kind, ImMessageKind::system);
    EXPECT_EQ((*admin)->managementNotice->action, QStringLiteral("admin"));
    EXPECT_EQ((*admin)->conversationKey.value(), QStringLiteral("group:g-1"));
    EXPECT_EQ((*admin)->text, QStringLiteral("Alice将Bob设为管理员"));

    const auto found = std::find_if(history.cbegin(), history.cend(), [](const ImMessagePtr &m) {
        return m->kind == ImMessageKind::text;
    });
    ASSERT_NE(found, history.cend());
    const ImMessagePtr &text = *found;
    EXPECT_EQ(text->text, QStringLiteral("@Bob 看"));
    EXPECT_EQ(text->mentionedImUserIds, QStringList{QStringLiteral("bob")});
    EXPECT_TRUE(text->needsReadReceipt);
    // Unset rather than false: the single read flag belongs to private chats, and a group message
    // asks for receipts instead.
    EXPECT_EQ(text->peerRead, std::nullopt);

    const auto list =
        runTask(bob->getConversationManager().getConversationList(QStringLiteral("0")));
    ASSERT_EQ(list.code, 0);
    QStringList keys;
    for (const V2TimConversation &c :
         list.data->conversationList().value_or(QList<V2TimConversation>())) {
        // Conversations the mapper rejects give no value and are skipped. The check below
        // therefore asks only that the group is among the rest.
        if (const auto mapped = mapper.conversation(c))
            keys << mapped->key.value();
    }
    EXPECT_TRUE(keys.contains(QStringLiteral("group:g-1")));
}

} // namespace
