// Creators through real HTTP: the filtered and sorted list with its signed
// cursors, the creator's page, the creator's posts, following and the entry
// community.
#include "content/content_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <QDateTime>
#include <functional>
#include <map>
#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Exercises the creator endpoints by comparing what one answer claims with what other answers
// show. Lists are collected page by page through a shared helper, then checked against the seed
// constants, against the unfiltered list or against the figures on a creator's own page. The
// follow and entry tests change server state, so they read a count first, act, and read it again
// after each action. Their steps depend on that order, as each one starts from the state the
// previous one left.
const QString kCreators = QStringLiteral("/api/v1/creators");
const QString kFollowed = QStringLiteral("/api/v1/me/followed-creators");

// Only the "/%1" piece goes through arg(), so percent escapes in the tail are left alone. For
// example, creatorPath(3001, "/posts") gives /api/v1/creators/3001/posts.
QString creatorPath(qint64 id, const QString &tail = {})
{
    return kCreators + QStringLiteral("/%1").arg(id) + tail;
}

class StandinContentCreators : public StandinSocial
{
protected:
    // Collects a whole list by following next_cursor until has_more is false. The default limit of
    // 2 is small on purpose of coverage: a list of three or more items already has to cross a page
    // boundary. Items are appended in the order served and repeats are kept, so callers can test
    // both.
    json all(const QString &phone, const QString &path, int limit = 2)
    {
        json items = json::array();
        QString cursor;
        // The path may already carry filters, so limit joins them with '&', or opens the query
        // with '?' when there are none. The filters are resent with every cursor, which is
        // accepted only under the filters it was issued for.
        const QChar glue = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        for (int page = 0; page < 100; ++page) {
            QString url = path + glue + QStringLiteral("limit=%1").arg(limit);
            if (!cursor.isEmpty())
                url += QStringLiteral("&cursor=") + encoded(cursor);
            const HttpResult result = get(phone, url);
            EXPECT_EQ(result.status, 200) << url.toStdString() << result.body.toStdString();
            const json data = result.data();
            for (const json &item : data["items"])
                items.push_back(item);
            if (!data["has_more"].get<bool>())
                return items;
            cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
        }
        ADD_FAILURE() << "the pages never end";
        return items;
    }

    // Keeps order and duplicates, so two lists can be compared position by position and a repeated
    // creator still shows up in the size.
    static std::vector<qint64> ids(const json &items)
    {
        std::vector<qint64> out;
        for (const json &item : items)
            out.push_back(item["id"].get<qint64>());
        return out;
    }

    // Following and unfollowing share one address and differ only in the method: PUT sets the
    // follow, DELETE removes it.
    HttpResult follow(const QString &phone, qint64 id, bool following)
    {
        return call(phone, {following ? QByteArray("PUT") : QByteArray("DELETE"),
                            kFollowed + QStringLiteral("/%1").arg(id),
                            {},
                            {},
                            {},
                            {}});
    }
    // The key is optional so that a test can send the request without one; std::nullopt is the
    // case the server is expected to refuse.
    HttpResult enter(const QString &phone, qint64 id, const std::optional<QString> &key)
    {
        return call(phone, {"POST",
                            creatorPath(id, QStringLiteral("/entry-community-memberships")),
                            {},
                            key,
                            {},
                            {}});
    }
    json creator(const QString &phone, qint64 id) { return get(phone, creatorPath(id)).data(); }
};

// Joins the listed demo ids with a run of consecutive ids that ends just before
// kFirstHallCreatorId + kHallCreatorCount. Ids present in both count once, because the result is a
// set.
std::set<qint64> seededCreators()
{
    std::set<qint64> ids(standin::kDemoCreatorIds.begin(), standin::kDemoCreatorIds.end());
    for (qint64 id = standin::kDemoCreatorStar;
         id < standin::kFirstHallCreatorId + standin::kHallCreatorCount; ++id)
        ids.insert(id);
    return ids;
}

