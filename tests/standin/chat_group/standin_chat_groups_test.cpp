/*
 * Checks the chat group endpoints as different users see them: the viewer's own list, the detail,
 * recommendations, changes to a group, its avatar, conversation preferences, reports and the
 * permission to write. The tests start from the seeded groups, where star owns the hiking group,
 * is a plain member of the coffee group and is not in the board game group. detail() and patch()
 * wrap the two requests used most, and ids() reduces a page to its group ids in order. Some tests
 * also look into the IM service or the server's stores, to see that an accepted write arrived
 * there.
 */
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinChatGroups : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    qint64 coffee() { return groupId(standin::kDemoCoffeeGroupId); }
    qint64 boardGame() { return groupId(standin::kDemoBoardGameGroupId); }

    std::vector<qint64> ids(const HttpResult &page)
    {
        std::vector<qint64> out;
        for (const json &item : page.data()["items"])
            out.push_back(item["id"].get<qint64>());
        return out;
    }
    HttpResult detail(const QString &phone, qint64 id)
    {
        return get(phone, QStringLiteral("/api/v1/chat-groups/%1").arg(id));
    }
    // The version has no default, so a test that wants to send none has to say so with nullopt.
    HttpResult patch(const QString &phone, qint64 id, const json &body,
                     std::optional<qint64> version)
    {
        return call(
            phone,
            {"PATCH", QStringLiteral("/api/v1/chat-groups/%1").arg(id), body, {}, version, {}});
    }
};

