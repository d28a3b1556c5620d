/*
 * Follows accounts into and out of chat groups: joining or applying, invitations, invite codes,
 * managers' decisions and the dissolution of a group. The fixture's helpers send the API requests,
 * and the checks compare what the API reports with what the IM service holds, since the two can
 * differ for a while. Some tests also reach into world() to set up a state or to read event
 * sequences. The numbers and list positions they expect rest on the demo data, such as the two
 * applications already waiting in the hike group, so changing that data changes these results.
 * Time moves only through advance, which the delay and expiry checks depend on.
 */
#include "imsdk/sdk/v2tim_constants.h"
#include "chat_group/group_membership.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinChatGroupJoining : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }     // approval, star owns
    qint64 coffee() { return groupId(standin::kDemoCoffeeGroupId); } // open, maple owns
    qint64 chat() { return groupId(standin::kDemoChatGroupId); }     // open, momo owns
    qint64 boardGame() { return groupId(standin::kDemoBoardGameGroupId); }

    // Without a body this is a plain join, and with one it can carry an application_message for a
    // group that takes applications. The slot where invite passes its key stays empty here.
    HttpResult join(const QString &phone, qint64 group, std::optional<json> body = {})
    {
        return call(phone, {"PUT",
                            QStringLiteral("/api/v1/chat-groups/%1/membership").arg(group),
                            body,
                            {},
                            {},
                            {}});
    }
    HttpResult leave(const QString &phone, qint64 group)
    {
        return call(phone, {"DELETE",
                            QStringLiteral("/api/v1/chat-groups/%1/membership").arg(group),
                            {},
                            {},
                            {},
                            {}});
    }
    // The default key is made anew on each call, so two calls count as separate requests. Pass the
    // same key twice to test a retry.
    HttpResult invite(const QString &phone, qint64 group, const json &invitees,
                      const QString &key = newKey())
    {
        return call(phone, {"POST",
                            QStringLiteral("/api/v1/chat-groups/%1/invitations").arg(group),
                            json{{"invitees", invitees}},
                            key,
                            {},
                            {}});
    }
    static json friendInvitee(qint64 userId)
    {
        return {{"user_id", userId}, {"source_type", "friend"}};
    }
    // Takes the provider's group id and asks the IM service directly, whereas membership takes the
    // numeric id and asks the API. Use both where the two sides may disagree.
    bool inImGroup(const QString &providerGroupId, const QString &phone)
    {
        return server->imService().groupMemberRole(providerGroupId, imIdOf(phone)).has_value();
    }
    // Gives the state as this phone sees it in the group detail. The conversion to std::string
    // throws if the status is not text, so a missing status cannot pass for a state.
    std::string membership(const QString &phone, qint64 group)
    {
        return get(phone, QStringLiteral("/api/v1/chat-groups/%1").arg(group))
            .data()["membership"]["status"];
    }
    // Counts what waits for this account: applications to groups it manages and invitations it has
    // yet to answer. Tests mostly compare it with an earlier reading, because the demo data
    // already adds to it.
    qint64 groupNotices(const QString &phone)
    {
        return get(phone, "/api/v1/message-center/summary").data()["group_notification_count"];
    }
};

