// The media endpoint of the stand-in: what GET /post-media refuses, the sets
// the seed gives (a post of 12 pictures listing 9, one under review, pictures
// and thumbnails at the sizes the posts say), the first version's post read the fallback takes, and
// the control that takes the endpoint away, read through the app's own client too.
#include "app/api/client/http_client_factory.h"
#include "app/api/post/network_post_media_repository.h"
#include "content/content_seed.h"
#include "media/seed_pictures.h"
#include "tests/standin/standin_social_fixture.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/support/run_task.h"

#include <QImage>
#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kMedia = QStringLiteral("/api/v1/post-media");

// The ids go into the query exactly as written, so a test can pass an encoded comma, or an extra
// "&post_ids=2" to send the parameter twice.
QString mediaOf(const QString &ids)
{
    return kMedia + QStringLiteral("?post_ids=") + ids;
}

class StandinPostMedia : public StandinSocial
{
protected:
    // Gives a copy of the answer's items, so a test that keeps references into it must hold the
    // result in a named variable. The status check is non-fatal; a failure is reported and the
    // caller goes on.
    json itemsFor(const QString &phone, const QString &ids)
    {
        const HttpResult result = get(phone, mediaOf(ids));
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data()["items"];
    }

    // Goes out without signing in. Tests assert its 200 before going on, since the reads that
    // follow mean nothing if the switch did not take.
    HttpResult setEndpointMissing(bool missing)
    {
        return http->json("PUT", QStringLiteral("/control/content/post-media"),
                          {{"missing", missing}});
    }

    QImage imageAt(const json &url)
    {
        const QString address = QString::fromStdString(url.get<std::string>());
        // Picture addresses are absolute. Cutting the server's origin off the front leaves the
        // path the test's HTTP client wants, so an address on another host must be noticed here
        // first.
        EXPECT_TRUE(address.startsWith(http->origin() + QStringLiteral("/media/images/")))
            << address.toStdString();
        const HttpResult image = http->get(address.mid(http->origin().size()));
        EXPECT_EQ(image.status, 200);
        // Bytes that do not decode give a null image, which callers must rule out before they
        // divide by its height.
        return QImage::fromData(image.body);
    }

    // The app's media client, signed in as `phone`.
    std::shared_ptr<PostMediaRepository> clientOf(const QString &phone)
    {
        const SignedIn session = signIn(phone);
        // The session is kept in the fixture because the client built below works on its store. A
        // second call in one test destroys the first session.
        m_session = std::make_unique<FakeSession>(
            AuthTokenSnapshot{session.accessToken, session.refreshToken,
                              QStringLiteral("entry_home"), session.userId});
        // The client runs on the fixture's clock and not on its own default, and talks to the same
        // server the raw requests reach.
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        return std::make_shared<NetworkPostMediaRepository>(std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("device-1"), m_session->store(),
                                              options),
            nullptr));
    }

private:
    std::unique_ptr<FakeSession> m_session;
};

TEST_F(StandinPostMedia, OnlyOneToTwentyDistinctPositiveDecimalIdsAreAccepted)
{
    // Twenty ids is the largest accepted list; the last refused case adds a 21st to this same
    // list.
    QStringList twenty;
    for (int id = 1; id <= 20; ++id)
        twenty.append(QString::number(id));
    // "60%2C1" shows two things: an encoded comma separates ids too, and the ids need not rise.
    for (const QString &accepted :
         {QStringLiteral("7"), twenty.join(u','), QStringLiteral("60%2C1")}) {
        SCOPED_TRACE(accepted.toStdString());
        EXPECT_EQ(get(kStarPhone, mediaOf(accepted)).status, 200);
    }

    // The shapes refused: nothing, zero, a sign, a leading zero, an empty element at either end or
    // in the middle, a duplicate, characters that are not digits, and one id too many. The
    // 19-digit id still fits a signed 64-bit integer, so its refusal does not come from overflow.
    const QStringList refused = {
        QString(),
        QStringLiteral("0"),
        QStringLiteral("-1"),
        QStringLiteral("01"),
        QStringLiteral("1,"),
        QStringLiteral(",1"),
        QStringLiteral("1,,2"),
        QStringLiteral("1,1"),
        QStringLiteral("a"),
        QStringLiteral("1.0"),
        QStringLiteral("1%202"),
        QStringLiteral("1234567890123456789"),
        twenty.join(u',') + QStringLiteral(",21"),
    };
    for (const QString &ids : refused) {
        SCOPED_TRACE(ids.toStdString());
        const HttpResult result = get(kStarPhone, mediaOf(ids));
        EXPECT_EQ(result.status, 400);
        EXPECT_EQ(result.code(), 40001);
        EXPECT_TRUE(result.json["data"].is_null());
    }
    // Leaving the parameter out and giving it twice are both errors; the second value is neither
    // merged in nor dropped.
    for (const QString &path : {kMedia, mediaOf(QStringLiteral("1&post_ids=2"))}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(get(kStarPhone, path).status, 400);
    }
    EXPECT_EQ(http->get(mediaOf(QStringLiteral("1"))).status, 401) << "signed in only";
}

