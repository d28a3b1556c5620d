// Communities through real HTTP: the lists and their signed cursors, the
// viewer's own relation, the posts in three orders, joining and leaving, and
// the versioned cover change.
#include "content/content_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Checks the community routes from the reader's side to the owner's: paged lists, the viewer
// block, post orders, membership and the cover. The all helper follows cursors to the end of a
// list and ids reduces the result to comparable ids, while join, leave and patchCover wrap the
// three writes. Writes are judged by reading the community again, not just by their own answer.
// Two kinds of guard run through them: a join needs a key that ties retries together, and a cover
// change needs the community's current version. Expected values come from the demo seed or from a
// read made before the write.
const QString kCommunities = QStringLiteral("/api/v1/communities");
const QString kMine = QStringLiteral("/api/v1/me/communities");

// The tail is appended as it stands, whether it is a sub-path, a query or both, so a cursor placed
// in it must be encoded by the caller.
QString communityPath(qint64 id, const QString &tail = {})
{
    return kCommunities + QStringLiteral("/%1").arg(id) + tail;
}

class StandinContentCommunities : public StandinSocial
{
protected:
    // Every item of a cursor-paged list, following its cursors; `path` may
    // already carry a query.
    json all(const QString &phone, const QString &path)
    {
        // Starting from an array, not a null value, means a list without items comes back as an
        // empty array.
        json items = json::array();
        QString cursor;
        // A path such as "/posts?sort=hot" continues with "&", a bare one with "?"; a second "?"
        // would make the limit part of the previous value.
        const QChar glue = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        for (int page = 0; page < 100; ++page) {
            // Three items a page keeps the cursors in use even on the small seed: a list of 7
            // comes as 3, 3 and 1.
            QString url = path + glue + QStringLiteral("limit=3");
            if (!cursor.isEmpty())
                url += QStringLiteral("&cursor=") + encoded(cursor);
            const HttpResult result = get(phone, url);
            EXPECT_EQ(result.status, 200) << url.toStdString() << result.body.toStdString();
            const json data = result.data();
            for (const json &item : data["items"])
                items.push_back(item);
            if (!data["has_more"].get<bool>()) {
                // The end is told twice, by has_more and by a null cursor, and the two must agree.
                EXPECT_TRUE(data["next_cursor"].is_null());
                return items;
            }
            cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
        }
        // Reached after 100 pages, when the cursors go round in a circle or the list is longer
        // than 300 items.
        ADD_FAILURE() << "the pages never end";
        return items;
    }

    // The ids keep the order of the list, so comparing two results checks the order as well as the
    // contents.
    static std::vector<qint64> ids(const json &items, const char *key = "id")
    {
        std::vector<qint64> out;
        for (const json &item : items)
            out.push_back(item[key].get<qint64>());
        return out;
    }

    // Returns the data without checking the status, so it suits communities that are known to
    // exist; tests of a refusal use the raw result instead.
    json community(const QString &phone, qint64 id) { return get(phone, communityPath(id)).data(); }

    // The key is optional so that a join without one can be sent and its refusal tested.
    HttpResult join(const QString &phone, qint64 id, const std::optional<QString> &key)
    {
        return call(phone,
                    {"PUT", communityPath(id, QStringLiteral("/membership")), {}, key, {}, {}});
    }
    // Leaving takes no key: repeating it ends in the same state and, as the tests show, gets the
    // same answer.
    HttpResult leave(const QString &phone, qint64 id)
    {
        return call(phone,
                    {"DELETE", communityPath(id, QStringLiteral("/membership")), {}, {}, {}, {}});
    }
    // The version travels apart from the body, as the request's If-Match condition; an empty
    // optional leaves the condition out.
    HttpResult patchCover(const QString &phone, qint64 id, const json &body,
                          std::optional<qint64> version)
    {
        return call(phone, {"PATCH", communityPath(id), body, {}, version, {}});
    }
    // Puts a picture straight into the media store as the account's own community_cover and
    // returns its asset id. The bytes are plain text, so nothing relying on this helper may need a
    // picture that can be decoded. The time comes from the fixture's clock, not the system's.
    QString upload(const QString &phone)
    {
        return world().media.add(idOf(phone), QStringLiteral("community_cover"),
                                 QStringLiteral("image/png"), QByteArray("png-bytes"),
                                 clock->epochMillis());
    }
};

