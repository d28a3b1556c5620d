// The home tab's content through real HTTP: categories from the interest
// catalogue, the four banners, each category's operations, featured creators
// and newest works with the viewer's follow state, the page the link banner
// opens, and a read of the home held past the client's time-out.
#include "content/content_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <memory>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kHome = QStringLiteral("/api/v1/home");

class StandinHome : public StandinSocial
{
protected:
    void SetUp() override
    {
        // The last test needs the read-fault control, which is served only in test mode, so the
        // flag is set before the base SetUp brings the server up.
        testMode = true;
        StandinSocial::SetUp();
    }

    json home(const QString &category = {})
    {
        // An empty category sends no query at all, which lets a test compare "recommend" with no
        // category. Other values are encoded so that they reach the server whole.
        const QString path =
            category.isEmpty() ? kHome : kHome + QStringLiteral("?category=") + encoded(category);
        const HttpResult result = get(kCompletePhone, path);
        // An ASSERT cannot be used in a function that returns a value, so after a bad status the
        // caller still goes on with whatever data there is.
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }

    // The set drops order and duplicates, so it suits membership checks and not counts.
    static QSet<qint64> idsOf(const json &items, const char *key = "id")
    {
        QSet<qint64> ids;
        for (const json &item : items)
            ids.insert(item[key].get<qint64>());
        return ids;
    }

    HttpResult follow(qint64 creatorId, bool following)
    {
        return call(kCompletePhone,
                    {following ? QByteArray("PUT") : QByteArray("DELETE"),
                     QStringLiteral("/api/v1/me/followed-creators/%1").arg(creatorId),
                     {},
                     {},
                     {},
                     {}});
    }
};

TEST_F(StandinHome, RecommendShowsTheCatalogueFourBannersAndTheNewestWorks)
{
    const json data = home();
    // Both lists are compared as arrays, so the home must give the same categories in the same
    // order as the catalogue, with none missing or added.
    json codes = json::array();
    for (const auto &category : world().interests.categories())
        codes.push_back(category.code.toStdString());
    json served = json::array();
    for (const json &category : data["categories"]) {
        served.push_back(category["code"]);
        EXPECT_FALSE(category["name"].get<std::string>().empty());
    }
    EXPECT_EQ(served, codes);
    // Keeps the comparison above from passing on two empty or nearly empty lists.
    EXPECT_GE(codes.size(), 2u);

    const json &banners = data["banners"];
    ASSERT_EQ(banners.size(), 4u);
    EXPECT_EQ(banners[0]["target_type"], "creator");
    EXPECT_EQ(banners[0]["creator_id"], standin::kDemoCreatorShop);
    EXPECT_EQ(banners[1]["target_type"], "activity");
    EXPECT_EQ(banners[1]["activity_id"], 1);
    EXPECT_EQ(banners[2]["target_type"], "url");
    // The address is built from the origin of the running server, so the banner has to point back
    // at this same instance.
    EXPECT_EQ(banners[2]["target_value"],
              (http->origin() + QStringLiteral("/web/activity-notes")).toStdString());
    EXPECT_EQ(banners[3]["target_type"], "creator");
    // A creator banner may name no creator; the field is then null.
    EXPECT_TRUE(banners[3]["creator_id"].is_null());
    for (const json &banner : banners)
        EXPECT_FALSE(banner["cover_url"].get<std::string>().empty()) << banner.dump();

    const std::size_t operations = data["category_operations"].size();
    EXPECT_GE(operations, 1u);
    EXPECT_LE(operations, 3u);

    const json &creators = data["featured_creators"];
    EXPECT_GE(creators.size(), 1u);
    EXPECT_LE(creators.size(), 8u);
    for (const json &creator : creators) {
        const qint64 id = creator["id"].get<qint64>();
        // Checks the flag both ways: the two creators the seed follows must show true and each
        // other featured creator false.
        const bool followed = id == standin::kDemoCreatorShop || id == standin::kDemoCreatorLetter;
        EXPECT_EQ(creator["is_following"], followed) << id;
        EXPECT_TRUE(creator["main_interests"].is_array());
    }

    const json &posts = data["new_creator_posts"];
    ASSERT_EQ(posts.size(), 20u);
    // Sorts after any time that starts with a present-day year, as "2" comes before "9", so the
    // first post passes. From then on each post is held against the one before it, and equal times
    // are allowed.
    std::string newest = "9999";
    for (const json &post : posts) {
        EXPECT_EQ(post["post_type"], "creator");
        EXPECT_FALSE(post["cover_url"].get<std::string>().empty());
        EXPECT_FALSE(post["author"]["display_name"].get<std::string>().empty());
        EXPECT_TRUE(post["viewer"].contains("is_liked"));
        const std::string at = post["published_at"].get<std::string>();
        EXPECT_LE(at, newest) << "newest first";
        newest = at;
    }
}