TEST_F(StandinPostMedia, EveryPostAskedForIsAnsweredInOrder)
{
    // The checks below go by position, 0 to 3, in the order asked. An unknown post keeps its place
    // as "unavailable", so four ids always give four items here.
    const json items = itemsFor(kStarPhone, QStringLiteral("%1,%2,%3,999999")
                                                .arg(standin::kTwelvePicturePostId)
                                                .arg(standin::kMediaUnderReviewPostId)
                                                .arg(standin::kDemoSharedPostId));
    ASSERT_EQ(items.size(), 4u);

    const json &twelve = items[0];
    EXPECT_EQ(twelve["post_id"], standin::kTwelvePicturePostId);
    EXPECT_EQ(twelve["state"], "available");
    EXPECT_EQ(twelve["image_total"], 12);
    // Nine of twelve pictures are listed, so the set is not complete; the shared post lists three
    // of three and is.
    EXPECT_EQ(twelve["complete"], false);
    ASSERT_EQ(twelve["images"].size(), 9u) << "a set lists nine pictures";
    // Nine entries that give nine distinct ids prove that no picture is listed twice.
    std::set<std::string> assets;
    for (const json &image : twelve["images"])
        assets.insert(image["asset_id"].get<std::string>());
    EXPECT_EQ(assets.size(), 9u);

    const json &review = items[1];
    EXPECT_EQ(review["state"], "unavailable") << "pictures under review are not shown to others";
    EXPECT_TRUE(review["images"].empty());
    // The total is null and not 0, so a hidden set cannot be mistaken for a post without pictures.
    EXPECT_TRUE(review["image_total"].is_null());

    const json &shared = items[2];
    EXPECT_EQ(shared["state"], "available");
    EXPECT_EQ(shared["image_total"], 3);
    EXPECT_EQ(shared["complete"], true);
    EXPECT_EQ(shared["images"].size(), 3u);

    EXPECT_EQ(items[3]["post_id"], 999999);
    EXPECT_EQ(items[3]["state"], "unavailable") << "a post that does not exist";

    // The same post that came back unavailable above, now asked for by its author.
    const json own = itemsFor(kMomoPhone, QString::number(standin::kMediaUnderReviewPostId));
    EXPECT_EQ(own[0]["state"], "available") << "the author sees the pictures under review";
    EXPECT_FALSE(own[0]["images"].empty());
}

// The pictures served are the sizes the posts say, 1080 px on their long
// side as a service serves photos, each with a thumbnail of the same shape
// that list cells load.
TEST_F(StandinPostMedia, ServedPicturesAndThumbnailsHaveTheSizesThePostsSay)
{
    // Picture i of the media set is compared with asset i of the post, so the set has to be the
    // start of the post's own list in the same order. For the twelve-picture post the loop ends
    // after nine.
    const qint64 posts[] = {standin::kDemoSharedPostId, standin::kTwelvePicturePostId, 4};
    int checked = 0;
    for (const qint64 id : posts) {
        const json post = get(kStarPhone, QStringLiteral("/api/v1/posts/%1").arg(id)).data();
        const json images = itemsFor(kStarPhone, QString::number(id))[0]["images"];
        ASSERT_FALSE(images.empty()) << id;
        for (std::size_t i = 0; i < images.size(); ++i) {
            // The trace number joins post and picture: picture 2 of post 4 shows as 402.
            SCOPED_TRACE(id * 100 + qint64(i));
            const json &image = images[i];
            const json &asset = post["assets"][i];
            EXPECT_EQ(image["asset_id"], asset["asset_id"]);
            EXPECT_EQ(image["preview_url"], image["download_url"]);
            EXPECT_NE(image["thumbnail_url"], image["preview_url"]);
            const QImage full = imageAt(image["preview_url"]);
            const QImage thumbnail = imageAt(image["thumbnail_url"]);
            ASSERT_FALSE(full.isNull());
            ASSERT_FALSE(thumbnail.isNull());
            EXPECT_EQ(full.width(), asset["width"].get<int>());
            EXPECT_EQ(full.height(), asset["height"].get<int>());
            // Checking the longer side covers upright and wide pictures alike.
            EXPECT_EQ(std::max(full.width(), full.height()), standin::kSeedPhotoSide);
            EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), standin::kSeedThumbnailSide);
            // Same shape, within a pixel of rounding.
            EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(),
                        double(full.width()) / full.height(), 0.05);
            ++checked;
        }
    }
    // The twelve-picture post gives at most nine, so passing this needs pictures from the other
    // posts too.
    EXPECT_GT(checked, 9);
}

