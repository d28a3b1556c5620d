/*
 * Checks the member endpoints of the hiking chat group: listing, role changes, mutes and removal,
 * with the role held by the IM service compared beside the HTTP answers. The tests lean on the
 * seeded group, where star is the owner, maple an admin, momo and letter plain members and shop an
 * outsider. member() reads a row back as the owner, and patchMember() takes its version from that
 * row unless a test names one. Rows of a case table run in order against one server, so an
 * accepted row changes what the later ones meet.
 */
#include "imsdk/sdk/v2tim_constants.h"
#include "account/user_json.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinChatGroupMembers : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    QString memberPath(const QString &phone)
    {
        return QStringLiteral("/api/v1/chat-groups/%1/members/%2").arg(hike()).arg(idOf(phone));
    }
    // Looks the user up in the owner's unfiltered member list. Someone who is not listed gives a
    // JSON null, which the removal test checks with is_null().
    json member(const QString &phone)
    {
        const HttpResult list =
            get(kStarPhone, QStringLiteral("/api/v1/chat-groups/%1/members").arg(hike()));
        for (const json &item : list.data()["items"]) {
            if (item["user_id"] == idOf(phone))
                return item;
        }
        return nullptr;
    }
    // Without a version the current one is read first, so a refusal is about rights or values and
    // not about staleness. A target outside the group has no row; 1 is sent then, and the server
    // can still answer 404, as for shop.
    HttpResult patchMember(const QString &actor, const QString &target, const json &body,
                           std::optional<qint64> version = std::nullopt)
    {
        if (!version) {
            const json current = member(target);
            version = current.is_object() ? current["version"].get<qint64>() : 1;
        }
        return call(actor, {"PATCH", memberPath(target), body, {}, version, {}});
    }
    // Counts from the fixture's clock, so the result moves with advance(). The 3600LL keeps the
    // product in 64 bits: 24 * 31 hours are 2,678,400,000 ms, more than a 32-bit int holds.
    std::string inHours(int hours)
    {
        return standin::isoUtc(clock->epochMillis() + hours * 3600LL * 1000);
    }
    // Asks the IM service itself, past the HTTP API; the result is empty for someone who is not in
    // the IM group.
    std::optional<int> imRole(const QString &phone)
    {
        return server->imService().groupMemberRole(standin::kDemoHikeGroupId, imIdOf(phone));
    }
};

TEST_F(StandinChatGroupMembers, MembersAreListedForMembersByRoleAndKeyword)
{
    const QString base = QStringLiteral("/api/v1/chat-groups/%1/members").arg(hike());
    const HttpResult all = get(kMomoPhone, base + "?status=active&limit=50");
    ASSERT_EQ(all.status, 200);
    ASSERT_EQ(all.data()["items"].size(), 4u);
    const json &star = all.data()["items"][0];
    EXPECT_EQ(star["user_id"], idOf(kStarPhone));
    EXPECT_EQ(star["role"], "owner");
    EXPECT_EQ(star["nickname"], "星河旅人");
    EXPECT_EQ(star["nickname_sort_key"], "xingheluren");
    EXPECT_EQ(star["im_user_id"], imIdOf(kStarPhone).toStdString());
    EXPECT_EQ(star["version"], 1);
    EXPECT_TRUE(star["mute_until"].is_null());

    const struct
    {
        // An empty role filters nothing. Keywords are trimmed and matched without regard to case,
        // and the cursor is the user id of the last row already seen: after maple come momo and
        // letter.
        QString query;
        std::vector<qint64> expected;
    } cases[] = {
        {"?role=admin", {idOf(kMaplePhone)}},
        {"?role=member", {idOf(kMomoPhone), idOf(kLetterPhone)}},
        {"?role=", {idOf(kStarPhone), idOf(kMaplePhone), idOf(kMomoPhone), idOf(kLetterPhone)}},
        {"?keyword=" + encoded(QStringLiteral(" 山野 ")), {idOf(kLetterPhone)}},
        {"?keyword=MOMO", {idOf(kMomoPhone)}},
        {QStringLiteral("?limit=2&cursor=%1").arg(idOf(kMaplePhone)),
         {idOf(kMomoPhone), idOf(kLetterPhone)}},
    };
    for (const auto &c : cases) {
        std::vector<qint64> got;
        const HttpResult page = get(kMomoPhone, base + c.query);
        for (const json &item : page.data()["items"])
            got.push_back(item["user_id"]);
        // Comparing whole vectors checks the order of the rows as well as who is in them.
        EXPECT_EQ(got, c.expected) << c.query.toStdString();
    }
    for (const char *query : {"?role=guest", "?status=left", "?limit=51"})
        EXPECT_EQ(get(kMomoPhone, base + query).code(), 40001) << query;
    EXPECT_EQ(get(kShopPhone, base).status, 403); // not a member
}