TEST_F(StandinChatGroupJoining, AnOpenGroupLetsInAtOnceAnApprovalGroupTakesAnApplication)
{
    const HttpResult joined = join(kStarPhone, chat());
    ASSERT_EQ(joined.status, 200) << joined.body.toStdString();
    EXPECT_EQ(joined.data()["membership_status"], "active");
    // The IM side follows a moment later: the chat opens once a read finds it done.
    const QString detail = QStringLiteral("/api/v1/chat-groups/%1").arg(chat());
    // The API already calls the member active, yet the IM group does not have them, and
    // can_enter_chat must follow the IM side.
    EXPECT_FALSE(inImGroup(standin::kDemoChatGroupId, kStarPhone));
    EXPECT_EQ(get(kStarPhone, detail).data()["can_enter_chat"], false);
    EXPECT_EQ(get(kStarPhone, detail).data()["membership"]["provider_sync_status"], "pending");
    // Stops one millisecond short of the delay, then takes the last one, so the pair fixes the
    // exact moment: still closed at delay - 1, open at delay.
    advance(std::chrono::milliseconds(standin::kSelfJoinImSyncDelayMs - 1));
    EXPECT_EQ(get(kStarPhone, detail).data()["can_enter_chat"], false);
    EXPECT_FALSE(inImGroup(standin::kDemoChatGroupId, kStarPhone));
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(get(kStarPhone, detail).data()["can_enter_chat"], true);
    EXPECT_TRUE(inImGroup(standin::kDemoChatGroupId, kStarPhone));
    EXPECT_EQ(join(kStarPhone, chat()).data()["membership_status"], "active"); // again: no change

    // Star and Maple both manage the hike group, so one application must raise the count of each
    // by one.
    const qint64 before = groupNotices(kStarPhone);
    const qint64 mapleBefore = groupNotices(kMaplePhone);
    const HttpResult applied =
        join(kNewcomerPhone, hike(), json{{"application_message", " 我也想去 "}});
    ASSERT_EQ(applied.status, 200);
    EXPECT_EQ(applied.data()["membership_status"], "pending");
    EXPECT_FALSE(inImGroup(standin::kDemoHikeGroupId, kNewcomerPhone));
    EXPECT_EQ(membership(kNewcomerPhone, hike()), "pending");
    EXPECT_EQ(groupNotices(kStarPhone), before + 1);
    EXPECT_EQ(groupNotices(kMaplePhone), mapleBefore + 1);
    // Its managers see it, plain members do not.
    const QString applications =
        QStringLiteral("/api/v1/chat-groups/%1/join-applications?status=pending").arg(hike());
    const json items = get(kMaplePhone, applications).data()["items"];
    ASSERT_EQ(items.size(), 3u);
    // The message was sent with a space at each end and comes back without them. Index 2 is the
    // new application, listed after the two from the demo data.
    EXPECT_EQ(items[2]["application_message"], "我也想去");
    EXPECT_EQ(items[2]["request_source"], "self");
    EXPECT_EQ(get(kMomoPhone, applications).status, 403);

    // Withdrawing it, then leaving an open group.
    EXPECT_EQ(leave(kNewcomerPhone, hike()).data()["membership_status"], "canceled");
    EXPECT_EQ(membership(kNewcomerPhone, hike()), "none");
    EXPECT_EQ(groupNotices(kStarPhone), before);
    EXPECT_EQ(leave(kStarPhone, chat()).status, 200);
    EXPECT_FALSE(inImGroup(standin::kDemoChatGroupId, kStarPhone));
    // A second leave finds no membership and gives 404. The owner is a member but may not leave,
    // hence 409, and must still be in the IM group afterwards.
    EXPECT_EQ(leave(kStarPhone, chat()).status, 404);
    const HttpResult owner = leave(kStarPhone, hike());
    EXPECT_EQ(owner.status, 409);
    EXPECT_TRUE(inImGroup(standin::kDemoHikeGroupId, kStarPhone));
    // Star already owns this group, yet the answer is the code for bad input: a message of 101
    // characters is refused whoever sends it.
    EXPECT_EQ(join(kStarPhone, hike(), json{{"application_message", std::string(101, 'a')}}).code(),
              40001);
}

TEST_F(StandinChatGroupJoining, AFullGroupTakesNobodyMore)
{
    // This is a copy, so the new limit takes effect only through update. Lowering the limit to 3
    // fills the group with the members it already has, and nobody needs to be added.
    standin::ChatGroupRecord group = *world().social.groups.find(coffee());
    group.memberLimit = 3;
    world().social.groups.update(group);
    const HttpResult full = join(kNewcomerPhone, coffee());
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(full.message(), "群成员已满");
    // The owner's invitation meets the same limit as a join, and the refusal must leave no trace
    // on the IM side.
    EXPECT_EQ(
        invite(kMaplePhone, coffee(), json::array({friendInvitee(idOf(kLetterPhone))})).status,
        409);
    EXPECT_FALSE(inImGroup(standin::kDemoCoffeeGroupId, kLetterPhone));
}