TEST_F(StandinContentCommunities, EveryCommunityIsListedOnceAndACreatorsAreItsOwn)
{
    const json everything = all(kStarPhone, kCommunities);
    // The demo ids run from 1 without gaps, so the exact vector proves that nothing is missing,
    // repeated or out of order across the pages.
    std::vector<qint64> expected;
    for (qint64 id = 1; id <= standin::kDemoCommunityCount; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids(everything), expected);

    const qint64 creator = standin::kDemoCreatorShop;
    const json own = all(kStarPhone, kCommunities + QStringLiteral("?creatorId=%1").arg(creator));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(own.empty());
    for (const json &item : own) {
        EXPECT_EQ(item["creator"]["id"], creator);
        EXPECT_EQ(item["creator"]["display_name"], "周末探店");
    }
    // Reading the same filter again must give the same communities in the same order.
    EXPECT_EQ(ids(own),
              ids(all(kStarPhone, kCommunities + QStringLiteral("?creatorId=%1").arg(creator))));
    // A well-formed creator id that matches nobody is an empty list, not an error; a malformed one
    // is refused with 400.
    EXPECT_TRUE(all(kStarPhone, kCommunities + QStringLiteral("?creatorId=999")).empty());
}

// A community whose owner is a creator belongs to that creator: the demo
// account's own 私密社群 is listed under its creator record, and each demo
// community shows a cover.
TEST_F(StandinContentCommunities, ACreatorOwnersCommunityIsItsCreatorsAndHasACover)
{
    for (const json &item : all(kStarPhone, kCommunities)) {
        SCOPED_TRACE(item["name"].get<std::string>());
        EXPECT_FALSE(item["cover_url"].get<std::string>().empty());
        // The owner is taken from the store and mapped to a creator there, which gives an expected
        // value that does not come from the answer being checked.
        const auto owner = world().content.communities.find(item["id"].get<qint64>())->ownerUserId;
        const auto creator = world().content.creators.byUserId(owner);
        ASSERT_TRUE(creator.has_value()) << "every demo community's owner is a creator";
        EXPECT_EQ(item["creator"]["id"], creator->id);
    }
    const json own = all(
        kStarPhone, kCommunities + QStringLiteral("?creatorId=%1").arg(standin::kDemoCreatorStar));
    EXPECT_EQ(ids(own), std::vector<qint64>{standin::kDemoOwnedCommunityId});
    EXPECT_EQ(own[0]["creator"]["display_name"], "星河旅人");
    // The creator's stored community count has to agree with the single community its filtered
    // list shows.
    EXPECT_EQ(world().content.creators.find(standin::kDemoCreatorStar)->communityCount, 1);
}

TEST_F(StandinContentCommunities, TheViewerSeesItsOwnRoleAndRights)
{
    const json joined = all(kStarPhone, kMine + QStringLiteral("?scope=joined"));
    // A set is used because the order of the joined list is not what is being checked here.
    std::set<qint64> joinedIds;
    for (const json &item : joined) {
        joinedIds.insert(item["id"].get<qint64>());
        EXPECT_TRUE(item["viewer"]["is_joined"].get<bool>());
    }
    // The owned community belongs to the joined ones as well: owning counts as being a member.
    EXPECT_EQ(joinedIds,
              (std::set<qint64>{standin::kDemoOwnedCommunityId, standin::kDemoJoinedCommunityIds[0],
                                standin::kDemoJoinedCommunityIds[1],
                                standin::kDemoMutedMemberCommunityId}));
    // The created scope narrows the same four communities to the one the account owns.
    EXPECT_EQ(ids(all(kStarPhone, kMine + QStringLiteral("?scope=created"))),
              std::vector<qint64>{standin::kDemoOwnedCommunityId});

    struct Case
    {
        qint64 id;
        const char *role;
        bool joined, canPost, canManage, canLeave;
    };
    // The rows separate rights that are easily confused. The owner can do everything except leave,
    // a member can lose the right to post while staying joined, and a visitor has none of the
    // four.
    const Case cases[] = {
        {standin::kDemoOwnedCommunityId, "owner", true, true, true, false},
        {standin::kDemoJoinedCommunityIds[0], "member", true, true, false, true},
        // A member without the right to post.
        {standin::kDemoMutedMemberCommunityId, "member", true, false, false, true},
        {4, "visitor", false, false, false, false},
    };
    for (const Case &c : cases) {
        const json data = community(kStarPhone, c.id);
        const json &viewer = data["viewer"];
        EXPECT_EQ(viewer["role"], c.role) << c.id;
        EXPECT_EQ(viewer["is_joined"], c.joined) << c.id;
        EXPECT_EQ(viewer["can_post"], c.canPost) << c.id;
        EXPECT_EQ(viewer["can_manage_content"], c.canManage) << c.id;
        EXPECT_EQ(viewer["can_leave"], c.canLeave) << c.id;
        // Commenting does not depend on the role: it holds for the visitor and for the member who
        // may not post.
        EXPECT_TRUE(viewer["can_comment"].get<bool>()) << c.id;
        // Versions start at 1 or above, and this is the number a cover change has to quote.
        EXPECT_GE(data["version"].get<qint64>(), 1) << c.id;
        EXPECT_TRUE(data["name"].is_string() && !data["name"].get<std::string>().empty()) << c.id;
    }
    // The same community, another viewer.
    EXPECT_FALSE(
        community(kLetterPhone, standin::kDemoOwnedCommunityId)["viewer"]["is_joined"].get<bool>());
}

