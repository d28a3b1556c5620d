// Share links as the service hands them out: created for a visible post,
// creator or community under an idempotency key, resolved by the public
// resolver, with the events the client reports, and listed by the control.
#include "app/models/share/share_link.h"
#include "content/content_seed.h"
#include "tests/standin/standin_fixture.h"

#include <QRegularExpression>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Signs in before each test and wraps the two calls that write, creating a link and reporting an
// event. Both use the signed-in account unless a test passes another token.
class StandinShareLinks : public StandinFixture
{
protected:
    SignedIn session;

    void SetUp() override
    {
        StandinFixture::SetUp();
        session = signIn(kCompletePhone);
    }

    HttpResult create(const json &body, const QByteArray &key, const QString &token = {})
    {
        // The headers are put together by hand so that the idempotency key can be set, or left
        // out, for a single call.
        StandinHttp::Headers headers{
            {"Content-Type", "application/json"},
            {"Authorization",
             "Bearer " + (token.isEmpty() ? session.accessToken : token).toUtf8()}};
        // An empty key drops the header altogether instead of sending it without a value. The "no
        // key" row below depends on this.
        if (!key.isEmpty())
            headers.append({"Idempotency-Key", key});
        return http->send("POST", QStringLiteral("/api/v1/share-links"),
                          QByteArray::fromStdString(body.dump()), headers);
    }

    // Carries no idempotency key; a retry is recognised by the client_event_id in the body.
    HttpResult event(qint64 shareId, const json &body, const QString &token = {})
    {
        return http->json("POST", QStringLiteral("/api/v1/share-links/%1/events").arg(shareId),
                          body, token.isEmpty() ? session.accessToken : token);
    }

    static json target(const char *type, qint64 id)
    {
        return {{"target_type", type}, {"target_id", id}};
    }

    // Takes what follows the last slash, so an address ending in "/s/abc" gives "abc". This holds
    // because the token itself contains no slash.
    static QString tokenOf(const json &data)
    {
        const QString url = QString::fromStdString(data["share_url"].get<std::string>());
        return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    }

    qint64 postInPrivateCommunity()
    {
        // Asks for a single post, the latest one, and gives 0 if the community has none. Callers
        // must check for that before they use the id as a target.
        const auto page = world().content.posts.ofCommunity(
            standin::kDemoOwnedCommunityId, standin::ContentPosts::CommunitySort::Latest, {}, 1);
        return page.items.isEmpty() ? 0 : page.items.first().id;
    }
};

TEST_F(StandinShareLinks, ALinkIsOnTheStandinsOwnOriginAndTheResolverKnowsIt)
{
    const HttpResult created = create(target("post", standin::kDemoSharedPostId), "k-1");
    ASSERT_EQ(created.status, 200) << created.message();
    const json &data = created.data();
    EXPECT_TRUE(data["share_id"].is_number_integer());
    const QString url = QString::fromStdString(data["share_url"].get<std::string>());
    EXPECT_TRUE(url.startsWith(http->origin() + QStringLiteral("/s/"))) << url.toStdString();
    // The alphabet has no slash, dot or percent sign, so a token fits into one path segment
    // without any encoding.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    EXPECT_TRUE(token.match(tokenOf(data)).hasMatch()) << url.toStdString();
    EXPECT_EQ(data["disclosure_mode"], "public_summary");
    // The id comes back as the text "1" although the request names its target by number. The two
    // directions differ, and a request with a text id is refused.
    EXPECT_EQ(data["app_target"], json({{"type", "post"}, {"id", "1"}}));
    EXPECT_EQ(data["presentation"]["title"], "周末城市漫步路线");
    EXPECT_TRUE(data["presentation"]["metrics"].contains("like_count"));

    // The client reads it, and the link is on the origin the client talks to.
    const ShareLink link = ShareLink::fromJson(data);
    // The model is checked against the raw answer, so a renamed field on either side shows up
    // here.
    EXPECT_EQ(link.shareUrl, url);
    EXPECT_TRUE(link.isOnShareOrigin(http->origin()));

    // Sent without a token: whoever holds the link may resolve it. The answer must show the same
    // target and presentation that the creator of the link was given.
    const HttpResult resolved = http->get(QStringLiteral("/api/public/v1/shares/") + tokenOf(data));
    ASSERT_EQ(resolved.status, 200);
    EXPECT_EQ(resolved.data()["status"], "available");
    EXPECT_EQ(resolved.data()["app_target"], data["app_target"]);
    EXPECT_EQ(resolved.data()["presentation"], data["presentation"]);
}