TEST_F(StandinHome, ACategoryShowsItsOwnCreatorsAndTheirWorks)
{
    for (const auto &category : world().interests.categories()) {
        SCOPED_TRACE(category.code.toStdString());
        const json data = home(category.code);
        EXPECT_EQ(data["categories"].size(), world().interests.categories().size());
        EXPECT_EQ(data["banners"].size(), 4u);
        const std::size_t operations = data["category_operations"].size();
        EXPECT_GE(operations, 1u);
        EXPECT_LE(operations, 3u);
        const QSet<qint64> creators = idsOf(data["featured_creators"]);
        // The codes come from the server's content store and not from the answer, so a creator
        // placed under the wrong category is caught.
        for (qint64 id : creators)
            EXPECT_TRUE(world().content.creators.find(id)->categoryCodes.contains(category.code));
        // Works of the category's creators, the featured ones or the others.
        for (const json &post : data["new_creator_posts"]) {
            const qint64 author = post["creator_id"].get<qint64>();
            EXPECT_TRUE(
                world().content.creators.find(author)->categoryCodes.contains(category.code))
                << author;
        }
    }
    // Named creators back up the loops above, which check nothing when a list is empty: the bakery
    // must be featured under food and the lens creator must not.
    const json food = home(QStringLiteral("food"));
    EXPECT_TRUE(idsOf(food["featured_creators"]).contains(standin::kDemoCreatorBakery));
    EXPECT_FALSE(idsOf(food["featured_creators"]).contains(standin::kDemoCreatorLens));
    EXPECT_EQ(home(QStringLiteral("recommend")), home()) << "recommend is the same as none";
}

TEST_F(StandinHome, AFollowShowsOnTheHomeWithTheSameCount)
{
    // Reads the home afresh on each call and returns a copy of the bakery's entry, or null when it
    // is not featured. The null check on the first result keeps the later field reads meaningful.
    const auto bakery = [this] {
        const json data = home(QStringLiteral("food"));
        for (const json &creator : data["featured_creators"]) {
            if (creator["id"] == standin::kDemoCreatorBakery)
                return creator;
        }
        return json();
    };
    const json before = bakery();
    ASSERT_FALSE(before.is_null());
    ASSERT_EQ(before["is_following"], false);

    const HttpResult followed = follow(standin::kDemoCreatorBakery, true);
    ASSERT_EQ(followed.status, 200);
    const json after = bakery();
    EXPECT_EQ(after["is_following"], true);
    // With 12 followers before, the home must show 13 afterwards, and the answer to the follow
    // request must have said 13 too.
    EXPECT_EQ(after["follower_count"], before["follower_count"].get<qint64>() + 1);
    EXPECT_EQ(after["follower_count"], followed.data()["follower_count"]);
    const json food = home(QStringLiteral("food"));
    for (const json &post : food["new_creator_posts"]) {
        if (post["creator_id"] == standin::kDemoCreatorBakery) {
            EXPECT_EQ(post["is_following"], true);
        }
    }

    ASSERT_EQ(follow(standin::kDemoCreatorBakery, false).status, 200);
    // The whole entry is compared, so unfollowing has to bring back the flag and the count exactly
    // as they were.
    EXPECT_EQ(bakery(), before);
}

