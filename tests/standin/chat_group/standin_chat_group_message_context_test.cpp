/*
 * Checks what surrounds a group's messages: pinned messages, the resolving of IM user ids into
 * profiles, and the switches for finding a group by its code and for read receipts. Each subject
 * has its own fixture class with small helpers that build the request, and the tests read the
 * answers. Pin writes carry an idempotency key and the version of the whole pin list, while the
 * switches are written against the group's version. Many steps therefore pass on the version that
 * the step before them left behind.
 */
#include "tests/standin/standin_social_fixture.h"

#include <QRegularExpression>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinMessagePins : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    QString pinsPath() { return QStringLiteral("/api/v1/chat-groups/%1/message-pins").arg(hike()); }

    // The bodies differ only in the message id, so reusing an id means pinning the same message
    // again. The group id is that of the hiking group; a test for another group has to replace it.
    static json pinBody(const QString &messageId)
    {
        return {{"provider_group_id", standin::kDemoHikeGroupId.toStdString()},
                {"provider_message_id", messageId.toStdString()},
                {"provider_message_sequence", 12},
                {"sender_im_user_id", "u-sender"},
                {"message_kind", "text"},
                {"preview_text", "集合地点改到东门"},
                {"sent_at", "2026-03-01T00:30:00.000Z"}};
    }

    // The version is that of the group's pin list, not of one pin. A new key is made unless one is
    // given, so two plain calls are two separate writes; a test of retries passes its own key.
    HttpResult pin(const QString &phone, const QString &messageId, qint64 version,
                   std::optional<QString> key = {})
    {
        return call(phone,
                    {"POST", pinsPath(), pinBody(messageId), key.value_or(newKey()), version, {}});
    }

    // Takes the id of the pin from an answer, not the message id. It goes into the path as it
    // stands, so a caller has to percent-encode special characters.
    HttpResult unpin(const QString &phone, const QString &pinId, qint64 version)
    {
        return call(phone,
                    {"DELETE", pinsPath() + QLatin1Char('/') + pinId, {}, newKey(), version, {}});
    }

    static std::vector<std::string> messageIds(const HttpResult &result)
    {
        std::vector<std::string> ids;
        for (const json &item : result.data()["items"])
            ids.push_back(item["provider_message_id"].get<std::string>());
        return ids;
    }
};

TEST_F(StandinMessagePins, TheOwnerPinsAndEveryChangeMovesThePinVersionOn)
{
    const HttpResult empty = get(kMomoPhone, pinsPath());
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.data()["items"], json::array());
    // An untouched list has version 0, and that is the version the first writer has to name.
    EXPECT_EQ(empty.data()["pin_version"], 0);

    const HttpResult first = pin(kStarPhone, "m1", 0);
    ASSERT_EQ(first.status, 200) << first.message();
    EXPECT_EQ(first.data()["pin_version"], 1);
    const json &item = first.data()["items"][0];
    EXPECT_TRUE(item["id"].is_string());
    EXPECT_EQ(item["provider_message_sequence"], 12);
    // pinBody() sends no such key; the answer still has it, as null.
    EXPECT_EQ(item["provider_message_random"], nullptr);
    EXPECT_EQ(item["preview_text"], "集合地点改到东门");
    // Sent with ".000" milliseconds and given back in whole seconds.
    EXPECT_EQ(item["sent_at"], "2026-03-01T00:30:00Z");

    // Maple is an admin and may pin too. The newest pin is listed first, so m2 comes before m1.
    const HttpResult second = pin(kMaplePhone, "m2", 1);
    ASSERT_EQ(second.status, 200) << second.message();
    EXPECT_EQ(second.data()["pin_version"], 2);
    EXPECT_EQ(messageIds(second), (std::vector<std::string>{"m2", "m1"}));
    EXPECT_EQ(messageIds(get(kMomoPhone, pinsPath())), messageIds(second));

    const QString firstId = QString::fromStdString(item["id"].get<std::string>());
    const HttpResult removed = unpin(kStarPhone, firstId, 2);
    ASSERT_EQ(removed.status, 200) << removed.message();
    EXPECT_EQ(removed.data()["pin_version"], 3);
    EXPECT_EQ(messageIds(removed), std::vector<std::string>{"m2"});

    // DELETE on the list path, without a pin id, clears all pins. The version goes on from 3 to 4
    // and does not fall back to 0, so a writer who still holds 0 stays out of date.
    const HttpResult cleared = call(kStarPhone, {"DELETE", pinsPath(), {}, newKey(), 3, {}});
    ASSERT_EQ(cleared.status, 200) << cleared.message();
    EXPECT_EQ(cleared.data()["pin_version"], 4);
    EXPECT_EQ(cleared.data()["items"], json::array());
}