TEST_F(StandinChatGroupJoining, InviteesJoinAtOnceOrWaitForTheManagers)
{
    // An open group lets invitees in at once, and each hears of it.
    const qint64 letterEvents = world().socialEvents.latest(idOf(kLetterPhone));
    const HttpResult direct =
        invite(kMaplePhone, coffee(), json::array({friendInvitee(idOf(kLetterPhone))}));
    ASSERT_EQ(direct.status, 200) << direct.body.toStdString();
    ASSERT_EQ(direct.data()["items"].size(), 1u);
    EXPECT_EQ(direct.data()["items"][0]["status"], "active");
    // No application id, because in an open group there is nothing for a manager to decide.
    EXPECT_TRUE(direct.data()["items"][0]["application_id"].is_null());
    EXPECT_TRUE(inImGroup(standin::kDemoCoffeeGroupId, kLetterPhone));
    EXPECT_EQ(world().socialEvents.latest(idOf(kLetterPhone)), letterEvents + 1);
    EXPECT_EQ(world().socialEvents.find(idOf(kLetterPhone), letterEvents + 1)->eventType,
              QStringLiteral("group.approved"));

    // An approval group makes an application of a manager's invitee too; the
    // other managers hear of it, the inviter does not.
    world().friendships.befriend(idOf(kStarPhone), idOf(kQingPhone), 0);
    // Qing already has an application waiting here in the demo data. Canceling it first means the
    // pending state checked below can only come from Star's invitation. The result of pendingOf is
    // dereferenced, so that application must exist.
    world().social.joinApplications.setStatus(
        world().social.joinApplications.pendingOf(hike(), idOf(kQingPhone))->id, "canceled", 0);
    const qint64 starEvents = world().socialEvents.latest(idOf(kStarPhone));
    const qint64 mapleEvents = world().socialEvents.latest(idOf(kMaplePhone));
    const HttpResult managed =
        invite(kStarPhone, hike(), json::array({friendInvitee(idOf(kQingPhone))}));
    ASSERT_EQ(managed.status, 200) << managed.body.toStdString();
    ASSERT_EQ(managed.data()["items"].size(), 1u);
    EXPECT_EQ(managed.data()["items"][0]["status"], "pending");
    EXPECT_FALSE(managed.data()["items"][0]["application_id"].is_null());
    EXPECT_FALSE(inImGroup(standin::kDemoHikeGroupId, kQingPhone));
    EXPECT_EQ(membership(kQingPhone, hike()), "pending");
    // Star sent the invitation, so Star's sequence must stand still while Maple's moves on by
    // exactly one.
    EXPECT_EQ(world().socialEvents.latest(idOf(kStarPhone)), starEvents);
    EXPECT_EQ(world().socialEvents.latest(idOf(kMaplePhone)), mapleEvents + 1);
    EXPECT_EQ(world().socialEvents.find(idOf(kMaplePhone), mapleEvents + 1)->eventType,
              QStringLiteral("group.application"));

    // A plain member's invitee waits for them; those already in are left out.
    world().friendships.befriend(idOf(kMomoPhone), idOf(kNewcomerPhone), 0);
    const QString key = newKey();
    const json invitees =
        json::array({friendInvitee(idOf(kNewcomerPhone)), friendInvitee(idOf(kMaplePhone))});
    const HttpResult waiting = invite(kMomoPhone, hike(), invitees, key);
    ASSERT_EQ(waiting.status, 200) << waiting.body.toStdString();
    // Two people were named but Maple is already a member, so one item comes back and the request
    // as a whole still succeeds.
    ASSERT_EQ(waiting.data()["items"].size(), 1u);
    const json &pending = waiting.data()["items"][0];
    EXPECT_EQ(pending["status"], "pending");
    EXPECT_EQ(pending["invitee_user_id"], idOf(kNewcomerPhone));
    EXPECT_FALSE(pending["application_id"].is_null());
    EXPECT_EQ(membership(kNewcomerPhone, hike()), "pending");
    // The same key and body must give back the first answer in full, with the same invitation and
    // application ids.
    EXPECT_EQ(invite(kMomoPhone, hike(), invitees, key).data(), waiting.data()); // a retry

    // The invitee cannot answer it; the managers decide.
    const qint64 invitationId = pending["id"];
    // An invitation that carries an application id waits for the managers, so the invitee's accept
    // is a conflict. One whose application_id is null is the invitee's to answer.
    EXPECT_EQ(call(kNewcomerPhone,
                   {"POST",
                    QStringLiteral("/api/v1/chat-group-invitations/%1/decisions").arg(invitationId),
                    json{{"decision", "accept"}},
                    newKey(),
                    {},
                    {}})
                  .status,
              409);
    const qint64 applicationId = pending["application_id"];
    const HttpResult approved =
        call(kMaplePhone, {"POST",
                           QStringLiteral("/api/v1/chat-groups/%1/join-applications/%2/decisions")
                               .arg(hike())
                               .arg(applicationId),
                           json{{"decision", "approve"}},
                           newKey(),
                           {},
                           {}});
    ASSERT_EQ(approved.status, 200) << approved.body.toStdString();
    EXPECT_EQ(approved.data()["status"], "approved");
    EXPECT_EQ(approved.data()["request_source"], "member_invite");
    EXPECT_TRUE(inImGroup(standin::kDemoHikeGroupId, kNewcomerPhone));
    // Approving the application also moves the invitation behind it to active. The newcomer's
    // invitation comes first in this list, ahead of Momo's earlier one from the demo data.
    const json outgoing =
        get(kMomoPhone, "/api/v1/me/chat-group-invitations?direction=outgoing").data()["items"];
    EXPECT_EQ(outgoing[0]["status"], "active");
    EXPECT_EQ(outgoing[0]["counterpart_nickname"], nullptr); // the newcomer has no name yet

    // All rows go to the hike group. A 403 means that this inviter may not bring in that person,
    // and a 400 that the list itself is wrong: the inviter's own id, the same person twice, nobody
    // at all, or a friend given with a source group. Momo is already a member, but naming Momo
    // twice is still refused and not quietly left out.
    const struct
    {
        QString phone;
        json invitees;
        int status;
    } refused[] = {
        {kMomoPhone, json::array({friendInvitee(idOf(kShopPhone))}), 403}, // not a friend
        {kMomoPhone,
         json::array({{{"user_id", idOf(kQingPhone)},
                       {"source_type", "managed_group"},
                       {"source_chat_group_id", coffee()}}}),
         403}, // plain members invite friends only
        {kStarPhone,
         json::array({{{"user_id", idOf(kShopPhone)},
                       {"source_type", "managed_group"},
                       {"source_chat_group_id", coffee()}}}),
         403}, // star does not manage coffee
        {kStarPhone, json::array({friendInvitee(idOf(kStarPhone))}), 400},
        {kStarPhone,
         json::array({friendInvitee(idOf(kMomoPhone)), friendInvitee(idOf(kMomoPhone))}), 400},
        {kStarPhone, json::array(), 400},
        {kStarPhone,
         json::array({{{"user_id", idOf(kMomoPhone)},
                       {"source_type", "friend"},
                       {"source_chat_group_id", coffee()}}}),
         400},
        {kShopPhone, json::array({friendInvitee(idOf(kStarPhone))}), 403}, // not in the group
    };
    for (const auto &c : refused)
        EXPECT_EQ(invite(c.phone, hike(), c.invitees).status, c.status) << c.invitees.dump();
}

