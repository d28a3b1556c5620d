/*
 * Plays the other side of a social exchange through the /control routes, which take phone numbers
 * and need no signed-in account. Each test sends a control request and then looks for its effect
 * where users and the client would meet it: the ordinary HTTP routes, the world's stores or the
 * simulated IM service. The fixture switches the routes on before the server is set up. Several
 * tests end with refusals that depend on the state their earlier success left behind, such as a
 * second answer to the same request, so the order of steps matters.
 */
#include "imsdk/sdk/v2tim_error_codes.h"
#include "account/user_json.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinSocialControl : public StandinSocial
{
protected:
    void SetUp() override
    {
        // The switch is set ahead of the base SetUp. A test that changes it afterwards has to call
        // restart() as well.
        controlEnabled = true;
        StandinSocial::SetUp();
    }
    // The empty phone sends the request without an account, and no Origin header goes along. A
    // request that needs headers has to use call() directly.
    HttpResult control(const QByteArray &method, const QString &path, const json &body)
    {
        return call({}, {method, path, body, {}, {}, {}});
    }
    json summary(const QString &phone)
    {
        return get(phone, "/api/v1/message-center/summary").data();
    }
    // Control paths take the numeric group id, whereas the demo constant is the id on the IM side.
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
};

TEST_F(StandinSocialControl, IsServedOnlyWhenAskedFor)
{
    // Clearing the switch and restarting takes the routes away altogether, so a well-formed
    // request finds nothing and gets 404 rather than a refusal.
    controlEnabled = false;
    restart();
    EXPECT_EQ(control("POST", "/control/system-notices",
                      {{"phone", kStarPhone.toStdString()}, {"title", "t"}, {"summary", "s"}})
                  .status,
              404);
}

TEST_F(StandinSocialControl, RefusesWebPages)
{
    // The body is a valid one, so the Origin header is what brings the 403. Browsers add that
    // header to cross-origin posts, which keeps a page open in a browser from driving the control.
    const HttpResult fromPage =
        call({}, {"POST",
                  "/control/system-notices",
                  json{{"phone", kStarPhone.toStdString()}, {"title", "t"}, {"summary", "s"}},
                  {},
                  {},
                  {{"Origin", "https://example.com"}}});
    EXPECT_EQ(fromPage.status, 403);
}

TEST_F(StandinSocialControl, AnotherAccountSendsAFriendRequest)
{
    // The seed may already hold requests for this account, so the test checks a rise of one and
    // not a fixed count.
    const qint64 before = summary(kMaplePhone)["incoming_friend_request_count"];
    const HttpResult sent = control("POST", "/control/friend-requests",
                                    {{"from_phone", kQingPhone.toStdString()},
                                     {"to_phone", kMaplePhone.toStdString()},
                                     {"message", "一起打羽毛球吗"}});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(summary(kMaplePhone)["incoming_friend_request_count"], before + 1);
    // Taking the first item expects the new request to lead the list.
    const json listed =
        get(kMaplePhone, "/api/v1/friend_requests?direction=incoming").data()["items"][0];
    EXPECT_EQ(listed["counterpart_nickname"], "阿青");
    EXPECT_EQ(listed["request_message"], "一起打羽毛球吗");
    // The page begins at 0 and asks for ten events, so last() is the new one as long as the
    // account has no more than ten in all.
    EXPECT_EQ(world().socialEvents.after(idOf(kMaplePhone), 0, 10).items.last().destination,
              QStringLiteral("friend_requests"));

    // Each row has its own status: an unknown sender is 404, two accounts that are friends already
    // are 409 and a body without from_phone is 400.
    const struct
    {
        json body;
        int status;
    } refused[] = {
        {{{"from_phone", "13899999999"}, {"to_phone", kMaplePhone.toStdString()}}, 404},
        {{{"from_phone", kMomoPhone.toStdString()}, {"to_phone", kMaplePhone.toStdString()}},
         409}, // friends already
        {{{"to_phone", kMaplePhone.toStdString()}}, 400},
    };
    for (const auto &c : refused)
        EXPECT_EQ(control("POST", "/control/friend-requests", c.body).status, c.status)
            << c.body.dump();
}