TEST_F(StandinChatGroups, MyGroupsListTheActiveOnesWithTheViewersPlaceInThem)
{
    const HttpResult mine = get(kStarPhone, "/api/v1/me/chat-groups?status=active&limit=50");
    ASSERT_EQ(mine.status, 200);
    // The hiking group comes before the coffee group; the checks by index here and in the
    // preference test rely on that order.
    EXPECT_EQ(ids(mine), (std::vector<qint64>{hike(), coffee()}));
    const json &own = mine.data()["items"][0];
    EXPECT_EQ(own["name"], "周末徒步小分队");
    EXPECT_EQ(own["group_status"], "active");
    EXPECT_EQ(own["my_role"], "owner");
    EXPECT_EQ(own["my_status"], "active");
    EXPECT_EQ(own["member_count"], 4);
    EXPECT_EQ(own["provider_group_id"], standin::kDemoHikeGroupId.toStdString());
    EXPECT_EQ(own["join_policy"], "approval");
    EXPECT_EQ(own["member_limit"], 200);
    EXPECT_EQ(own["mute_notifications"], false);
    ASSERT_EQ(own["avatar_members"].size(), 4u);
    EXPECT_EQ(own["avatar_members"][0]["user_id"], idOf(kStarPhone)); // the owner first
    // Star is only a member of the coffee group, which is why managed_only=true leaves that group
    // out below.
    EXPECT_EQ(mine.data()["items"][1]["my_role"], "member");
    EXPECT_EQ(mine.data()["creation_policy"]["min_member_count"], 3);

    const struct
    {
        QString query;
        // The board game group exists, but star is not in it, so asking for it gives an empty list
        // and no error. The cursor is the id of the last group already seen.
        std::vector<qint64> expected;
    } cases[] = {
        {"?managed_only=true", {hike()}},
        {"?managed_only=false", {hike(), coffee()}},
        {QStringLiteral("?provider_group_id=") + encoded(standin::kDemoCoffeeGroupId), {coffee()}},
        {QStringLiteral("?provider_group_id=") + encoded(standin::kDemoBoardGameGroupId), {}},
        {"?limit=1", {hike()}},
        {QStringLiteral("?limit=1&cursor=%1").arg(hike()), {coffee()}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ids(get(kStarPhone, "/api/v1/me/chat-groups" + c.query)), c.expected)
            << c.query.toStdString();
    // Star has two groups and the page holds one.
    EXPECT_EQ(get(kStarPhone, "/api/v1/me/chat-groups?limit=1").data()["has_more"], true);
    // Up to 100 a page, as the membership synchronisation asks.
    EXPECT_EQ(get(kStarPhone, "/api/v1/me/chat-groups?limit=100").status, 200);
    // None of these values is quietly ignored or cut down to a valid one. "%20" is a blank id once
    // decoded, and 101 is one more than the largest page.
    for (const char *query : {"?status=dissolved", "?provider_group_id=%20", "?limit=101",
                              "?managed_only=yes", "?cursor=x"})
        EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/me/chat-groups") + query).code(), 40001)
            << query;
    // An empty phone sends the request without a signed-in user.
    EXPECT_EQ(get({}, "/api/v1/me/chat-groups").status, 401);
}

TEST_F(StandinChatGroups, TheDetailTellsEachViewerItsOwnMembership)
{
    const struct
    {
        QString phone;
        const char *status;
        // Held as JSON so that a row can expect either a role name or null, the answer for someone
        // who is not a member.
        json role;
        bool canEnter;
        bool dissolutionToken;
    } cases[] = {
        {kStarPhone, "active", "owner", true, true},
        {kMaplePhone, "active", "admin", true, false},
        {kMomoPhone, "active", "member", true, false},
        {kQingPhone, "pending", nullptr, false, false}, // applied to join
        {kNewcomerPhone, "none", nullptr, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phone.toStdString());
        const HttpResult result = detail(c.phone, hike());
        ASSERT_EQ(result.status, 200);
        const json &data = result.data();
        EXPECT_EQ(data["membership"]["status"], c.status);
        EXPECT_EQ(data["membership"]["role"], c.role);
        EXPECT_EQ(data["can_enter_chat"], c.canEnter);
        // Only the owner is given the dissolution object; the admin's answer has none.
        EXPECT_EQ(data["dissolution"].is_object(), c.dissolutionToken);
        // From here on the values are the same for every viewer, even for one who is not in the
        // group.
        EXPECT_EQ(data["provider_group_id"], standin::kDemoHikeGroupId.toStdString());
        EXPECT_EQ(data["member_count"], 4);
        EXPECT_EQ(data["status"], "active");
        EXPECT_EQ(data["group_handle"], "88886666");
        EXPECT_EQ(data["read_receipts_enabled"], true);
        EXPECT_EQ(data["version"], 1);
    }
    // The IM id in the query is a cross-check on the id in the path: one that does not fit gives
    // 404, although the group itself exists.
    const QString byProvider =
        QStringLiteral("/api/v1/chat-groups/%1?provider_group_id=").arg(hike());
    EXPECT_EQ(get(kStarPhone, byProvider + encoded(standin::kDemoHikeGroupId)).status, 200);
    EXPECT_EQ(get(kStarPhone, byProvider + "other").status, 404);
    EXPECT_EQ(detail(kStarPhone, 999999).status, 404);
    // Zero is no possible id and is refused as bad input, while 999999 is a possible one that no
    // group has.
    EXPECT_EQ(get(kStarPhone, "/api/v1/chat-groups/0").code(), 40001);
}

TEST_F(StandinChatGroups, RecommendationsAreGroupsTheViewerIsNotIn)
{
    const HttpResult page = get(kStarPhone, "/api/v1/chat-groups/recommendations?limit=50");
    ASSERT_EQ(page.status, 200);
    // These are the two seeded groups missing from star's own list; the hiking and coffee groups
    // do not appear.
    EXPECT_EQ(ids(page), (std::vector<qint64>{groupId(standin::kDemoChatGroupId), boardGame()}));
    EXPECT_EQ(page.data()["items"][0]["name"], "群聊(3人)");
    EXPECT_EQ(page.data()["items"][0]["my_status"], "none");
    EXPECT_TRUE(page.data()["items"][0]["my_role"].is_null());
    // The largest page is 50 here, against 100 for the viewer's own groups.
    EXPECT_EQ(get(kStarPhone, "/api/v1/chat-groups/recommendations?limit=51").code(), 40001);
}

TEST_F(StandinChatGroups, GroupChangesNeedTheRoleAndTheCurrentVersion)
{
    // Covers the role and the value. A name of 31 letters is one over the limit, an unknown key
    // such as "description" is refused and not skipped, and an empty object counts as no change at
    // all.
    const struct
    {
        QString phone;
        json body;
        int status;
    } cases[] = {
        {kMomoPhone, {{"pinned_notice", "x"}}, 403},  // a plain member
        {kMaplePhone, {{"name", "新名字"}}, 403},     // an admin may not rename
        {kMaplePhone, {{"pinned_notice", "x"}}, 200}, // but may post the notice
        {kStarPhone, {{"name", "  "}}, 400},
        {kStarPhone, {{"name", std::string(31, 'n')}}, 400},
        {kStarPhone, {{"join_policy", "closed"}}, 400},
        {kStarPhone, {{"description", "x"}}, 400},
        {kStarPhone, json::object(), 400},
        {kStarPhone, {{"avatar_asset_id", "0123456789abcdef0123456789abcdef"}}, 400},
        {kNewcomerPhone, {{"pinned_notice", "x"}}, 403},
    };
    // Follows the accepted writes, so that every row is sent with the current version. Maple's
    // notice moves it from 1 to 2; the rows after it would otherwise fail with 409 before their
    // own point was tested.
    qint64 version = 1;
    for (const auto &c : cases) {
        const HttpResult result = patch(c.phone, hike(), c.body, version);
        EXPECT_EQ(result.status, c.status) << c.phone.toStdString() << c.body.dump();
        if (result.status == 200)
            version = result.data()["version"];
    }
    EXPECT_EQ(version, 2);

    // Only the given keys change; the notice goes to the IM group too.
    const HttpResult policy = patch(kStarPhone, hike(), {{"join_policy", "open"}}, 2);
    // The versions are written out from here on: 2 for the policy, 3 for clearing the notice and 4
    // for the rename. A write added in between shifts the ones that follow.
    ASSERT_EQ(policy.status, 200);
    EXPECT_EQ(policy.data()["join_policy"], "open");
    // Maple's notice from the table is still there, since this write named only the join policy.
    EXPECT_EQ(policy.data()["pinned_notice"], "x");
    // A blank notice is allowed and clears it, whereas a blank name was refused above.
    const HttpResult cleared = patch(kStarPhone, hike(), {{"pinned_notice", "  "}}, 3);
    EXPECT_EQ(cleared.data()["pinned_notice"], "");
    // Two fields in one write move the version by a single step, from 4 to 5.
    const HttpResult renamed =
        patch(kStarPhone, hike(), {{"name", " 周末徒步 "}, {"pinned_notice", "出发！"}}, 4);
    ASSERT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.data()["name"], "周末徒步");
    const auto im = server->imService().groupSnapshot(standin::kDemoHikeGroupId);
    // The IM group gets the trimmed name, the same one the HTTP answer shows.
    EXPECT_EQ(im->name, QStringLiteral("周末徒步"));
    EXPECT_EQ(im->notification, QStringLiteral("出发！"));

    // A stale or missing version changes nothing.
    const HttpResult stale = patch(kStarPhone, hike(), {{"name", "旧版本"}}, 4);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.code(), 40904);
    EXPECT_EQ(patch(kStarPhone, hike(), {{"name", "无版本"}}, std::nullopt).code(), 40904);
    // 5 is the current version, so the missing quotes are all that is wrong with this request.
    EXPECT_EQ(call(kStarPhone, {"PATCH",
                                QStringLiteral("/api/v1/chat-groups/%1").arg(hike()),
                                json{{"name", "x"}},
                                {},
                                {},
                                {{"If-Match", "5"}}})
                  .code(),
              40904); // the version must be quoted
    // None of the three refused names was stored.
    EXPECT_EQ(detail(kStarPhone, hike()).data()["name"], "周末徒步");
}