TEST_F(StandinChatGroupJoining, AnInvitationWaitingForTheInviteeIsAnsweredOrWithdrawn)
{
    // The demo data holds exactly one invitation waiting for Star, from Shop to the board game
    // group. The test relies on it and does not make its own.
    const json incoming =
        get(kStarPhone, "/api/v1/me/chat-group-invitations?direction=incoming&status=pending")
            .data()["items"];
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0]["chat_group_name"], "桌游夜");
    EXPECT_EQ(incoming[0]["counterpart_nickname"], "周末探店");
    EXPECT_TRUE(incoming[0]["application_id"].is_null());
    const qint64 id = incoming[0]["id"];
    const QString decisions = QStringLiteral("/api/v1/chat-group-invitations/%1/decisions").arg(id);
    const qint64 before = groupNotices(kStarPhone);

    // Shop sent the invitation and owns the group, but for answering it gets 404, as if the
    // invitation did not exist. The failed try must leave it pending for Star's accept below.
    EXPECT_EQ(call(kShopPhone, {"POST", decisions, json{{"decision", "accept"}}, newKey(), {}, {}})
                  .status,
              404); // only the invitee answers
    const QString key = newKey();
    const HttpResult accepted =
        call(kStarPhone, {"POST", decisions, json{{"decision", "accept"}}, key, {}, {}});
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "active");
    EXPECT_EQ(membership(kStarPhone, boardGame()), "active");
    EXPECT_TRUE(inImGroup(standin::kDemoBoardGameGroupId, kStarPhone));
    // A pending invitation counts for its invitee, so answering it takes exactly one off.
    EXPECT_EQ(groupNotices(kStarPhone), before - 1);
    // The same decision again (same key) answers the same; another is refused.
    EXPECT_EQ(
        call(kStarPhone, {"POST", decisions, json{{"decision", "accept"}}, key, {}, {}}).data(),
        accepted.data());
    EXPECT_EQ(call(kStarPhone, {"POST", decisions, json{{"decision", "reject"}}, newKey(), {}, {}})
                  .status,
              409);
    EXPECT_EQ(call(kShopPhone, {"DELETE",
                                QStringLiteral("/api/v1/chat-group-invitations/%1").arg(id),
                                {},
                                newKey(),
                                {},
                                {}})
                  .status,
              409); // answered already

    // A fresh one is withdrawn by the inviter.
    const auto fresh = world().social.invitations.add(boardGame(), idOf(kShopPhone),
                                                      idOf(kMomoPhone), std::nullopt, "pending", 0);
    // The new invitation went straight into the store as pending and without an application id, so
    // it waits for Momo and its inviter can still take it back.
    const HttpResult withdrawn =
        call(kShopPhone, {"DELETE",
                          QStringLiteral("/api/v1/chat-group-invitations/%1").arg(fresh.id),
                          {},
                          newKey(),
                          {},
                          {}});
    ASSERT_EQ(withdrawn.status, 200);
    EXPECT_EQ(withdrawn.data()["status"], "canceled");
    // Once withdrawn it can no longer be accepted, even by the right invitee.
    EXPECT_EQ(call(kMomoPhone,
                   {"POST",
                    QStringLiteral("/api/v1/chat-group-invitations/%1/decisions").arg(fresh.id),
                    json{{"decision", "accept"}},
                    newKey(),
                    {},
                    {}})
                  .status,
              409);
    // A direction is required and must be a known one, and the status must be too: %20x decodes to
    // a space and an x, which is no status.
    for (const char *query : {"", "?direction=sideways", "?direction=incoming&status=%20x"})
        EXPECT_EQ(
            get(kStarPhone, QStringLiteral("/api/v1/me/chat-group-invitations") + query).code(),
            40001)
            << query;
}