TEST_F(StandinMessagePins, RefusesStaleVersionsMembersAndAnEleventhPin)
{
    ASSERT_EQ(pin(kStarPhone, "m1", 0).status, 200);

    // The first pin moved the list to version 1, so 0 is stale here. Pins answer this with 412,
    // unlike group and member writes, which answer 409.
    const HttpResult stale = pin(kStarPhone, "m2", 0);
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.code(), 41201);
    EXPECT_EQ(unpin(kStarPhone, "1", 0).status, 412);

    // Version 1 is the current one, which leaves the plain member's role as the reason for the
    // refusal.
    const HttpResult member = pin(kMomoPhone, "m2", 1);
    EXPECT_EQ(member.status, 403);
    EXPECT_EQ(member.code(), 40301);
    EXPECT_EQ(call(kMomoPhone, {"DELETE", pinsPath(), {}, newKey(), 1, {}}).status, 403);
    EXPECT_NE(get(kShopPhone, pinsPath()).status, 200);

    // m1 is pinned already, so m2 to m10 add nine and fill the list to ten. Each answer supplies
    // the version that the next pin needs.
    qint64 version = 1;
    for (int i = 2; i <= 10; ++i) {
        const HttpResult added = pin(kStarPhone, QStringLiteral("m%1").arg(i), version);
        ASSERT_EQ(added.status, 200) << added.message();
        version = added.data()["pin_version"].get<qint64>();
    }
    // The version is current, so the 409 stands for the full list; a stale version would have
    // given 412.
    const HttpResult eleventh = pin(kStarPhone, "m11", version);
    EXPECT_EQ(eleventh.status, 409);
    EXPECT_EQ(get(kStarPhone, pinsPath()).data()["items"].size(), 10u);
    EXPECT_EQ(get(kStarPhone, pinsPath()).data()["pin_version"], version);

    // m3 is among the ten already. Pinning it again under a new key succeeds even though the list
    // is full, and it moves no version because nothing changed.
    const HttpResult again = pin(kStarPhone, "m3", version);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.data()["pin_version"], version);
}

TEST_F(StandinMessagePins, ARepeatedKeyAnswersTheFirstResult)
{
    const QString key = newKey();
    const HttpResult first = pin(kStarPhone, "m1", 0, key);
    ASSERT_EQ(first.status, 200);
    // Moves the list on to version 2, so the retry below names a version that would be refused if
    // it were judged as a new write.
    ASSERT_EQ(pin(kStarPhone, "m2", 1).status, 200);

    const HttpResult retried = pin(kStarPhone, "m1", 0, key);
    ASSERT_EQ(retried.status, 200) << retried.message();
    // The retry gets the stored answer, with version 1 and m1 alone, and not the list as it is
    // now.
    EXPECT_EQ(retried.data(), first.data());
    // The same key with another body is no retry; it is refused with a code of its own.
    EXPECT_EQ(pin(kStarPhone, "m9", 0, key).code(), 40905);
    // Only the two real pins count: neither the retry nor the misused key wrote anything.
    EXPECT_EQ(get(kStarPhone, pinsPath()).data()["pin_version"], 2);
}

TEST_F(StandinMessagePins, RefusesWritesThatNameNoPinOrAnotherGroup)
{
    // 0 is the current version of the untouched list, so the 404 comes from the unknown pin id.
    EXPECT_EQ(unpin(kStarPhone, "999", 0).status, 404);
    // The encoded slash keeps the id in one path segment, and such an id is answered like any
    // other unknown one.
    EXPECT_EQ(unpin(kStarPhone, "a%2Fb", 0).status, 404);

    // The path names the hiking group and the body the coffee group; the two have to agree.
    json wrongGroup = pinBody("m1");
    wrongGroup["provider_group_id"] = standin::kDemoCoffeeGroupId.toStdString();
    EXPECT_EQ(call(kStarPhone, {"POST", pinsPath(), wrongGroup, newKey(), 0, {}}).status, 400);
    json noTime = pinBody("m1");
    // A local time with a space in place of the "T" and without an offset is not accepted.
    noTime["sent_at"] = "2026-03-01 08:30";
    EXPECT_EQ(call(kStarPhone, {"POST", pinsPath(), noTime, newKey(), 0, {}}).status, 400);
    // The nullopt stands in the place of the idempotency key: a pin without one is refused,
    // although its version is right.
    EXPECT_EQ(call(kStarPhone, {"POST", pinsPath(), pinBody("m1"), std::nullopt, 0, {}}).status,
              400);
    // Without "If-Match" the writer names no version it read: the pins changed.
    EXPECT_EQ(
        call(kStarPhone, {"POST", pinsPath(), pinBody("m1"), newKey(), std::nullopt, {}}).status,
        412);
    // None of the refused writes above moved the list.
    EXPECT_EQ(get(kStarPhone, pinsPath()).data()["pin_version"], 0);
}

