// The control's world changes behind the Messages tab, through real HTTP:
// ending a friendship, removing or losing a member, dissolving a group and
// messages from other accounts, each seen by the IM side as a device sees it.
#include "imsdk/model/model_keys.h"
#include "imsdk/wire/im_wire.h"
#include "tests/standin/standin_im_device.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinMessagesControl : public StandinSocial
{
protected:
    // Sends the request with no phone, so no account stands behind it. The accounts concerned are
    // named by phone in the body instead.
    HttpResult control(const QByteArray &method, const QString &path, const json &body)
    {
        return call({}, {method, path, body, {}, {}, {}});
    }
    // Looks up the world's numeric id for the group. The IM service knows the same group by the
    // constant, so tests use one or the other depending on the side they ask.
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    QString hikePath(const QString &rest)
    {
        return QStringLiteral("/control/chat-groups/%1/%2").arg(hike()).arg(rest);
    }
    // Turns a QString into the std::string that the JSON bodies are built from.
    static std::string phone(const QString &p) { return p.toStdString(); }
    // The conversation of `id` in the list, or null.
    static json conversation(const json &list, const QString &id)
    {
        for (const json &c : list) {
            if (c[imkeys::conversation::id] == id.toStdString())
                return c;
        }
        // Becomes a JSON null, which callers test with is_null().
        return nullptr;
    }
};

TEST_F(StandinMessagesControl, AnEndedFriendshipReachesBothGuardFeeds)
{
    ASSERT_EQ(control("POST", "/control/friendships/end",
                      {{"phone", phone(kStarPhone)}, {"other_phone", phone(kMaplePhone)}})
                  .status,
              200);
    // Each row is the feed's owner and the peer it should name, so the second is the first turned
    // round.
    const std::pair<QString, QString> sides[] = {{kStarPhone, kMaplePhone},
                                                 {kMaplePhone, kStarPhone}};
    for (const auto &[self, peer] : sides) {
        // after_id=0 reads the feed from its start. Exactly one entry is expected, so the
        // friendship that existed before has left no event of its own.
        const json items =
            get(self, "/api/v1/me/c2c-conversation-guards?after_id=0").data()["items"];
        ASSERT_EQ(items.size(), 1u) << self.toStdString();
        EXPECT_EQ(items[0]["event_type"], "terminated");
        EXPECT_EQ(items[0]["peer_user_id"], idOf(peer));
        EXPECT_EQ(items[0]["peer_im_user_id"], imIdOf(peer).toStdString());
        // The event carries the epoch of the relation that ended, here the first.
        EXPECT_EQ(items[0]["relation_epoch"], 1);
    }
    // The friend list follows at once.
    const json friends = get(kStarPhone, "/api/v1/friends?limit=50").data()["items"];
    for (const json &f : friends)
        EXPECT_NE(f["friend_user_id"], idOf(kMaplePhone));
}

TEST_F(StandinMessagesControl, AMessageFromAnotherAccountTopsTheListWithItsUnreadCount)
{
    // Logged in before the messages are sent, so that the device collects the events they cause.
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    ASSERT_TRUE(star.loggedIn());
    const QString chat = QStringLiteral("c2c_") + imIdOf(kMaplePhone);
    // sent is also the unread count expected after each message, as the device never reads the
    // chat.
    for (int sent = 1; sent <= 2; ++sent) {
        const HttpResult reply = control("POST", "/control/messages",
                                         {{"from_phone", phone(kMaplePhone)},
                                          {"to_phone", phone(kStarPhone)},
                                          {"text", "在吗"}});
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        const json list = star.conversations();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0][imkeys::conversation::id], chat.toStdString());
        EXPECT_EQ(list[0][imkeys::conversation::unreadCount], sent);
    }
    // The first message creates the conversation and the second changes it, so each event comes
    // once.
    EXPECT_EQ(star.events(imwire::event::newConversation).size(), 1u);
    EXPECT_EQ(star.events(imwire::event::conversationChanged).size(), 1u);
    EXPECT_FALSE(star.events(imwire::event::newMessage).empty());
}

