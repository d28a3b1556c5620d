// The creators the hall of fame ranks: the seeded sixty over the catalogue's
// categories, the featured list with the creator of the week first, follower
// bounds, pages of twenty and who the viewer is; and the large seed's 1 000.
#include "content/content_seed.h"
#include "content/large_content_seed.h"
#include "social/large_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <map>
#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kCreators = QStringLiteral("/api/v1/creators");
// This account owns kDemoCreatorFriend and is a friend of the account behind kStarPhone; the last
// two tests on the small seed rely on both.
const QString kNewcomerPhone = QStringLiteral("13800000002");

// Reads a whole listing as one signed-in account with all(), then reduces it with ids() or
// followers() to plain vectors, so that the tests can check duplicates, bounds and order with the
// standard algorithms.
class StandinHallCreators : public StandinSocial
{
protected:
    // Every page of `path`, in the service's own page size.
    json all(const QString &phone, const QString &path)
    {
        // Follows next_cursor from page to page until has_more is false, gathering the items in
        // the order the service sent them.
        json items = json::array();
        QString cursor;
        // The path may carry a query already: "?featured=true" goes on with "&cursor=", while the
        // bare path needs "?cursor=".
        const QChar glue = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        // The bound turns a cursor that never advances into a failure instead of a hang. 200 pages
        // of 20 hold 4 000 items, well above what the large seed lists.
        for (int page = 0; page < 200; ++page) {
            const QString url =
                cursor.isEmpty() ? path : path + glue + QStringLiteral("cursor=") + encoded(cursor);
            const HttpResult result = get(phone, url);
            EXPECT_EQ(result.status, 200) << url.toStdString() << result.body.toStdString();
            const json data = result.data();
            EXPECT_LE(data["items"].size(), 20u);
            for (const json &item : data["items"])
                items.push_back(item);
            if (!data["has_more"].get<bool>())
                return items;
            // Stands after the return, so a short page is accepted only when it is the last one.
            EXPECT_EQ(data["items"].size(), 20u) << "a page before the last is full";
            cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
        }
        // Reached only when 200 pages in a row claimed to have more. The failure is recorded and
        // the items gathered so far still go back to the caller.
        ADD_FAILURE() << "the pages never end";
        return items;
    }
    // Keeps the order of the listing; duplicates stay in, which is what the callers compare
    // against a set.
    static std::vector<qint64> ids(const json &items)
    {
        std::vector<qint64> out;
        for (const json &item : items)
            out.push_back(item["id"].get<qint64>());
        return out;
    }
    // Keeps the order of the listing, so neighbouring entries can be compared to check a ranking.
    static std::vector<qint64> followers(const json &items)
    {
        std::vector<qint64> out;
        for (const json &item : items)
            out.push_back(item["follower_count"].get<qint64>());
        return out;
    }
};

TEST_F(StandinHallCreators, SixtyCreatorsCoverEveryCategoryWithCoversAndSpreadCounts)
{
    const json everyone = all(kStarPhone, kCreators);
    ASSERT_EQ(everyone.size(), std::size_t(standin::kSeededCreatorCount));
    const std::vector<qint64> listed = ids(everyone);
    // A set drops repeats, so equal sizes mean that no creator turned up on two pages.
    EXPECT_EQ(std::set<qint64>(listed.begin(), listed.end()).size(), listed.size());

    std::map<std::string, int> perCategory;
    int withIntro = 0;
    for (const json &c : everyone) {
        EXPECT_FALSE(c["cover_url"].get<std::string>().empty()) << c["id"];
        EXPECT_FALSE(c["main_interests"].empty()) << c["id"];
        // Counts the creators with a text; an empty intro is allowed for a few of them, unlike an
        // empty cover or empty interests.
        withIntro += c["intro"].get<std::string>().empty() ? 0 : 1;
        // A creator counts once under each category it names, so the totals may add up to more
        // than the number of creators.
        for (const json &category : c["categories"])
            ++perCategory[category["code"].get<std::string>()];
    }
    EXPECT_GE(withIntro, 50);
    // Walks the catalogue rather than the map: a category no creator names is then looked up too,
    // comes back as 0 and fails.
    for (const auto &category : world().interests.categories())
        EXPECT_GE(perCategory[category.code.toStdString()], 8) << category.code.toStdString();

    // Wide enough to rank, with the filter page's preset bounds among them.
    const std::vector<qint64> counts = followers(everyone);
    const std::set<qint64> distinct(counts.begin(), counts.end());
    EXPECT_GE(distinct.size(), 30u);
    // The bounds come in neighbouring pairs such as 999 and 1000, so a filter that is off by one
    // gains or loses a real creator.
    for (qint64 bound : {0LL, 999LL, 1000LL, 9999LL, 10000LL, 49999LL, 50000LL, 100000LL})
        EXPECT_TRUE(distinct.count(bound)) << bound;
    // The set is ordered, so its last element is the largest follower count.
    EXPECT_GE(*distinct.rbegin(), 1000000);
}