TEST_F(StandinPostMedia, MostSeededPostsCarryOneToFivePictures)
{
    // Maps a number of pictures to how many posts carry that many. It reads the world directly and
    // not through a feed, so posts the lists hide are counted as well. Ids from 1 to
    // kDemoPostCount must all exist, because the find result is used unchecked.
    std::map<std::size_t, int> posts;
    for (qint64 id = 1; id <= standin::kDemoPostCount; ++id)
        ++posts[world().content.posts.find(id)->assets.size()];
    int few = 0;
    // A count no post has is created as 0 by the map, so it adds nothing to the sum.
    for (std::size_t count = 1; count <= 5; ++count)
        few += posts[count];
    // Integer arithmetic: with 60 posts the bound would be 40, and at least 41 would have to carry
    // one to five pictures.
    EXPECT_GT(few, standin::kDemoPostCount * 2 / 3);
    EXPECT_EQ(posts[12], 1);
    EXPECT_EQ(posts[9], int(standin::kNinePicturePostIds.size()));
    EXPECT_GT(posts[0], 0) << "a few posts are text only";
}

TEST_F(StandinPostMedia, TheControlTakesTheEndpointAwayAndThePostReadStillCarriesItsPictures)
{
    const QString post = QStringLiteral("/api/v1/posts/%1").arg(standin::kTwelvePicturePostId);
    ASSERT_EQ(setEndpointMissing(true).status, 200);
    const HttpResult missing = get(kStarPhone, mediaOf(QStringLiteral("1")));
    // The whole endpoint answers as not found, which differs from a 200 with an "unavailable" item
    // for a missing post.
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.code(), 40400);

    const HttpResult read = get(kStarPhone, post);
    ASSERT_EQ(read.status, 200) << read.body.toStdString();
    // The post read carries all twelve pictures, where the media endpoint stops at nine.
    EXPECT_EQ(read.data()["asset_count"], 12);
    ASSERT_EQ(read.data()["assets"].size(), 12u);
    EXPECT_EQ(read.data()["assets"][0]["url"], read.data()["assets"][0]["display_url"]);

    // The endpoint is put back before the next request, so that the final 200 can show the refused
    // request changed nothing.
    ASSERT_EQ(setEndpointMissing(false).status, 200);
    EXPECT_EQ(get(kStarPhone, mediaOf(QStringLiteral("1"))).status, 200);

    // The same change as before, but with an Origin header naming a foreign site, as a browser
    // page would send it. It must be refused and leave the endpoint in place.
    const HttpResult fromAPage =
        http->send("PUT", QStringLiteral("/control/content/post-media"), R"({"missing":true})",
                   {{"content-type", "application/json"}, {"origin", "http://evil.example"}});
    EXPECT_EQ(fromAPage.status, 403);
    EXPECT_EQ(get(kStarPhone, mediaOf(QStringLiteral("1"))).status, 200);
}

TEST_F(StandinPostMedia, TheAppsFreshReadFallsBackToThePostWhenTheEndpointIsGone)
{
    const std::shared_ptr<PostMediaRepository> media = clientOf(kStarPhone);
    // Read while the endpoint still answers; the ids kept here are compared with the fallback's at
    // the end.
    const PostMediaSet listed = runTask(readFreshPostMedia(media, standin::kTwelvePicturePostId));
    EXPECT_EQ(listed.images.size(), 9);
    EXPECT_EQ(listed.imageTotal, 12);
    EXPECT_FALSE(listed.complete);
    const QList<PostMediaSet> batch = runTask(media->fetch({standin::kMediaUnderReviewPostId, 1}));
    ASSERT_EQ(batch.size(), 2);
    EXPECT_FALSE(batch[0].available);

    // The same client object is used after the switch, so the fallback has to happen inside
    // readFreshPostMedia and not through a new setup.
    ASSERT_EQ(setEndpointMissing(true).status, 200);
    const PostMediaSet fallback = runTask(readFreshPostMedia(media, standin::kTwelvePicturePostId));
    // The fallback takes the post's full list, hence twelve pictures and a complete set.
    EXPECT_EQ(fallback.images.size(), 12);
    EXPECT_TRUE(fallback.complete);
    // Just the first nine can be compared, as the endpoint listed no more. They must agree in
    // order, so the pictures do not move when the source changes.
    for (qsizetype i = 0; i < 9; ++i)
        EXPECT_EQ(fallback.images[i].assetId, listed.images[i].assetId) << i;
}

} // namespace
