#include "app/services/chat_cache/chat_cache_errors.h"
#include "app/services/chat_cache/chat_message_codec.h"
#include "chat_cache_messages.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

void expectSameStoredFields(const ImMessage &a, const ImMessage &b)
{
    EXPECT_EQ(a.providerMessageId, b.providerMessageId);
    EXPECT_EQ(a.conversationKey, b.conversationKey);
    EXPECT_EQ(a.senderImUserId, b.senderImUserId);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.sentAt, b.sentAt);
    EXPECT_EQ(a.mine, b.mine);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.senderName, b.senderName);
    EXPECT_EQ(a.senderAvatarUrl, b.senderAvatarUrl);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.voice, b.voice);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.sequence, b.sequence);
    EXPECT_EQ(a.random, b.random);
    EXPECT_EQ(a.replyTo, b.replyTo);
    EXPECT_EQ(a.mentions, b.mentions);
    EXPECT_EQ(a.mentionedImUserIds, b.mentionedImUserIds);
    EXPECT_EQ(a.delivery, b.delivery);
    EXPECT_EQ(a.peerRead, b.peerRead);
    EXPECT_EQ(a.needsReadReceipt, b.needsReadReceipt);
    EXPECT_EQ(a.visibility, b.visibility);
}

TEST(ChatMessageCodecTest, EveryStoredFieldSurvivesTheRoundTrip)
{
    const ChatMessageCodec codec;
    const ImMessagePtr original = fullMessage();
    const Json encoded = codec.encode(*original);
    // Through text, as the database holds it.
    const ImMessagePtr decoded = codec.decode(parseJson(toJsonBytes(encoded)));
    expectSameStoredFields(*original, *decoded);
    EXPECT_EQ(decoded->sentAt.timeSpec(), Qt::UTC);

    EXPECT_EQ(encoded["v"], 1);
    EXPECT_EQ(encoded["conversation"], "group");
    EXPECT_EQ(encoded["target"], "@TGS#grp\"1");
    EXPECT_EQ(encoded["time"], 1'767'225'600'123);
    EXPECT_EQ(encoded["kind"], "image");
    EXPECT_EQ(encoded["read"], false);
    EXPECT_EQ(encoded["reply"]["kind"], "voice");
    EXPECT_EQ(encoded["image"]["thumbnail"], "https://cdn.example.test/small.jpg");
}

TEST(ChatMessageCodecTest, AbsentPartsAreNullOrLeftOut)
{
    const Json encoded = ChatMessageCodec().encode(*cachedText(c2cKey("im_1"), "m1", 1000));
    QStringList keys;
    for (const auto &[key, value] : encoded.items())
        keys.append(QString::fromStdString(key));
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"avatar", "conversation", "delivery", "id", "imMentions", "kind",
                                 "mentions", "mine", "name", "random", "read", "receipt", "sender",
                                 "seq", "target", "text", "time", "v", "visibility"}));
    for (const char *nullKey : {"avatar", "name", "random", "read", "seq"})
        EXPECT_TRUE(encoded[nullKey].is_null()) << nullKey;

    const ImMessagePtr decoded = ChatMessageCodec().decode(encoded);
    EXPECT_FALSE(decoded->senderName);
    EXPECT_FALSE(decoded->peerRead);
    EXPECT_FALSE(decoded->image);
    EXPECT_FALSE(decoded->replyTo);
}

TEST(ChatMessageCodecTest, NoticesAndLocalFlagsAreNeverStored)
{
    ImMessage message = *cachedText(groupKey("g1"), "m1", 1000);
    message.captureNotice = ImGroupCaptureNotice{"evt_1", "42", "小明", "screenshot"};
    message.localOnly = true;
    const ImMessagePtr decoded = ChatMessageCodec().decode(ChatMessageCodec().encode(message));
    EXPECT_FALSE(decoded->captureNotice);
    EXPECT_FALSE(decoded->managementNotice);
    EXPECT_FALSE(decoded->localOnly);
}