TEST_F(StandinChatGroups, AnAvatarMustBeTheOwnersUploadForAGroupAvatar)
{
    // Puts an upload straight into the server's media store for the given user and purpose and
    // returns its id, so no upload request is needed first.
    const auto asset = [&](const QString &phone, const char *purpose) {
        return world().media.add(idOf(phone), QString::fromLatin1(purpose),
                                 QStringLiteral("image/png"), QByteArray("png"), 0);
    };
    const struct
    {
        QString assetId;
        int status;
    } cases[] = {
        {asset(kMaplePhone, "chat_group_avatar"), 400}, // someone else's
        {asset(kStarPhone, "avatar"), 400},             // uploaded for another purpose
        {asset(kStarPhone, "chat_group_avatar"), 200},
    };
    for (const auto &c : cases) {
        // Read again for each row, so that a 400 can only be about the asset.
        const qint64 version = detail(kStarPhone, hike()).data()["version"];
        const HttpResult result =
            patch(kStarPhone, hike(), {{"avatar_asset_id", c.assetId.toStdString()}}, version);
        EXPECT_EQ(result.status, c.status) << c.assetId.toStdString();
        if (c.status == 200) {
            // The group's address for the avatar ends in the asset id, and the IM group is given
            // the identical address.
            const QString url = QString::fromStdString(result.data()["avatar_url"]);
            EXPECT_TRUE(url.endsWith(c.assetId));
            EXPECT_EQ(server->imService().groupSnapshot(standin::kDemoHikeGroupId)->faceUrl, url);
        }
    }
}