TEST_F(StandinMessagePins, EverySeededGroupCanBePinnedByItsOwner)
{
    // Pairs each IM group with the user who owns it in the seed data; the request is sent as that
    // owner.
    const std::vector<std::pair<QString, QString>> owners = {
        {standin::kDemoHikeGroupId, kStarPhone},
        {standin::kDemoCoffeeGroupId, kMaplePhone},
        {standin::kDemoChatGroupId, kMomoPhone},
        {standin::kDemoBoardGameGroupId, kShopPhone},
    };
    for (const auto &[imGroupId, owner] : owners) {
        SCOPED_TRACE(imGroupId.toStdString());
        json body = pinBody("seeded");
        // Replaces the hiking group's id from pinBody(), because an id that does not fit the path
        // is refused with 400.
        body["provider_group_id"] = imGroupId.toStdString();
        const QString path =
            QStringLiteral("/api/v1/chat-groups/%1/message-pins").arg(groupId(imGroupId));
        // Version 0 is right in each round, as every group counts its pins for itself.
        const HttpResult pinned = call(owner, {"POST", path, body, newKey(), 0, {}});
        EXPECT_EQ(pinned.status, 200) << pinned.message();
    }
}

class StandinProfileResolution : public StandinSocial
{
protected:
    HttpResult resolve(const QString &phone, const json &body)
    {
        // Only looks things up although it is a POST, so it carries neither an idempotency key nor
        // a version.
        return call(phone, {"POST", "/api/v1/im/user-profiles/resolve", body, {}, {}, {}});
    }
    // Names the group twice, by its own id, written as a string, and by its IM id. Both have to
    // mean the same group.
    json body(const json &ids)
    {
        return {{"chat_group_id", std::to_string(groupId(standin::kDemoHikeGroupId))},
                {"provider_group_id", standin::kDemoHikeGroupId.toStdString()},
                {"im_user_ids", ids}};
    }
};

TEST_F(StandinProfileResolution, AnswersNameAvatarRoleAndVersionsAndListsUnknownIds)
{
    // The list mixes two members, a user outside the group and an id that nobody has, so it covers
    // each kind of answer.
    const json ids = {imIdOf(kStarPhone).toStdString(), imIdOf(kMaplePhone).toStdString(),
                      imIdOf(kShopPhone).toStdString(), "nobody-here"};
    const HttpResult result = resolve(kMomoPhone, body(ids));
    ASSERT_EQ(result.status, 200) << result.message();
    const json &profiles = result.data()["profiles"];
    // Four ids were asked for: three come back as profiles, in the order asked, and the unknown
    // one goes to the separate list. Being outside the group costs shop the role but not the
    // profile.
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0]["im_user_id"], imIdOf(kStarPhone).toStdString());
    EXPECT_EQ(profiles[0]["role"], "owner");
    EXPECT_TRUE(profiles[0]["display_name"].is_string());
    EXPECT_FALSE(profiles[0]["display_name"].get<std::string>().empty());
    EXPECT_TRUE(profiles[0]["profile_version"].is_number_integer());
    EXPECT_GE(profiles[0]["membership_version"].get<qint64>(), 1);
    EXPECT_EQ(profiles[1]["role"], "admin");
    EXPECT_EQ(profiles[2]["role"], nullptr); // not in this group
    EXPECT_EQ(result.data()["unresolved_im_user_ids"], json::array({"nobody-here"}));
}