TEST_F(StandinChatGroupMembers, OnlyTheOwnerGivesRolesAndTheImGroupFollows)
{
    // The order matters: maple has to be an admin still when the first rows are refused, so the
    // row that demotes maple comes last.
    const struct
    {
        QString actor;
        QString target;
        const char *role;
        int status;
    } cases[] = {
        {kMaplePhone, kMomoPhone, "admin", 403}, // an admin may not appoint
        {kStarPhone, kStarPhone, "admin", 403},  // nor may anyone change themselves
        {kMaplePhone, kStarPhone, "member", 403},
        {kStarPhone, kMomoPhone, "owner", 400}, // ownership is not handed over here
        {kStarPhone, kShopPhone, "admin", 404}, // not in the group
        {kStarPhone, kMomoPhone, "admin", 200},
        {kStarPhone, kMaplePhone, "member", 200},
    };
    for (const auto &c : cases) {
        const HttpResult result = patchMember(c.actor, c.target, {{"role", c.role}});
        EXPECT_EQ(result.status, c.status)
            << c.actor.toStdString() << " " << c.target.toStdString() << " " << c.role;
    }
    EXPECT_EQ(member(kMomoPhone)["role"], "admin");
    // The refused "owner" row left momo at version 1, and the one accepted change made it 2.
    EXPECT_EQ(member(kMomoPhone)["version"], 2);
    EXPECT_EQ(imRole(kMomoPhone), V2TIM_GROUP_MEMBER_ROLE_ADMIN);
    EXPECT_EQ(imRole(kMaplePhone), V2TIM_GROUP_MEMBER_ROLE_MEMBER);

    // The version read is what a change is made against.
    const HttpResult stale = patchMember(kStarPhone, kMomoPhone, {{"role", "member"}}, 1);
    // Version 1 was right before the promotion and is behind the current 2, so the demotion is
    // refused and momo stays an admin.
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.code(), 40904);
    EXPECT_EQ(member(kMomoPhone)["role"], "admin");
}

