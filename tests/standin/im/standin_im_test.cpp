#include "tests/standin/standin_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinIm : public StandinFixture
{
protected:
    void SetUp() override
    {
        // The issuer has to be in place before the base SetUp starts the server with it. Keeping
        // the secret here lets the tests verify signatures without asking the server.
        secret = standin::HmacUserSig::newSecret();
        userSigIssuer = standin::HmacUserSig::issuer(secret);
        StandinFixture::SetUp();
    }
    QByteArray secret;
};

// The IM login material is complete, and its signature is one the IM side can
// verify with the shared issuer.
TEST_F(StandinIm, ImSessionIssuesVerifiableLoginMaterial)
{
    const SignedIn session = signIn(kCompletePhone);
    const HttpResult result =
        http->json("POST", "/api/v1/im/session", json::object(), session.accessToken);
    ASSERT_EQ(result.status, 200);
    const json &data = result.data();
    EXPECT_EQ(data["account_status"], "active");
    EXPECT_GT(data["sdk_app_id"].get<long long>(), 0);
    const std::string imUserId = data["im_user_id"];
    EXPECT_FALSE(imUserId.empty());
    const QString userSig = QString::fromStdString(data["user_sig"]);
    EXPECT_FALSE(userSig.startsWith("mock_usersig_"));
    const QDateTime expires =
        QDateTime::fromString(QString::fromStdString(data["expires_at"]), Qt::ISODate);
    ASSERT_TRUE(expires.isValid());
    // The material must stay good for more than five minutes, 300000 ms, from the moment it is
    // issued.
    EXPECT_GT(expires.toMSecsSinceEpoch(), clock->epochMillis() + 5 * 60 * 1000);

    // Signatures count in whole seconds while the clock gives milliseconds.
    const qint64 now = clock->epochMillis() / 1000;
    const auto claims = standin::HmacUserSig::verify(secret, userSig, now);
    ASSERT_TRUE(claims.has_value());
    EXPECT_EQ(claims->imUserId.toStdString(), imUserId);
    EXPECT_EQ(claims->sdkAppId, data["sdk_app_id"].get<long long>());
    // The expiry inside the signature and the one in the answer have to agree, or a client going
    // by expires_at would misjudge when the signature ends.
    EXPECT_EQ(claims->expiresAtEpochSeconds, expires.toSecsSinceEpoch());

    // Tampered, under another key, or expired: refused.
    QString tampered = userSig;
    // Choosing between two letters makes sure the character really changes: an 'A' becomes 'B',
    // and anything else becomes 'A'.
    tampered[5] = tampered[5] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(standin::HmacUserSig::verify(secret, tampered, now));
    EXPECT_FALSE(standin::HmacUserSig::verify(standin::HmacUserSig::newSecret(), userSig, now));
    // The expiry second itself is already too late, so a signature is good only while now is below
    // it.
    EXPECT_FALSE(standin::HmacUserSig::verify(secret, userSig, claims->expiresAtEpochSeconds));

    // No body is fine too; another account gets another IM identity.
    EXPECT_EQ(http->send("POST", "/api/v1/im/session", {},
                         {{"Authorization", "Bearer " + session.accessToken.toLatin1()}})
                  .status,
              200);
    clock->advance(std::chrono::seconds(61));
    const SignedIn other = signIn(kNewcomerPhone);
    EXPECT_NE(http->json("POST", "/api/v1/im/session", json::object(), other.accessToken)
                  .data()["im_user_id"],
              imUserId);
    // Without a token there is no account to answer for, which is 40101.
    EXPECT_EQ(http->json("POST", "/api/v1/im/session", json::object()).code(), 40101);
}

TEST_F(StandinIm, TheIssuerGivenToTheServerSignsTheSessions)
{
    std::vector<standin::UserSigClaims> seen;
    userSigIssuer = [&seen](const standin::UserSigClaims &claims) {
        seen.push_back(claims);
        return QStringLiteral("signed-by-test");
    };
    // The server that SetUp started already has the HMAC issuer, so the replacement takes effect
    // only with a restart.
    restart();
    const SignedIn session = signIn(kCompletePhone);
    const HttpResult result =
        http->json("POST", "/api/v1/im/session", json::object(), session.accessToken);
    EXPECT_EQ(result.data()["user_sig"], "signed-by-test");
    // One session request makes one signature; neither the restart nor the sign-in asks for any.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].imUserId.toStdString(), result.data()["im_user_id"]);
}

