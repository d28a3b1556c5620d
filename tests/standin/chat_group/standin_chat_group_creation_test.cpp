/*
 * Exercises the creation of a chat group in two steps, where the service first reserves a name, an
 * IM group id and a short-lived grant, and the owner's client then makes the IM group itself. The
 * grant travels in the IM group's introduction, which is how the service later recognises the
 * group as its own. A group stays disabled until the owner confirms it, or until a recovery
 * request finds the IM group already made. The fixture helpers follow that order: create, make the
 * IM group, then confirm or recover. Their authorization argument is the data of a create or
 * recover reply, and a test clock decides when a grant runs out.
 */
#include "imsdk/sdk/v2tim_error_codes.h"
#include "account/user_json.h"
#include "tests/standin/standin_im_device.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Star is the owner throughout: create() and makeImGroup() act as Star, while confirm() and
// recover() take a phone so that tests can also try them as an invitee.
class StandinChatGroupCreation : public StandinSocial
{
protected:
    static json friendInvitee(qint64 userId)
    {
        return {{"user_id", userId}, {"source_type", "friend"}};
    }
    json invitees()
    {
        // Two invitees plus the owner make the three members that the generated name and
        // member_count report. The order matters too, since the reply's list of IM user ids is
        // compared with it.
        return json::array({friendInvitee(idOf(kMaplePhone)), friendInvitee(idOf(kMomoPhone))});
    }
    // The default key is new on each call, so two plain calls make two groups. Passing the same
    // key again turns the second call into a retry of the first.
    HttpResult create(const json &body, const QString &key = newKey())
    {
        return call(kStarPhone, {"POST", "/api/v1/chat-groups", body, key, {}, {}});
    }
    HttpResult confirm(const QString &phone, qint64 id, const std::string &providerGroupId)
    {
        return call(phone,
                    {"PUT",
                     QStringLiteral("/api/v1/chat-groups/%1/client-creation-confirmation").arg(id),
                     json{{"provider_group_id", providerGroupId}},
                     {},
                     {},
                     {}});
    }
    HttpResult recover(const QString &phone, qint64 id)
    {
        // Sends neither a body nor a key: the group id in the path is enough for the service to
        // choose between a new grant and completing the group.
        return call(phone,
                    {"POST",
                     QStringLiteral("/api/v1/chat-groups/%1/client-creation-authorization").arg(id),
                     {},
                     {},
                     {},
                     {}});
    }
    // What the client does with a grant: make the IM group, introduced by it.
    int makeImGroup(const json &authorization, const QString &grant)
    {
        QStringList members;
        for (const json &id : authorization["initial_member_im_user_ids"])
            members.append(QString::fromStdString(id.get<std::string>()));
        // Going straight to the service skips the grant check that a device's creation passes, so
        // even a forged grant returns 0 here. That lets a test put a wrongly introduced IM group
        // in place and see confirm() refuse it.
        return server->imService()
            .createGroupAs(imIdOf(kStarPhone),
                           QString::fromStdString(authorization["provider_group_id"]),
                           QString::fromStdString(authorization["provider_group_type"]),
                           QString::fromStdString(authorization["provider_group_name"]), members,
                           QStringLiteral("orvat:cg:") + grant)
            .code;
    }
    // The same, from the owner's own device, as the app does: the creation
    // passes the service's grant check.
    int makeImGroupFromDevice(StandinImDevice &device, const json &authorization,
                              const QString &grant)
    {
        Json members = Json::array();
        for (const json &id : authorization["initial_member_im_user_ids"])
            members.push_back({{"user_id", id}, {"role", 200}});
        // The ids, type and name are passed on exactly as the service authorized them; the grant
        // goes in behind the same introduction prefix as in makeImGroup().
        const Json params = {{"group_id", authorization["provider_group_id"]},
                             {"group_type", authorization["provider_group_type"]},
                             {"group_name", authorization["provider_group_name"]},
                             {"introduction", "orvat:cg:" + grant.toStdString()},
                             {"member_list", members}};
        return device.call(QStringLiteral("createGroup"), params).code;
    }
    static QString grantOf(const HttpResult &result)
    {
        // Works only on a reply that carries a grant, because get() throws on null. Retried and
        // completed replies have a null grant, so tests check that field directly.
        return QString::fromStdString(result.data()["creation_grant"].get<std::string>());
    }
};