TEST_F(StandinChatGroupMembers, ManagersMuteForAWhileAndLiftIt)
{
    const struct
    {
        QString actor;
        QString target;
        // Held as JSON so that a row can carry text that is no time at all as well as a real one.
        json muteUntil;
        int status;
    } cases[] = {
        {kMomoPhone, kLetterPhone, inHours(24), 403}, // a plain member cannot mute
        {kMaplePhone, kStarPhone, inHours(24), 403},  // nobody mutes the owner
        {kStarPhone, kLetterPhone, "tomorrow", 400},
        {kStarPhone, kLetterPhone, "2026-01-02T00:00:00", 400}, // no offset
        {kStarPhone, kLetterPhone, inHours(-1), 400},
        {kStarPhone, kLetterPhone, inHours(24 * 31), 400},
        {kMaplePhone, kLetterPhone, inHours(24), 200},
    };
    for (const auto &c : cases) {
        const HttpResult result = patchMember(c.actor, c.target, {{"mute_until", c.muteUntil}});
        EXPECT_EQ(result.status, c.status) << c.muteUntil.dump();
    }
    // The clock has not moved since the table was built, so inHours(24) still yields the very
    // string that was sent. This has to stay ahead of advance().
    EXPECT_EQ(member(kLetterPhone)["mute_until"], inHours(24));
    const HttpResult own = get(kLetterPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()));
    EXPECT_EQ(own.data()["membership"]["mute_until"], inHours(24));

    // An administrator is muted only by the owner.
    EXPECT_EQ(patchMember(kMomoPhone, kMaplePhone, {{"mute_until", inHours(1)}}).status, 403);
    // Momo is promoted to send the same request again: refused first as a plain member, then as an
    // admin, which shows that an admin's rank does not reach another admin.
    ASSERT_EQ(patchMember(kStarPhone, kMomoPhone, {{"role", "admin"}}).status, 200);
    EXPECT_EQ(patchMember(kMomoPhone, kMaplePhone, {{"mute_until", inHours(1)}}).status, 403);
    EXPECT_EQ(patchMember(kStarPhone, kMaplePhone, {{"mute_until", inHours(1)}}).status, 200);

    // A mute runs out by itself, or is lifted with null.
    advance(std::chrono::hours(2));
    // Two hours have passed maple's one-hour mute but not letter's 24-hour one, so the null below
    // lifts a mute that is still running.
    EXPECT_TRUE(member(kMaplePhone)["mute_until"].is_null());
    EXPECT_EQ(patchMember(kMaplePhone, kLetterPhone, {{"mute_until", nullptr}}).status, 200);
    EXPECT_TRUE(member(kLetterPhone)["mute_until"].is_null());
}

TEST_F(StandinChatGroupMembers, RemovingAMemberTakesItOutOfBothGroups)
{
    // Version 2 is not letter's current version 1, so nothing is removed and the second attempt
    // finds the member in place.
    EXPECT_EQ(call(kMaplePhone, {"DELETE", memberPath(kLetterPhone), {}, {}, 2, {}}).code(), 40904);
    // Taken just before the removal, to show afterwards that no event was added for letter.
    const qint64 lettersEvents = world().socialEvents.latest(idOf(kLetterPhone));
    const HttpResult removed =
        call(kMaplePhone, {"DELETE", memberPath(kLetterPhone), {}, {}, 1, {}});
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_FALSE(imRole(kLetterPhone).has_value());
    EXPECT_TRUE(member(kLetterPhone).is_null());
    const HttpResult detail =
        get(kLetterPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()));
    EXPECT_EQ(detail.data()["membership"]["status"], "none");
    EXPECT_EQ(detail.data()["member_count"], 3);
    // The group drops out of the removed member's list; its desktop feed
    // has no removal events.
    EXPECT_EQ(world().socialEvents.latest(idOf(kLetterPhone)), lettersEvents);
    const HttpResult letters = get(kLetterPhone, "/api/v1/me/chat-groups");
    for (const json &group : letters.data()["items"])
        EXPECT_NE(group["id"], hike());

    const struct
    {
        QString actor;
        QString target;
        int status;
    } refused[] = {
        {kMomoPhone, kMaplePhone, 403}, // a plain member
        {kMaplePhone, kStarPhone, 403}, // the owner stays
        {kMaplePhone, kMaplePhone, 403},
        {kStarPhone, kLetterPhone, 404}, // gone already
    };
    // Version 1 is still current for maple and star, so their rows are refused for rights. Letter
    // has no row left, which gives 404 and not a version conflict.
    for (const auto &c : refused)
        EXPECT_EQ(call(c.actor, {"DELETE", memberPath(c.target), {}, {}, 1, {}}).status, c.status)
            << c.actor.toStdString() << " " << c.target.toStdString();
}

} // namespace
