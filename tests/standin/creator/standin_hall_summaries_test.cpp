// The hall summaries through real HTTP: the checked id list, the seeded
// sign-in buckets, the activity taken from the creator's own posts, and the
// test control that takes the endpoint away.
#include "content/content_seed.h"
#include "tests/standin/standin_fixture.h"

#include <QDateTime>
#include <QUrl>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kSummaries = QStringLiteral("/api/v1/creator-hall-summaries");
const QString kControl = QStringLiteral("/control/hall-summaries");

class StandinHallSummaries : public StandinFixture
{
protected:
    // The sign-in whose token summaries() sends; the last test replaces it after its restart.
    SignedIn session;

    void SetUp() override
    {
        // Set before the base SetUp, because the control route is served only in test mode.
        testMode = true;
        StandinFixture::SetUp();
        session = signIn(kCompletePhone);
    }

    HttpResult summaries(const QString &query)
    {
        // Sends the query as written, without encoding or checks, so that malformed lists reach
        // the service unchanged. An empty query leaves a bare "?".
        return http->get(kSummaries + u'?' + query, session.accessToken);
    }
    // Consecutive ids joined by commas: ids(3001, 3) gives "3001,3002,3003".
    static QString ids(qint64 from, int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(QString::number(from + i));
        return out.join(u',');
    }
};

TEST_F(StandinHallSummaries, RefusesAnythingButOneToTwentyIds)
{
    // Covers a missing and an empty list, one id too many, an empty element, and forms a lenient
    // number parser might accept: a sign, a leading zero, a fraction. The last row has a good id
    // but a flag that is neither true nor false.
    const QString bad[] = {
        QString(),
        QStringLiteral("creator_ids="),
        QStringLiteral("creator_ids=") + ids(3001, 21),
        QStringLiteral("creator_ids=3001,,3002"),
        QStringLiteral("creator_ids=3001,abc"),
        QStringLiteral("creator_ids=-3001"),
        QStringLiteral("creator_ids=03001"),
        QStringLiteral("creator_ids=3001.5"),
        QStringLiteral("creator_ids=3001&include_activity=maybe"),
    };
    for (const QString &query : bad) {
        SCOPED_TRACE(query.toStdString());
        const HttpResult refused = summaries(query);
        EXPECT_EQ(refused.status, 400);
        EXPECT_FALSE(QString::fromStdString(refused.message()).isEmpty());
    }
    // The other side of the limit: 3001 to 3020 pass, while the 21 ids up to 3021 were refused
    // above.
    EXPECT_EQ(summaries(QStringLiteral("creator_ids=") + ids(3001, 20)).status, 200);
    // The same kind of query without a token: valid ids do not replace a sign-in.
    EXPECT_EQ(http->get(kSummaries + QStringLiteral("?creator_ids=3001")).status, 401);
}

TEST_F(StandinHallSummaries, AnswersInTheOrderAskedWithSeededBuckets)
{
    // Five ids go in and three entries come out: 999999 is dropped and the second 3004 folds into
    // the first, leaving 3004, 3001, 3002. Sorted ids would put 3001 first.
    const HttpResult result =
        summaries(QStringLiteral("creator_ids=3004,999999,3001,3002,3004&include_activity=false"));
    ASSERT_EQ(result.status, 200) << result.body.toStdString();
    const json items = result.data()["items"];
    ASSERT_EQ(items.size(), 3u) << "an unknown creator is left out, a repeat answered once";
    EXPECT_EQ(items[0]["creator_id"], 3004);
    EXPECT_EQ(items[0]["recent_login"]["bucket"], "within_15m");
    EXPECT_EQ(items[0]["recent_login"]["valid_for_seconds"], 45);
    EXPECT_EQ(items[1]["creator_id"], 3001);
    EXPECT_EQ(items[1]["recent_login"]["bucket"], "within_30m");
    EXPECT_EQ(items[2]["creator_id"], 3002);
    // A creator without a bucket keeps its entry and answers null.
    EXPECT_TRUE(items[2]["recent_login"].is_null());
    // With include_activity=false the member is absent altogether, not null.
    EXPECT_FALSE(items[0].contains("activity"));
}

