/*
 * Checks how the message and conversation models read JSON: members are found by name and type,
 * and one that is missing or has the wrong type reads as absent instead of raising an error. The
 * tests parse literal text and query the models directly, with no SDK or service behind them.
 */
#include "imsdk/model/model_keys.h"
#include "imsdk/model/v2tim_conversation.h"
#include "imsdk/model/v2tim_message.h"
#include "imsdk/sdk/v2tim_constants.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Only parses the text; the conversation tests use it as well.
Json message(const char *text)
{
    return parseJson(QByteArray(text));
}

TEST(JsonModelTest, MissingOrWronglyTypedMembersReadAsAbsent)
{
    // Nothing is converted between types: the number 17 is no id, the string "6" no status, and
    // 3.0 no sequence because it is parsed as a floating-point number.
    const V2TimMessage m(message(R"({
        "message_msg_id": 17,
        "message_status": "6",
        "message_seq": 3.0,
        "message_server_time": 1700000000,
        "message_is_from_self": "true",
        "message_is_peer_read": true,
        "message_group_at_user_list": ["u1", 2, null, "u3"],
        "message_elements": [7, {"elem_type": 1, "text": "hi"}, {"elem_type": 3, "image_list": {}}]
    })"));
    EXPECT_FALSE(m.msgID());
    EXPECT_FALSE(m.status());
    EXPECT_FALSE(m.seq());
    EXPECT_EQ(m.timestamp(), 1700000000);
    EXPECT_FALSE(m.isSelf());
    EXPECT_EQ(m.isPeerRead(), true);
    // A list drops its unfit entries and keeps the rest in order, so one bad entry does not make
    // the whole list absent.
    EXPECT_EQ(m.groupAtUserList(), QStringList({QStringLiteral("u1"), QStringLiteral("u3")}));
    EXPECT_FALSE(m.random());
    EXPECT_FALSE(m.sender());
    // The stray 7 in the element list is passed over, and the text element after it is still
    // found.
    ASSERT_TRUE(m.textElem());
    EXPECT_EQ(m.textElem()->text(), QStringLiteral("hi"));
    ASSERT_TRUE(m.imageElem());
    // The image element itself is there; only its list is absent, because an object stands where
    // an array is expected.
    EXPECT_FALSE(m.imageElem()->imageList());
    EXPECT_FALSE(m.fileElem());
    EXPECT_FALSE(m.groupTipsElem());
}

TEST(JsonModelTest, ANonObjectIsAnEmptyModel)
{
    const V2TimConversation c(Json::array({1, 2}));
    // The array is not kept: the model holds an object whatever it was given, so it can always be
    // written back as one.
    EXPECT_TRUE(c.toJson().is_object());
    EXPECT_FALSE(c.conversationID());
    EXPECT_FALSE(c.lastMessage());
}

TEST(JsonModelTest, TheBareJsonFormOfAPrivateMessageNamesItsPeer)
{
    // The thirteen members a clean-up cursor keeps, plus the one it adds.
    const V2TimMessage anchor = V2TimMessage::fromJson(message(R"({
        "message_conv_type": 1, "message_conv_id": "u9", "message_msg_id": "m1",
        "message_sender": "u9", "message_sender_tiny_id": 5, "message_receiver_tiny_id": 6,
        "message_client_time": 1700000000, "message_server_time": 1700000001,
        "message_is_from_self": false, "message_platform": 0, "message_status": 2,
        "message_seq": 12, "message_rand": 99, "message_risk_type_identified": 0
    })"));
    // The text has no member for the peer: conversation type 1 makes the conversation id "u9" the
    // user id, and the group id stays absent.
    EXPECT_EQ(anchor.userID(), QStringLiteral("u9"));
    EXPECT_FALSE(anchor.groupID());
    EXPECT_EQ(anchor.seq(), 12);
    EXPECT_EQ(anchor.random(), 99);

    // With type 2 the same member gives the group id instead.
    const V2TimMessage group(message(R"({"message_conv_type": 2, "message_conv_id": "g1"})"));
    EXPECT_EQ(group.groupID(), QStringLiteral("g1"));
    EXPECT_FALSE(group.userID());
}

TEST(JsonModelTest, ConversationMembersReadByName)
{
    const V2TimConversation c(message(R"({
        "conversation_id": "group_g1", "conversation_type": 2, "conversation_group_id": "g1",
        "conversation_unread_count": 4, "conversation_is_pinned": true,
        "conversation_group_at_info_list": [{"seq": 3, "at_type": 1}, "x"],
        "conversation_last_message": {"message_msg_id": "m7"}
    })"));
    EXPECT_EQ(c.type(), V2TIM_GROUP);
    EXPECT_EQ(c.unreadCount(), 4);
    EXPECT_EQ(c.isPinned(), true);
    ASSERT_TRUE(c.groupAtInfoList());
    // The string "x" is dropped, leaving one entry of two.
    ASSERT_EQ(c.groupAtInfoList()->size(), 1);
    EXPECT_EQ(c.groupAtInfoList()->first().atType(), V2TIM_AT_ME);
    EXPECT_EQ(c.lastMessage()->msgID(), QStringLiteral("m7"));
    EXPECT_FALSE(c.orderKey());
}

} // namespace