TEST_F(StandinChatGroupCreation, TheServiceNamesTheGroupAndHandsOutItsGrantOnce)
{
    const QString key = newKey();
    const json body = {{"initial_invitees", invitees()}};
    const HttpResult created = create(body, key);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const json &data = created.data();
    EXPECT_GT(data["id"].get<qint64>(), 0);
    // Counts the owner as well: Star and two invitees give 3.
    EXPECT_EQ(data["name"], "群聊(3人)");
    EXPECT_EQ(data["provider_group_name"], "群聊(3人)");
    EXPECT_EQ(data["creation_status"], "client_create_authorized");
    EXPECT_EQ(data["provider_group_type"], "Public");
    EXPECT_TRUE(QString::fromStdString(data["provider_group_id"]).startsWith("@TGS#"));
    // Holds the invitees alone. The owner is left out here although member_count below includes
    // them.
    EXPECT_EQ(data["initial_member_im_user_ids"],
              json({imIdOf(kMaplePhone).toStdString(), imIdOf(kMomoPhone).toStdString()}));
    EXPECT_EQ(data["code_delivery"], "initial");
    EXPECT_EQ(grantOf(created).size(), 48);
    // The grant lives for ten minutes, 10 * 60 * 1000 = 600000 ms. The exact comparison works
    // because the test clock is moved by advance() and does not run on between the request and
    // this line.
    EXPECT_EQ(data["creation_expires_at"], standin::isoUtc(clock->epochMillis() + 10 * 60 * 1000));
    EXPECT_EQ(data["status"], "disabled");
    EXPECT_EQ(data["client_creation_pending"], true);
    EXPECT_EQ(data["can_enter_chat"], false);
    EXPECT_EQ(data["member_count"], 3);

    // A retry after a lost answer gets the same group, but not the grant again.
    const HttpResult retried = create(body, key);
    // The same key and body lead back to the reserved group, so a client that lost the first
    // answer does not leave a second group behind. The grant itself has to come from recover().
    EXPECT_EQ(retried.data()["id"], data["id"]);
    EXPECT_EQ(retried.data()["provider_group_id"], data["provider_group_id"]);
    EXPECT_TRUE(retried.data()["creation_grant"].is_null());
    EXPECT_EQ(retried.data()["code_delivery"], "not_recoverable");
    // The demo world starts with four groups, so five means that the two requests made one group
    // between them.
    EXPECT_EQ(world().social.groups.all().size(), 5);

    // Until its IM group exists only the owner sees it, without an IM id,
    // though a lookup by the reserved IM id finds it.
    const qint64 id = data["id"];
    const json mine = get(kStarPhone, "/api/v1/me/chat-groups").data()["items"];
    ASSERT_EQ(mine.size(), 3u);
    // The new group comes last, after the two that Star already had.
    EXPECT_EQ(mine[2]["group_status"], "disabled");
    EXPECT_TRUE(mine[2]["provider_group_id"].is_null());
    // The id contains '@' and '#', and a bare '#' would end the query string, so it has to be
    // encoded. The query asks for active groups, yet the owner still gets the pending one back.
    const QString byImId = "/api/v1/me/chat-groups?status=active&limit=1&provider_group_id=" +
                           encoded(QString::fromStdString(data["provider_group_id"]));
    EXPECT_EQ(get(kStarPhone, byImId).data()["items"][0]["id"], id);
    // Maple is invited, but until the group is confirmed the lookup is empty for her and the
    // detail answers 404, as if it did not exist.
    EXPECT_TRUE(get(kMaplePhone, byImId).data()["items"].empty());
    EXPECT_EQ(get(kMaplePhone, QStringLiteral("/api/v1/chat-groups/%1").arg(id)).status, 404);
}

