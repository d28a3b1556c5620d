#include "app/core/platform/platform_providers.h"
#include "app/services/im/payload/codec_im_message_payload_reader.h"
#include "app/services/im/payload/group_capture_trust_store.h"
#include "app/services/im/payload/im_message_metadata_codec.h"
#include "app/services/im/sdk/tencent_im_model_mapper.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/services/im/sdk/sdk_model_builders.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

Json captureNotice(const char *actor = "42")
{
    return {{"orvat_custom_version", 1},
            {"event_type", "group.capture.notice"},
            {"chat_group_id", 77},
            {"provider_group_id", "g1"},
            {"event_id", "ev1"},
            {"actor", {{"user_id", actor}, {"display_name", "小明"}, {"public_user_code", "S1"}}},
            {"capture_type", "screenshot"},
            {"observed_at", "2024-05-01T08:30:00Z"},
            {"received_at", "2024-05-01T08:30:01Z"}};
}

// A notice posted into group "g1" by `sender`.
Json noticeFrom(const char *sender, const char *actor = "42")
{
    Json m = groupMessage(customElement(QString::fromStdString(captureNotice(actor).dump())));
    m[mk::sender] = sender;
    return m;
}

// The app's reader and mapper, signed in as user 42.
class PayloadReaderTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ProviderContainer container{{engineMessengerProvider.overrideWithValue(engine.messenger()),
                                 clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                                 initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot{
                                     QStringLiteral("t1"), QStringLiteral("r1"),
                                     QStringLiteral("entry_home"), QStringLiteral(" 42 ")})}};
    TencentImModelMapper mapper{container.read(imMessagePayloadReaderProvider), clock};

    GroupCaptureTrustStore &trust() { return *container.read(groupCaptureTrustStoreProvider); }
    void trustG1() { trust().remember({77, QStringLiteral("g1"), {QStringLiteral("svc")}}); }
    ImMessagePtr map(Json json) const { return mapper.message(sdkMessage(std::move(json))); }
};

TEST_F(PayloadReaderTest, ATrustedSendersNoticeBecomesACaptureNotice)
{
    trustG1();
    const ImMessagePtr m = map(noticeFrom("svc"));
    ASSERT_TRUE(m->captureNotice);
    EXPECT_EQ(m->kind, ImMessageKind::system);
    EXPECT_EQ(m->text, QStringLiteral("小明 正在截屏"));
    EXPECT_TRUE(m->mine); // the actor is the signed-in account
    EXPECT_FALSE(map(noticeFrom("svc", "43"))->mine);
}

TEST_F(PayloadReaderTest, AnUntrustedSendersNoticeIsIgnored)
{
    trustG1();
    for (const ImMessagePtr &m : {map(noticeFrom("member")), map([] {
                                      Json other = noticeFrom("svc");
                                      other[mk::convId] = "g2";
                                      other[mk::groupId] = "g2";
                                      return other;
                                  }())}) {
        EXPECT_FALSE(m->captureNotice);
        EXPECT_EQ(m->kind, ImMessageKind::unsupported);
        EXPECT_EQ(m->text, QStringLiteral("[无法验证的截录屏提醒]"));
    }
}

TEST_F(PayloadReaderTest, TrustEndsWithTheSession)
{
    trustG1();
    ASSERT_TRUE(map(noticeFrom("svc"))->captureNotice);
    EXPECT_EQ(trust().signedInUserId(), QStringLiteral("42"));

    container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("t2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"));
    EXPECT_EQ(trust().signedInUserId(), QStringLiteral("43"));
    EXPECT_FALSE(trust().contextFor(QStringLiteral("g1")));
    EXPECT_FALSE(map(noticeFrom("svc"))->captureNotice);
}

TEST_F(PayloadReaderTest, TheStoreKeepsOnlyUsableTrust)
{
    trust().remember({0, QStringLiteral("g1"), {QStringLiteral("svc")}});
    trust().remember({77, QStringLiteral(" "), {QStringLiteral("svc")}});
    EXPECT_FALSE(trust().contextFor(QStringLiteral("g1")));
    trustG1();
    trust().remember({78, QStringLiteral("g1"), {QStringLiteral("svc2")}});
    EXPECT_EQ(trust().contextFor(QStringLiteral("g1"))->chatGroupId, 78);
}

TEST_F(PayloadReaderTest, ReplySharesAndMentionsReachTheMessage)
{
    ImSendOptions options;
    options.replyTo = ImReplyReference{QStringLiteral("m0"),
                                       std::nullopt,
                                       std::nullopt,
                                       QStringLiteral("u7"),
                                       std::nullopt,
                                       ImMessageKind::text,
                                       QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC),
                                       QStringLiteral("早")};
    options.mentions = {ImMentionEntity{8, QStringLiteral("u8"), QString(), 0, 3}};
    options.share = std::make_shared<const ImContentShare>(ImContentShare{
        QStringLiteral("post"), QStringLiteral("5"), QStringLiteral("https://a.example"), {}});
    const auto data = ImMessageMetadataCodec::encode(options);

    Json json = groupMessage(textElement(QStringLiteral("@小明 看这个")));
    json[mk::cloudCustomData] = data->toStdString();
    json[mk::groupAtUserList] = Json::array({"u8"});
    const ImMessagePtr m = map(json);
    EXPECT_EQ(m->replyTo, options.replyTo);
    ASSERT_TRUE(m->share);
    EXPECT_EQ(*m->share, *options.share);
    ASSERT_EQ(m->mentions.size(), 1);
    EXPECT_EQ(m->mentions[0].name, QStringLiteral("小明"));

    // Without IM-level mentions the mention ranges are not believed.
    json.erase(mk::groupAtUserList);
    EXPECT_TRUE(map(json)->mentions.isEmpty());
}

} // namespace
