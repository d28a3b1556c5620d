#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinFriends : public StandinSocial
{
protected:
    // Keeps the order of the page, so comparing the result with a vector checks the sorting as
    // well as who is listed.
    std::vector<qint64> friendIds(const HttpResult &page)
    {
        std::vector<qint64> ids;
        for (const json &item : page.data()["items"])
            ids.push_back(item["friend_user_id"].get<qint64>());
        return ids;
    }
};

TEST_F(StandinFriends, TheFriendListPagesByFriendId)
{
    const HttpResult page = get(kStarPhone, "/api/v1/friends?limit=50");
    ASSERT_EQ(page.status, 200);
    // Compared by position. The indexes 1 and 3 used below count on this same order.
    EXPECT_EQ(friendIds(page), (std::vector<qint64>{idOf(kNewcomerPhone), idOf(kMaplePhone),
                                                    idOf(kMomoPhone), idOf(kLetterPhone)}));
    const json &maple = page.data()["items"][1];
    EXPECT_EQ(maple["nickname"], "林间晚风");
    EXPECT_EQ(maple["im_user_id"], imIdOf(kMaplePhone).toStdString());
    // The sort key is the nickname in lower-case pinyin without spaces or tones.
    EXPECT_EQ(maple["nickname_sort_key"], "linjianwanfeng");
    // The public code is "SV" and the decimal user id, so id 17 would give SV17.
    EXPECT_EQ(maple["public_user_code"],
              QStringLiteral("SV%1").arg(idOf(kMaplePhone)).toStdString());
    EXPECT_EQ(page.data()["items"][3]["creator_id"], 3002);
    // Four friends fit into a limit of 50, so nothing follows, and the cursor is then JSON null,
    // not an empty string.
    EXPECT_EQ(page.data()["has_more"], false);
    EXPECT_TRUE(page.data()["next_cursor"].is_null());

    // A friendship is listed on both sides.
    EXPECT_EQ(friendIds(get(kNewcomerPhone, "/api/v1/friends")),
              std::vector<qint64>{idOf(kStarPhone)});

    std::vector<qint64> paged;
    QString cursor;
    // Walks the list again with one friend a page. has_more must be true for i = 0, 1 and 2 and
    // false for i = 3, so a full last page does not promise an empty fifth one.
    for (int i = 0; i < 4; ++i) {
        const HttpResult one =
            get(kStarPhone,
                "/api/v1/friends?limit=1" + (cursor.isEmpty() ? QString() : "&cursor=" + cursor));
        ASSERT_EQ(one.data()["items"].size(), 1u);
        paged.push_back(one.data()["items"][0]["friend_user_id"].get<qint64>());
        EXPECT_EQ(one.data()["has_more"], i < 3);
        // The last page has a null cursor, and get<std::string> would throw on it.
        if (i < 3)
            cursor = QString::fromStdString(one.data()["next_cursor"].get<std::string>());
    }
    // Equal to the single large page, so no friend is skipped or repeated where one page ends and
    // the next begins.
    EXPECT_EQ(paged, friendIds(page));

    // The limits are tested one step outside the accepted values: 50 and 1 work above, 51 and 0 do
    // not. A parameter given twice is refused, not settled by picking one. A first page is asked
    // for by leaving the cursor out, as 0 is no valid cursor.
    for (const char *query :
         {"?cursor=0", "?cursor=abc", "?limit=51", "?limit=0", "?limit=1&limit=2"})
        EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/friends") + query).code(), 40001)
            << query;
    EXPECT_EQ(get({}, "/api/v1/friends").status, 401);
}

TEST_F(StandinFriends, AKeywordFindsFriendsByNameSortKeyOrNumber)
{
    const qint64 maple = idOf(kMaplePhone);
    const QString handle = world().users.byId(maple)->sorvHandle;
    // Names and sort keys match on a part: 林间 is the start of 林间晚风, and linjian of linjianwanfeng
    // once the spaces around it are trimmed. Case does not count, as MOMO and sv show. The percent
    // sign is plain text; as an SQL wildcard it would return all four friends.
    const struct
    {
        QString keyword;
        std::vector<qint64> expected;
    } cases[] = {
        {QStringLiteral("林间"), {maple}},
        {QStringLiteral("MOMO"), {idOf(kMomoPhone)}},
        {QStringLiteral("shanye"), {idOf(kLetterPhone)}},
        {QStringLiteral("  linjian  "), {maple}},
        {handle, {maple}},
        {QStringLiteral("sv%1").arg(maple), {maple}},
        {kMaplePhone, {maple}},
        {handle.left(4), {}}, // numbers match whole
        {QStringLiteral("%"), {}},
        {QStringLiteral("阿青"), {}}, // not a friend
    };
    for (const auto &c : cases) {
        // The keywords hold Chinese characters, spaces and a percent sign, which must be encoded
        // to arrive unchanged in a query.
        const HttpResult page = get(kStarPhone, "/api/v1/friends?keyword=" + encoded(c.keyword));
        EXPECT_EQ(friendIds(page), c.expected) << c.keyword.toStdString();
    }
    // A keyword of 65 letters is an error, not a search without results.
    EXPECT_EQ(get(kStarPhone, "/api/v1/friends?keyword=" + QString(65, QLatin1Char('a'))).code(),
              40001);
}

