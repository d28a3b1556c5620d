/*
 * Pins the JSON route and the notice text that an outgoing message carries for offline push. The
 * tests build a spec from a conversation key and compare its ext string character for character,
 * so field order and the v number are fixed along with the values. Odd ids go in to settle which
 * are trimmed and which end in an ArgumentError naming the bad argument.
 */
#include "app/services/im/sdk/im_offline_push.h"
#include "app/utils/argument_error.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const ImConversationKey kToBob{ImConversationKind::c2c, QStringLiteral("bob")};

TEST(ImOfflinePushSpec, APrivateSendNamesTheChatWithTheSenderForTheRecipient)
{
    // The two people swap places on the way into ext. The key holds bob, but bob's device has to
    // open its chat with alice, so provider_target_id is the trimmed sender and
    // recipient_im_user_id is bob.
    const auto push = ImOfflinePushSpec::forOutgoingMessage(kToBob, QStringLiteral(" alice "));
    EXPECT_EQ(push.ext, QStringLiteral(R"({"v":2,"type":"im.conversation","recipient_im_user_id":)"
                                       R"("bob","conversation":{"kind":"c2c",)"
                                       R"("provider_target_id":"alice"}})"));
    EXPECT_EQ(push.title, QStringLiteral("Sorv"));
    EXPECT_EQ(push.description, QStringLiteral("你收到一条新消息"));
    EXPECT_FALSE(push.pushDisabled);

    const OfflinePushInfo info = push.toOfflinePushInfo();
    EXPECT_EQ(info.title, QStringLiteral("Sorv"));
    EXPECT_EQ(info.desc, QStringLiteral("你收到一条新消息"));
    EXPECT_EQ(info.ext, push.ext);
    EXPECT_FALSE(info.disablePush);
    EXPECT_FALSE(info.iOSPushType);
}

TEST(ImOfflinePushSpec, AGroupSendNamesTheTrimmedGroup)
{
    const ImConversationKey group{ImConversationKind::group, QStringLiteral(" g1 ")};
    const QString expected =
        QStringLiteral(R"({"v":1,"type":"im.conversation","conversation":{"kind":"group",)"
                       R"("provider_target_id":"g1"}})");
    // The blank sender does no harm here, because a group route names only the group. Both
    // factories must therefore give the same string.
    EXPECT_EQ(ImOfflinePushSpec::forOutgoingMessage(group, QStringLiteral("\t")).ext, expected);
    EXPECT_EQ(ImOfflinePushSpec::forConversation(group).ext, expected);
    try {
        ImOfflinePushSpec::forConversation({ImConversationKind::group, QStringLiteral("  ")});
        FAIL() << "a blank group was accepted";
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.name(), QStringLiteral("key.targetId"));
        EXPECT_EQ(e.message(), QStringLiteral("腾讯会话目标不能为空"));
    }
}

TEST(ImOfflinePushSpec, RefusesIdsThatAreNoProviderIdentity)
{
    struct Case
    {
        QString recipient;
        QString sender;
        QString refusedName;
    };
    const QString ok = QStringLiteral("u1");
    // Each row spoils one id and keeps the other valid, so the reported name shows which check
    // fired. The length limit is 256: 257 letters are refused here and 256 pass below.
    const Case cases[] = {
        {QString(257, QLatin1Char('a')), ok, QStringLiteral("key.targetId")},
        {QStringLiteral("u\t1"), ok, QStringLiteral("key.targetId")},
        {QStringLiteral("u\x7f"), ok, QStringLiteral("key.targetId")},
        {QStringLiteral("  "), ok, QStringLiteral("key.targetId")},
        {ok, QString(), QStringLiteral("senderProviderUserId")},
        {ok, QStringLiteral("a\nb"), QStringLiteral("senderProviderUserId")},
    };
    for (const Case &c : cases) {
        try {
            ImOfflinePushSpec::forOutgoingMessage({ImConversationKind::c2c, c.recipient}, c.sender);
            ADD_FAILURE() << "accepted " << c.refusedName.toStdString();
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.name(), c.refusedName);
            EXPECT_EQ(e.message(), QStringLiteral("Invalid Provider IM identity"));
        }
    }
    EXPECT_NO_THROW(ImOfflinePushSpec::forOutgoingMessage(
        {ImConversationKind::c2c, QString(256, QLatin1Char('a'))}, ok));
}

} // namespace
