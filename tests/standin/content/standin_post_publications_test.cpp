// The watermark policy and the two-step publication through real HTTP: the
// policy's versioned saves, preparations that are answered once per key and
// watermark what the policy covers, publication that never makes a post twice,
// and the controls that make the world act.
#include "content/activity_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPolicy = QStringLiteral("/api/v2/me/post-watermark");
const QString kPrepare = QStringLiteral("/api/v2/post-publications/prepare");

// A flat picture of one colour, so a pixel that differs later was drawn on it or changed by
// encoding.
QByteArray pngOf(QColor color)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class StandinPostPublications : public StandinSocial
{
protected:
    // Puts the picture straight into the world's media store under the account, with no upload
    // request. The default purpose is the one a preparation accepts; passing another gives an
    // image the account owns but cannot publish.
    QString source(const QString &phone, QColor color = QColor(40, 90, 160),
                   const QString &purpose = QStringLiteral("post_source_image_v2"))
    {
        return world().media.add(idOf(phone), purpose, QStringLiteral("image/png"), pngOf(color),
                                 0);
    }
    json policy(const QString &phone) { return get(phone, kPolicy).data(); }
    HttpResult prepare(const QString &phone, const json &body, const QString &key)
    {
        return call(phone, {"POST", kPrepare, body, key, {}, {}});
    }
    // Reads the policy on each call, so the body carries the token current at that moment. A body
    // built before a policy save goes stale with it; two bodies built with no save between them
    // are equal.
    json prepareBody(const QString &phone, json sources, const char *postType = "personal")
    {
        return {{"post_type", postType},
                {"policy_token", policy(phone)["token"]},
                {"source_ids", std::move(sources)}};
    }
    // The key defaults to the preparation's id, which is what the endpoint demands. Calling this
    // twice for one id is therefore a true repeat.
    HttpResult publish(const QString &phone, const QString &id, const json &body,
                       std::optional<QString> key = std::nullopt)
    {
        return call(phone,
                    {"POST",
                     QStringLiteral("/api/v2/post-publications/") + id + QStringLiteral("/publish"),
                     body,
                     key.value_or(id),
                     {},
                     {}});
    }
    QImage imageAt(const std::string &url)
    {
        const QString path = QString::fromStdString(url).mid(http->origin().size());
        QImage image;
        image.loadFromData(http->get(path).body);
        return image;
    }
    // How many pixels of the bottom-right corner differ from the fill.
    static int markedPixels(const QImage &image, QColor fill)
    {
        int marked = 0;
        // Looks at the bottom quarter of the right half. For the 400 by 300 source that is rows
        // 225 to 299 and columns 200 to 399, 15,000 pixels.
        for (int y = image.height() * 3 / 4; y < image.height(); ++y) {
            for (int x = image.width() / 2; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Red and blue differences are added and must exceed 60, so slight shifts from
                // encoding do not count. White on the fill (40, 90, 160) gives 215 + 95 = 310 and
                // counts as one.
                marked += std::abs(c.red() - fill.red()) + std::abs(c.blue() - fill.blue()) > 60;
            }
        }
        return marked;
    }
};

} // namespace

TEST_F(StandinPostPublications, ThePolicyIsSavedOnlyAgainstItsCurrentVersion)
{
    const json seeded = policy(kStarPhone);
    EXPECT_EQ(seeded["eligible"], true);
    EXPECT_EQ(seeded["enabled"], true);
    // JSON arrays compare in order, so the scopes must come back in just this sequence.
    EXPECT_EQ(seeded["scopes"], json({"creator", "personal", "community"}));
    EXPECT_FALSE(seeded["watermark_text"].get<std::string>().empty());
    // The requests refused below must leave this version as it is, since the good save later still
    // names it.
    const qint64 version = seeded["version"];

    const json body = {{"enabled", true}, {"scopes", {"community"}}};
    // A save without a version is a conflict like a stale one, not a malformed request.
    EXPECT_EQ(call(kStarPhone, {"PUT", kPolicy, body, {}, {}, {}}).status, 409) << "no If-Match";
    const HttpResult stale = call(kStarPhone, {"PUT", kPolicy, body, {}, version - 1, {}});
    EXPECT_EQ(stale.code(), 40904);
    // An unknown scope, an enabled policy with no scope, and a switch that is not a boolean. All
    // three carry the current version, so the body alone is the reason for the 400.
    for (const json &bad : {json({{"enabled", true}, {"scopes", {"all"}}}),
                            json({{"enabled", true}, {"scopes", json::array()}}),
                            json({{"enabled", "yes"}, {"scopes", {"personal"}}})}) {
        EXPECT_EQ(call(kStarPhone, {"PUT", kPolicy, bad, {}, version, {}}).status, 400)
            << bad.dump();
    }
    const HttpResult saved = call(kStarPhone, {"PUT", kPolicy, body, {}, version, {}});
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    // One accepted save moves the version by exactly one, whatever was refused before it. The
    // token changes along with it, and that is how a preparation made from the older policy is
    // found out.
    EXPECT_EQ(saved.data()["version"], version + 1);
    EXPECT_NE(saved.data()["token"], seeded["token"]);
    EXPECT_EQ(saved.data()["scopes"], json({"community"}));

    const json other = policy(kMomoPhone);
    EXPECT_EQ(other["eligible"], false);
    EXPECT_EQ(other["enabled"], false);
    // Valid in form and sent with the account's current version, so the 403 comes from the account
    // not being eligible.
    const json turnOn = {{"enabled", true}, {"scopes", {"personal"}}};
    EXPECT_EQ(
        call(kMomoPhone, {"PUT", kPolicy, turnOn, {}, other["version"].get<qint64>(), {}}).status,
        403);
}