TEST_F(StandinContentCreators, EveryOrderListsEachCreatorOnceAndInOrder)
{
    const std::set<qint64> seeded = seededCreators();
    // Checks the expected set itself first: if the id constants and the seeded count disagree, the
    // comparisons below would mean nothing, so the test stops here.
    ASSERT_EQ(seeded.size(), std::size_t(standin::kSeededCreatorCount));
    struct Case
    {
        const char *sort;
        // Maps a list item to the number its sort goes by; that number may not rise from one item
        // to the next.
        std::function<qint64(const json &)> key; // descending
    };
    const auto count = [](const char *key) {
        return [key](const json &c) { return c[key].get<qint64>(); };
    };
    // Turns ISO date text into milliseconds, so that dates are compared as moments in time and not
    // as strings.
    const auto moment = [](const char *key) {
        return [key](const json &c) {
            return QDateTime::fromString(QString::fromStdString(c[key].get<std::string>()),
                                         Qt::ISODate)
                .toMSecsSinceEpoch();
        };
    };
    // For the comprehensive order the key is just 1 or 0, so the check is that featured creators
    // come before the others; the order inside each group is left open.
    const Case cases[] = {
        {"comprehensive", [](const json &c) { return c["is_featured"].get<bool>() ? 1 : 0; }},
        {"followers", count("follower_count")},
        {"posts", count("post_count")},
        {"recent_activity", moment("last_active_at")},
        {"new_creator", moment("started_at")},
    };
    for (const Case &c : cases) {
        const json list = all(kStarPhone, kCreators + QStringLiteral("?sort=") + c.sort, 7);
        const std::vector<qint64> listed = ids(list);
        // The set comparison finds missing or foreign creators but hides repeats; the size
        // comparison after it catches those. With both holding, each seeded creator is listed
        // exactly once.
        EXPECT_EQ(std::set<qint64>(listed.begin(), listed.end()), seeded) << c.sort;
        EXPECT_EQ(listed.size(), seeded.size()) << c.sort << ": repeated";
        // Neighbours may be equal, so ties pass in whatever order the server breaks them.
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_GE(c.key(list[i - 1]), c.key(list[i])) << c.sort << " at " << i;
    }
    // Without a sort: the comprehensive order.
    EXPECT_EQ(ids(all(kStarPhone, kCreators)),
              ids(all(kStarPhone, kCreators + QStringLiteral("?sort=comprehensive"))));

    const json first = all(kStarPhone, kCreators)[0];
    for (const char *key : {"display_name", "avatar_url", "intro", "cover_url", "started_at"})
        EXPECT_TRUE(first[key].is_string()) << key;
    for (const char *key : {"weibo", "xiaohongshu", "bilibili"})
        EXPECT_TRUE(first["contacts"][key].is_string()) << key;
    EXPECT_TRUE(first["main_interests"].is_array());
    EXPECT_TRUE(first["categories"].is_array());
}

TEST_F(StandinContentCreators, FiltersKeepOnlyTheCreatorsTheyName)
{
    const json everyone = all(kStarPhone, kCreators);
    std::vector<qint64> followers;
    for (const json &c : everyone)
        followers.push_back(c["follower_count"].get<qint64>());
    std::sort(followers.begin(), followers.end());
    // Sorted positions 1 to 4 give bounds that real creators sit on. With counts 3, 5, 6, 8, 9, 20
    // the range is 5 to 9 and four creators fit. Since both ends are inclusive, at least four must
    // come back, and ties at a bound can only add more. The list needs five or more creators for
    // this.
    const qint64 low = followers[1];
    const qint64 high = followers[4];

    const json ranged =
        all(kStarPhone,
            kCreators + QStringLiteral("?min_followers=%1&max_followers=%2").arg(low).arg(high));
    EXPECT_GE(ranged.size(), 4u);
    for (const json &c : ranged) {
        EXPECT_GE(c["follower_count"].get<qint64>(), low);
        EXPECT_LE(c["follower_count"].get<qint64>(), high);
    }

    std::size_t featured = 0;
    for (const json &c : everyone)
        featured += c["is_featured"].get<bool>() ? 1 : 0;
    const json onlyFeatured = all(kStarPhone, kCreators + QStringLiteral("?featured=true"));
    EXPECT_EQ(onlyFeatured.size(), featured);
    for (const json &c : onlyFeatured)
        EXPECT_TRUE(c["is_featured"].get<bool>());
    // featured=false means no filter, not "only those who are not featured", so everyone is
    // listed.
    EXPECT_EQ(all(kStarPhone, kCreators + QStringLiteral("?featured=false")).size(),
              everyone.size());

    // Every category some creator has lists exactly the creators that have it.
    std::map<std::string, std::set<qint64>> byCategory;
    // A creator with several categories is entered under each of their codes, so the expected
    // groups may overlap.
    for (const json &c : everyone) {
        for (const json &category : c["categories"])
            byCategory[category["code"].get<std::string>()].insert(c["id"].get<qint64>());
    }
    ASSERT_FALSE(byCategory.empty());
    for (const auto &[code, members] : byCategory) {
        const std::vector<qint64> listed = ids(all(
            kStarPhone, kCreators + QStringLiteral("?category=") + QString::fromStdString(code)));
        EXPECT_EQ(std::set<qint64>(listed.begin(), listed.end()), members) << code;
    }
    // A well-formed but unknown category is an empty list with status 200, unlike a malformed one
    // such as "a b", which is refused with 400.
    EXPECT_TRUE(all(kStarPhone, kCreators + QStringLiteral("?category=nothing_here")).empty());
    // The "recommend" category is special: it lists every creator, whether or not their categories
    // include it.
    EXPECT_EQ(all(kStarPhone, kCreators + QStringLiteral("?category=recommend")).size(),
              everyone.size());
}

