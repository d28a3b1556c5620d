// Search through real HTTP: the hot keywords, the results of each scope for
// the seeded travel texts, case ignored, pages of 20 under signed cursors,
// and the large seed's thousand matching posts.
#include "social/large_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Builds search request paths, sends them for a phone number through the shared social fixture and
// checks the JSON that comes back. A single-page helper does the request, and a paging helper
// calls it repeatedly, feeding each answer's next cursor into the following request until the
// server reports no more. The small-seed tests check scopes, matching and refusals. The large-seed
// fixture differs only in a flag set before set-up, and its test walks the whole result list.
const QString kStar = QStringLiteral("13800000001");

class StandinSearch : public StandinSocial
{
protected:
    // The keyword and cursor are percent-encoded because they land in a query string; the scope is
    // appended as it is, so callers pass plain words. The status check does not stop the test, so
    // a failed request still returns whatever data the answer held.
    json results(const QString &phone, const QString &keyword, const char *scope,
                 const QString &cursor = {})
    {
        QString path = QStringLiteral("/api/v1/search/results?keyword=") + encoded(keyword) +
                       QStringLiteral("&scope=") + QLatin1String(scope);
        if (!cursor.isEmpty())
            path += QStringLiteral("&cursor=") + encoded(cursor);
        const HttpResult result = get(phone, path);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }

    // Every item of one kind, following the cursors of `scope`.
    std::vector<json> pages(const QString &phone, const QString &keyword, const char *scope,
                            const char *kind, int *pageCount = nullptr)
    {
        std::vector<json> items;
        QString cursor;
        // The cap turns a cursor that never finishes into a test failure instead of an endless
        // loop. At 20 items a page it leaves room for 4000 items, well above the 1000 the large
        // seed test expects.
        for (int page = 1; page <= 200; ++page) {
            const json data = results(phone, keyword, scope, cursor);
            const json &list = data[kind];
            EXPECT_LE(list["items"].size(), 20u);
            for (const json &item : list["items"])
                items.push_back(item);
            // Written before the has_more check, so the final page is counted too.
            if (pageCount)
                *pageCount = page;
            if (!list["has_more"].get<bool>())
                return items;
            cursor = QString::fromStdString(list["next_cursor"].get<std::string>());
        }
        ADD_FAILURE() << "the pages never end";
        return items;
    }
};

TEST_F(StandinSearch, HotKeywordsAreEightInOrder)
{
    const json data = get(kStar, QStringLiteral("/api/v1/search/hot_keywords")).data();
    ASSERT_EQ(data["keywords"].size(), 8u);
    EXPECT_EQ(data["keywords"][0], "旅行");
}

TEST_F(StandinSearch, TravelFindsEveryKindAndAllAnswersCreatorsAndContents)
{
    const json all = results(kStar, QStringLiteral("旅行"), "all");
    EXPECT_EQ(all["keyword"], "旅行");
    EXPECT_EQ(all["scope"], "all");
    ASSERT_FALSE(all["creators"]["items"].empty());
    ASSERT_FALSE(all["contents"]["items"].empty());
    EXPECT_FALSE(all.contains("communities"));
    for (const json &creator : all["creators"]["items"]) {
        // The keyword may match in either field, so both are joined and searched as one text.
        const QString text = QString::fromStdString(creator["display_name"].get<std::string>() +
                                                    creator["intro"].get<std::string>());
        EXPECT_TRUE(text.contains(QStringLiteral("旅行"))) << text.toStdString();
        EXPECT_TRUE(creator.contains("is_following"));
    }

    const json communities = results(kStar, QStringLiteral("旅行"), "communities");
    ASSERT_FALSE(communities["communities"]["items"].empty());
    EXPECT_EQ(communities["communities"]["items"][0]["name"], "夜骑小队");
    EXPECT_FALSE(communities.contains("contents"));

    // Results hold posts: the comment presentation the client asks for is confirmed.
    const json confirmed = get(kStar, QStringLiteral("/api/v1/search/results?keyword=") +
                                          encoded(QStringLiteral("旅行")) +
                                          QStringLiteral("&scope=all&comment_presentation=v2"))
                               .data();
    EXPECT_EQ(confirmed["comment_presentation"], "v2");

    // Case is ignored, and a keyword nothing has gives empty pages.
    const json upper = results(kStar, QStringLiteral("COS"), "creators");
    EXPECT_FALSE(upper["creators"]["items"].empty());
    const json none = results(kStar, QStringLiteral("没有这种东西"), "content");
    EXPECT_TRUE(none["contents"]["items"].empty());
    EXPECT_FALSE(none["contents"]["has_more"].get<bool>());
}

TEST_F(StandinSearch, RefusesBadQueriesAndForeignCursors)
{
    // The %20 decodes to a single space, so this keyword is present but blank, and is still
    // refused.
    EXPECT_EQ(get(kStar, QStringLiteral("/api/v1/search/results?keyword=%20&scope=all")).status,
              400);
    EXPECT_EQ(get(kStar, QStringLiteral("/api/v1/search/results?keyword=a&scope=people")).status,
              400);
    const json first = results(kStar, QStringLiteral("a"), "content");
    // The cursor check needs a second page to exist; when the seed's matches for "a" fit on one
    // page there is no cursor to misuse and the check is skipped.
    if (first["contents"]["has_more"].get<bool>()) {
        // A cursor of another keyword pages nothing else.
        const QString cursor =
            QString::fromStdString(first["contents"]["next_cursor"].get<std::string>());
        EXPECT_EQ(get(kStar, QStringLiteral("/api/v1/search/results?keyword=b&scope=content"
                                            "&cursor=") +
                                 encoded(cursor))
                      .status,
                  400);
    }
    EXPECT_EQ(get(QString(), QStringLiteral("/api/v1/search/hot_keywords")).status, 401);
}

class StandinLargeSearch : public StandinSearch
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which would otherwise run with the flag still at its
        // earlier value.
        seedLarge = true;
        StandinSearch::SetUp();
    }
};

TEST_F(StandinLargeSearch, ThousandMatchingPostsPageInFiftyPagesWithoutRepeats)
{
    int pageCount = 0;
    const std::vector<json> posts =
        pages(standin::kLargeSeedPhone, QStringLiteral("千篇"), "content", "contents", &pageCount);
    // A set drops duplicates, so 1000 posts with 1000 distinct ids means none was repeated across
    // pages. The page count follows from 1000 / 20 = 50: a server that announced one more page
    // after the last full one would give 51.
    std::set<qint64> ids;
    for (const json &post : posts)
        ids.insert(post["id"].get<qint64>());
    EXPECT_EQ(posts.size(), 1000u);
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(pageCount, 50);
}

} // namespace