TEST_F(StandinSocialControl, AnotherAccountAnswersAFriendRequest)
{
    // 星河旅人 asked 阿青, who accepts through the control.
    const json body = {{"phone", kQingPhone.toStdString()},
                       {"from_phone", kStarPhone.toStdString()},
                       {"decision", "accept"}};
    // The feed position is noted first, so that the size check below counts events from this
    // acceptance alone.
    const qint64 eventsBefore = world().socialEvents.latest(idOf(kStarPhone));
    const HttpResult accepted = control("POST", "/control/friend-requests/decisions", body);
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "accepted");
    EXPECT_TRUE(world().friendships.areFriends(idOf(kStarPhone), idOf(kQingPhone)));
    const auto events = world().socialEvents.after(idOf(kStarPhone), eventsBefore, 10);
    ASSERT_EQ(events.items.size(), 1);
    // The event goes to the account that asked, since the one accepting knows already.
    EXPECT_EQ(events.items[0].eventType, QStringLiteral("friend.accepted"));
    EXPECT_EQ(
        get(kStarPhone, "/api/v1/friend_requests?direction=outgoing").data()["items"][0]["status"],
        "accepted");

    // Nothing pending any more, and a decision must be one of the two.
    EXPECT_EQ(control("POST", "/control/friend-requests/decisions", body).status, 404);
    // The request is settled by now, yet this answers 400 and not 404: the decision is checked
    // before a pending request is looked for.
    json odd = body;
    odd["decision"] = "maybe";
    EXPECT_EQ(control("POST", "/control/friend-requests/decisions", odd).status, 400);
}

TEST_F(StandinSocialControl, AGroupsNoticeChangesAndAMemberIsMuted)
{
    const HttpResult changed =
        control("PATCH", QStringLiteral("/control/chat-groups/%1").arg(hike()),
                {{"pinned_notice", "改到周日出发"}});
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    const json detail =
        get(kMomoPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike())).data();
    EXPECT_EQ(detail["pinned_notice"], "改到周日出发");
    EXPECT_EQ(detail["version"], 2);
    // The notice lives in two places, the group's record and the IM group's notification. The
    // control has to change both.
    EXPECT_EQ(server->imService().groupSnapshot(standin::kDemoHikeGroupId)->notification,
              QStringLiteral("改到周日出发"));

    const QString mute =
        QStringLiteral("/control/chat-groups/%1/mutes/%2").arg(hike()).arg(kMomoPhone);
    ASSERT_EQ(control("PUT", mute, {{"minutes", 60}}).status, 200);
    // Asks the server anew on each call, so one lambda serves before and after a change.
    const auto muted = [&] {
        return get(kMomoPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()))
            .data()["membership"]["mute_until"];
    };
    // 60 minutes are 3,600,000 ms on the test clock. The exact match needs that clock to stand
    // still between the request and this line.
    EXPECT_EQ(muted(), standin::isoUtc(clock->epochMillis() + 60 * 60 * 1000));
    ASSERT_EQ(control("PUT", mute, {{"minutes", 0}}).status, 200);
    EXPECT_TRUE(muted().is_null());

    // A negative length is a bad body. A target that cannot be muted is reported as not found,
    // whether it is the owner, an outsider or someone in an unknown group.
    const struct
    {
        QString path;
        json body;
        int status;
    } refused[] = {
        {mute, {{"minutes", -1}}, 400},
        {QStringLiteral("/control/chat-groups/%1/mutes/%2").arg(hike()).arg(kStarPhone),
         {{"minutes", 5}},
         404}, // the owner
        {QStringLiteral("/control/chat-groups/%1/mutes/%2").arg(hike()).arg(kShopPhone),
         {{"minutes", 5}},
         404}, // not a member
        {QStringLiteral("/control/chat-groups/999999/mutes/%1").arg(kMomoPhone),
         {{"minutes", 5}},
         404},
    };
    for (const auto &c : refused)
        EXPECT_EQ(control("PUT", c.path, c.body).status, c.status) << c.path.toStdString();
    EXPECT_EQ(control("PATCH", QStringLiteral("/control/chat-groups/%1").arg(hike()),
                      {{"join_policy", "closed"}})
                  .status,
              400);
}