TEST_F(StandinContentCreators, BadIdsFiltersAndCursorsAnswerTheErrorEnvelope)
{
    // The limit of 2 leaves creators unread, so the answer carries a next_cursor for the cases
    // below to reuse.
    const HttpResult firstPage =
        get(kStarPhone, kCreators + QStringLiteral("?sort=followers&limit=2"));
    ASSERT_EQ(firstPage.status, 200);
    const QString cursor =
        QString::fromStdString(firstPage.data()["next_cursor"].get<std::string>());
    QString tampered = cursor;
    const qsizetype last = tampered.size() - 1;
    // Swaps the last character for a different one: 'A' becomes 'B', anything else becomes 'A'.
    // The length stays the same, so only the content of the cursor has changed.
    tampered[last] = tampered[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    struct Case
    {
        QString path;
        int status;
        long long code;
    };
    // Ids that are not plain positive integers (0, -3001, 3001.0, abc) are bad requests with 400,
    // while 999 is well formed but belongs to no creator and gives 404. The code column is the
    // envelope's own number, checked beside the HTTP status.
    const Case cases[] = {
        {creatorPath(0), 400, 40001},
        {kCreators + QStringLiteral("/-3001"), 400, 40001},
        {kCreators + QStringLiteral("/3001.0"), 400, 40001},
        {kCreators + QStringLiteral("/abc/posts"), 400, 40001},
        {creatorPath(999), 404, 40401},
        {creatorPath(999, QStringLiteral("/posts")), 404, 40401},
        {kCreators + QStringLiteral("?sort=popular"), 400, 40001},
        {kCreators + QStringLiteral("?sort="), 400, 40001},
        {kCreators + QStringLiteral("?featured=yes"), 400, 40001},
        {kCreators + QStringLiteral("?featured=1"), 400, 40001},
        {kCreators + QStringLiteral("?min_followers=-1"), 400, 40001},
        {kCreators + QStringLiteral("?max_followers=1.5"), 400, 40001},
        {kCreators + QStringLiteral("?min_followers=10&max_followers=9"), 400, 40001},
        {kCreators + QStringLiteral("?category=") + encoded(QStringLiteral("a b")), 400, 40001},
        {kCreators + QStringLiteral("?category=") + encoded(QStringLiteral("' OR 1=1 --")), 400,
         40001},
        {kCreators + QStringLiteral("?sort=followers&cursor=") + encoded(tampered), 400, 40001},
        // A cursor is bound to the filters it was issued under.
        {kCreators + QStringLiteral("?sort=posts&cursor=") + encoded(cursor), 400, 40001},
        {kCreators + QStringLiteral("?sort=followers&featured=true&cursor=") + encoded(cursor), 400,
         40001},
        {kFollowed + QStringLiteral("?cursor=") + encoded(cursor), 400, 40001},
        {creatorPath(3001, QStringLiteral("/posts?cursor=")) + encoded(cursor), 400, 40001},
        {creatorPath(3001, QStringLiteral("?comment_presentation=v3")), 400, 40001},
    };
    for (const Case &c : cases) {
        const HttpResult result = get(kStarPhone, c.path);
        EXPECT_EQ(result.status, c.status) << c.path.toStdString();
        EXPECT_EQ(result.code(), c.code) << c.path.toStdString();
        EXPECT_TRUE(result.data().is_null()) << c.path.toStdString();
    }
    // The untouched cursor goes on where the first page stopped.
    const HttpResult second =
        get(kStarPhone,
            kCreators + QStringLiteral("?sort=followers&limit=2&cursor=") + encoded(cursor));
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.data()["items"].size(), 2u);
    EXPECT_NE(second.data()["items"][0]["id"], firstPage.data()["items"][0]["id"]);
}