TEST_F(StandinShareLinks, TheSameKeyAnswersTheFirstLinkAndANewKeyMakesAnother)
{
    // The same body goes out three times and only the key differs on the last one, so the key
    // alone decides between an old link and a new one.
    const HttpResult first = create(target("creator", standin::kDemoCreatorShop), "k-same");
    const HttpResult again = create(target("creator", standin::kDemoCreatorShop), "k-same");
    const HttpResult fresh = create(target("creator", standin::kDemoCreatorShop), "k-other");
    ASSERT_EQ(first.status, 200) << first.message();
    ASSERT_EQ(again.status, 200);
    ASSERT_EQ(fresh.status, 200);
    // Compares the whole answer, including id and address, so a retry cannot tell the client about
    // a different link.
    EXPECT_EQ(again.data(), first.data());
    EXPECT_NE(fresh.data()["share_id"], first.data()["share_id"]);
    EXPECT_NE(fresh.data()["share_url"], first.data()["share_url"]);
    EXPECT_TRUE(first.data()["presentation"]["metrics"].contains("follower_count"));

    // The key with another request is refused.
    EXPECT_EQ(create(target("community", 2), "k-same").status, 409);
}

TEST_F(StandinShareLinks, ThePrivateCommunityAndItsPostsShowAPlaceholder)
{
    const qint64 privatePost = postInPrivateCommunity();
    // Guards the loop: with id 0 the request would fail for a bad id and say nothing about private
    // posts.
    ASSERT_GT(privatePost, 0);
    for (const json &body :
         {target("community", standin::kDemoOwnedCommunityId), target("post", privatePost)}) {
        // The key is derived from the body, so the two targets get different keys; a shared one
        // would give 409 on the second pass. Hex keeps quotes and braces out of the header.
        const HttpResult created =
            create(body, "k-" + QByteArray::fromStdString(body.dump()).toHex());
        ASSERT_EQ(created.status, 200) << body.dump();
        EXPECT_EQ(created.data()["disclosure_mode"], "restricted_placeholder") << body.dump();
        const json &presentation = created.data()["presentation"];
        // The members have to be absent. A null value would fail too, because contains() is true
        // for a key that holds null.
        EXPECT_FALSE(presentation.contains("summary")) << body.dump();
        EXPECT_FALSE(presentation.contains("image_url")) << body.dump();
        EXPECT_FALSE(presentation.contains("metrics")) << body.dump();
        const HttpResult resolved =
            http->get(QStringLiteral("/api/public/v1/shares/") + tokenOf(created.data()));
        // The resolver must keep to the same disclosure as the creating call, or the private
        // content would show to people who only have the link.
        EXPECT_EQ(resolved.data()["disclosure_mode"], "restricted_placeholder");
    }
    // The counterpart: a community that is not private gets the open summary, so the placeholder
    // above is not simply given to every community.
    const HttpResult open = create(target("community", 2), "k-open");
    EXPECT_EQ(open.data()["disclosure_mode"], "public_summary");
}

TEST_F(StandinShareLinks, BadRequestsAreRefused)
{
    // Added straight to the world, because the test needs a post that exists but is not shown. The
    // expected 404 is the same as for an id that does not exist.
    standin::PostRecord hidden;
    hidden.authorUserId = world().users.byPhone(QStringLiteral("13800000004"))->id;
    hidden.title = QStringLiteral("藏起来的");
    hidden.status = QStringLiteral("hidden");
    hidden.publishedAt = 1;
    const qint64 hiddenId = world().content.posts.add(hidden);

    // Each row that has a key has its own, so no row can be answered from an earlier one or
    // refused for reusing a key.
    struct Case
    {
        const char *name;
        json body;
        QByteArray key;
        int status;
    };
    // The 400 rows are wrong in form; the 404 rows are well formed but name something the viewer
    // cannot see. An unknown extra member is refused too and not ignored.
    const Case cases[] = {
        {"no key", target("post", 1), {}, 400},
        {"unknown type", target("topic", 1), "k1", 400},
        {"id as text", {{"target_type", "post"}, {"target_id", "1"}}, "k2", 400},
        {"id zero", target("post", 0), "k3", 400},
        {"extra member", {{"target_type", "post"}, {"target_id", 1}, {"x", 1}}, "k4", 400},
        {"missing type", {{"target_id", 1}}, "k5", 400},
        {"no such post", target("post", 999999), "k6", 404},
        {"hidden from the viewer", target("post", hiddenId), "k7", 404},
        {"no such creator", target("creator", 42), "k8", 404},
        {"no such community", target("community", 999), "k9", 404},
        {"not an object", json::array({1}), "k10", 400},
    };
    for (const Case &c : cases) {
        const HttpResult result = create(c.body, c.key);
        EXPECT_EQ(result.status, c.status) << c.name;
        // The status is not enough: the body must carry an error code as well.
        EXPECT_NE(result.code(), 0) << c.name;
    }
    // Has neither a token nor a key. The answer is 401 and not the 400 of the "no key" row, so
    // sign-in is judged before the key.
    EXPECT_EQ(http->json("POST", QStringLiteral("/api/v1/share-links"), target("post", 1)).status,
              401);
    // Nothing was made by any of them.
    EXPECT_TRUE(world().shares.allCreated().isEmpty());
}