TEST_F(StandinIm, SendAuthorizationAnswersPerPeer)
{
    const SignedIn session = signIn(kCompletePhone);
    const qint64 self = session.userId.toLongLong();
    const auto newcomer = *world().users.byPhone(kNewcomerPhone);
    const auto restricted = *world().users.byPhone(kRestrictedPhone);
    const auto ended = world().users.create("13511112222", {}, clock->epochMillis());
    // This peer also becomes a friend below, so its refusal can only come from the guard and not
    // from a missing friendship.
    world().c2cGuards.add(self, ended.id, 1, "terminated", clock->epochMillis(),
                          clock->epochMillis());
    const auto stranger = world().users.create("13511113333", {}, clock->epochMillis());
    // The stranger is left out on purpose and is the one existing peer, apart from the account
    // itself, that is not a friend.
    for (const qint64 peer : {newcomer.id, restricted.id, ended.id})
        world().friendships.befriend(self, peer, clock->epochMillis());

    struct Case
    {
        QString peer;
        bool canSend;
        const char *reason;
    };
    // A peer may be named by its user id or its IM user id, and both forms must give the same
    // answer. In the last row the encoded slashes stay inside one path segment, so the whole text
    // is looked up as a peer and no other route is reached.
    const Case cases[] = {
        {QString::number(newcomer.id), true, nullptr},
        {newcomer.imUserId, true, nullptr},
        {QString::number(self), false, "self"},
        {QString::number(restricted.id), false, "peer_restricted"},
        {QString::number(ended.id), false, "conversation_terminated"},
        {QString::number(stranger.id), false, "not_friends"},
        {stranger.imUserId, false, "not_friends"},
        {QStringLiteral("999999"), false, "user_not_found"},
        {QStringLiteral("a%2F..%2Fb"), false, "user_not_found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.peer.toStdString());
        const HttpResult result =
            http->get("/api/v1/me/c2c_send_authorizations/" + c.peer, session.accessToken);
        // A refusal is a normal answer: the status stays 200 and can_send carries the result.
        ASSERT_EQ(result.status, 200);
        EXPECT_EQ(result.data()["can_send"], c.canSend);
        // Allowed peers have no reason in the table, and their answer is not checked for one.
        if (c.reason) {
            EXPECT_EQ(result.data()["reason"], c.reason);
        }
    }
    // Reopened again: allowed.
    world().c2cGuards.add(self, ended.id, 2, "relationship_reopened", clock->epochMillis(),
                          clock->epochMillis());
    // The reopening in epoch 2 outweighs the ending in epoch 1. The friendship was there all
    // along, so the guard alone turns the answer from false to true.
    EXPECT_EQ(http->get("/api/v1/me/c2c_send_authorizations/" + QString::number(ended.id),
                        session.accessToken)
                  .data()["can_send"],
              true);

    // Group 7 does not exist, which is 40401, while 0 is no valid id, which is 40001. Leaving out
    // provider_group_id gives 40001 even for the absent group 7, so the query is checked before
    // the group is looked up.
    EXPECT_EQ(http->get("/api/v1/chat-groups/7/send-authorization?provider_group_id=g7",
                        session.accessToken)
                  .code(),
              40401);
    EXPECT_EQ(http->get("/api/v1/chat-groups/0/send-authorization?provider_group_id=g7",
                        session.accessToken)
                  .code(),
              40001);
    EXPECT_EQ(http->get("/api/v1/chat-groups/7/send-authorization", session.accessToken).code(),
              40001);
}

// Guard pages follow the feed's rules: usable events with zoned times, ids
// rising past `after_id`, `next_after_id` and `has_more` for the next page.
TEST_F(StandinIm, GuardFeedPagesByAfterId)
{
    const SignedIn session = signIn(kCompletePhone);
    const qint64 self = session.userId.toLongLong();
    const HttpResult empty =
        http->get("/api/v1/me/c2c-conversation-guards?after_id=0&limit=100", session.accessToken);
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.data()["items"], json::array());
    EXPECT_EQ(empty.data()["has_more"], false);

    std::vector<qint64> ids;
    // Three guards against a limit of 2 make one full page and a second with a single item.
    for (int i = 0; i < 3; ++i) {
        const auto peer =
            world().users.create(QStringLiteral("1350000000%1").arg(i), {}, clock->epochMillis());
        ids.push_back(world().c2cGuards.add(self, peer.id, 1, "terminated", clock->epochMillis(),
                                            clock->epochMillis()));
    }
    const HttpResult first =
        http->get("/api/v1/me/c2c-conversation-guards?after_id=0&limit=2", session.accessToken);
    ASSERT_EQ(first.data()["items"].size(), 2u);
    EXPECT_EQ(first.data()["has_more"], true);
    // The position is the id of the last item returned, and the next page starts just after it, so
    // no guard is repeated or skipped.
    EXPECT_EQ(first.data()["next_after_id"], ids[1]);
    const json &guard = first.data()["items"][0];
    EXPECT_EQ(guard["id"], ids[0]);
    EXPECT_GT(guard["peer_user_id"].get<long long>(), 0);
    EXPECT_FALSE(guard["peer_im_user_id"].get<std::string>().empty());
    EXPECT_EQ(guard["relation_epoch"], 1);
    EXPECT_EQ(guard["event_type"], "terminated");
    EXPECT_TRUE(guard["not_before"].get<std::string>().ends_with("Z"));

    // No limit is sent here; the service's default has to cover the one guard that is left.
    const HttpResult second =
        http->get("/api/v1/me/c2c-conversation-guards?after_id=" + QString::number(ids[1]),
                  session.accessToken);
    ASSERT_EQ(second.data()["items"].size(), 1u);
    EXPECT_EQ(second.data()["has_more"], false);
    // An id with a leading zero is refused as well as a negative one. The limits 0 and 101 are
    // both refused, while the 100 used above is accepted.
    for (const char *query : {"?after_id=-5", "?after_id=01", "?limit=0", "?limit=101"})
        EXPECT_EQ(http->get(QStringLiteral("/api/v1/me/c2c-conversation-guards") + query,
                            session.accessToken)
                      .code(),
                  40001);
}