TEST_F(StandinChatGroupJoining, AnInviteCodeIsShownOnceAndLetsInUntilItRunsOut)
{
    // The invite code and dissolution paths are written with underscores, while the other group
    // paths use hyphens.
    const QString path = QStringLiteral("/api/v1/chat_groups/%1/invite_codes").arg(coffee());
    // 86400 seconds is one day, and one use is enough for a single redemption, so the second one
    // below fails for lack of uses and not of time.
    const json body = {{"expires_in_seconds", 86400}, {"max_uses", 1}};
    EXPECT_EQ(call(kStarPhone, {"POST", path, body, newKey(), {}, {}}).status, 403); // a member
    const QString key = newKey();
    const HttpResult created = call(kMaplePhone, {"POST", path, body, key, {}, {}});
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    EXPECT_EQ(created.data()["code_delivery"], "initial");
    // Kept from the first answer, the one place where the code can be read; the redemptions below
    // need it.
    const std::string code = created.data()["invite_code"];
    EXPECT_EQ(code.size(), 10u);
    // A retry learns that the code cannot be shown again.
    const HttpResult retried = call(kMaplePhone, {"POST", path, body, key, {}, {}});
    EXPECT_EQ(retried.data()["code_delivery"], "not_recoverable");
    EXPECT_TRUE(retried.data()["invite_code"].is_null());
    // The equal expiry shows that the retry speaks of the code made first and did not make
    // another.
    EXPECT_EQ(retried.data()["expires_at"], created.data()["expires_at"]);
    // One value is wrong in each body: 30 seconds is too short a life, 0 uses would let nobody in,
    // and the last gives the seconds as text.
    for (const json &bad : {json{{"expires_in_seconds", 30}, {"max_uses", 1}},
                            json{{"expires_in_seconds", 86400}, {"max_uses", 0}},
                            json{{"expires_in_seconds", "86400"}, {"max_uses", 1}}})
        EXPECT_EQ(call(kMaplePhone, {"POST", path, bad, newKey(), {}, {}}).code(), 40001)
            << bad.dump();

    const auto redeem = [&](const QString &phone, const std::string &text) {
        return call(phone, {"POST",
                            "/api/v1/chat_group_invite_codes/redemptions",
                            json{{"invite_code", text}},
                            newKey(),
                            {},
                            {}});
    };
    // Ten characters, as long as a real code, so it is refused for being unknown and not for its
    // length.
    EXPECT_EQ(redeem(kNewcomerPhone, "NOSUCHCODE").status, 404);
    const HttpResult redeemed = redeem(kNewcomerPhone, code);
    ASSERT_EQ(redeemed.status, 200) << redeemed.body.toStdString();
    EXPECT_EQ(redeemed.data()["membership_status"], "active");
    EXPECT_EQ(redeemed.data()["chat_group_id"], coffee());
    EXPECT_TRUE(inImGroup(standin::kDemoCoffeeGroupId, kNewcomerPhone));
    // The newcomer took the only use. A spent code gives the same 404 as an unknown one.
    EXPECT_EQ(redeem(kLetterPhone, code).status, 404); // used up
    // It lasts a day.
    const HttpResult daily = call(
        kMaplePhone,
        {"POST", path, json{{"expires_in_seconds", 86400}, {"max_uses", 100}}, newKey(), {}, {}});
    // 25 hours is past the 24 the code lasts, and 100 uses leave plenty over, so only its age can
    // explain the 404.
    advance(std::chrono::hours(25));
    EXPECT_EQ(redeem(kLetterPhone, daily.data()["invite_code"]).status, 404);
}