TEST_F(StandinShareLinks, EventsAreTheFourPairsOfTheAccountsOwnLinks)
{
    const HttpResult created = create(target("post", 1), "k-e");
    ASSERT_EQ(created.status, 200);
    const qint64 shareId = created.data()["share_id"].get<qint64>();
    const auto body = [](const char *type, const char *mode, const char *id) {
        return json{{"event_type", type}, {"share_mode", mode}, {"client_event_id", id}};
    };
    // One id for each accepted event, since a repeated id would be taken for a retry and not be
    // recorded.
    const char *ids[] = {
        "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f61", "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f62",
        "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f63", "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f64"};
    // Copying goes only with a link and saving only with a poster, while the system share sheet
    // takes both. That makes four allowed pairs.
    EXPECT_EQ(event(shareId, body("copy_link", "link", ids[0])).status, 200);
    EXPECT_EQ(event(shareId, body("system_share_intent", "link", ids[1])).status, 200);
    EXPECT_EQ(event(shareId, body("system_share_intent", "poster", ids[2])).status, 200);
    EXPECT_EQ(event(shareId, body("poster_save", "poster", ids[3])).status, 200);
    // A retried report is recorded once.
    const HttpResult retried = event(shareId, body("copy_link", "link", ids[0]));
    // A retry succeeds and says that nothing new was recorded, so a client may send an event again
    // after a lost answer.
    EXPECT_EQ(retried.status, 200);
    EXPECT_EQ(retried.data()["recorded"], false);

    // Belongs to no accepted event, so the refusals below cannot be mistaken for duplicates. It
    // can be shared among them because none of them is recorded.
    const char *fresh = "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f65";
    struct Case
    {
        const char *name;
        json body;
        int status;
    };
    const Case refusals[] = {
        {"copy as poster", body("copy_link", "poster", fresh), 400},
        {"save as link", body("poster_save", "link", fresh), 400},
        {"unknown event", body("opened", "link", fresh), 400},
        {"no client id", {{"event_type", "copy_link"}, {"share_mode", "link"}}, 400},
        {"client id no uuid", body("copy_link", "link", "abc"), 400},
    };
    for (const Case &c : refusals)
        EXPECT_EQ(event(shareId, c.body).status, c.status) << c.name;
    // No link has this id. The next call names a real link from another account and gets the same
    // 404, so the answer does not reveal that the link exists.
    EXPECT_EQ(event(shareId + 1000, body("copy_link", "link", fresh)).status, 404);
    const SignedIn other = signIn(QStringLiteral("13800000004"));
    EXPECT_EQ(event(shareId, body("copy_link", "link", fresh), other.accessToken).status, 404);
    // The four accepted pairs and nothing else: neither the retry nor any refusal left a record.
    EXPECT_EQ(world().shares.events().size(), 4);
}

TEST_F(StandinShareLinks, TheControlListsTheLinksAndEvents)
{
    const HttpResult created = create(target("community", 3), "k-c");
    ASSERT_EQ(created.status, 200);
    const qint64 shareId = created.data()["share_id"].get<qint64>();
    ASSERT_EQ(event(shareId, {{"event_type", "copy_link"},
                              {"share_mode", "link"},
                              {"client_event_id", "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f66"}})
                  .status,
              200);
    const HttpResult listed = http->get(QStringLiteral("/control/share/links"));
    ASSERT_EQ(listed.status, 200);
    // Exactly one, although the world is seeded with share tokens of its own: the list holds the
    // links that were created through the service.
    ASSERT_EQ(listed.data()["links"].size(), 1u);
    const json &link = listed.data()["links"][0];
    // The listing must agree with the creating call, so that a link can be followed from one to
    // the other.
    EXPECT_EQ(link["share_id"], shareId);
    EXPECT_EQ(link["share_url"], created.data()["share_url"]);
    EXPECT_EQ(link["target_type"], "community");
    EXPECT_EQ(link["target_id"], 3);
    ASSERT_EQ(listed.data()["events"].size(), 1u);
    EXPECT_EQ(listed.data()["events"][0]["event_type"], "copy_link");
    EXPECT_EQ(listed.data()["events"][0]["share_mode"], "link");

    // The same path answered a moment ago without an Origin header. Naming a foreign origin is
    // what turns the answer into 403.
    EXPECT_EQ(http->send("GET", QStringLiteral("/control/share/links"), {},
                         {{"Origin", "https://evil.example"}})
                  .status,
              403);
    // The flag is followed by a restart so that the service comes up without the control. Its path
    // then gives 404, as if it did not exist, and not 403.
    controlEnabled = false;
    restart();
    EXPECT_EQ(http->get(QStringLiteral("/control/share/links")).status, 404);
}

} // namespace