TEST_F(StandinChatGroupCreation, ConfirmingChecksTheImGroupWasMadeWithTheGrant)
{
    const HttpResult created = create({{"initial_invitees", invitees()}});
    ASSERT_EQ(created.status, 200);
    const qint64 id = created.data()["id"];
    const std::string imId = created.data()["provider_group_id"];
    // The id is right, but no IM group stands behind it yet, so this is a conflict that a later
    // confirmation can get past.
    EXPECT_EQ(confirm(kStarPhone, id, imId).status, 409); // not made yet
    EXPECT_EQ(confirm(kStarPhone, id, "@TGS#other").status, 409);
    EXPECT_EQ(confirm(kMaplePhone, id, imId).status, 404); // only the owner confirms

    ASSERT_EQ(makeImGroup(created.data(), grantOf(created)), 0);
    // The spaces around the id are deliberate: the service has to trim it before comparing.
    const HttpResult confirmed = confirm(kStarPhone, id, " " + imId + " ");
    ASSERT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    EXPECT_EQ(confirmed.data()["status"], "active");
    // Confirming must be repeatable, because a client that lost the answer will send it again.
    EXPECT_EQ(confirm(kStarPhone, id, imId).status, 200); // again: nothing more to do

    // Confirmation opens the group to the owner and both invitees at once, with no step of their
    // own to take.
    for (const QString &phone : {kStarPhone, kMaplePhone, kMomoPhone}) {
        const json detail = get(phone, QStringLiteral("/api/v1/chat-groups/%1").arg(id)).data();
        EXPECT_EQ(detail["status"], "active") << phone.toStdString();
        EXPECT_EQ(detail["provider_group_id"], imId);
        EXPECT_EQ(detail["can_enter_chat"], true) << phone.toStdString();
        EXPECT_EQ(detail["client_creation_pending"], false);
    }
    const json mine = get(kMaplePhone, "/api/v1/me/chat-groups").data()["items"];
    EXPECT_EQ(mine[mine.size() - 1]["id"], id);

    // An IM group introduced by another grant is not this group's.
    const HttpResult other = create({{"initial_invitees", invitees()}});
    // Succeeds because makeImGroup() bypasses the grant check, which leaves the confirmation below
    // as the check under test. The id matches there, so the 409 comes from the introduction.
    ASSERT_EQ(makeImGroup(other.data(), QStringLiteral("forged")), 0);
    EXPECT_EQ(confirm(kStarPhone, other.data()["id"], other.data()["provider_group_id"]).status,
              409);
}

TEST_F(StandinChatGroupCreation, RecoveryGivesANewGrantOrTheCompletedGroup)
{
    const HttpResult created = create({{"initial_invitees", invitees()}});
    const qint64 id = created.data()["id"];
    // An invitee gets 404, the same answer as for confirming, so neither request reveals the
    // pending group.
    EXPECT_EQ(recover(kMaplePhone, id).status, 404);

    // Eleven minutes is one past the grant's ten.
    advance(std::chrono::minutes(11)); // the first grant has run out
    const HttpResult renewed = recover(kStarPhone, id);
    ASSERT_EQ(renewed.status, 200) << renewed.body.toStdString();
    EXPECT_EQ(renewed.data()["id"], id);
    EXPECT_EQ(renewed.data()["creation_status"], "client_create_authorized");
    EXPECT_EQ(renewed.data()["code_delivery"], "initial");
    // Recovery issues a fresh grant for the same group instead of repeating the old one, and its
    // ten minutes count from the recovery.
    EXPECT_NE(grantOf(renewed), grantOf(created));
    EXPECT_EQ(renewed.data()["creation_expires_at"],
              standin::isoUtc(clock->epochMillis() + 10 * 60 * 1000));

    // The owner made the IM group but never said so: the next recovery finds
    // it and completes the group.
    ASSERT_EQ(makeImGroup(renewed.data(), grantOf(renewed)), 0);
    // No confirm() has been sent. The IM group carries the renewed grant, so recovery completes
    // the group and has no further grant to hand out.
    const HttpResult completed = recover(kStarPhone, id);
    EXPECT_EQ(completed.data()["creation_status"], "client_create_completed");
    EXPECT_TRUE(completed.data()["creation_grant"].is_null());
    EXPECT_EQ(completed.data()["status"], "active");
    EXPECT_EQ(completed.data()["can_enter_chat"], true);
}

