// The lists of the user's collection pages: own posts by tab (the
// "community" tab lists what was posted in a community) and, with
// `--seed-large`, the demo account's 1 000 own posts and 1 000 followed
// creators, paged to their ends.
#include "content/large_collection_seed.h"
#include "content/large_content_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Follows cursor-paged lists to their last page and checks the collected items as a whole: which
// posts a tab holds, how the tabs relate, and that nothing comes twice. Both fixtures share the
// one paging helper, which takes each next cursor from the page before and stops when has_more is
// false. The derived fixture differs only in asking for the large seed before the server is set
// up.
class StandinMineCollections : public StandinSocial
{
protected:
    // Every item of a cursor-paged list, with the cursors seen.
    json allItems(const QString &phone, const QString &path, int *pages = nullptr)
    {
        json all = json::array();
        QString cursor;
        // A path that already has a query, such as "?post_type=community", gets its cursor after
        // "&", a bare one after "?".
        const QChar joiner = path.contains(u'?') ? u'&' : u'?';
        // Bounds the loop, so a list that never reports its end fails the test instead of hanging
        // it.
        for (int page = 0; page < 500; ++page) {
            const QString url = cursor.isEmpty() ? path : path + joiner + "cursor=" + cursor;
            const HttpResult result = get(phone, url);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            const json data = result.data();
            const json &items = data["items"];
            for (const json &item : items)
                all.push_back(item);
            if (!data["has_more"].get<bool>()) {
                // Written only when the list ends properly; the index starts at 0, so a list that
                // ends on its first page gives 1.
                if (pages)
                    *pages = page + 1;
                return all;
            }
            cursor = encoded(QString::fromStdString(data["next_cursor"].get<std::string>()));
        }
        ADD_FAILURE() << "the pages never end";
        return all;
    }
};

class StandinLargeCollections : public StandinMineCollections
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, or the server would be set up without the large
        // collections.
        seedLarge = true;
        StandinMineCollections::SetUp();
    }
};

TEST_F(StandinMineCollections, TheCommunityTabListsOnlyPostsMadeInACommunity)
{
    const json all = allItems(kStarPhone, QStringLiteral("/api/v1/me/posts"));
    const json community =
        allItems(kStarPhone, QStringLiteral("/api/v1/me/posts?post_type=community"));
    int inCommunity = 0;
    // The key is looked up first because indexing a constant object by a missing key is undefined
    // in this JSON library. A missing or null community counts as 0.
    for (const json &post : all)
        inCommunity += post.contains("community") && post["community"].is_object() ? 1 : 0;
    // Equal counts, together with the check of each item below, show that no community post is
    // left out and no other post slips in.
    EXPECT_EQ(int(community.size()), inCommunity);
    for (const json &post : community)
        EXPECT_TRUE(post["community"].is_object()) << post.dump();
    const json personal =
        allItems(kStarPhone, QStringLiteral("/api/v1/me/posts?post_type=personal"));
    const json works = allItems(kStarPhone, QStringLiteral("/api/v1/me/posts?post_type=creator"));
    // The community tab cuts across the two types, so its posts are already in one of them and are
    // not added. Ten posts may be seven personal and three works with four of the ten made in
    // communities.
    EXPECT_EQ(all.size(), personal.size() + works.size()) << "the two types still split the list";
}

TEST_F(StandinLargeCollections, TheDemoAccountHasAThousandPostsAndFollows)
{
    int pages = 0;
    const json posts = allItems(kStarPhone, QStringLiteral("/api/v1/me/posts"), &pages);
    // At least, not exactly, since the account may also have posts from the ordinary seed.
    EXPECT_GE(int(posts.size()), standin::kLargeOwnPosts);
    // With a single page the check for duplicates across pages would prove nothing.
    EXPECT_GT(pages, 1);
    std::set<qint64> ids;
    for (const json &post : posts)
        ids.insert(post["id"].get<qint64>());
    EXPECT_EQ(ids.size(), posts.size()) << "no post twice across pages";

    const json creators = allItems(kStarPhone, QStringLiteral("/api/v1/me/followed-creators"));
    EXPECT_GE(int(creators.size()), standin::kLargeCreatorCount);
    for (const json &creator : creators)
        EXPECT_TRUE(creator["is_following"].get<bool>());
}

} // namespace