TEST_F(StandinChatGroupJoining, ManagersDecideApplicationsOnce)
{
    const QString list =
        QStringLiteral("/api/v1/chat-groups/%1/join-applications?status=pending").arg(hike());
    const json pending = get(kStarPhone, list).data()["items"];
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]["nickname"], "阿青");
    EXPECT_EQ(pending[1]["request_source"], "member_invite");
    // Makes a new key for each call, so a second decision on the same application is judged afresh
    // and not answered as a retry.
    const auto decide = [&](const QString &phone, qint64 id, const char *decision) {
        return call(phone, {"POST",
                            QStringLiteral("/api/v1/chat-groups/%1/join-applications/%2/decisions")
                                .arg(hike())
                                .arg(id),
                            json{{"decision", decision}},
                            newKey(),
                            {},
                            {}});
    };
    const qint64 qing = pending[0]["id"];
    const qint64 shop = pending[1]["id"];
    // The refused tries come first and must change nothing: the application has to be still open
    // for Star's reject to work.
    EXPECT_EQ(decide(kMomoPhone, qing, "approve").status, 403);
    EXPECT_EQ(decide(kStarPhone, qing, "maybe").code(), 40001);
    EXPECT_EQ(decide(kStarPhone, qing, "reject").data()["status"], "rejected");
    EXPECT_FALSE(inImGroup(standin::kDemoHikeGroupId, kQingPhone));
    // A decision is final, so turning a rejection into an approval is a conflict.
    EXPECT_EQ(decide(kStarPhone, qing, "approve").status, 409);
    // Both accept here and approve in the joining test lead to the status approved.
    EXPECT_EQ(decide(kMaplePhone, shop, "accept").data()["status"], "approved");
    EXPECT_TRUE(inImGroup(standin::kDemoHikeGroupId, kShopPhone));
    // The invitation it came from follows it.
    EXPECT_EQ(get(kMomoPhone, "/api/v1/me/chat-group-invitations?direction=outgoing")
                  .data()["items"][0]["status"],
              "active");
    // One application was rejected and one approved, so neither is pending and the list is empty.
    EXPECT_EQ(get(kStarPhone, list).data()["items"].size(), 0u);
    EXPECT_EQ(groupNotices(kStarPhone), 1); // the invitation to 桌游夜 is left
    EXPECT_EQ(decide(kStarPhone, 999999, "approve").status, 404);
}