TEST_F(StandinHallCreators, TheFeaturedListOpensWithTheCreatorOfTheWeek)
{
    const json featured = all(kStarPhone, kCreators + QStringLiteral("?featured=true"));
    // With three entries the loop below has at least one pair to compare.
    ASSERT_GE(featured.size(), 3u);
    EXPECT_EQ(featured[0]["id"], standin::kWeeklyStarCreatorId);
    // Still holds the star at index 0. The loop starts at 2 and so first compares entries 1 and 2,
    // which leaves the star free to have fewer followers than the creator after it.
    const std::vector<qint64> rest = followers(featured);
    for (std::size_t i = 2; i < rest.size(); ++i)
        EXPECT_GE(rest[i - 1], rest[i]) << "then by followers, at " << i;
    for (const json &c : featured)
        EXPECT_TRUE(c["is_featured"].get<bool>());

    // The newest creators' first page holds the star too (the discovery
    // grid shows it only once).
    const json fresh = get(kStarPhone, kCreators + QStringLiteral("?sort=new_creator")).data();
    // Only the first page is read here, through get() rather than all(), because the star has to
    // be on that page.
    const std::vector<qint64> newest = ids(fresh["items"]);
    EXPECT_NE(std::find(newest.begin(), newest.end(), standin::kWeeklyStarCreatorId), newest.end());
    // A ranked featured list keeps its own order.
    const json byPosts = all(kStarPhone, kCreators + QStringLiteral("?featured=true&sort=posts"));
    // Sorting by posts may reorder the featured creators but must not add or drop any.
    EXPECT_EQ(byPosts.size(), featured.size());
}

TEST_F(StandinHallCreators, FollowerBoundsAreInclusiveAndCombineWithACategory)
{
    // One filter query with the range its counts must stay in, both ends included; 0 and LLONG_MAX
    // stand for a side without a bound.
    struct Case
    {
        const char *query;
        qint64 low;
        qint64 high;
        qint64 mustHave; // a count exactly on a bound
    };
    const Case cases[] = {
        {"min_followers=10000", 10000, LLONG_MAX, 10000},
        {"max_followers=9999", 0, 9999, 9999},
        {"min_followers=1000&max_followers=1000", 1000, 1000, 1000},
        {"min_followers=0&max_followers=0", 0, 0, 0},
        {"min_followers=50000&sort=followers", 50000, LLONG_MAX, 50000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        const json list = all(kStarPhone, kCreators + QStringLiteral("?") + c.query);
        // An empty list would pass the range checks without comparing anything, so the test stops
        // here.
        ASSERT_FALSE(list.empty());
        bool onBound = false;
        for (qint64 count : followers(list)) {
            EXPECT_GE(count, c.low);
            EXPECT_LE(count, c.high);
            // The range checks alone would accept an exclusive bound: with min_followers=10000, a
            // list starting at 10001 stays in range. Only finding a creator at exactly 10000 shows
            // that the bound is included.
            onBound = onBound || count == c.mustHave;
        }
        EXPECT_TRUE(onBound);
    }
    const json ranked = all(
        kStarPhone, kCreators + QStringLiteral("?category=food&sort=followers&min_followers=1000"));
    ASSERT_FALSE(ranked.empty());
    const std::vector<qint64> counts = followers(ranked);
    // Ascending when read backwards means descending when read forwards; equal counts next to each
    // other are allowed.
    EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend()));
    for (const json &c : ranked) {
        // A creator can name several categories, so one match among them is enough.
        bool food = false;
        for (const json &category : c["categories"])
            food = food || category["code"] == "food";
        EXPECT_TRUE(food) << c["id"];
    }
}