// Preference pages keep the cursor rules the client checks.
TEST_F(StandinIm, ConversationPreferencesPageByCursor)
{
    const SignedIn session = signIn(kCompletePhone);
    const qint64 self = session.userId.toLongLong();
    const HttpResult empty = http->get(
        "/api/v1/me/conversation-preferences?conversation_type=c2c&limit=100", session.accessToken);
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.data()["items"], json::array());
    EXPECT_EQ(empty.data()["has_more"], false);
    EXPECT_TRUE(empty.data()["next_cursor"].is_null());

    // The targets differ so that each can be told apart in the answers: 10005 alone is muted, and
    // 10009 alone has a remark, a single space.
    for (qint64 target : {10002, 10005, 10009})
        world().conversationPreferences.save(
            self, {"c2c", target, QStringLiteral("u%1").arg(target), target == 10005, false,
                   target == 10009 ? std::optional<QString>(" ") : std::nullopt, 3});
    // This row belongs to the same account but to the other conversation type, so it must not turn
    // up in the c2c pages.
    world().conversationPreferences.save(self, {"chat_group", 7, "@grp7", true, true, {}, 1});

    const HttpResult first = http->get(
        "/api/v1/me/conversation-preferences?conversation_type=c2c&limit=2", session.accessToken);
    const json &items = first.data()["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["friend_user_id"], "10002");
    EXPECT_EQ(items[0]["im_user_id"], "u10002");
    EXPECT_EQ(items[1]["mute_notifications"], true);
    EXPECT_EQ(items[0]["conversation_type"], "c2c");
    EXPECT_EQ(items[0]["has_preference"], true);
    EXPECT_EQ(first.data()["has_more"], true);
    // The cursor is the target id of the last item, sent as a string. Rows 10002 and 10005 fill
    // the page of two, which leaves 10009 for the next.
    EXPECT_EQ(first.data()["next_cursor"], "10005");

    const HttpResult second =
        http->get("/api/v1/me/conversation-preferences?conversation_type=c2c&cursor=10005",
                  session.accessToken);
    ASSERT_EQ(second.data()["items"].size(), 1u);
    // The space comes back as it was saved, neither trimmed nor turned into a missing remark.
    EXPECT_EQ(second.data()["items"][0]["conversation_remark"], " ");
    // The last page ends the walk with a null cursor, not with the id of its last item.
    EXPECT_TRUE(second.data()["next_cursor"].is_null());

    const HttpResult groups = http->get(
        "/api/v1/me/conversation-preferences?conversation_type=chat_group", session.accessToken);
    ASSERT_EQ(groups.data()["items"].size(), 1u);
    EXPECT_EQ(groups.data()["items"][0]["chat_group_id"], "7");
    EXPECT_EQ(groups.data()["items"][0]["provider_group_id"], "@grp7");

    // The conversation type is required, and "group" is not accepted for "chat_group". A cursor
    // has to be a positive number, so 0 is refused along with text.
    for (const char *query : {"", "?conversation_type=group", "?conversation_type=c2c&cursor=0",
                              "?conversation_type=c2c&cursor=abc"})
        EXPECT_EQ(http->get(QStringLiteral("/api/v1/me/conversation-preferences") + query,
                            session.accessToken)
                      .code(),
                  40001);
}