TEST_F(StandinPostPublications, APreparationWatermarksWhatThePolicyCoversAndAnswersOncePerKey)
{
    const QColor fill(40, 90, 160);
    // Two images with the same pixels but different ids, so swapping them below makes a different
    // request.
    const QString a = source(kStarPhone, fill);
    const QString b = source(kStarPhone, fill);
    const QString key = newKey();
    const HttpResult first = prepare(kStarPhone, prepareBody(kStarPhone, {a, b}), key);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(first.data()["state"], "ready");
    ASSERT_EQ(first.data()["image_urls"].size(), 2);
    // More than 50 marked pixels shows that something was drawn there; the text and its shape are
    // not checked.
    EXPECT_GT(markedPixels(imageAt(first.data()["image_urls"][0]), fill), 50)
        << "the nickname is drawn bottom right";

    // The body is built anew, but the policy has not moved, so it equals the first. The answer has
    // to be the first preparation and not a new one.
    const HttpResult again = prepare(kStarPhone, prepareBody(kStarPhone, {a, b}), key);
    EXPECT_EQ(again.data()["id"], first.data()["id"]);
    EXPECT_EQ(again.data()["image_urls"], first.data()["image_urls"]);
    // The order of the sources is part of the request, so the swapped pair under the old key is a
    // conflict.
    EXPECT_EQ(prepare(kStarPhone, prepareBody(kStarPhone, {b, a}), key).code(), 40905)
        << "the key with another request";

    const qint64 version = policy(kStarPhone)["version"];
    const json communityOnly = {{"enabled", true}, {"scopes", {"community"}}};
    // This save also replaces the token, so the next body must be built after it, as the following
    // line does.
    call(kStarPhone, {"PUT", kPolicy, communityOnly, {}, version, {}});
    // Needs a new key, because the old one belongs to the earlier request.
    const HttpResult plain = prepare(kStarPhone, prepareBody(kStarPhone, {a}), newKey());
    ASSERT_EQ(plain.status, 200);
    EXPECT_EQ(markedPixels(imageAt(plain.data()["image_urls"][0]), fill), 0)
        << "personal posts are not covered now";
}

TEST_F(StandinPostPublications, APreparationIsRefusedForWhatItCannotUse)
{
    // One usable image and two that fail for different reasons: one belongs to another account,
    // the other is the account's own but was stored for another purpose.
    const QString own = source(kStarPhone);
    const QString others = source(kMomoPhone);
    const QString avatar = source(kStarPhone, Qt::red, QStringLiteral("avatar"));
    json stale = prepareBody(kStarPhone, {own});
    // Overwrites the valid token after the body is built, leaving the rest of the request good.
    stale["policy_token"] = "wm-old";
    struct Case
    {
        const char *what;
        json body;
        long long code;
    };
    // A stale token has its own code, the same one a stale policy save gets, so a client can tell
    // it from a bad request. The ten images are one id repeated ten times.
    for (const Case &c : {
             Case{"stale policy token", stale, 40904},
             Case{"another's image", prepareBody(kStarPhone, {others}), 40001},
             Case{"not a post source", prepareBody(kStarPhone, {avatar}), 40001},
             Case{"no images", prepareBody(kStarPhone, json::array()), 40001},
             Case{"ten images",
                  prepareBody(kStarPhone, json(std::vector<std::string>(10, own.toStdString()))),
                  40001},
             Case{"community without id", prepareBody(kStarPhone, {own}, "community"), 40001},
             Case{"unknown type", prepareBody(kStarPhone, {own}, "story"), 40001},
         }) {
        SCOPED_TRACE(c.what);
        // A fresh key for each case keeps it from being answered or refused as a repeat of the one
        // before.
        EXPECT_EQ(prepare(kStarPhone, c.body, newKey()).code(), c.code);
    }
    // One body with two community ids: 5 is refused and 2 is accepted, so membership alone makes
    // the difference.
    json community = prepareBody(kStarPhone, {own}, "community");
    community["community_id"] = 5;
    EXPECT_EQ(prepare(kStarPhone, community, newKey()).status, 403) << "not a member";
    community["community_id"] = 2;
    EXPECT_EQ(prepare(kStarPhone, community, newKey()).status, 200);
    EXPECT_EQ(
        call(kStarPhone, {"POST", kPrepare, prepareBody(kStarPhone, {own}), {}, {}, {}}).status,
        400)
        << "no Idempotency-Key";
}