TEST_F(StandinChatGroups, AGroupsConversationPreferenceIsTheMembersOwn)
{
    // Star is a plain member of the coffee group, which is enough to keep a preference for it.
    const QString path =
        QStringLiteral("/api/v1/me/chat_groups/%1/conversation_preferences").arg(coffee());
    const HttpResult fresh = get(kStarPhone, path);
    ASSERT_EQ(fresh.status, 200);
    // A preference that was never saved is answered with defaults and version 0, so the first
    // write names 0.
    EXPECT_EQ(fresh.data()["version"], 0);
    EXPECT_EQ(fresh.data()["mute_notifications"], false);

    const HttpResult muted =
        call(kStarPhone, {"PUT", path, json{{"mute_notifications", true}}, {}, 0, {}});
    ASSERT_EQ(muted.status, 200) << muted.body.toStdString();
    EXPECT_EQ(muted.data()["mute_notifications"], true);
    EXPECT_EQ(muted.data()["version"], 1);
    // The group list carries the mute, which the alert rules follow.
    const json mine = get(kStarPhone, "/api/v1/me/chat-groups").data()["items"];
    // Index 1 is the coffee group and index 0 the hiking group, as in the list test. The mute
    // shows on the first of these and on no other group, and momo's preference for the same group
    // stays as it was.
    EXPECT_EQ(mine[1]["mute_notifications"], true);
    EXPECT_EQ(mine[0]["mute_notifications"], false);
    EXPECT_EQ(get(kMomoPhone, path).data()["mute_notifications"], false);

    // The mute moved the preference to version 1, so a second write against 0 is stale.
    EXPECT_EQ(call(kStarPhone, {"PUT", path, json{{"pinned", true}}, {}, 0, {}}).code(), 40904);
    const HttpResult remark =
        call(kStarPhone, {"PUT", path, json{{"conversation_remark", " 咖啡群 "}}, {}, 1, {}});
    // Although it is a PUT, the request changes only the keys it names: the remark is stored
    // trimmed and the earlier mute stays.
    EXPECT_EQ(remark.data()["conversation_remark"], "咖啡群");
    EXPECT_EQ(remark.data()["mute_notifications"], true);
    // The conversation preference list of the IM side names the group by its IM id.
    const HttpResult list =
        get(kStarPhone, "/api/v1/me/conversation-preferences?conversation_type=chat_group");
    // Star is in two groups but has saved a preference for one, and only that one is listed.
    ASSERT_EQ(list.data()["items"].size(), 1u);
    EXPECT_EQ(list.data()["items"][0]["provider_group_id"],
              standin::kDemoCoffeeGroupId.toStdString());
    // Outsiders have no preference for it.
    EXPECT_EQ(
        get(kStarPhone,
            QStringLiteral("/api/v1/me/chat_groups/%1/conversation_preferences").arg(boardGame()))
            .status,
        403);
}