TEST_F(StandinContentCommunities, PostsComeInEachOrderOnceAndFromTheCommunityOnly)
{
    // The busiest community of the seed.
    qint64 busiest = 0;
    // Starting at -1 lets even a community with no posts be chosen, so busiest ends up as a real
    // id and not 0.
    qint64 most = -1;
    for (qint64 id = 1; id <= standin::kDemoCommunityCount; ++id) {
        const qint64 count = community(kStarPhone, id)["post_count"].get<qint64>();
        // The strict comparison keeps the lowest id when two communities have equally many posts.
        if (count > most) {
            most = count;
            busiest = id;
        }
    }
    // The helper asks for three items at a time, so four posts are the least that need a second
    // page.
    ASSERT_GT(most, 3) << "a community with more than one page of posts";

    const json latest =
        all(kStarPhone, communityPath(busiest, QStringLiteral("/posts?sort=latest")));
    // The count shown on the community and the number of posts reached through the cursors must be
    // the same.
    EXPECT_EQ(static_cast<qint64>(latest.size()), most);
    std::set<qint64> seen;
    // Each post must belong to the community asked for, be new to the set, and be no later than
    // the one before it. Equal times are allowed.
    for (std::size_t i = 0; i < latest.size(); ++i) {
        EXPECT_EQ(latest[i]["community"]["id"], busiest);
        EXPECT_TRUE(seen.insert(latest[i]["id"].get<qint64>()).second) << "repeated post";
        if (i > 0) {
            // The times are compared as text, which matches the order in time as long as they
            // share one fixed-width format and offset.
            EXPECT_GE(latest[i - 1]["published_at"].get<std::string>(),
                      latest[i]["published_at"].get<std::string>());
        }
    }

    const json hot = all(kStarPhone, communityPath(busiest, QStringLiteral("/posts?sort=hot")));
    // Another order may move posts but neither add nor drop them.
    EXPECT_EQ(hot.size(), latest.size());
    for (std::size_t i = 1; i < hot.size(); ++i) {
        // A comment weighs as much as two likes: 3 likes and 2 comments score 7 and come before 6
        // likes without comments. Equal scores may stand either way round.
        const auto score = [](const json &post) {
            return post["like_count"].get<qint64>() + 2 * post["comment_count"].get<qint64>();
        };
        EXPECT_GE(score(hot[i - 1]), score(hot[i]));
    }

    // Featured posts are a selection of the same posts, so each must be in the set collected from
    // the latest order. An empty selection passes.
    for (const json &post :
         all(kStarPhone, communityPath(busiest, QStringLiteral("/posts?sort=featured"))))
        EXPECT_TRUE(seen.count(post["id"].get<qint64>()));

    // As the app asks: the second comment presentation is confirmed.
    const HttpResult asked =
        get(kStarPhone,
            communityPath(busiest, QStringLiteral("/posts?sort=hot&comment_presentation=v2")));
    ASSERT_EQ(asked.status, 200);
    EXPECT_EQ(asked.data()["comment_presentation"], "v2");
}