TEST_F(StandinPostPublications, APublicationMakesOnePostWhateverTheRepeats)
{
    const QString a = source(kStarPhone);
    const HttpResult prepared = prepare(kStarPhone, prepareBody(kStarPhone, {a}), newKey());
    const QString id = QString::fromStdString(prepared.data()["id"].get<std::string>());
    // The spaces around the text are there to be trimmed; the published post is compared without
    // them.
    const json body = {{"post_type", "personal"},
                       {"content", "  今天的照片  "},
                       {"topic_ids", json::array()},
                       {"location_text", "杭州·西湖"},
                       {"show_location", true}};

    EXPECT_EQ(publish(kStarPhone, id, body, newKey()).status, 400) << "the key is the id";
    // The preparation was made for a personal post, and publishing it under another type is
    // refused.
    json wrongType = body;
    wrongType["post_type"] = "community";
    EXPECT_EQ(publish(kStarPhone, id, wrongType).status, 400);
    json fourTopics = body;
    fourTopics["topic_ids"] = {1, 2, 3, 4};
    EXPECT_EQ(publish(kStarPhone, id, fourTopics).status, 400);

    // The same id after three refusals: a refused publish must not use the preparation up.
    const HttpResult first = publish(kStarPhone, id, body);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const qint64 postId = first.data()["id"];
    EXPECT_EQ(first.data()["content"], "今天的照片");
    // Same id, same key and same body, so the answer names the post already made.
    EXPECT_EQ(publish(kStarPhone, id, body).data()["id"], postId);
    const json status = get(kStarPhone, QStringLiteral("/api/v2/post-publications/") + id).data();
    EXPECT_EQ(status["state"], "published");
    EXPECT_EQ(status["post_id"], postId);
    // Another account gets 404 and not 403, so the answer does not reveal that the preparation
    // exists.
    EXPECT_EQ(get(kMomoPhone, QStringLiteral("/api/v2/post-publications/") + id).status, 404);

    // The feed runs newest first, so the new post must be at index 0.
    const json discover = get(kStarPhone, QStringLiteral("/api/v1/feeds/discovery")).data();
    EXPECT_EQ(discover["items"][0]["id"], postId) << "discover shows it first";
}

TEST_F(StandinPostPublications, ASecondEntryIntoAnActivityNamesTheFirst)
{
    const qint64 activity = standin::kDemoOpenActivityId;
    const json text = {{"post_type", "personal"},
                       {"content", "第一次参与"},
                       {"activity_id", activity},
                       {"show_location", false}};
    const QString key = newKey();
    const HttpResult first =
        call(kMomoPhone, {"POST", QStringLiteral("/api/v1/posts"), text, key, {}, {}});
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const qint64 postId = first.data()["id"];
    // The repeat must be recognised by its key before the one-entry rule is applied; otherwise it
    // would be refused as a second entry.
    EXPECT_EQ(
        call(kMomoPhone, {"POST", QStringLiteral("/api/v1/posts"), text, key, {}, {}}).data()["id"],
        postId)
        << "a repeated key answers the first post";

    // The same body with a new key is a new attempt, and the rule of one entry per activity now
    // applies.
    const HttpResult second =
        call(kMomoPhone, {"POST", QStringLiteral("/api/v1/posts"), text, newKey(), {}, {}});
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.code(), 40905);
    // This refusal carries data, where others answer null, so that the client can lead the user to
    // the entry they already have.
    EXPECT_EQ(second.data()["current_entry_post_id"], postId);

    // Preparing succeeds even though the account has already entered, because the activity is
    // first named when publishing.
    const QString image = source(kMomoPhone);
    const HttpResult prepared = prepare(kMomoPhone, prepareBody(kMomoPhone, {image}), newKey());
    const QString id = QString::fromStdString(prepared.data()["id"].get<std::string>());
    json body = text;
    body["topic_ids"] = json::array();
    // The picture route has to refuse with the same code and the same post id as the plain one.
    const HttpResult viaImages = publish(kMomoPhone, id, body);
    EXPECT_EQ(viaImages.code(), 40905);
    EXPECT_EQ(viaImages.data()["current_entry_post_id"], postId);
}