TEST_F(StandinHallSummaries, TheActivityCountsTheCreatorsOwnPosts)
{
    for (const qint64 creator : standin::kDemoCreatorIds) {
        SCOPED_TRACE(creator);
        const HttpResult result = summaries(
            QStringLiteral("creator_ids=%1&include_activity=true").arg(creator));
        ASSERT_EQ(result.status, 200);
        const json activity = result.data()["items"][0]["activity"];
        // Collects the creator's posts through the public listing, so the summary's figures are
        // checked against what a client could count itself.
        json list = json::array();
        QString path = QStringLiteral("/api/v1/creators/%1/posts").arg(creator);
        for (int page = 0; page < 50; ++page) {
            const HttpResult posts = http->get(path, session.accessToken);
            ASSERT_EQ(posts.status, 200);
            for (const json &post : posts.data()["items"])
                list.push_back(post);
            if (!posts.data()["has_more"].get<bool>())
                break;
            // Rebuilt from the base path each time, so that cursors do not pile up; the cursor is
            // percent-encoded because it travels inside a query.
            path = QStringLiteral("/api/v1/creators/%1/posts?cursor=").arg(creator) +
                   QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(
                       posts.data()["next_cursor"].get<std::string>())));
        }
        qint64 week = 0;
        qint64 month = 0;
        // Ages are measured on the fixture's clock, not the machine's.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock->epochMillis());
        for (const json &post : list) {
            const QDateTime at = QDateTime::fromString(
                QString::fromStdString(post["published_at"].get<std::string>()), Qt::ISODateWithMs);
            const qint64 age = at.msecsTo(now);
            // Both limits are inclusive, and a post three days old counts in both windows, one ten
            // days old only in the month. The LL matters: 30 days are 2 592 000 000 ms, more than
            // a 32-bit int holds.
            month += age <= 30LL * 86400000 ? 1 : 0;
            week += age <= 7LL * 86400000 ? 1 : 0;
        }
        EXPECT_EQ(activity["published_posts_7d"], week);
        EXPECT_EQ(activity["published_posts_30d"], month);
        if (list.empty()) {
            EXPECT_EQ(activity["latest_post_state"], "none");
            EXPECT_TRUE(activity["latest_post"].is_null());
        } else {
            EXPECT_EQ(activity["latest_post_state"], "available");
            // The first post of the listing has to be the one the summary calls the latest.
            EXPECT_EQ(activity["latest_post"]["id"], list[0]["id"]);
            EXPECT_EQ(activity["last_published_at"], list[0]["published_at"]);
        }
    }
}

TEST_F(StandinHallSummaries, TheTestControlTakesTheEndpointAway)
{
    const HttpResult off = http->json("PUT", kControl, {{"offered", false}});
    ASSERT_EQ(off.status, 200);
    EXPECT_EQ(off.data()["offered"], false);
    EXPECT_EQ(summaries(QStringLiteral("creator_ids=3001")).status, 404);
    // A text is refused rather than read as a boolean.
    EXPECT_EQ(http->json("PUT", kControl, {{"offered", "no"}}).status, 400);
    ASSERT_EQ(http->json("PUT", kControl, {{"offered", true}}).status, 200);
    EXPECT_EQ(summaries(QStringLiteral("creator_ids=3001")).status, 200);

    // Only a test run serves it.
    testMode = false;
    // The changed testMode takes effect with the restart, after which the test signs in anew.
    restart();
    session = signIn(kCompletePhone);
    EXPECT_EQ(http->json("PUT", kControl, {{"offered", false}}).status, 404);
    // The refused switch changed nothing: the endpoint still answers.
    EXPECT_EQ(summaries(QStringLiteral("creator_ids=3001")).status, 200);
}

} // namespace