TEST_F(StandinChatGroupCreation, TheInviteesAreCheckedBeforeAnythingIsMade)
{
    // Invitees taken from a managed group must name that group, and the owner has to manage it.
    // Star manages the hike group but not the coffee group, so the two entries end in 200 and 403
    // below.
    const json hikeMember = {{"user_id", idOf(kLetterPhone)},
                             {"source_type", "managed_group"},
                             {"source_chat_group_id", groupId(standin::kDemoHikeGroupId)}};
    const json coffeeMember = {{"user_id", idOf(kMomoPhone)},
                               {"source_type", "managed_group"},
                               {"source_chat_group_id", groupId(standin::kDemoCoffeeGroupId)}};
    // The picture was uploaded by Maple, so Star may not use it as the avatar and the request
    // using it gets 400.
    const QString foreignAsset = world().media.add(idOf(kMaplePhone), "chat_group_avatar",
                                                   "image/png", QByteArray("png"), 0);
    const struct
    {
        // Each row changes one thing about an otherwise acceptable request, so its status can be
        // put down to that change. The name row is refused because the service names the group
        // itself.
        json body;
        int status;
    } cases[] = {
        {{{"initial_invitees", json::array({friendInvitee(idOf(kMaplePhone))})}}, 400}, // too few
        {{{"initial_invitees",
           json::array({friendInvitee(idOf(kMaplePhone)), friendInvitee(idOf(kShopPhone))})}},
         403}, // not a friend
        {{{"initial_invitees",
           json::array({friendInvitee(idOf(kMaplePhone)), friendInvitee(idOf(kRestrictedPhone))})}},
         404},
        {{{"initial_invitees", invitees()}, {"name", "自己起名"}}, 400},
        {{{"initial_invitees", invitees()}, {"avatar_asset_id", foreignAsset.toStdString()}}, 400},
        {{{"initial_invitees", json::array({friendInvitee(idOf(kMaplePhone)), coffeeMember})}},
         403}, // star does not manage coffee
        {{{"initial_invitees", json::array({friendInvitee(idOf(kMomoPhone)), hikeMember})}}, 200},
    };
    // create() takes a new key for each row, so no row is answered as a retry of an earlier one.
    for (const auto &c : cases)
        EXPECT_EQ(create(c.body).status, c.status) << c.body.dump();
    // Four demo groups and the one from the final row, the only one expected to succeed. The six
    // refused rows must leave nothing behind.
    EXPECT_EQ(world().social.groups.all().size(), 5);
}

} // namespace