TEST_F(StandinChatGroups, AReportNeedsAKnownReasonAndTheReportersOwnEvidence)
{
    // Two uploads with the right purpose that differ in their owner, so the refused row below
    // fails because the evidence is momo's.
    const QString evidence =
        world().media.add(idOf(kStarPhone), "report_evidence", "image/png", QByteArray("png"), 0);
    const QString foreign =
        world().media.add(idOf(kMomoPhone), "report_evidence", "image/png", QByteArray("png"), 0);
    const struct
    {
        // Star is not in the board game group, so a report does not need membership. The target id
        // has to be a number: the same id as a string is refused, while a number that no group has
        // gives 404.
        json body;
        int status;
    } cases[] = {
        {{{"target_type", "chat_group"}, {"target_id", boardGame()}, {"reason_code", "spam"}}, 200},
        {{{"target_type", "chat_group"},
          {"target_id", boardGame()},
          {"reason_code", "other"},
          {"reason_note", " 广告 "},
          {"evidence_asset_ids", {evidence.toStdString()}}},
         200},
        {{{"target_type", "chat_group"}, {"target_id", boardGame()}, {"reason_code", "rude"}}, 400},
        {{{"target_type", "chat_group"},
          {"target_id", boardGame()},
          {"reason_code", "spam"},
          {"evidence_asset_ids", {foreign.toStdString()}}},
         400},
        {{{"target_type", "chat_group"}, {"target_id", 999999}, {"reason_code", "spam"}}, 404},
        {{{"target_type", "chat_group"},
          {"target_id", std::to_string(boardGame())},
          {"reason_code", "spam"}},
         400},
    };
    // Collects the ids of accepted reports in the order of the table, so index 1 is the one with
    // the note and the evidence.
    std::vector<qint64> filed;
    for (const auto &c : cases) {
        // A new key for each row keeps the reports apart, so that none is taken for a retry of the
        // one before.
        const HttpResult result =
            call(kStarPhone, {"POST", "/api/v1/reports", c.body, newKey(), {}, {}});
        EXPECT_EQ(result.status, c.status) << c.body.dump();
        if (result.status == 200)
            filed.push_back(result.data()["id"].get<qint64>());
    }
    // The second report filed carries the note and the evidence.
    ASSERT_EQ(filed.size(), 2u);
    // The answer's id leads to the stored report, which shows what was really kept; the note has
    // lost its outer spaces.
    const auto stored = world().social.reports.find(filed[1]);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->reasonNote, QStringLiteral("广告"));
    EXPECT_EQ(stored->evidenceAssetIds, QStringList{evidence});
}

TEST_F(StandinChatGroups, WritingInAGroupIsForItsMembers)
{
    // The encoded IM id is filled in last, so a percent escape inside it cannot be mistaken for a
    // place marker by a later arg().
    const auto authorization = [&](const QString &phone, const QString &imId) {
        return get(phone, QStringLiteral("/api/v1/chat-groups/%1/send-authorization"
                                         "?provider_group_id=%2")
                              .arg(hike())
                              .arg(encoded(imId)));
    };
    const HttpResult allowed = authorization(kMomoPhone, standin::kDemoHikeGroupId);
    ASSERT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.data()["id"], hike());
    EXPECT_EQ(allowed.data()["provider_group_id"], standin::kDemoHikeGroupId.toStdString());
    EXPECT_EQ(allowed.data()["read_receipts_enabled"], true);
    // An outsider and an IM id of another group both get 404 here, not the 403 that other requests
    // give to those without rights. Momo's second request fails on the mismatch alone, since the
    // first one was allowed.
    EXPECT_EQ(authorization(kShopPhone, standin::kDemoHikeGroupId).status, 404);
    EXPECT_EQ(authorization(kMomoPhone, standin::kDemoCoffeeGroupId).status, 404);
}

} // namespace