TEST_F(StandinContentCreators, TheCreatorsPageSaysWhatTheViewerMayDoThere)
{
    const qint64 id = standin::kDemoCreatorShop;
    const HttpResult asked =
        get(kStarPhone, creatorPath(id, QStringLiteral("?comment_presentation=v2")));
    ASSERT_EQ(asked.status, 200) << asked.body.toStdString();
    const json page = asked.data();
    EXPECT_EQ(page["comment_presentation"], "v2");
    EXPECT_EQ(page["id"], id);
    EXPECT_EQ(page["display_name"], "周末探店");
    EXPECT_EQ(page["user_id"], idOf(kShopPhone));
    EXPECT_FALSE(page["is_owner"].get<bool>());
    EXPECT_FALSE(page["is_self"].get<bool>());
    EXPECT_TRUE(page["is_following"].get<bool>()) << "13800000001 follows 周末探店";
    EXPECT_TRUE(page["direct_chat"]["can_start"].get<bool>());
    EXPECT_EQ(page["direct_chat"]["target"]["im_user_id"], imIdOf(kShopPhone).toStdString());
    EXPECT_TRUE(page["chat_groups"].is_array());

    std::set<qint64> communities;
    for (const json &c : page["communities"]) {
        communities.insert(c["id"].get<qint64>());
        EXPECT_TRUE(c["member_count"].is_number_integer());
    }
    std::set<qint64> expected;
    // Community ids follow the position in the array, starting from 2: the creator at index 0 owns
    // community 2, the one at index 3 owns community 5.
    for (std::size_t i = 0; i < standin::kDemoCommunityCreators.size(); ++i) {
        if (standin::kDemoCommunityCreators[i] == id)
            expected.insert(static_cast<qint64>(i) + 2);
    }
    EXPECT_EQ(communities, expected);
    // A creator may have no entry community; when there is one, it must be among the communities
    // listed on the same page.
    if (!page["entry_community"].is_null()) {
        EXPECT_TRUE(communities.count(page["entry_community"]["id"].get<qint64>()));
        EXPECT_TRUE(page["entry_community"]["can_enter"].get<bool>());
    }

    EXPECT_LE(page["pinned_works"].size(), 3u);
    for (const json &work : page["pinned_works"]) {
        EXPECT_GT(work["post_id"].get<qint64>(), 0);
        const HttpResult post =
            get(kStarPhone, QStringLiteral("/api/v2/posts/%1").arg(work["post_id"].get<qint64>()));
        EXPECT_EQ(post.status, 200) << "a pinned work is a post one can open";
    }

    // The creator on their own page.
    const json own = creator(kShopPhone, id);
    EXPECT_TRUE(own["is_owner"].get<bool>());
    EXPECT_TRUE(own["is_self"].get<bool>());
    EXPECT_FALSE(own["direct_chat"]["can_start"].get<bool>());
    EXPECT_TRUE(own["direct_chat"]["target"].is_null());
}

// Every seeded creator's count is what its homepage serves; the hall's
// creators have a few works each, with pictures.
TEST_F(StandinContentCreators, ACreatorsPostsArePagedOnceAndAreAllTheirs)
{
    for (const qint64 id : seededCreators()) {
        SCOPED_TRACE(id);
        // The count comes from the creator's page and the posts from a separate paged list, so the
        // two must agree. Six posts, for instance, would arrive as pages of 4 and 2.
        const qint64 count = creator(kStarPhone, id)["post_count"].get<qint64>();
        const json posts = all(kStarPhone, creatorPath(id, QStringLiteral("/posts")), 4);
        std::set<qint64> seen;
        int pictured = 0;
        for (const json &post : posts) {
            EXPECT_EQ(post["creator_id"], id);
            EXPECT_TRUE(seen.insert(post["id"].get<qint64>()).second) << "repeated post";
            // Adds 1 for a post with at least one asset, however many it has, so the total can be
            // compared with the number of posts.
            pictured += !post["assets"].empty();
        }
        EXPECT_EQ(static_cast<qint64>(posts.size()), count);
        // Hall ids start at this constant. Only those creators must have two or more posts, all
        // with pictures; the demo creators below it are held just to the matching count.
        if (id >= standin::kFirstHallCreatorId) {
            EXPECT_GE(count, 2) << "a hall creator has works to show";
            EXPECT_EQ(pictured, count) << "with pictures";
        }
    }
}