TEST_F(StandinPostPublications, TheControlsChangeThePolicyAndTheNextPreparation)
{
    const json before = policy(kStarPhone);
    // The control names the account by phone and gives no version, unlike the account's own save.
    const HttpResult changed =
        http->json("PUT", QStringLiteral("/control/post-watermark"),
                   {{"phone", kStarPhone.toStdString()}, {"enabled", false}});
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    const json after = policy(kStarPhone);
    EXPECT_NE(after["token"], before["token"]);
    // The change still counts as a save: version up by one and a new token, so a client holding
    // the old policy finds out.
    EXPECT_EQ(after["version"], before["version"].get<qint64>() + 1);
    EXPECT_EQ(after["enabled"], false);

    // Affects the next preparation alone: the first answer is "processing", and repeating the
    // request finds it ready.
    ASSERT_EQ(http->json("PUT", QStringLiteral("/control/post-publications"),
                         {{"next_prepare_processing", true}})
                  .status,
              200);
    const QString a = source(kStarPhone);
    const QString key = newKey();
    // Built once, after the control's change, and sent twice. Both calls must be the same request,
    // or the second would be refused for reusing its key.
    const json body = prepareBody(kStarPhone, {a});
    const HttpResult processing = prepare(kStarPhone, body, key);
    EXPECT_EQ(processing.data()["state"], "processing");
    // No address is given until the pictures are ready.
    EXPECT_TRUE(processing.data()["image_urls"].empty());
    // Repeating the key is how a client asks again; the id stays the same while the state moves
    // on.
    const HttpResult ready = prepare(kStarPhone, body, key);
    EXPECT_EQ(ready.data()["state"], "ready");
    EXPECT_EQ(ready.data()["id"], processing.data()["id"]);
    EXPECT_EQ(ready.data()["image_urls"].size(), 1);
}

TEST_F(StandinPostPublications, TheTopicCatalogueHoldsADozenWithTheActivitiesTopics)
{
    const json topics = get(kStarPhone, QStringLiteral("/api/v1/content_topics")).data();
    EXPECT_GE(topics.size(), 12u);
    // The topic may stand anywhere in the list; its position is not checked here.
    bool walk = false;
    for (const json &topic : topics)
        walk = walk || topic["name"] == "城市漫步";
    EXPECT_TRUE(walk);
}

TEST_F(StandinPostPublications, AHeldTextPostIsMadeAtOnceAndConfirmedWithItsKeyOnce)
{
    // Delays the answer to the next publish by 20 seconds, though the post itself is made at once.
    ASSERT_EQ(http->json("PUT", QStringLiteral("/control/post-publications"),
                         {{"hold_next_publish_ms", 20000}})
                  .status,
              200);
    const qint64 author = idOf(kStarPhone);
    // Counts rows in the database, because the held request cannot yet say whether its post
    // exists. COUNT gives one row, so a single next() is enough.
    const auto posts = [&] {
        auto row =
            world().db().prepare("SELECT COUNT(*) FROM content_posts WHERE author_user_id = ?1");
        row.bindAll(author);
        row.next();
        return row.integer(0);
    };
    const qint64 before = posts();
    const QString key = newKey();
    const json body = {
        {"post_type", "personal"}, {"content", "网络断了也只发一次"}, {"show_location", false}};

    // Sent through a manager of its own, since the fixture's call() returns a finished result and
    // would wait out the hold.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(http->origin() + QStringLiteral("/api/v1/posts")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token(kStarPhone).toUtf8());
    request.setRawHeader("Idempotency-Key", key.toUtf8());
    QNetworkReply *held = manager.post(request, QByteArray::fromStdString(body.dump()));
    // Waits for the row and not for the reply, which puts the test between making the post and
    // answering it.
    ASSERT_TRUE(runUntil([&] { return posts() == before + 1; }));
    EXPECT_FALSE(held->isFinished()) << "made, but not yet answered";

    // The client gave up; its confirmation repeats the key and gets the post.
    const HttpResult confirmed =
        call(kStarPhone, {"POST", QStringLiteral("/api/v1/posts"), body, key, {}, {}});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    // Still one more than at the start: the confirmation found the first post and added none.
    EXPECT_EQ(posts(), before + 1);
    // The late answer must arrive as well and name the same post as the confirmation.
    ASSERT_TRUE(runUntil([&] { return held->isFinished(); }));
    EXPECT_EQ(nlohmann::json::parse(held->readAll().toStdString())["data"]["id"],
              confirmed.data()["id"]);
    held->deleteLater();
}