TEST_F(StandinHome, BadCategoriesAndStrangersAreRefused)
{
    // An unknown code, one with a space and one outside ASCII are all refused with 400 and do not
    // fall back to the default home.
    for (const QString &category :
         {QStringLiteral("no_such_category"), QStringLiteral("a b"), QStringLiteral("美食")}) {
        const HttpResult refused =
            get(kCompletePhone, kHome + QStringLiteral("?category=") + encoded(category));
        EXPECT_EQ(refused.status, 400) << category.toStdString();
    }
    // The path is valid and only the token is missing, so the 401 is about the sign-in alone.
    EXPECT_EQ(http->get(kHome).status, 401);
}

TEST_F(StandinHome, TheCommentPresentationTheClientAsksForIsConfirmed)
{
    const HttpResult confirmed =
        get(kCompletePhone, kHome + QStringLiteral("?comment_presentation=v2"));
    ASSERT_EQ(confirmed.status, 200);
    EXPECT_EQ(confirmed.data()["comment_presentation"], "v2");
    // An unsupported value is refused and not ignored, so a client can rely on the confirmation it
    // gets for "v2".
    EXPECT_EQ(get(kCompletePhone, kHome + QStringLiteral("?comment_presentation=v1")).status, 400);
}

TEST_F(StandinHome, TheLinkBannersPageIsServedAsHtml)
{
    // No token is sent: the page opens without the app's sign-in.
    const HttpResult page = http->get(QStringLiteral("/web/activity-notes"));
    EXPECT_EQ(page.status, 200);
    // Checks only the start because a charset may follow the type. A missing header becomes empty
    // text and fails the check instead of throwing.
    EXPECT_TRUE(page.header("content-type").value_or("").startsWith("text/html"));
    EXPECT_TRUE(QString::fromUtf8(page.body).contains(QStringLiteral("活动须知")));
}

TEST_F(StandinHome, TheControlHoldsAHomeReadPastTheClientsTimeOut)
{
    const QString faults = QStringLiteral("/control/read-faults");
    // The delay must be a number within the range, so 0, 120001 and the text "5" are refused. A
    // delay given with "drop" is refused too, as it belongs to the "delay" fault only.
    const json bad[] = {
        {{"path", kHome.toStdString()}, {"count", 1}, {"fault", "delay"}, {"delay_ms", 0}},
        {{"path", kHome.toStdString()}, {"count", 1}, {"fault", "delay"}, {"delay_ms", 120001}},
        {{"path", kHome.toStdString()}, {"count", 1}, {"fault", "delay"}, {"delay_ms", "5"}},
        {{"path", kHome.toStdString()}, {"count", 1}, {"fault", "drop"}, {"delay_ms", 5}},
    };
    for (const json &body : bad)
        EXPECT_EQ(http->json("PUT", faults, body).status, 400) << body.dump();

    // Leaves delay_ms out, so the control's default applies; the checks below expect it to be at
    // least 20 s.
    const HttpResult set = http->json(
        "PUT", faults, {{"path", kHome.toStdString()}, {"count", 1}, {"fault", "delay"}});
    ASSERT_EQ(set.status, 200) << set.body.toStdString();
    EXPECT_EQ(set.data()["count"], 1);

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(http->origin() + kHome));
    request.setRawHeader("Authorization", "Bearer " + token(kCompletePhone).toUtf8());
    // The caller owns the reply. Declared after the manager, it is destroyed before it.
    std::unique_ptr<QNetworkReply> held(manager.get(request));
    const qint64 start = clock->epochMillis();
    // The client gives up after 15 s; the answer comes later than that.
    ASSERT_TRUE(runUntil([&] { return clock->epochMillis() - start > 15'500; }));
    EXPECT_FALSE(held->isFinished());
    ASSERT_TRUE(runUntil([&] { return held->isFinished(); }));
    // Both waits count from the same start: the reply is still open after 15.5 s and ends no
    // sooner than 20 s.
    EXPECT_GE(clock->epochMillis() - start, 20'000);
    // A delay only holds the read back; the answer that comes in the end is the normal one.
    EXPECT_EQ(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

    // Only the one read was held.
    EXPECT_EQ(get(kCompletePhone, kHome).status, 200);
}

} // namespace