TEST_F(StandinMessagesControl, AGroupMessageCanMentionTheAccountOrEveryone)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    const QString chat = QStringLiteral("group_") + standin::kDemoHikeGroupId;
    // Names a single member. The group id is sent as a number here and as a string in the next
    // message; both forms are accepted.
    ASSERT_EQ(control("POST", "/control/messages",
                      {{"from_phone", phone(kMomoPhone)},
                       {"chat_group_id", hike()},
                       {"text", "@星河旅人 出发时间定了吗"},
                       {"at_phones", {phone(kStarPhone)}}})
                  .status,
              200);
    ASSERT_EQ(control("POST", "/control/messages",
                      {{"from_phone", phone(kMaplePhone)},
                       {"chat_group_id", QString::number(hike()).toStdString()},
                       {"text", "大家注意天气"},
                       {"at_all", true}})
                  .status,
              200);
    const json found = conversation(star.conversations(), chat);
    ASSERT_FALSE(found.is_null());
    // Two messages from two members are unread, and each left its own mention entry: one for the
    // account, one for everyone.
    EXPECT_EQ(found[imkeys::conversation::unreadCount], 2);
    EXPECT_EQ(found[imkeys::conversation::groupAtInfoList].size(), 2u);
}

TEST_F(StandinMessagesControl, MessagesThatCannotBeSentAreRefusedWithTheEnvelope)
{
    // An unknown sender or group is 404, but an unknown phone among at_phones is 400, as is a
    // group id that is not a number. Sending to oneself and sending empty text are refused too.
    const struct
    {
        json body;
        int status;
    } refused[] = {
        {{{"from_phone", phone(kMaplePhone)}, {"text", "hi"}}, 400}, // no target
        {{{"from_phone", phone(kMaplePhone)},
          {"to_phone", phone(kStarPhone)},
          {"chat_group_id", hike()},
          {"text", "hi"}},
         400}, // two targets
        {{{"from_phone", phone(kMaplePhone)}, {"to_phone", phone(kMaplePhone)}, {"text", "hi"}},
         400},
        {{{"from_phone", phone(kMaplePhone)}, {"to_phone", phone(kStarPhone)}, {"text", ""}}, 400},
        {{{"from_phone", "13899999999"}, {"to_phone", phone(kStarPhone)}, {"text", "hi"}}, 404},
        {{{"from_phone", phone(kShopPhone)}, {"chat_group_id", hike()}, {"text", "hi"}},
         403}, // not a member
        {{{"from_phone", phone(kMomoPhone)}, {"chat_group_id", "../1"}, {"text", "hi"}}, 400},
        {{{"from_phone", phone(kMomoPhone)}, {"chat_group_id", 999999}, {"text", "hi"}}, 404},
        {{{"from_phone", phone(kMomoPhone)},
          {"chat_group_id", hike()},
          {"text", "hi"},
          {"at_phones", {"13899999999"}}},
         400},
    };
    for (const auto &c : refused) {
        const HttpResult reply = control("POST", "/control/messages", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body.dump();
        // A code above 0 shows that the refusal came with the JSON envelope and not as a bare
        // status.
        EXPECT_GT(reply.code(), 0) << c.body.dump();
    }
}

TEST_F(StandinMessagesControl, ARemovedMemberLosesTheGroupOnBothSides)
{
    // The removed member's own device must be connected beforehand, as it is the one expected to
    // hear of the removal.
    StandinImDevice momo(server->imService(), imIdOf(kMomoPhone));
    const HttpResult removed =
        control("POST", hikePath("member-removals"), {{"phone", phone(kMomoPhone)}});
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_EQ(removed.data()["status"], "removed");
    // The membership is kept in the world and marked as removed, whereas the IM service has no
    // role left for the account. Both sides have to change in the one call.
    EXPECT_EQ(world().social.groups.member(hike(), idOf(kMomoPhone))->status,
              QStringLiteral("removed"));
    EXPECT_FALSE(server->imService()
                     .groupMemberRole(standin::kDemoHikeGroupId, imIdOf(kMomoPhone))
                     .has_value());
    const auto events = momo.events(imwire::event::groupEvent);
    ASSERT_FALSE(events.empty());
    // The latest event counts; earlier ones may be in the list as well.
    EXPECT_EQ(events.back()["kind"], "memberKicked");
    // Once gone, there is nobody to remove.
    EXPECT_EQ(control("POST", hikePath("member-removals"), {{"phone", phone(kMomoPhone)}}).status,
              404);
}

TEST_F(StandinMessagesControl, AMemberLeavesTheGroup)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    // The hike group will not do here: the star account owns it, and removing an owner is refused
    // with 404.
    const qint64 coffee = groupId(standin::kDemoCoffeeGroupId);
    const HttpResult left =
        control("POST", QStringLiteral("/control/chat-groups/%1/member-removals").arg(coffee),
                {{"phone", phone(kStarPhone)}, {"how", "left"}});
    // "how" set to left selects both the stored status and the event, quitFromGroup. Without it,
    // as in the test before, the status is removed and the event memberKicked.
    ASSERT_EQ(left.status, 200) << left.body.toStdString();
    EXPECT_EQ(world().social.groups.member(coffee, idOf(kStarPhone))->status,
              QStringLiteral("left"));
    const auto events = star.events(imwire::event::groupEvent);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["kind"], "quitFromGroup");
}