TEST_F(StandinHallCreators, EachViewerSeesOnlyTheirOwnCreatorAsSelf)
{
    struct Case
    {
        QString phone;
        qint64 own;
    };
    for (const Case &c :
         {Case{kStarPhone, standin::kDemoCreatorStar}, Case{kShopPhone, standin::kDemoCreatorShop},
          Case{kNewcomerPhone, standin::kDemoCreatorFriend}}) {
        SCOPED_TRACE(c.phone.toStdString());
        // Compares both ways: the viewer's own creator must say true and each other one false.
        for (const json &creator : all(c.phone, kCreators))
            EXPECT_EQ(creator["is_self"].get<bool>(), creator["id"] == c.own) << creator["id"];
    }
    // 13800000001's own creator carries its account's name.
    const json own =
        get(kStarPhone, kCreators + QStringLiteral("/%1").arg(standin::kDemoCreatorStar)).data();
    EXPECT_EQ(own["display_name"], "星河旅人");
    // A single creator's page marks the owner with is_owner, where the list uses is_self.
    EXPECT_TRUE(own["is_owner"].get<bool>());
    EXPECT_EQ(own["user_id"], idOf(kStarPhone));
}

TEST_F(StandinHallCreators, AFriendsCreatorCanBeWrittenToAndNamesBothKindsOfContact)
{
    const json page =
        get(kStarPhone, kCreators + QStringLiteral("/%1").arg(standin::kDemoCreatorFriend)).data();
    EXPECT_EQ(page["user_id"], idOf(kNewcomerPhone));
    EXPECT_TRUE(page["direct_chat"]["can_start"].get<bool>());
    // The chat target is the account behind the creator, not the creator's own id.
    EXPECT_EQ(page["direct_chat"]["target"]["im_user_id"], imIdOf(kNewcomerPhone).toStdString());
    // rfind with position 0 tests the start of the text only, so 0 means that it begins with the
    // prefix.
    EXPECT_EQ(page["contacts"]["weibo"].get<std::string>().rfind("https://", 0), 0u);
    const std::string handle = page["contacts"]["xiaohongshu"].get<std::string>();
    EXPECT_FALSE(handle.empty());
    EXPECT_EQ(handle.find(':'), std::string::npos) << "a plain handle";

    // 13800000002 is 13800000001's friend; the bakery's account is not, and
    // others can find it by its public code.
    EXPECT_TRUE(world().friendships.areFriends(idOf(kStarPhone), idOf(kNewcomerPhone)));
    const json bakery =
        get(kStarPhone, kCreators + QStringLiteral("/%1").arg(standin::kDemoCreatorBakery)).data();
    const qint64 bakeryUser = bakery["user_id"].get<qint64>();
    EXPECT_FALSE(world().friendships.areFriends(idOf(kStarPhone), bakeryUser));
    const auto profile = world().social.profiles.find(bakeryUser);
    // Fatal, because the next line dereferences the profile.
    ASSERT_TRUE(profile.has_value());
    EXPECT_FALSE(profile->publicUserCode.isEmpty());
}

class StandinLargeHall : public StandinHallCreators
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the set-up already runs with the flag.
        seedLarge = true;
        StandinHallCreators::SetUp();
    }
};

TEST_F(StandinLargeHall, TheLargeSeedAddsAThousandCreatorsPagedInTwenties)
{
    // 60 + 1 + 1 000 creators make 53 full pages and a last one with a single entry.
    const json everyone =
        all(standin::kLargeSeedPhone, kCreators + QStringLiteral("?sort=followers"));
    // The sixty, the large account's own creator and the thousand.
    EXPECT_EQ(everyone.size(),
              std::size_t(standin::kSeededCreatorCount + 1 + standin::kLargeCreatorCount));
    const std::vector<qint64> counts = followers(everyone);
    EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend()));
    const std::vector<qint64> listed = ids(everyone);
    // Together with the exact count above, this shows that page borders neither repeat nor skip a
    // creator, even between equal follower counts.
    EXPECT_EQ(std::set<qint64>(listed.begin(), listed.end()).size(), listed.size());
    // None of them featured: the featured list is the seeded one.
    EXPECT_EQ(all(standin::kLargeSeedPhone, kCreators + QStringLiteral("?featured=true"))[0]["id"],
              standin::kWeeklyStarCreatorId);
}

} // namespace