TEST_F(StandinProfileResolution, RefusesOutsidersAndMismatchedGroups)
{
    // The braces make a JSON array with one element here, not a plain string.
    const json ids = {imIdOf(kStarPhone).toStdString()};
    EXPECT_EQ(resolve(kShopPhone, body(ids)).status, 403);
    json wrongGroup = body(ids);
    wrongGroup["provider_group_id"] = standin::kDemoCoffeeGroupId.toStdString();
    EXPECT_EQ(resolve(kMomoPhone, wrongGroup).status, 400);
    // 101 ids are refused for their number. Unknown ids alone would not fail, since they are
    // merely listed as unresolved.
    json tooMany = json::array();
    for (int i = 0; i < 101; ++i)
        tooMany.push_back("u" + std::to_string(i));
    EXPECT_EQ(resolve(kMomoPhone, body(tooMany)).status, 400);
}

class StandinGroupDiscovery : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    // Read from the group's detail and not written out here, because the test fixes the form of
    // the code and not its value.
    QString codeOfHike()
    {
        return QString::fromStdString(
            get(kStarPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()))
                .data()["group_code"]
                .get<std::string>());
    }
    // Searches as shop, who is not in the hiking group. The code is percent-encoded so that the
    // spaces some tests add reach the server.
    HttpResult search(const QString &code)
    {
        return get(kShopPhone, "/api/v1/chat-groups/search?group_code=" + encoded(code));
    }
};

TEST_F(StandinGroupDiscovery, FindsAGroupByNumberUntilItsManagersSwitchThatOff)
{
    const QString code = codeOfHike();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^group_[a-z0-9]{8}$")).match(code).hasMatch())
        << code.toStdString();
    // The spaces around the code are trimmed before the search.
    const HttpResult found = search(QStringLiteral(" ") + code + QStringLiteral(" "));
    ASSERT_EQ(found.status, 200) << found.message();
    ASSERT_EQ(found.data()["items"].size(), 1u);
    EXPECT_EQ(found.data()["items"][0]["id"], hike());
    // A code that no group has gives an empty list, while one that is blank after trimming is a
    // bad request.
    EXPECT_EQ(search(QStringLiteral("1")).data()["items"], json::array());
    EXPECT_EQ(search(QStringLiteral(" ")).status, 400);

    const QString path = QStringLiteral("/api/v1/chat-groups/%1/discovery").arg(hike());
    const qint64 version = get(kStarPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()))
                               .data()["version"]
                               .get<qint64>();
    // Momo sends the current version, so the 403 is about the role; the owner's write below is
    // refused for its version instead.
    EXPECT_EQ(
        call(kMomoPhone, {"PUT", path, json{{"search_by_code_enabled", false}}, {}, version, {}})
            .status,
        403);
    EXPECT_EQ(call(kStarPhone,
                   {"PUT", path, json{{"search_by_code_enabled", false}}, {}, version - 1, {}})
                  .code(),
              40904);
    const HttpResult off =
        call(kStarPhone, {"PUT", path, json{{"search_by_code_enabled", false}}, {}, version, {}});
    ASSERT_EQ(off.status, 200) << off.message();
    EXPECT_EQ(off.data()["search_by_code_enabled"], false);
    EXPECT_EQ(off.data()["version"], version + 1);
    // The same code found the group above; with the switch off the answer is that of an unknown
    // code.
    EXPECT_EQ(search(code).data()["items"], json::array());
}

TEST_F(StandinGroupDiscovery, TheReadReceiptSwitchFollowsTheGroupVersion)
{
    const QString path = QStringLiteral("/api/v1/chat-groups/%1/read-receipts").arg(hike());
    const qint64 version = get(kStarPhone, QStringLiteral("/api/v1/chat-groups/%1").arg(hike()))
                               .data()["version"]
                               .get<qint64>();
    // An admin may turn this switch, and doing so moves the version of the whole group.
    const HttpResult off =
        call(kMaplePhone, {"PUT", path, json{{"read_receipts_enabled", false}}, {}, version, {}});
    ASSERT_EQ(off.status, 200) << off.message();
    EXPECT_EQ(off.data()["read_receipts_enabled"], false);
    EXPECT_EQ(off.data()["version"], version + 1);
    // Repeats the version that was just used up, so turning the switch back on is refused.
    EXPECT_EQ(
        call(kMaplePhone, {"PUT", path, json{{"read_receipts_enabled", true}}, {}, version, {}})
            .code(),
        40904);
    // Here the version is the current one, and the text "no" in place of a boolean is what is
    // refused.
    EXPECT_EQ(
        call(kMaplePhone, {"PUT", path, json{{"read_receipts_enabled", "no"}}, {}, version + 1, {}})
            .status,
        400);
}

} // namespace