TEST_F(StandinContentCreators, FollowingTwiceChangesOnceAndTheCountFollows)
{
    const qint64 id = standin::kDemoCreatorBakery;
    // Every expected count is relative to this reading. The first step expects a change, so the
    // seed must not have 13800000001 following this creator already.
    const qint64 before = creator(kStarPhone, id)["follower_count"].get<qint64>();

    struct Step
    {
        bool follow;
        bool changed;
        qint64 count;
    };
    // Each action is sent twice in a row. The repeat must still succeed but report changed as
    // false and leave the count alone: from 10 followers the counts run 11, 11, 10, 10.
    const Step steps[] = {
        {true, true, before + 1},
        {true, false, before + 1},
        {false, true, before},
        {false, false, before},
    };
    for (const Step &step : steps) {
        const HttpResult result = follow(kStarPhone, id, step.follow);
        ASSERT_EQ(result.status, 200) << result.body.toStdString();
        const json &data = result.data();
        EXPECT_EQ(data["creator_id"], id);
        EXPECT_EQ(data["is_following"], step.follow);
        EXPECT_EQ(data["changed"], step.changed);
        EXPECT_EQ(data["follower_count"], step.count);
        EXPECT_EQ(data["projection_pending"], false);
        // Read back through the creator's page, so the change is seen in a fresh request and not
        // only in the answer to the follow itself.
        EXPECT_EQ(creator(kStarPhone, id)["is_following"], step.follow);
        EXPECT_EQ(creator(kStarPhone, id)["follower_count"], step.count);
    }

    // The newest follow comes first among the followed creators.
    ASSERT_EQ(follow(kStarPhone, id, true).status, 200);
    const json followed = all(kStarPhone, kFollowed, 1);
    ASSERT_EQ(followed.size(), standin::kDemoFollowedCreatorIds.size() + 1);
    EXPECT_EQ(followed[0]["id"], id);
    for (const json &c : followed)
        EXPECT_TRUE(c["is_following"].get<bool>());

    // The shop account owns this creator, and following oneself is a conflict (409), not a
    // malformed request. An unknown id gives 404 and id 0 gives 400, the latter even when
    // unfollowing.
    const HttpResult self = follow(kShopPhone, standin::kDemoCreatorShop, true);
    EXPECT_EQ(self.status, 409);
    EXPECT_EQ(self.code(), 40901);
    EXPECT_EQ(follow(kStarPhone, 999, true).status, 404);
    EXPECT_EQ(follow(kStarPhone, 0, false).status, 400);
}

TEST_F(StandinContentCreators, EnteringTheEntryCommunityJoinsItOnce)
{
    // A creator whose entry community 13800000001 is not in.
    qint64 id = 0;
    qint64 community = 0;
    // Searches the demo creators for a usable one instead of fixing an id, because the test needs
    // an entry community that the viewer has not joined yet.
    for (const qint64 candidate : standin::kDemoCreatorIds) {
        const json page = creator(kStarPhone, candidate);
        if (page["entry_community"].is_object() &&
            !page["entry_community"]["is_joined"].get<bool>()) {
            id = candidate;
            community = page["entry_community"]["id"].get<qint64>();
            break;
        }
    }
    ASSERT_NE(id, 0) << "the seed gives a creator an entry community to enter";
    // Asks the server anew on each call, so every use shows the member count at that moment.
    const auto members = [&] {
        return get(kStarPhone, QStringLiteral("/api/v1/communities/%1").arg(community))
            .data()["member_count"]
            .get<qint64>();
    };
    const qint64 before = members();

    // A request without a key is refused and must leave no trace, hence the unchanged member
    // count.
    const HttpResult withoutKey = enter(kStarPhone, id, std::nullopt);
    EXPECT_EQ(withoutKey.status, 400);
    EXPECT_EQ(members(), before);

    const QString key = newKey();
    const HttpResult entered = enter(kStarPhone, id, key);
    ASSERT_EQ(entered.status, 200) << entered.body.toStdString();
    const json &answer = entered.data()["community"];
    EXPECT_EQ(answer["id"], community);
    EXPECT_TRUE(answer["is_joined"].get<bool>());
    EXPECT_TRUE(answer["can_enter"].get<bool>());
    EXPECT_FALSE(answer["name"].get<std::string>().empty());
    EXPECT_EQ(members(), before + 1);

    // Repeating the same key returns the first answer again. A new key is a new request, yet since
    // the viewer is already a member it succeeds without adding anyone, so the count stays at one
    // above the start.
    EXPECT_EQ(enter(kStarPhone, id, key).data(), entered.data());
    EXPECT_EQ(enter(kStarPhone, id, newKey()).status, 200);
    EXPECT_EQ(members(), before + 1);
    EXPECT_TRUE(creator(kStarPhone, id)["entry_community"]["is_joined"].get<bool>());

    EXPECT_EQ(enter(kStarPhone, 999, newKey()).status, 404);
}

} // namespace