TEST_F(StandinSocialControl, AMutedMemberCannotWriteInTheGroupUntilTheMuteEnds)
{
    // Sends straight into the IM service as Momo and returns its code, 0 meaning success. This
    // shows that a mute is enforced there and not merely listed in the group's detail.
    const auto write = [&] {
        SimOutgoingMessage m;
        m.sender = imIdOf(kMomoPhone);
        m.groupId = standin::kDemoHikeGroupId;
        m.elements.push_back(simTextElement(QStringLiteral("我还能说话吗")));
        return server->imService().sendMessageAs(m).code;
    };
    const QString mute =
        QStringLiteral("/control/chat-groups/%1/mutes/%2").arg(hike()).arg(kMomoPhone);
    ASSERT_EQ(write(), 0);

    // Far beyond what a timer can wait in one go.
    const QDateTime until = QDateTime::fromMSecsSinceEpoch(clock->epochMillis(), Qt::UTC)
                                .addDays(40)
                                .toOffsetFromUtc(8 * 3600);
    // The end is sent with a +08:00 offset and comes back in UTC, so the comparison is between
    // instants and not between the texts sent and received.
    const HttpResult muted =
        control("PUT", mute, {{"until", until.toString(Qt::ISODate).toStdString()}});
    ASSERT_EQ(muted.status, 200) << muted.body.toStdString();
    EXPECT_EQ(muted.data()["mute_until"], standin::isoUtc(until.toMSecsSinceEpoch()));
    EXPECT_EQ(write(), ERR_SVR_GROUP_SHUTUP_DENY);
    // 40 days are 3,456,000,000 ms, more than the 2,147,483,647 a signed 32-bit millisecond timer
    // can hold. Stopping one second short shows that the mute does not end early, and the next
    // second shows that it ends right at its time.
    advance(std::chrono::hours(24 * 40) - std::chrono::seconds(1));
    EXPECT_EQ(write(), ERR_SVR_GROUP_SHUTUP_DENY);
    advance(std::chrono::seconds(1));
    EXPECT_EQ(write(), 0);

    // Lifted early through the control, the IM side follows at once.
    ASSERT_EQ(control("PUT", mute, {{"minutes", 30}}).status, 200);
    EXPECT_EQ(write(), ERR_SVR_GROUP_SHUTUP_DENY);
    ASSERT_EQ(control("PUT", mute, {{"minutes", 0}}).status, 200);
    EXPECT_EQ(write(), 0);

    // Every row is a 400. An end must be a readable time in the future with an offset, and it
    // cannot be combined with minutes, as the two would name different ends.
    const struct
    {
        json body;
    } refused[] = {
        {{{"until", "2020-01-01T00:00:00+08:00"}}}, // in the past
        {{{"until", "2099-01-01T00:00:00"}}},       // no offset
        {{{"until", "明天"}}},
        {{{"until", "2099-01-01T00:00:00Z"}, {"minutes", 5}}},
    };
    for (const auto &c : refused)
        EXPECT_EQ(control("PUT", mute, c.body).status, 400) << c.body.dump();
}

TEST_F(StandinSocialControl, NoticesAndApplicationsArriveInTheCounters)
{
    // Both counters are compared with this snapshot. The application counts for Star because Star
    // owns the group.
    const json before = summary(kStarPhone);
    ASSERT_EQ(control("POST", "/control/system-notices",
                      {{"phone", kStarPhone.toStdString()},
                       {"title", "活动提醒"},
                       {"summary", "周末徒步报名开始了"}})
                  .status,
              200);
    ASSERT_EQ(control("POST",
                      QStringLiteral("/control/chat-groups/%1/join-applications").arg(hike()),
                      {{"phone", kNewcomerPhone.toStdString()}, {"message", "带我一个"}})
                  .status,
              200);
    const json after = summary(kStarPhone);
    EXPECT_EQ(after["system_message_unread_count"],
              before["system_message_unread_count"].get<int>() + 1);
    EXPECT_EQ(after["group_notification_count"], before["group_notification_count"].get<int>() + 1);
    EXPECT_EQ(control("POST",
                      QStringLiteral("/control/chat-groups/%1/join-applications").arg(hike()),
                      {{"phone", kMomoPhone.toStdString()}})
                  .status,
              409); // a member already
}

TEST_F(StandinSocialControl, AFriendshipEndsForBothSides)
{
    ASSERT_EQ(
        control("POST", "/control/friendships/end",
                {{"phone", kStarPhone.toStdString()}, {"other_phone", kMaplePhone.toStdString()}})
            .status,
        200);
    // The guard is asked in both directions, since ending the friendship from one side must close
    // the chat for the other too.
    EXPECT_TRUE(world().c2cGuards.isTerminated(idOf(kStarPhone), idOf(kMaplePhone)));
    EXPECT_TRUE(world().c2cGuards.isTerminated(idOf(kMaplePhone), idOf(kStarPhone)));
    // The same request again finds no friendship to end.
    EXPECT_EQ(
        control("POST", "/control/friendships/end",
                {{"phone", kStarPhone.toStdString()}, {"other_phone", kMaplePhone.toStdString()}})
            .status,
        404);
}

} // namespace