TEST_F(StandinChatGroupCreation, TheImServiceMakesAGroupOnlyOnceForItsOwnLiveGrant)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    StandinImDevice maple(server->imService(), imIdOf(kMaplePhone));
    // Two groups are pending for the same owner at once, which gives a real, unexpired grant that
    // belongs to the wrong group.
    const HttpResult first = create({{"initial_invitees", invitees()}});
    const HttpResult second = create({{"initial_invitees", invitees()}});
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    json crossed = second.data();
    const struct
    {
        const char *what;
        StandinImDevice *device;
        json authorization;
        QString grant;
        // The code expected from the IM service, where 0 would mean that the group was made.
        int code;
    } refusals[] = {
        {"another group's grant", &star, first.data(), grantOf(second), kGroupCreationRefusal},
        {"a forged grant", &star, first.data(), QStringLiteral("forged"), kGroupCreationRefusal},
        {"the grant from a member's device", &maple, first.data(), grantOf(first),
         kGroupCreationRefusal},
    };
    // These attempts run before the proper one on purpose: a refusal must not use up the grant, as
    // the creation after the loop still needs it.
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(makeImGroupFromDevice(*c.device, c.authorization, c.grant), c.code);
    }
    // The same authorization and grant as in the last refusal, now from the owner's device. The
    // device was the only thing wrong there.
    EXPECT_EQ(makeImGroupFromDevice(star, first.data(), grantOf(first)), 0);
    const qint64 id = first.data()["id"];
    const std::string imId = first.data()["provider_group_id"];
    EXPECT_EQ(confirm(kStarPhone, id, imId).status, 200);

    // Spent, also after the IM group is gone again (the service keeps its id
    // taken, or the gate refuses the used grant: either way nothing is made).
    ASSERT_EQ(server->imService().recycleGroup(QString::fromStdString(imId)).code, 0);
    // Checked as non-zero and not as one fixed code, since either of the two reasons above may
    // answer first.
    EXPECT_NE(makeImGroupFromDevice(star, first.data(), grantOf(first)), 0);

    // A grant past its time makes nothing; a recovered one does.
    advance(std::chrono::minutes(11));
    // This grant was never used and was issued before the clock moved, so its age of eleven
    // minutes is what refuses it.
    EXPECT_EQ(makeImGroupFromDevice(star, second.data(), grantOf(second)), kGroupCreationRefusal);
    // The recovery keeps the group and its IM id and replaces the grant, so the same device
    // succeeds without a new create().
    const HttpResult renewed = recover(kStarPhone, second.data()["id"]);
    EXPECT_EQ(makeImGroupFromDevice(star, renewed.data(), grantOf(renewed)), 0);
}

TEST_F(StandinChatGroupCreation, ControlsMakeProvisioningAndLostRepliesHappen)
{
    // An invitee's IM account still being set up: nothing is made, and the
    // same request with the same key goes through once it is ready.
    const HttpResult status = call(kStarPhone, {"POST",
                                                "/control/im-session-status",
                                                json{{"phone", kMaplePhone.toStdString()},
                                                     {"account_status", "provisioning"},
                                                     {"retry_after_seconds", 5}},
                                                {},
                                                {},
                                                {}});
    ASSERT_EQ(status.status, 200) << status.body.toStdString();
    // Kept for both create() calls. The waiting answer must not be stored as the final one for
    // this key, or the second call could never go through.
    const QString key = newKey();
    const HttpResult waiting = create({{"initial_invitees", invitees()}}, key);
    ASSERT_EQ(waiting.status, 200) << waiting.body.toStdString();
    EXPECT_EQ(waiting.data()["creation_status"], "account_provisioning");
    // One of the two invitees is enough to hold back the whole group.
    EXPECT_EQ(waiting.data()["pending_account_count"], 1);
    // Still the four demo groups: the wait reserves nothing.
    EXPECT_EQ(world().social.groups.all().size(), 4);
    call(kStarPhone, {"POST",
                      "/control/im-session-status",
                      json{{"phone", kMaplePhone.toStdString()}, {"account_status", "active"}},
                      {},
                      {},
                      {}});
    const HttpResult created = create({{"initial_invitees", invitees()}}, key);
    EXPECT_EQ(created.data()["creation_status"], "client_create_authorized");

    // The device hears a time-out although the group was made.
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    // With created set to true, the IM group is really made and only the device's answer is
    // replaced, here by a time-out.
    const HttpResult control =
        call(kStarPhone, {"POST",
                          "/control/im/group-creation-outcome",
                          json{{"phone", kStarPhone.toStdString()}, {"created", true}},
                          {},
                          {},
                          {}});
    ASSERT_EQ(control.status, 200) << control.body.toStdString();
    EXPECT_EQ(makeImGroupFromDevice(star, created.data(), grantOf(created)), ERR_SDK_TIMEOUT);
    const qint64 id = created.data()["id"];
    // The client cannot tell this time-out from a real failure, so it asks for recovery. The
    // service finds the IM group with its grant and completes it, where a missing group would have
    // brought a new grant.
    EXPECT_EQ(recover(kStarPhone, id).data()["creation_status"], "client_create_completed");
}