TEST_F(StandinChatGroupJoining, DissolvingNeedsTheOwnersTokenAndEndsTheImGroup)
{
    const QString path = QStringLiteral("/api/v1/chat_groups/%1/dissolutions").arg(hike());
    // The token comes from the group detail as the owner sees it.
    const std::string token = get(kStarPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()))
                                  .data()["dissolution"]["confirmation_token"];
    // Maple manages the group and sends the right token, so the 403 shows that the token is not
    // enough without being the owner. The owner with a wrong token gets 409. Both tries come
    // before the real one, because success ends the group.
    EXPECT_EQ(
        call(kMaplePhone, {"POST", path, json{{"confirmation_token", token}}, newKey(), {}, {}})
            .status,
        403);
    EXPECT_EQ(
        call(kStarPhone, {"POST", path, json{{"confirmation_token", "stale"}}, newKey(), {}, {}})
            .status,
        409);
    const HttpResult dissolved =
        call(kStarPhone, {"POST", path, json{{"confirmation_token", token}}, newKey(), {}, {}});
    ASSERT_EQ(dissolved.status, 200) << dissolved.body.toStdString();
    // The IM service still knows the group after it ends and marks it as dismissed, so the
    // snapshot can be read.
    EXPECT_TRUE(server->imService().groupSnapshot(standin::kDemoHikeGroupId)->dismissed);

    // Former members still learn what became of it; others find nothing.
    const HttpResult seen = get(kMomoPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()));
    EXPECT_EQ(seen.data()["status"], "dissolved");
    EXPECT_EQ(seen.data()["can_enter_chat"], false);
    // Shop had only an application waiting here and was never a member, so the group is not found
    // for it.
    EXPECT_EQ(get(kShopPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike())).status, 404);
    for (const QString &phone : {kStarPhone, kMomoPhone}) {
        const HttpResult mine = get(phone, "/api/v1/me/chat-groups");
        for (const json &group : mine.data()["items"])
            EXPECT_NE(group["id"], hike());
    }
    // The two waiting applications drop out of the count, which leaves the one invitation to the
    // board game group: 3 - 2 = 1.
    EXPECT_EQ(groupNotices(kStarPhone), 1); // its applications no longer count
    // For someone who was never in it, joining a dissolved group gives the same 404 as one that
    // does not exist.
    EXPECT_EQ(join(kNewcomerPhone, hike()).status, 404);
}

} // namespace