TEST_F(StandinContentCommunities, BadIdsQueriesAndCursorsAnswerTheErrorEnvelope)
{
    // A limit of 2 leaves communities over, which provides a genuine cursor to alter and to use in
    // the wrong place.
    const HttpResult firstPage = get(kStarPhone, kCommunities + QStringLiteral("?limit=2"));
    ASSERT_EQ(firstPage.status, 200);
    const QString cursor =
        QString::fromStdString(firstPage.data()["next_cursor"].get<std::string>());
    // Swaps the first character for one that certainly differs: "A" becomes "B" and anything else
    // becomes "A". The length stays the same, so only the content gives the change away.
    QString tampered = cursor;
    tampered[0] = tampered[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // With one post a page, community 2 needs just two posts to hand out a cursor for its latest
    // order.
    const HttpResult postsPage =
        get(kStarPhone, communityPath(2, QStringLiteral("/posts?sort=latest&limit=1")));
    ASSERT_EQ(postsPage.status, 200);
    const QString latestCursor =
        QString::fromStdString(postsPage.data()["next_cursor"].get<std::string>());

    struct Case
    {
        QString path;
        int status;
        long long code;
    };
    // The split between 400 and 404 is whether the id is well formed. 0, -1, 01 and abc are not
    // ids, nor is the twenty-digit number, which exceeds a signed 64-bit integer; 999 is a proper
    // id that no community has. For the personal list the scope is required and its case matters.
    const Case cases[] = {
        {communityPath(0), 400, 40001},
        {kCommunities + QStringLiteral("/-1"), 400, 40001},
        {kCommunities + QStringLiteral("/01"), 400, 40001},
        {kCommunities + QStringLiteral("/abc"), 400, 40001},
        {kCommunities + QStringLiteral("/99999999999999999999"), 400, 40001},
        {communityPath(999), 404, 40401},
        {communityPath(999, QStringLiteral("/posts")), 404, 40401},
        {kCommunities + QStringLiteral("/x/posts?sort=latest"), 400, 40001},
        {kCommunities + QStringLiteral("?creatorId=abc"), 400, 40001},
        {kCommunities + QStringLiteral("?creatorId=0"), 400, 40001},
        {kCommunities + QStringLiteral("?cursor=") + encoded(tampered), 400, 40001},
        {kCommunities + QStringLiteral("?cursor=not-a-cursor"), 400, 40001},
        // A cursor of one list pages no other: another creator's, another
        // order's, another account's list.
        {kCommunities + QStringLiteral("?creatorId=3001&cursor=") + encoded(cursor), 400, 40001},
        {kMine + QStringLiteral("?scope=joined&cursor=") + encoded(cursor), 400, 40001},
        {communityPath(2, QStringLiteral("/posts?sort=hot&cursor=")) + encoded(latestCursor), 400,
         40001},
        {communityPath(3, QStringLiteral("/posts?sort=latest&cursor=")) + encoded(latestCursor),
         400, 40001},
        {kMine, 400, 40001},
        {kMine + QStringLiteral("?scope=owned"), 400, 40001},
        {kMine + QStringLiteral("?scope=JOINED"), 400, 40001},
        {communityPath(2, QStringLiteral("/posts?sort=newest")), 400, 40001},
        {communityPath(2, QStringLiteral("/posts?sort=")), 400, 40001},
        {communityPath(2, QStringLiteral("/posts?comment_presentation=v1")), 400, 40001},
    };
    // Besides status and code, every refusal must have null data and a message that is not empty.
    for (const Case &c : cases) {
        const HttpResult result = get(kStarPhone, c.path);
        EXPECT_EQ(result.status, c.status) << c.path.toStdString();
        EXPECT_EQ(result.code(), c.code) << c.path.toStdString();
        EXPECT_TRUE(result.data().is_null()) << c.path.toStdString();
        EXPECT_FALSE(result.message().empty()) << c.path.toStdString();
    }

    // Another account's cursor of its own communities is not this one's.
    const HttpResult mine = get(kStarPhone, kMine + QStringLiteral("?scope=joined&limit=1"));
    // The account has joined four communities, so one item a page leaves more to come and
    // next_cursor is a string.
    ASSERT_EQ(mine.status, 200);
    const QString mineCursor =
        QString::fromStdString(mine.data()["next_cursor"].get<std::string>());
    // Path and scope are the same as in the request that gave the cursor and only the account
    // differs, so the refusal shows that the cursor is bound to its account.
    EXPECT_EQ(get(kMomoPhone, kMine + QStringLiteral("?scope=joined&cursor=") + encoded(mineCursor))
                  .status,
              400);
}

TEST_F(StandinContentCommunities, JoiningTwiceKeepsTheCountAndLeavingTwiceToo)
{
    // The account is a visitor in community 4, so the first join really changes something.
    const qint64 id = 4;
    const qint64 before = community(kStarPhone, id)["member_count"].get<qint64>();

    // Kept for the retry below; the second join takes a new key and so reaches the membership
    // itself, which must not be counted twice.
    const QString key = newKey();
    const HttpResult joined = join(kStarPhone, id, key);
    ASSERT_EQ(joined.status, 200) << joined.body.toStdString();
    EXPECT_EQ(joined.data()["joined"], true);
    EXPECT_EQ(community(kStarPhone, id)["member_count"], before + 1);
    // A retry of the same join, and a second join.
    EXPECT_EQ(join(kStarPhone, id, key).data(), joined.data());
    EXPECT_EQ(join(kStarPhone, id, newKey()).data()["joined"], true);
    const json after = community(kStarPhone, id);
    EXPECT_EQ(after["member_count"], before + 1);
    EXPECT_EQ(after["viewer"]["is_joined"], true);
    EXPECT_EQ(after["viewer"]["role"], "member");
    EXPECT_EQ(after["viewer"]["can_post"], true);

    // The first pass ends the membership and the second finds none, yet both answer 200 with
    // joined false. The count goes back to its starting value once and does not fall below it.
    for (int i = 0; i < 2; ++i) {
        const HttpResult left = leave(kStarPhone, id);
        ASSERT_EQ(left.status, 200) << left.body.toStdString();
        EXPECT_EQ(left.data()["joined"], false);
        EXPECT_EQ(community(kStarPhone, id)["member_count"], before) << "leave " << i;
    }
    EXPECT_EQ(community(kStarPhone, id)["viewer"]["is_joined"], false);
}

TEST_F(StandinContentCommunities, TheControlTellsWhoHasJoinedACommunityByItsName)
{
    const qint64 id = 4;
    // The name is read from the service, so the lookup does not break when the seed's wording
    // changes.
    const QString name = QString::fromStdString(community(kStarPhone, id)["name"]);
    // Asks as no account: the phone in the query says whose membership is wanted, which is how two
    // accounts can be compared on the same community.
    const auto state = [&](const QString &phone) {
        return get({}, QStringLiteral("/control/content/communities?name=%1&phone=%2")
                           .arg(encoded(name), phone));
    };
    // Taken before the join, because the member count afterwards is compared with this one.
    const json before = state(kStarPhone).data();
    EXPECT_EQ(before["id"], id);
    EXPECT_EQ(before["joined"], false);
    ASSERT_EQ(join(kStarPhone, id, newKey()).status, 200);
    const json after = state(kStarPhone).data();
    EXPECT_EQ(after["joined"], true);
    EXPECT_EQ(after["member_count"], before["member_count"].get<qint64>() + 1);
    EXPECT_EQ(state(kLetterPhone).data()["joined"], false) << "another account's own";

    EXPECT_EQ(
        get({},
            QStringLiteral("/control/content/communities?name=nowhere&phone=%1").arg(kStarPhone))
            .status,
        404);
    // The community exists here, so the 404 is about a phone that has no account.
    EXPECT_EQ(state(QStringLiteral("13912345678")).status, 404);
}

TEST_F(StandinContentCommunities, MembershipWritesAreRefusedWhenTheyCannotBeDone)
{
    const qint64 owned = standin::kDemoOwnedCommunityId;
    // Read first to show that the refused leave does not lower the count.
    const qint64 members = community(kStarPhone, owned)["member_count"].get<qint64>();

    const HttpResult ownerLeaves = leave(kStarPhone, owned);
    EXPECT_EQ(ownerLeaves.status, 403);
    EXPECT_EQ(ownerLeaves.code(), 40301);
    EXPECT_TRUE(ownerLeaves.data().is_null());
    EXPECT_EQ(community(kStarPhone, owned)["member_count"], members);
    EXPECT_EQ(community(kStarPhone, owned)["viewer"]["role"], "owner");

    const HttpResult withoutKey = join(kStarPhone, 5, std::nullopt);
    EXPECT_EQ(withoutKey.status, 400);
    EXPECT_EQ(withoutKey.code(), 40001);
    EXPECT_EQ(community(kStarPhone, 5)["viewer"]["is_joined"], false);

    EXPECT_EQ(join(kStarPhone, 999, newKey()).status, 404);
    EXPECT_EQ(leave(kStarPhone, 999).status, 404);
    // Joining 0 is a malformed id and gets 400, unlike 999 above, which is well formed but names
    // no community.
    EXPECT_EQ(join(kStarPhone, 0, newKey()).status, 400);
    // A join's key used for another community.
    const QString key = newKey();
    // The key is first spent on community 5. Using it for 6 is neither a retry nor a new join, so
    // it gets the conflict code 40905 and leaves community 6 unjoined.
    ASSERT_EQ(join(kStarPhone, 5, key).status, 200);
    EXPECT_EQ(join(kStarPhone, 6, key).code(), 40905);
    EXPECT_EQ(community(kStarPhone, 6)["viewer"]["is_joined"], false);
}

TEST_F(StandinContentCommunities, TheCoverChangesUnderTheCurrentVersionOnly)
{
    const qint64 id = standin::kDemoOwnedCommunityId;
    const json before = community(kStarPhone, id);
    // The version is read before the change, since the request has to name the one it replaces and
    // the later checks count up from it.
    const qint64 version = before["version"].get<qint64>();
    const QString asset = upload(kStarPhone);

    // The asset id is sent with a space on either side. The cover address checked below has none,
    // so the server has to trim the value.
    const HttpResult changed = patchCover(
        kStarPhone, id, {{"cover_asset_id", (" " + asset + " ").toStdString()}}, version);
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    // One change raises the version by exactly one, which is what makes the version just used
    // stale.
    EXPECT_EQ(changed.data()["version"], version + 1);
    EXPECT_EQ(changed.data()["cover_url"],
              (server->origin() + "/media/images/" + asset).toStdString());
    EXPECT_EQ(changed.data()["viewer"]["role"], "owner");
    // The answer to the change must equal a fresh read in full, viewer block included, so a client
    // can replace its copy without asking again.
    EXPECT_EQ(community(kStarPhone, id), changed.data());

    // The version the change was made under is stale now.
    const HttpResult stale =
        patchCover(kStarPhone, id, {{"cover_asset_id", asset.toStdString()}}, version);
    // The picture is valid and the account owns the community, so the outdated version is the sole
    // ground for the 412.
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.code(), 40904);
    EXPECT_TRUE(stale.data().is_null());
    EXPECT_EQ(community(kStarPhone, id)["version"], version + 1);

    // Each account gets a picture of its own. That lets the table tell a picture that belongs to
    // someone else, refused with 400, from a person who may not manage the community, refused with
    // 403.
    const QString othersAsset = upload(kMomoPhone);
    const QString lettersAsset = upload(kLetterPhone);
    struct Case
    {
        const char *what;
        QString phone;
        qint64 id;
        json body;
        std::optional<qint64> version;
        int status;
        long long code;
    };
    // Most rows quote version + 1, the current one, so the version check cannot hide the ground
    // being tested. The row without If-Match has a good picture and the right account, and still
    // gets 412: leaving the condition out does not mean changing the cover regardless.
    const Case cases[] = {
        {"no If-Match",
         kStarPhone,
         id,
         {{"cover_asset_id", asset.toStdString()}},
         std::nullopt,
         412,
         40904},
        {"a plain member",
         kStarPhone,
         standin::kDemoJoinedCommunityIds[0],
         {{"cover_asset_id", asset.toStdString()}},
         1,
         403,
         40301},
        {"not a member",
         kLetterPhone,
         id,
         {{"cover_asset_id", lettersAsset.toStdString()}},
         version + 1,
         403,
         40301},
        {"another account's picture",
         kStarPhone,
         id,
         {{"cover_asset_id", othersAsset.toStdString()}},
         version + 1,
         400,
         40001},
        {"an unknown picture",
         kStarPhone,
         id,
         {{"cover_asset_id", std::string(32, 'a')}},
         version + 1,
         400,
         40001},
        {"not an asset id",
         kStarPhone,
         id,
         {{"cover_asset_id", "../../etc"}},
         version + 1,
         400,
         40001},
        {"no asset id", kStarPhone, id, json::object(), version + 1, 400, 40001},
        {"an asset id of another type",
         kStarPhone,
         id,
         {{"cover_asset_id", 12}},
         version + 1,
         400,
         40001},
        {"an unknown key",
         kStarPhone,
         id,
         {{"cover_asset_id", asset.toStdString()}, {"name", "x"}},
         version + 1,
         400,
         40001},
        {"no such community",
         kStarPhone,
         999,
         {{"cover_asset_id", asset.toStdString()}},
         1,
         404,
         40401},
    };
    for (const Case &c : cases) {
        const HttpResult result = patchCover(c.phone, c.id, c.body, c.version);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.body.toStdString();
        EXPECT_EQ(result.code(), c.code) << c.what;
    }
    // None of the refused requests may have raised the version, so it still stands where the one
    // successful change left it.
    EXPECT_EQ(community(kStarPhone, id)["version"], version + 1);
}

} // namespace
