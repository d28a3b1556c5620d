#include "app/core/platform/platform_providers.h"
#include "app/models/im/im_client_exception.h"
#include "app/models/im/payload/im_content_share.h"
#include "app/services/im/payload/codec_im_message_payload_writer.h"
#include "app/services/im/payload/im_message_metadata_codec.h"
#include "app/services/im/sdk/im_message_payload_reader.h"
#include "app/services/im/sdk/tencent_im_chat_client.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "imsdk/sim/im_sim_service.h"
#include "imsdk/sim/sim_script.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

constexpr qint64 kAppId = 1400000001;

// The SDK client with the app's own payload reader and writer, signed in as
// "me" on the simulated IM service.
class AppPayloadSendTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ProviderContainer container{{engineMessengerProvider.overrideWithValue(engine.messenger()),
                                 clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))}};
    ImSimService service{*clock, ImSimConfig{kAppId, QByteArray(32, 's')}};
    std::shared_ptr<V2TIMManager> sdk{createInProcessImSdk(service, *clock, QStringLiteral("me"))};
    TencentImChatClient client{sdk, container.read(imMessagePayloadReaderProvider),
                               container.read(imMessagePayloadWriterProvider), clock};
    const ImConversationKey peerChat{ImConversationKind::c2c, QStringLiteral("peer")};

    AppPayloadSendTest()
    {
        for (const char *user : {"me", "peer"})
            service.registerAccount(QString::fromLatin1(user));
        ImSession s;
        s.sdkAppId = kAppId;
        s.imUserId = QStringLiteral("me");
        s.userSig = service.issueUserSig(s.imUserId, std::chrono::hours(1));
        s.expiresAt = clock->nowUtc().addSecs(3600);
        s.accountStatus = QStringLiteral("active");
        finish(client.initialize(s));
    }

    template <typename T> T finish(QCoro::Task<T> task)
    {
        TaskProbe<T> probe(std::move(task));
        advanceClock(*clock, std::chrono::milliseconds(0));
        if (!probe.done())
            throw std::runtime_error("the task did not finish");
        if constexpr (std::is_void_v<T>)
            probe.value();
        else
            return probe.value();
    }

    qsizetype sends()
    {
        qsizetype count = 0;
        for (const auto &call : service.script().calls())
            count += call.method == QLatin1String("sendMessage");
        return count;
    }

    static ImReplyReference reply(QString id)
    {
        return ImReplyReference{std::move(id),
                                std::nullopt,
                                std::nullopt,
                                QStringLiteral("peer"),
                                std::nullopt,
                                ImMessageKind::text,
                                QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC),
                                QStringLiteral("早")};
    }
};

TEST_F(AppPayloadSendTest, ATextCarriesItsReplyAndShareToTheService)
{
    ImSendOptions options;
    options.replyTo = reply(QStringLiteral("m0"));
    options.share = std::make_shared<const ImContentShare>(
        ImContentShare{QStringLiteral("post"), QStringLiteral("5"),
                       QStringLiteral("https://a.example"), std::nullopt});
    const ImMessagePtr sent =
        finish(client.sendTrackedText(peerChat, QStringLiteral("看这个"), {}, options));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->replyTo, options.replyTo);
    ASSERT_TRUE(sent->share);
    EXPECT_EQ(*sent->share, *options.share);
    EXPECT_EQ(sends(), 1);
}

TEST_F(AppPayloadSendTest, OptionsNoReaderCouldReadFailTheSendBeforeItGoesOut)
{
    ImSendOptions options;
    options.replyTo = reply(QString(2100, u'm'));
    try {
        finish(client.sendTrackedText(peerChat, QStringLiteral("hi"), {}, options));
        FAIL() << "an unreadable payload was sent";
    } catch (const ImSendOptionsTooLargeException &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(sends(), 0);
}

} // namespace