TEST_F(StandinFriends, AnUnchangedListAnswers304ToItsEntityTag)
{
    const HttpResult first = get(kStarPhone, "/api/v1/friends?limit=50");
    const auto tag = first.header("etag");
    ASSERT_TRUE(tag.has_value());
    // The quotes belong to the tag's value. The cases below put W/ in front of it or join it to
    // another tag and need them there.
    EXPECT_TRUE(tag->startsWith('"') && tag->endsWith('"'));

    // Repeats the list request with an If-None-Match header. The query is a parameter so that a
    // tag can also be offered for a page it was not made for.
    const auto withTag = [&](const QByteArray &ifNoneMatch, const QString &query) {
        return call(
            kStarPhone,
            {"GET", "/api/v1/friends" + query, {}, {}, {}, {{"If-None-Match", ifNoneMatch}}});
    };
    // A weak form of the tag matches like the strong one, and in a list of tags one match is
    // enough.
    const struct
    {
        QByteArray ifNoneMatch;
        QString query;
        int status;
    } cases[] = {
        {*tag, "?limit=50", 304},
        {"W/" + *tag, "?limit=50", 304},
        {"\"other\", " + *tag, "?limit=50", 304},
        {"\"other\"", "?limit=50", 200},
        {*tag, "?limit=50&keyword=momo", 200}, // another page, another tag
    };
    for (const auto &c : cases) {
        const HttpResult result = withTag(c.ifNoneMatch, c.query);
        EXPECT_EQ(result.status, c.status) << c.ifNoneMatch.toStdString() << c.query.toStdString();
        // A 304 carries no body but names the tag again, so the caller knows which stored page is
        // still good.
        if (c.status == 304) {
            EXPECT_TRUE(result.body.isEmpty());
            EXPECT_EQ(result.header("etag"), tag);
        }
    }

    // A changed list has a new tag, and the old one no longer matches.
    world().social.profiles.save({idOf(kMomoPhone), "momo2", "SV1", {}});
    // Only a profile was saved, and the same four friends remain. The tag must therefore depend on
    // what the page shows, not just on who is in it.
    const HttpResult changed = withTag(*tag, "?limit=50");
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.header("etag"), tag);
    EXPECT_EQ(changed.data()["items"].size(), 4u);
}

TEST_F(StandinFriends, RemovingAFriendEndsTheChatOnBothSides)
{
    const qint64 star = idOf(kStarPhone);
    const qint64 maple = idOf(kMaplePhone);
    const QString path = QStringLiteral("/api/v1/friends/%1").arg(maple);
    // A request's fields are method, path, body, key, version and headers, in that order. Without
    // the key the removal is refused and the friendship stays, which the successful removal below
    // needs.
    EXPECT_EQ(call(kStarPhone, {"DELETE", path, {}, {}, {}, {}}).code(), 40001); // no key

    // Kept in a variable because the retry has to send the very same key.
    const QString key = newKey();
    const HttpResult removed = call(kStarPhone, {"DELETE", path, {}, key, {}, {}});
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_FALSE(world().friendships.areFriends(star, maple));
    EXPECT_FALSE(world().friendships.areFriends(maple, star));
    EXPECT_TRUE(world().c2cGuards.isTerminated(star, maple));
    EXPECT_TRUE(world().c2cGuards.isTerminated(maple, star));
    // A retry of the same removal answers the same; a new one finds nothing.
    EXPECT_EQ(call(kStarPhone, {"DELETE", path, {}, key, {}, {}}).data(), removed.data());
    EXPECT_EQ(call(kStarPhone, {"DELETE", path, {}, newKey(), {}, {}}).status, 404);

    // Becoming friends again reopens the chat in a new relation epoch.
    const HttpResult request =
        call(kMaplePhone,
             {"POST", "/api/v1/friend_requests", json{{"user_id", star}}, newKey(), {}, {}});
    ASSERT_EQ(request.status, 200) << request.body.toStdString();
    // The removed friend asks this time and the other side decides; the id links the decision to
    // the request.
    const qint64 requestId = request.data()["id"];
    ASSERT_EQ(
        call(kStarPhone, {"POST",
                          QStringLiteral("/api/v1/friend_requests/%1/decisions").arg(requestId),
                          json{{"decision", "accept"}},
                          newKey(),
                          {},
                          {}})
            .status,
        200);
    EXPECT_TRUE(world().friendships.areFriends(star, maple));
    EXPECT_FALSE(world().c2cGuards.isTerminated(star, maple));
    // The first friendship was epoch 1. Its end does not raise the number, the new friendship
    // does, and both directions must move together.
    EXPECT_EQ(world().c2cGuards.latestEpoch(star, maple), 2);
    EXPECT_EQ(world().c2cGuards.latestEpoch(maple, star), 2);
}