TEST_F(StandinMessagesControl, ADissolvedGroupIsGoneForEveryMember)
{
    // Watches as an ordinary member, since the end of a group must reach more than its owner.
    StandinImDevice maple(server->imService(), imIdOf(kMaplePhone));
    const HttpResult dissolved = control("POST", hikePath("dissolution"), json::object());
    ASSERT_EQ(dissolved.status, 200) << dissolved.body.toStdString();
    // Neither side deletes the group. The world and the IM service both still return it, marked as
    // ended.
    EXPECT_TRUE(world().social.groups.find(hike())->isDissolved());
    EXPECT_TRUE(server->imService().groupSnapshot(standin::kDemoHikeGroupId)->dismissed);
    const auto events = maple.events(imwire::event::groupEvent);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["kind"], "groupDismissed");
    // A group already dissolved is treated as not found, so the call cannot be repeated with
    // success.
    EXPECT_EQ(control("POST", hikePath("dissolution"), json::object()).status, 404);
}

TEST_F(StandinMessagesControl, GroupChangesRefuseBadInputWithTheEnvelope)
{
    // Ids and fields that cannot be read give 400. Well-formed requests for a group or member that
    // cannot be acted on give 404, and that includes the owner.
    const struct
    {
        QString path;
        json body;
        int status;
    } refused[] = {
        {hikePath("member-removals"), {{"phone", phone(kStarPhone)}}, 404}, // the owner
        {hikePath("member-removals"), {{"phone", phone(kShopPhone)}}, 404}, // not a member
        {hikePath("member-removals"), {{"phone", phone(kMomoPhone)}, {"how", "kicked"}}, 400},
        {hikePath("member-removals"), json::object(), 400},
        {QStringLiteral("/control/chat-groups/abc/member-removals"),
         {{"phone", phone(kMomoPhone)}},
         400},
        {QStringLiteral("/control/chat-groups/999999/dissolution"), json::object(), 404},
        {hikePath("management-sync"), {{"mode", "later"}}, 400},
    };
    for (const auto &c : refused) {
        // The sync path is called with PUT and the others with POST, so the method is chosen by
        // how the path ends.
        const HttpResult reply = control(c.path.endsWith("sync") ? "PUT" : "POST", c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.path.toStdString() << " " << c.body.dump();
        EXPECT_GT(reply.code(), 0);
    }
    // After all the refusals the group is still active.
    EXPECT_TRUE(world().social.groups.find(hike())->isActive());
}

} // namespace
