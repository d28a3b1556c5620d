/*
 * Exercises the control endpoint that makes a chat group invitation between two accounts named by
 * phone number. A test posts through invite, then reads the effect back where an account or the IM
 * side would meet it: the invitation lists, the invitee's event sequence, the group detail and the
 * IM member list. The invitation that results is an ordinary one, so the invitee accepts it and
 * the inviter withdraws it through the normal API under their own phones. The last test changes
 * one thing at a time in a request that would otherwise work and checks the status of the refusal.
 */
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Invitations the invitee answers, made the way another account's client
// would make them, through the control.
class StandinChatGroupInvitationControl : public StandinSocial
{
protected:
    qint64 boardGame() { return groupId(standin::kDemoBoardGameGroupId); } // shop owns it

    // The calling phone is left empty because the body names both sides, so the inviter comes from
    // from_phone and not from the caller. groupId is raw json so that a test can send text or 0
    // where a number belongs.
    HttpResult invite(const QString &from, const QString &to, json groupId,
                      StandinHttp::Headers headers = {})
    {
        return call({}, {"POST",
                         "/control/chat-group-invitations",
                         json{{"from_phone", from.toStdString()},
                              {"to_phone", to.toStdString()},
                              {"chat_group_id", std::move(groupId)}},
                         {},
                         {},
                         std::move(headers)});
    }
    // The query is appended as it stands after the question mark, so the caller must pass it
    // already encoded.
    json invitations(const QString &phone, const char *query)
    {
        return get(phone, QStringLiteral("/api/v1/me/chat-group-invitations?") +
                              QString::fromLatin1(query))
            .data()["items"];
    }
    // Matches on the id alone and gives false for an empty list, so a test can check one
    // invitation whatever else the account has in its list.
    static bool lists(const json &items, qint64 id)
    {
        for (const json &item : items) {
            if (item["id"] == id)
                return true;
        }
        return false;
    }
};

TEST_F(StandinChatGroupInvitationControl, TheInviteeIsToldAnswersAndBecomesAMemberOfTheImGroup)
{
    // Read before inviting, because the checks below are relative: if the latest event was 4, the
    // invitation must be number 5 and asking again must leave it at 5.
    const qint64 events = world().socialEvents.latest(idOf(kLetterPhone));
    const HttpResult sent = invite(kShopPhone, kLetterPhone, boardGame());
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    const json invitation = sent.data();
    const qint64 id = invitation["id"];
    EXPECT_TRUE(invitation["application_id"].is_null()) << "the invitee answers it";
    EXPECT_EQ(invitation["status"], "pending");
    EXPECT_EQ(invitation["chat_group_id"], boardGame());
    EXPECT_EQ(invitation["counterpart_nickname"], "周末探店");
    EXPECT_EQ(invitation["inviter_user_id"], idOf(kShopPhone));
    EXPECT_EQ(invitation["invitee_user_id"], idOf(kLetterPhone));

    // One event in the invitee's own sequence, pointing at the invitations.
    ASSERT_EQ(world().socialEvents.latest(idOf(kLetterPhone)), events + 1);
    const auto event = world().socialEvents.find(idOf(kLetterPhone), events + 1);
    // Stops the test here when there is no such event, since the lines below dereference it.
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->eventType, QStringLiteral("group.invitation"));
    EXPECT_EQ(event->destination, QStringLiteral("group_invitations"));
    EXPECT_EQ(event->groupId, std::optional<qint64>(boardGame()));
    EXPECT_TRUE(event->notify);

    // Asked again, the waiting invitation is answered unchanged and nobody is told twice.
    EXPECT_EQ(invite(kShopPhone, kLetterPhone, boardGame()).data(), invitation);
    EXPECT_EQ(world().socialEvents.latest(idOf(kLetterPhone)), events + 1);

    EXPECT_TRUE(lists(invitations(kLetterPhone, "direction=incoming&status=pending"), id));
    EXPECT_TRUE(lists(invitations(kShopPhone, "direction=outgoing"), id));
    EXPECT_FALSE(lists(invitations(kShopPhone, "direction=incoming"), id));

    const HttpResult accepted =
        call(kLetterPhone, {"POST",
                            QStringLiteral("/api/v1/chat-group-invitations/%1/decisions").arg(id),
                            json{{"decision", "accept"}},
                            newKey(),
                            {},
                            {}});
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    const json detail =
        get(kLetterPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(boardGame())).data();
    EXPECT_EQ(detail["membership"]["status"], "active");
    EXPECT_EQ(detail["can_enter_chat"], true) << "the chat is usable at once";
    // Asks the IM service itself, by the provider's group id and not the numeric one. The clock is
    // not moved after accepting, so the member must be there at once.
    EXPECT_TRUE(server->imService()
                    .groupMemberRole(standin::kDemoBoardGameGroupId, imIdOf(kLetterPhone))
                    .has_value());
    EXPECT_FALSE(lists(invitations(kLetterPhone, "direction=incoming&status=pending"), id));
    EXPECT_EQ(invite(kShopPhone, kLetterPhone, boardGame()).status, 409) << "a member now";
}

TEST_F(StandinChatGroupInvitationControl, TheInviterWithdrawsWhatTheControlMade)
{
    const HttpResult sent = invite(kShopPhone, kMomoPhone, boardGame());
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    const qint64 id = sent.data()["id"];
    const HttpResult withdrawn =
        call(kShopPhone, {"DELETE",
                          QStringLiteral("/api/v1/chat-group-invitations/%1").arg(id),
                          {},
                          newKey(),
                          {},
                          {}});
    ASSERT_EQ(withdrawn.status, 200) << withdrawn.body.toStdString();
    EXPECT_EQ(withdrawn.data()["status"], "canceled");
    EXPECT_FALSE(lists(invitations(kMomoPhone, "direction=incoming&status=pending"), id));
    // A withdrawn invitation does not stand in the way of a new one.
    const HttpResult again = invite(kShopPhone, kMomoPhone, boardGame());
    ASSERT_EQ(again.status, 200);
    // A different id shows that a new invitation was made and the canceled one was not revived.
    EXPECT_NE(again.data()["id"], id);
}

TEST_F(StandinChatGroupInvitationControl, RefusesWhatNoClientCouldSend)
{
    // Each row differs in one value from shop inviting letter to the board game group, so its
    // status can only come from that value. A group id of the wrong form (text or 0) gives 400,
    // while the well-formed 987654, which matches no group, gives 404.
    const struct
    {
        const char *what;
        QString from;
        QString to;
        json group;
        int status;
    } cases[] = {
        {"an unknown inviter", QStringLiteral("13999999999"), kLetterPhone, boardGame(), 404},
        {"an unknown invitee", kShopPhone, QStringLiteral("13999999999"), boardGame(), 404},
        {"a missing group", kShopPhone, kLetterPhone, 987654, 404},
        {"a group id as text", kShopPhone, kLetterPhone, "1", 400},
        {"a group id of 0", kShopPhone, kLetterPhone, 0, 400},
        {"an inviter outside the group", kMaplePhone, kLetterPhone, boardGame(), 403},
        {"the inviter itself", kShopPhone, kShopPhone, boardGame(), 409},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(invite(c.from, c.to, c.group).status, c.status) << c.what;
    }
    // The same request succeeds without the header, so the 403 is due to Origin alone.
    EXPECT_EQ(
        invite(kShopPhone, kLetterPhone, boardGame(), {{"Origin", "https://example.com"}}).status,
        403)
        << "a web page";
}

} // namespace