TEST_F(StandinFriends, AFriendsConversationPreferenceChangesAtTheVersionRead)
{
    const qint64 momo = idOf(kMomoPhone);
    const QString path = QStringLiteral("/api/v1/me/friends/%1/conversation_preferences").arg(momo);
    const HttpResult fresh = get(kStarPhone, path);
    ASSERT_EQ(fresh.status, 200);
    EXPECT_EQ(fresh.data()["mute_notifications"], false);
    // Before anything is saved the defaults are read at version 0, so the first write has to name
    // 0.
    EXPECT_EQ(fresh.data()["version"], 0);

    // The version goes out as If-Match, and nullopt leaves that header out.
    const auto put = [&](const json &body, std::optional<qint64> version) {
        return call(kStarPhone, {"PUT", path, body, {}, version, {}});
    };
    const HttpResult muted = put({{"mute_notifications", true}}, 0);
    ASSERT_EQ(muted.status, 200) << muted.body.toStdString();
    EXPECT_EQ(muted.data()["mute_notifications"], true);
    EXPECT_EQ(muted.data()["pinned"], false);
    EXPECT_EQ(muted.data()["version"], 1);
    // The mute is the account's own, and what the alert rules read.
    EXPECT_EQ(get(kStarPhone, path).data(), muted.data());
    EXPECT_EQ(
        get(kMomoPhone,
            QStringLiteral("/api/v1/me/friends/%1/conversation_preferences").arg(idOf(kStarPhone)))
            .data()["mute_notifications"],
        false);
    // The row is found by the account ids of owner and peer, and also holds the peer's IM id.
    const auto saved = world().conversationPreferences.find(idOf(kStarPhone), "c2c", momo);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->providerId, imIdOf(kMomoPhone));

    // The stored version is 1 here. The rows that name 1 get past the version check and fail on
    // their body: empty, an unknown field, a wrong type or a remark of 65 letters.
    const struct
    {
        json body;
        std::optional<qint64> version;
        int status;
        long long code;
    } refused[] = {
        {{{"pinned", true}}, 0, 409, 40904},            // stale version
        {{{"pinned", true}}, std::nullopt, 409, 40904}, // no If-Match
        {json::object(), 1, 400, 40001},
        {{{"remark", "x"}}, 1, 400, 40001},
        {{{"pinned", "yes"}}, 1, 400, 40001},
        {{{"conversation_remark", std::string(65, 'a')}}, 1, 400, 40001},
    };
    for (const auto &c : refused) {
        const HttpResult result = put(c.body, c.version);
        EXPECT_EQ(result.status, c.status) << c.body.dump();
        EXPECT_EQ(result.code(), c.code) << c.body.dump();
    }

    // Version 1 still fits because no refused write raised it. Fields left out of the body keep
    // their value, so the mute survives, and the remark is stored without its outer spaces.
    const HttpResult remarked = put({{"conversation_remark", "  徒步搭子  "}, {"pinned", true}}, 1);
    EXPECT_EQ(remarked.data()["conversation_remark"], "徒步搭子");
    EXPECT_EQ(remarked.data()["pinned"], true);
    EXPECT_EQ(remarked.data()["mute_notifications"], true);
    // A remark of nothing but spaces is empty after trimming and clears the stored one to null.
    EXPECT_TRUE(put({{"conversation_remark", "   "}}, 2).data()["conversation_remark"].is_null());

    // Only friends have a private chat to set.
    EXPECT_EQ(
        call(
            kStarPhone,
            {"PUT",
             QStringLiteral("/api/v1/me/friends/%1/conversation_preferences").arg(idOf(kShopPhone)),
             json{{"pinned", true}},
             {},
             0,
             {}})
            .status,
        403);
    // Three answers are kept apart: 0 is not a valid id (40001), 999999 is valid but unknown
    // (404), and a known account that is no friend gives 403 above.
    EXPECT_EQ(get(kStarPhone, "/api/v1/me/friends/0/conversation_preferences").code(), 40001);
    EXPECT_EQ(get(kStarPhone, "/api/v1/me/friends/999999/conversation_preferences").status, 404);
}

TEST_F(StandinFriends, AWorldMadeBeforeFriendsGetsTheDemoFriendshipOnRestart)
{
    // Dropping the table stands for a world saved without one. The start must create it again and
    // add the demo friendship; the star account's other three friends went with the table.
    world().db().exec("DROP TABLE friendships");
    restart();
    EXPECT_EQ(friendIds(get(kStarPhone, "/api/v1/friends")),
              std::vector<qint64>{idOf(kNewcomerPhone)});
}

} // namespace
