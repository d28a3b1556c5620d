// A creator's managers through real HTTP: the owner's and the invitee's
// dashboards, invitations only to friends and at most three open, the
// invitee's notice, decisions, withdrawal, removal and leaving under
// "If-Match" and "Idempotency-Key", and the rights a manager gains.
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kOwned = QStringLiteral("/api/v1/me/creator-managers");
const QString kInvitations = QStringLiteral("/api/v1/me/creator-manager-invitations");

class StandinCreatorManagers : public StandinSocial
{
protected:
    HttpResult invite(qint64 userId, const QString &key)
    {
        return call(kStarPhone,
                    {"POST", kInvitations, json{{"manager_user_id", userId}}, key, {}, {}});
    }
    HttpResult decide(const QString &phone, const json &delegation, const char *decision,
                      const QString &key, std::optional<qint64> version = {})
    {
        return call(phone, {"POST",
                            kInvitations +
                                QStringLiteral("/%1/decisions").arg(delegation["id"].get<qint64>()),
                            json{{"decision", decision}},
                            key,
                            version.value_or(delegation["version"].get<qint64>()),
                            {}});
    }
};

TEST_F(StandinCreatorManagers, AFriendIsInvitedAcceptsManagesAndLeaves)
{
    const qint64 maple = idOf(kMaplePhone);
    const QString key = newKey();
    const HttpResult invited = invite(maple, key);
    ASSERT_EQ(invited.status, 200) << invited.body.toStdString();
    const json delegation = invited.data();
    EXPECT_EQ(delegation["status"], "pending");
    EXPECT_EQ(delegation["creator_name"], "星河旅人");
    EXPECT_TRUE(delegation["expires_at"].is_string());
    // The same key answers the first result without a second invitation.
    EXPECT_EQ(invite(maple, key).data()["id"], delegation["id"]);
    EXPECT_EQ(get(kStarPhone, kOwned).data()["items"].size(), 1u);
    EXPECT_EQ(get(kStarPhone, kOwned).data()["max_managers"], 3);

    const HttpResult received = get(kMaplePhone, kInvitations);
    ASSERT_EQ(received.data()["items"].size(), 1u);
    bool noticed = false;
    for (const standin::SystemNotice &notice :
         world().social.notices.page(maple, std::nullopt, 50).items)
        noticed = noticed || (notice.eventType == QStringLiteral("creator_manager_invitation") &&
                              notice.targetId == delegation["id"].get<qint64>());
    EXPECT_TRUE(noticed) << "the invitee got a notice";

    // A stale version is refused; the current one accepts, and a retry of
    // the same key answers the same.
    EXPECT_EQ(decide(kMaplePhone, delegation, "accept", newKey(), 99).status, 409);
    const QString acceptKey = newKey();
    const HttpResult accepted = decide(kMaplePhone, delegation, "accept", acceptKey);
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "active");
    EXPECT_EQ(decide(kMaplePhone, delegation, "accept", acceptKey).data(), accepted.data());
    EXPECT_EQ(
        get(kMaplePhone, QStringLiteral("/api/v2/me/community-comment-management?creator_id=3007"))
            .status,
        200);

    const json active = accepted.data();
    const HttpResult left =
        call(kMaplePhone,
             {"DELETE",
              QStringLiteral("/api/v1/me/managed-creators/%1").arg(active["id"].get<qint64>()),
              {},
              newKey(),
              active["version"].get<qint64>(),
              {}});
    ASSERT_EQ(left.status, 200) << left.body.toStdString();
    EXPECT_EQ(left.data()["status"], "exited");
    EXPECT_EQ(
        get(kMaplePhone, QStringLiteral("/api/v2/me/community-comment-management?creator_id=3007"))
            .status,
        403);
    EXPECT_TRUE(get(kStarPhone, kOwned).data()["items"].empty());
}

// The owner's dashboard is a creator's in force: an account with no creator
// record and one whose record is still under review (as GET /me tells) are
// refused alike, which the page reads as "no managers of its own".
TEST_F(StandinCreatorManagers, OnlyACreatorInForceHasManagers)
{
    const struct
    {
        QString phone;
        const char *creatorStatus; // in GET /me; nullptr: no creator record
        long long code;
    } cases[] = {
        {kStarPhone, "active", 0},
        {kNewcomerPhone, "pending", 40303},
        {kMaplePhone, nullptr, 40303},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        const json me = get(c.phone, QStringLiteral("/api/v1/me")).data();
        if (c.creatorStatus) {
            EXPECT_EQ(me["creator"]["status"], c.creatorStatus);
        } else {
            EXPECT_TRUE(me["creator"].empty()) << me["creator"].dump();
        }
        const HttpResult owned = get(c.phone, kOwned);
        EXPECT_EQ(owned.code(), c.code) << owned.body.toStdString();
        EXPECT_EQ(owned.status, c.code == 0 ? 200 : 403);
    }
}

TEST_F(StandinCreatorManagers, InvitationsAreForFriendsAndAtMostThreeOpen)
{
    EXPECT_EQ(invite(idOf(kQingPhone), newKey()).status, 403) << "not a friend";
    EXPECT_EQ(invite(idOf(kStarPhone), newKey()).status, 403) << "oneself";
    const HttpResult notCreator =
        call(kMaplePhone,
             {"POST", kInvitations, json{{"manager_user_id", idOf(kStarPhone)}}, newKey(), {}, {}});
    EXPECT_EQ(notCreator.status, 403);
    EXPECT_EQ(notCreator.code(), 40303);

    const qint64 friends[] = {idOf(kMaplePhone), idOf(kMomoPhone), idOf(kLetterPhone)};
    for (qint64 id : friends)
        ASSERT_EQ(invite(id, newKey()).status, 200);
    EXPECT_EQ(invite(friends[0], newKey()).status, 409) << "already invited";
    EXPECT_EQ(get(kStarPhone, kOwned).data()["items"].size(), 3u);

    // Withdrawing one frees its place.
    const json first = get(kStarPhone, kOwned).data()["items"][0];
    const HttpResult withdrawn =
        call(kStarPhone, {"DELETE",
                          kOwned + QStringLiteral("/%1").arg(first["id"].get<qint64>()),
                          {},
                          newKey(),
                          first["version"].get<qint64>(),
                          {}});
    ASSERT_EQ(withdrawn.status, 200) << withdrawn.body.toStdString();
    EXPECT_EQ(withdrawn.data()["status"], "revoked");
    EXPECT_EQ(get(kStarPhone, kOwned).data()["items"].size(), 2u);
    EXPECT_EQ(
        decide(kMaplePhone, first, "accept", newKey(), withdrawn.data()["version"].get<qint64>())
            .status,
        409)
        << "a withdrawn invitation can no longer be accepted";
}

} // namespace