TEST(ChatMessageCodecTest, AnyConversationNameOtherThanC2cIsAGroup)
{
    Json payload = ChatMessageCodec().encode(*cachedText(c2cKey("im_1"), "m1", 1000));
    payload["conversation"] = "channel";
    EXPECT_EQ(ChatMessageCodec().decode(payload)->conversationKey.kind, ImConversationKind::group);
}

TEST(ChatMessageCodecTest, MalformedPayloadsAreRefused)
{
    const Json valid = ChatMessageCodec().encode(*fullMessage());
    struct Case
    {
        const char *what;
        std::function<void(Json &)> change;
        QString error;
    };
    const QString unsupported = QStringLiteral("Unsupported chat cache payload");
    const QString invalid = QStringLiteral("Invalid chat cache payload");
    const Case cases[] = {
        {"version 2", [](Json &j) { j["v"] = 2; }, unsupported},
        {"no version", [](Json &j) { j.erase("v"); }, unsupported},
        {"version as text", [](Json &j) { j["v"] = "1"; }, unsupported},
        {"no id", [](Json &j) { j.erase("id"); }, invalid},
        {"time as a float", [](Json &j) { j["time"] = 1.5; }, invalid},
        {"unknown kind", [](Json &j) { j["kind"] = "sticker"; }, invalid},
        {"unknown delivery", [](Json &j) { j["delivery"] = "queued"; }, invalid},
        {"read as text", [](Json &j) { j["read"] = "true"; }, invalid},
        {"no mentions", [](Json &j) { j.erase("mentions"); }, invalid},
        {"mention without offset", [](Json &j) { j["mentions"][0].erase("offset"); }, invalid},
        {"image without url", [](Json &j) { j["image"].erase("url"); }, invalid},
        {"reply without preview", [](Json &j) { j["reply"].erase("preview"); }, invalid},
        {"file size as text", [](Json &j) { j["file"]["size"] = "12"; }, invalid},
        {"im mentions with a number", [](Json &j) { j["imMentions"].push_back(3); }, invalid},
        {"not an object", [](Json &j) { j = Json::array(); }, unsupported},
    };
    for (const Case &c : cases) {
        Json payload = valid;
        c.change(payload);
        try {
            ChatMessageCodec().decode(payload);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const ChatCacheFormatError &e) {
            EXPECT_EQ(e.message(), c.error) << c.what;
        }
    }
}

TEST(ChatMessageCodecTest, OnlyIdentifiedFinishedMessagesArePersisted)
{
    const ImConversationKey key = c2cKey("im_1");
    const auto with = [&](auto change) {
        ImMessage message = *cachedText(key, "m1", 1000);
        change(message);
        return message;
    };
    struct Case
    {
        const char *what;
        ImMessage message;
        bool persisted;
    };
    const Case cases[] = {
        {"received text", with([](ImMessage &) {}), true},
        {"blank target", with([](ImMessage &m) { m.conversationKey.targetId = "  "; }), false},
        {"no provider id", with([](ImMessage &m) { m.providerMessageId.clear(); }), false},
        {"system notice", with([](ImMessage &m) { m.kind = ImMessageKind::system; }), false},
        {"unsupported", with([](ImMessage &m) { m.kind = ImMessageKind::unsupported; }), false},
        {"own sending", *ownText(key, "m1", 1000, ImMessageDeliveryState::sending), false},
        {"own failed", *ownText(key, "m1", 1000, ImMessageDeliveryState::failed), false},
        {"own sent", *ownText(key, "m1", 1000), true},
        {"own sending but recalled", with([](ImMessage &m) {
             m.mine = true;
             m.delivery = ImMessageDeliveryState::sending;
             m.visibility = ImMessageVisibility::recalled;
         }),
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatMessageCodec::canPersist(c.message), c.persisted) << c.what;
}

} // namespace