// The social poll: the first page only says where the feed stands; later
// pages bring what came since, in order.
TEST_F(StandinIm, DesktopSocialNotificationsStartAtTheCurrentPoint)
{
    const SignedIn session = signIn(kCompletePhone);
    const qint64 self = session.userId.toLongLong();
    const QString base = QStringLiteral("/api/v1/me/desktop-social-notifications");
    // This event is written before the first read and takes sequence 1, so there is something for
    // that read to pass over.
    world().socialEvents.add(self, "friend.request", "friend_requests", {}, true,
                             clock->epochMillis());

    // Without `after`, the answer has no items although one event exists; its cursor of 1 already
    // stands past that event.
    const HttpResult start = http->get(base + "?limit=50", session.accessToken);
    ASSERT_EQ(start.status, 200);
    EXPECT_EQ(start.data()["items"], json::array());
    EXPECT_EQ(start.data()["next_cursor"], "1");
    EXPECT_EQ(start.data()["has_more"], false);

    world().socialEvents.add(self, "group.invitation", "group_invitations", 12, true,
                             clock->epochMillis());
    world().socialEvents.add(self, "group.approved", "group_detail", 12, false,
                             clock->epochMillis());
    // Sequences 2 and 3 both lie after 1, so a limit of 1 brings 2 and reports more; reading on
    // from 2 then brings 3.
    const HttpResult page = http->get(base + "?after=1&limit=1", session.accessToken);
    ASSERT_EQ(page.data()["items"].size(), 1u);
    EXPECT_EQ(page.data()["items"][0]["sequence"], "2");
    EXPECT_EQ(page.data()["items"][0]["group_id"], 12);
    EXPECT_EQ(page.data()["next_cursor"], "2");
    EXPECT_EQ(page.data()["has_more"], true);
    const HttpResult rest = http->get(base + "?after=2&limit=50", session.accessToken);
    EXPECT_EQ(rest.data()["items"].size(), 1u);
    EXPECT_EQ(rest.data()["next_cursor"], "3");
    // With nothing new the cursor stays at the position that was asked for, so a client that
    // stores it after each poll keeps its place.
    EXPECT_EQ(http->get(base + "?after=3", session.accessToken).data()["next_cursor"], "3");

    const HttpResult detail = http->get(base + "/3", session.accessToken);
    EXPECT_EQ(detail.data()["destination"], "group_detail");
    // Details are looked up by sequence, and 3 is the highest written so far.
    EXPECT_EQ(http->get(base + "/4", session.accessToken).code(), 40401);
    // The limit may be 50, as used above, but not 51.
    EXPECT_EQ(http->get(base + "?limit=51", session.accessToken).code(), 40001);
    EXPECT_EQ(http->get(base + "?after=x", session.accessToken).code(), 40001);

    // Another account sees none of these.
    clock->advance(std::chrono::seconds(61));
    const SignedIn other = signIn(kNewcomerPhone);
    // Nothing was written for this account, so its feed stands at 0 whatever the first account
    // holds.
    EXPECT_EQ(http->get(base, other.accessToken).data()["next_cursor"], "0");
    // Sequence 3 exists but belongs to the first account; it gets the same 40401 as a sequence
    // that does not exist.
    EXPECT_EQ(http->get(base + "/3", other.accessToken).code(), 40401);
}

} // namespace
