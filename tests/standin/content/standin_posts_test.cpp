// The content world's posts through real HTTP: the feeds paged by signed
// cursors, the account's own lists, one post, likes with their counts,
// bookmarks, the topic catalogue and publishing, each refusing what it must
// with the error envelope.
#include "community/community_moderation_seed.h"
#include "content/content_seed.h"
#include "creator/creator_content_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kDiscovery = QStringLiteral("/api/v1/feeds/discovery");
const QString kFollowing = QStringLiteral("/api/v1/feeds/following");

// Single posts are read from v2, while the writes below go to v1.
QString postPath(qint64 id)
{
    return QStringLiteral("/api/v2/posts/%1").arg(id);
}

// The last path segment picks the action; the tests pass "like", "bookmark" and "view-events".
QString writePath(qint64 id, const char *what)
{
    return QStringLiteral("/api/v1/posts/%1/%2").arg(id).arg(QString::fromLatin1(what));
}

class StandinPosts : public StandinSocial
{
protected:
    // Every item of a list, following its cursors.
    json allItems(const QString &phone, const QString &path)
    {
        json all = json::array();
        QString cursor;
        // A path may already have a query: "?limit=7" continues with "&cursor=", a bare path with
        // "?cursor=". The limit stays in the address, so it holds for all pages.
        const QChar joiner = path.contains(u'?') ? u'&' : u'?';
        // The cap turns cursors that never end into a test failure and not a hang.
        for (int page = 0; page < 100; ++page) {
            const QString url = cursor.isEmpty() ? path : path + joiner + "cursor=" + cursor;
            const HttpResult result = get(phone, url);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            const json data = result.data();
            for (const json &item : data["items"])
                all.push_back(item);
            // The last page must say so twice, with has_more false and a null cursor. While
            // has_more is true the cursor must be a string, as it is read as one below.
            if (!data["has_more"].get<bool>()) {
                EXPECT_TRUE(data["next_cursor"].is_null());
                return all;
            }
            // The cursor is opaque text and is encoded before it goes into the next address.
            cursor = encoded(QString::fromStdString(data["next_cursor"].get<std::string>()));
        }
        ADD_FAILURE() << "the pages never end";
        return all;
    }

    // Body and key are left out unless given, as likes and bookmarks need neither. The control
    // endpoints are called with an empty phone.
    HttpResult send(const QString &phone, const QByteArray &method, const QString &path,
                    std::optional<json> body = {}, std::optional<QString> key = {})
    {
        return call(phone, {method, path, std::move(body), std::move(key), {}, {}});
    }

    // The smallest body a text post is accepted with. Tests add or erase one member to reach a
    // given refusal; without show_location, for example, it is a 400.
    json personalPost(const char *content)
    {
        return json{{"post_type", "personal"}, {"content", content}, {"show_location", false}};
    }
};

// A refusal is a status, a code and a "data" member that is present and null. The member is looked
// up with contains first, because indexing a const object needs the key to exist. The checks are
// non-fatal, so a table of cases runs to its end and `what` tells which one failed.
void expectRefused(const HttpResult &result, int status, long long code, const std::string &what)
{
    EXPECT_EQ(result.status, status) << what << ": " << result.body.toStdString();
    EXPECT_EQ(result.code(), code) << what;
    EXPECT_TRUE(result.json.contains("data") && result.json["data"].is_null()) << what;
}

TEST_F(StandinPosts, PagingThroughTheDiscoveryFeedGivesEverySeededPostOnceNewestFirst)
{
    // Seven to a page spreads the posts over many pages, so a post lost or repeated where two
    // pages meet shows up in the counts below.
    const json posts = allItems(kStarPhone, kDiscovery + QStringLiteral("?limit=7"));
    // All but the held post, which no list shows, the shown posts the report
    // tasks are about, and the hall creators' works.
    ASSERT_EQ(posts.size(),
              std::size_t(standin::kDemoPostCount - 1 + standin::kReportTaskSeedShownPosts +
                          standin::hallWorkTotal() +
                          standin::kManagedThreadPosts));
    // Posts repeated across pages would collapse in the set and leave it smaller than the list.
    std::set<qint64> ids;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        ids.insert(posts[i]["id"].get<qint64>());
        // The first post has no predecessor. Equal times are allowed, and the times are compared
        // as text, which works as long as they share one format.
        if (i > 0) {
            EXPECT_LE(posts[i]["published_at"].get<std::string>(),
                      posts[i - 1]["published_at"].get<std::string>());
        }
    }
    EXPECT_EQ(ids.size(), posts.size()) << "no post twice";

    std::set<std::string> types;
    std::size_t withCommunity = 0;
    std::size_t maxAssets = 0;
    for (const json &post : posts) {
        types.insert(post["post_type"].get<std::string>());
        withCommunity += post["community"].is_object();
        maxAssets = std::max(maxAssets, post["assets"].size());
        EXPECT_EQ(post["asset_count"], post["assets"].size());
        // The cover is the first picture's display address, or an empty string and not null when
        // there are no pictures.
        EXPECT_EQ(post["cover_display_url"],
                  post["assets"].empty() ? json("") : post["assets"][0]["display_url"]);
    }
    // Posts in a community have no type of their own; they come as one of these two and name their
    // community separately.
    EXPECT_EQ(types, (std::set<std::string>{"creator", "personal"}));
    EXPECT_GT(withCommunity, 0u);
    // The feed gives the twelve-picture post in full, with no cut at nine.
    EXPECT_EQ(maxAssets, 12u);
}

TEST_F(StandinPosts, TheSharedPostReadsAsTheShareNamesIt)
{
    const HttpResult result = get(kStarPhone, postPath(standin::kDemoSharedPostId));
    ASSERT_EQ(result.status, 200) << result.body.toStdString();
    const json post = result.data();
    // These texts and counts are pinned to the seed, so a change to this post there must be made
    // here too.
    EXPECT_EQ(post["title"], "周末城市漫步路线");
    EXPECT_EQ(post["author"]["display_name"], "星河旅人");
    EXPECT_EQ(post["author"]["is_deleted_user"], false);
    EXPECT_EQ(post["like_count"], 12);
    EXPECT_EQ(post["comment_count"], 3);
    EXPECT_EQ(post["post_type"], "personal");
    // A personal post outside a community has both links present and null, not missing.
    EXPECT_TRUE(post["creator_id"].is_null());
    EXPECT_TRUE(post["community"].is_null());
    EXPECT_EQ(post["location_text"], "上海·徐汇滨江");
    EXPECT_EQ(post["show_location"], true);
    // Just the presence of the viewer's flags is checked, not their values.
    EXPECT_TRUE(post["viewer"].contains("is_liked"));
    EXPECT_TRUE(post["viewer"].contains("is_bookmarked"));
}

TEST_F(StandinPosts, ThePaintedPicturesAreServedInSeveralShapes)
{
    const json posts = allItems(kStarPhone, kDiscovery + QStringLiteral("?limit=50"));
    bool tall = false;
    bool wide = false;
    QString someUrl;
    for (const json &post : posts) {
        for (const json &asset : post["assets"]) {
            const int width = asset["width"].get<int>();
            const int height = asset["height"].get<int>();
            // One side at least three times the other: 360 by 1080 is tall, 1080 by 360 is wide.
            // Both must occur, so that layouts meet extreme shapes.
            tall = tall || height >= 3 * width;
            wide = wide || width >= 3 * height;
            // Overwritten on each pass, so the last picture seen is the one fetched below.
            someUrl = QString::fromStdString(asset["display_url"].get<std::string>());
        }
    }
    EXPECT_TRUE(tall);
    EXPECT_TRUE(wide);
    // Also fails when no picture was found, because the address is then still empty.
    ASSERT_TRUE(someUrl.startsWith(http->origin() + QStringLiteral("/media/images/")));
    const HttpResult image = http->get(someUrl.mid(http->origin().size()));
    ASSERT_EQ(image.status, 200);
    EXPECT_EQ(image.header("content-type").value_or(""), "image/jpeg");
    EXPECT_LT(image.body.size(), 64 * 1024) << "seed pictures stay small";
}

TEST_F(StandinPosts, TheFollowingFeedHoldsFollowedCreatorsButNotOnesOwn)
{
    const json posts = allItems(kStarPhone, kFollowing + QStringLiteral("?limit=5"));
    // An empty feed would pass the loop below without checking a thing.
    ASSERT_FALSE(posts.empty());
    const qint64 star = idOf(kStarPhone);
    for (const json &post : posts) {
        // The seed has this account follow these two creators, so a work by another creator does
        // not belong here.
        const bool followed = post["creator_id"] == standin::kDemoCreatorShop ||
                              post["creator_id"] == standin::kDemoCreatorLetter;
        EXPECT_TRUE(followed) << post["id"];
        EXPECT_NE(post["author"]["id"], star);
        EXPECT_EQ(post["is_following"], true);
    }
}

TEST_F(StandinPosts, ListsEchoTheCommentPresentationTheClientAsksFor)
{
    for (const QString &path : {kDiscovery, kFollowing, QStringLiteral("/api/v1/me/posts"),
                                QStringLiteral("/api/v1/me/bookmarks")}) {
        // The answer names the presentation it used, so a client can tell that its request was
        // honoured.
        const HttpResult asked = get(kStarPhone, path + QStringLiteral("?comment_presentation=v2"));
        ASSERT_EQ(asked.status, 200) << path.toStdString();
        EXPECT_EQ(asked.data()["comment_presentation"], "v2") << path.toStdString();
        // An unknown presentation is an error and does not fall back to a default.
        expectRefused(get(kStarPhone, path + QStringLiteral("?comment_presentation=v9")), 400,
                      40001, path.toStdString());
    }
}

TEST_F(StandinPosts, ForgedForeignAndMisplacedCursorsAreRefused)
{
    // Five to a page leaves more posts to come, so there is a cursor to work with.
    const json first = get(kStarPhone, kDiscovery + QStringLiteral("?limit=5")).data();
    const QString cursor = QString::fromStdString(first["next_cursor"].get<std::string>());
    // The untouched cursor must work first, or the refusals below would prove nothing. It was
    // issued with a limit of 5 and is accepted without one.
    ASSERT_TRUE(get(kStarPhone, kDiscovery + "?cursor=" + encoded(cursor)).status == 200);

    QString flipped = cursor;
    // Picks a letter that surely differs: A becomes B, and whatever else stands there becomes A.
    flipped[1] = flipped[1] == u'A' ? u'B' : u'A';
    // A cursor is two parts joined by a dot; this keeps the first and drops the signature.
    const QString payloadOnly = cursor.section(u'.', 0, 0);
    // Two of the cases use a genuine cursor on a list it was not issued for, so a cursor is bound
    // to its list as well as signed.
    const struct
    {
        QString path;
        QString cursor;
        const char *what;
    } cases[] = {
        {kDiscovery, flipped, "one character changed"},
        {kDiscovery, payloadOnly, "no signature"},
        {kDiscovery, QStringLiteral("MTIz.AAAA"), "made up"},
        {kDiscovery, QStringLiteral("%%%"), "not base64"},
        {kFollowing, cursor, "another list's cursor"},
        {QStringLiteral("/api/v1/me/bookmarks"), cursor, "another list's cursor"},
    };
    for (const auto &c : cases)
        expectRefused(get(kStarPhone, c.path + "?cursor=" + encoded(c.cursor)), 400, 40001, c.what);

    // A following cursor is the account's own.
    const json following = get(kStarPhone, kFollowing + QStringLiteral("?limit=2")).data();
    // Must hold before the cursor is read: on a last page it is null, and reading it as a string
    // would throw.
    ASSERT_TRUE(following["has_more"].get<bool>());
    const QString mine = QString::fromStdString(following["next_cursor"].get<std::string>());
    // The owner's use comes first, so the refusal that follows can only come from the change of
    // account.
    EXPECT_EQ(get(kStarPhone, kFollowing + "?cursor=" + encoded(mine)).status, 200);
    expectRefused(get(kMaplePhone, kFollowing + "?cursor=" + encoded(mine)), 400, 40001,
                  "someone else's cursor");
}

TEST_F(StandinPosts, IdsAreRefusedUnlessPositiveDecimalAndUnknownPostsAreNotFound)
{
    // The last id, nineteen nines, is above the largest signed 64-bit integer,
    // 9223372036854775807, and must be refused as malformed, not wrapped into some other id.
    for (const char *id : {"0", "-1", "01", "1.0", "abc", "9999999999999999999"}) {
        const QString path = QStringLiteral("/api/v2/posts/") + QString::fromLatin1(id);
        expectRefused(get(kStarPhone, path), 400, 40001, id);
        expectRefused(send(kStarPhone, "PUT", QStringLiteral("/api/v1/posts/%1/like").arg(id)), 400,
                      40001, id);
    }
    // A well-formed id with no post is a 404, for reads and writes alike, and so differs from the
    // 400 above.
    expectRefused(get(kStarPhone, postPath(999999)), 404, 40401, "unknown post");
    expectRefused(send(kStarPhone, "PUT", writePath(999999, "bookmark")), 404, 40401,
                  "unknown post");
}

TEST_F(StandinPosts, LikesMoveTheCountOnceAndSayWhetherTheyChangedAnything)
{
    const qint64 id = 5; // not liked by 13800000001 in the seed
    const qint64 before = get(kStarPhone, postPath(id)).data()["like_count"].get<qint64>();
    // The steps below start from a post not yet liked; if the seed changes, the test stops here
    // and not in a confusing later step.
    ASSERT_FALSE(get(kStarPhone, postPath(id)).data()["viewer"]["is_liked"].get<bool>());

    // The order matters, since each step starts from the state the one before left. From a count
    // of 12 the answers run 13, 13, 12, 12, and `changed` is true for the first and third alone.
    const struct
    {
        QByteArray method;
        bool liked;
        bool changed;
        qint64 count;
    } steps[] = {
        {"PUT", true, true, before + 1},
        {"PUT", true, false, before + 1},
        {"DELETE", false, true, before},
        {"DELETE", false, false, before},
    };
    for (const auto &step : steps) {
        const HttpResult result = send(kStarPhone, step.method, writePath(id, "like"));
        ASSERT_EQ(result.status, 200) << result.body.toStdString();
        EXPECT_EQ(result.data()["is_liked"], step.liked);
        EXPECT_EQ(result.data()["changed"], step.changed);
        EXPECT_EQ(result.data()["like_count"], step.count);
        EXPECT_EQ(result.data()["projection_pending"], false);
        // Read back after each step, so the stored count and flag must agree with what the write
        // answered.
        const json post = get(kStarPhone, postPath(id)).data();
        EXPECT_EQ(post["like_count"], step.count);
        EXPECT_EQ(post["viewer"]["is_liked"], step.liked);
    }
}

TEST_F(StandinPosts, WhileTheProjectionLagsALikeAnswersTheCountFromBefore)
{
    const qint64 id = 6;
    const qint64 before = get(kStarPhone, postPath(id)).data()["like_count"].get<qint64>();
    // From here a like is stored at once, but its answer still gives the old count.
    ASSERT_EQ(
        send({}, "PUT", QStringLiteral("/control/content/like-projection"), json{{"pending", true}})
            .status,
        200);
    const json liked = send(kStarPhone, "PUT", writePath(id, "like")).data();
    EXPECT_EQ(liked["projection_pending"], true);
    EXPECT_EQ(liked["changed"], true);
    // With 4 likes before, the answer says 4 and the read that follows says 5. `changed` is true
    // all the same, so a client must not take an unmoved count for a failed like.
    EXPECT_EQ(liked["like_count"], before);
    EXPECT_EQ(get(kStarPhone, postPath(id)).data()["like_count"], before + 1)
        << "the like itself is kept";
}

TEST_F(StandinPosts, TheControlTellsAPostsTextCountAndAnAccountsLikeAndBookmark)
{
    const qint64 id = 13; // neither liked nor bookmarked by 13800000001 in the seed
    // Asks the control without signing in; the account whose flags are wanted is named in the
    // query.
    const auto state = [&](const QString &phone) {
        return get({}, QStringLiteral("/control/content/posts/%1?phone=%2").arg(id).arg(phone))
            .data();
    };
    const json before = state(kStarPhone);
    // The control's text must be the one the app is shown.
    EXPECT_EQ(before["content"], get(kStarPhone, postPath(id)).data()["content"]);
    EXPECT_EQ(before["liked"], false);
    EXPECT_EQ(before["bookmarked"], false);
    ASSERT_EQ(send(kStarPhone, "PUT", writePath(id, "like")).status, 200);
    ASSERT_EQ(send(kStarPhone, "PUT", writePath(id, "bookmark")).status, 200);
    const json after = state(kStarPhone);
    // The count belongs to the post and the two flags to the account asked about, which is why the
    // other account below still reads as not having liked it.
    EXPECT_EQ(after["like_count"], before["like_count"].get<qint64>() + 1);
    EXPECT_EQ(after["liked"], true);
    EXPECT_EQ(after["bookmarked"], true);
    EXPECT_EQ(state(kLetterPhone)["liked"], false) << "another account's own";
    EXPECT_EQ(
        get({}, QStringLiteral("/control/content/posts/99999?phone=%1").arg(kStarPhone)).status,
        404);
}

TEST_F(StandinPosts, ABookmarkPutsThePostFirstInTheBookmarksAndTakingItBackRemovesIt)
{
    const qint64 id = 11;
    // Moves the clock on, so this bookmark is later than those in the seed and its first place
    // does not hang on a tie.
    advance(std::chrono::minutes(1));
    const HttpResult put = send(kStarPhone, "PUT", writePath(id, "bookmark"));
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    EXPECT_EQ(put.data()["is_bookmarked"], true);
    json bookmarks = get(kStarPhone, QStringLiteral("/api/v1/me/bookmarks")).data();
    ASSERT_FALSE(bookmarks["items"].empty());
    EXPECT_EQ(bookmarks["items"][0]["id"], id);
    EXPECT_EQ(bookmarks["items"][0]["viewer"]["is_bookmarked"], true);

    EXPECT_EQ(send(kStarPhone, "DELETE", writePath(id, "bookmark")).data()["is_bookmarked"], false);
    // Goes through all pages, three at a time, so the post cannot merely have slipped to a later
    // one.
    for (const json &post : allItems(kStarPhone, QStringLiteral("/api/v1/me/bookmarks?limit=3")))
        EXPECT_NE(post["id"], id);
}

TEST_F(StandinPosts, OwnPostsFilterByTypeAndRefuseAnUnknownType)
{
    // The unfiltered list is paged by four while the filtered ones use the default size; paging
    // must not change the totals.
    const json all = allItems(kShopPhone, QStringLiteral("/api/v1/me/posts?limit=4"));
    const json works = allItems(kShopPhone, QStringLiteral("/api/v1/me/posts?post_type=creator"));
    const json personal =
        allItems(kShopPhone, QStringLiteral("/api/v1/me/posts?post_type=personal"));
    ASSERT_FALSE(works.empty());
    ASSERT_FALSE(personal.empty());
    // The two types together make up the whole list, so each own post falls under exactly one
    // filter.
    EXPECT_EQ(all.size(), works.size() + personal.size());
    for (const json &post : works)
        EXPECT_EQ(post["post_type"], "creator");
    EXPECT_EQ(allItems(kShopPhone, QStringLiteral("/api/v1/me/posts?post_type=")).size(),
              all.size())
        << "an empty type is no filter";
    // A type that is given but unknown is refused, unlike the empty one, which filters nothing.
    expectRefused(get(kShopPhone, QStringLiteral("/api/v1/me/posts?post_type=draft")), 400, 40001,
                  "unknown type");
}

TEST_F(StandinPosts, TheTopicCatalogueIsAListInItsOrder)
{
    const HttpResult result = get(kStarPhone, QStringLiteral("/api/v1/content_topics"));
    ASSERT_EQ(result.status, 200);
    const json topics = result.data();
    // The data is the list itself, without the "items" and cursor that the feeds have.
    ASSERT_TRUE(topics.is_array());
    ASSERT_EQ(topics.size(), 12u);
    EXPECT_EQ(topics[0]["name"], "城市漫步");
    // Strictly rising, so no two topics share a place and the order is never left to chance.
    for (std::size_t i = 1; i < topics.size(); ++i)
        EXPECT_LT(topics[i - 1]["sort_order"], topics[i]["sort_order"]);
}

TEST_F(StandinPosts, APublishedPostLeadsTheFeedAndARepeatedKeyAnswersTheSamePost)
{
    const QString key = newKey();
    // The outer spaces must be gone from the stored text, while the blank location becomes null
    // and not an empty string.
    json body = personalPost("  今天的晚霞  ");
    body["topic_ids"] = json::array({1, 2});
    body["location_text"] = "   ";
    const HttpResult first = send(kStarPhone, "POST", QStringLiteral("/api/v1/posts"), body, key);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const json post = first.data();
    EXPECT_EQ(post["content"], "今天的晚霞");
    EXPECT_EQ(post["topics"].size(), 2u);
    EXPECT_TRUE(post["location_text"].is_null()) << "a blank place is none";

    // The same body and key again, as a client sends when it did not get the first answer.
    const HttpResult again = send(kStarPhone, "POST", QStringLiteral("/api/v1/posts"), body, key);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.data()["id"], post["id"]);
    const json feed = get(kStarPhone, kDiscovery).data();
    EXPECT_EQ(feed["items"][0]["id"], post["id"]);
    // A second copy would stand right behind the first in a feed that runs newest first.
    EXPECT_NE(feed["items"][1]["id"], post["id"]) << "published once";
}

TEST_F(StandinPosts, PublishingRefusesWhatItMayNotCarry)
{
    const QString posts = QStringLiteral("/api/v1/posts");
    const QString community = QStringLiteral("/api/v1/communities/%1/posts");
    json work = personalPost("作品");
    work["post_type"] = "creator";
    // Copied after the type is set, so this is a work with an activity added. It is sent by a
    // creator, so that the activity and not the account is what gets refused.
    json workInActivity = work;
    workInActivity["activity_id"] = 7;
    json typedCommunityPost = personalPost("社区帖");
    json communityPost = typedCommunityPost;
    // A community post goes to the community's own address and must not name a type.
    communityPost.erase("post_type");
    json noShowLocation = personalPost("x");
    noShowLocation.erase("show_location");
    json badTopic = personalPost("x");
    badTopic["topic_ids"] = json::array({999});
    json foreignAsset = personalPost("x");
    foreignAsset["asset_ids"] = json::array({"0123456789abcdef0123456789abcdef"});
    json unknownKey = personalPost("x");
    // Members the endpoint does not know are refused, not silently ignored.
    unknownKey["title"] = "标题";

    // The first case alone is sent without a key. The community cases tell three failures apart: 5
    // exists but the account is not a member (403), 99 does not exist (404), and 0 is no valid id
    // (400).
    const struct
    {
        QString phone;
        QString path;
        json body;
        bool withKey;
        int status;
        long long code;
        const char *what;
    } cases[] = {
        {kStarPhone, posts, personalPost("无键"), false, 400, 40001, "no idempotency key"},
        {kStarPhone, posts, personalPost("   "), true, 400, 40001, "blank content"},
        {kStarPhone, posts, noShowLocation, true, 400, 40001, "no show_location"},
        {kStarPhone, posts, badTopic, true, 400, 40001, "unknown topic"},
        {kStarPhone, posts, foreignAsset, true, 400, 40001, "a picture that is not the author's"},
        {kStarPhone, posts, unknownKey, true, 400, 40001, "an unknown member"},
        {kMaplePhone, posts, work, true, 403, 40301, "a work by an account that is no creator"},
        {kShopPhone, posts, workInActivity, true, 400, 40001, "a work entered in an activity"},
        {kStarPhone, community.arg(2), typedCommunityPost, true, 400, 40001,
         "a community post with a type"},
        {kStarPhone, community.arg(5), communityPost, true, 403, 40301, "not a member"},
        {kStarPhone, community.arg(99), communityPost, true, 404, 40401, "no such community"},
        {kStarPhone, community.arg(0), communityPost, true, 400, 40001, "a bad community id"},
    };
    // A new key for each case, so none is taken for a repeat of another.
    for (const auto &c : cases) {
        expectRefused(send(c.phone, "POST", c.path, c.body,
                           c.withKey ? std::optional(newKey()) : std::nullopt),
                      c.status, c.code, c.what);
    }

    // The body refused for the other communities is accepted for 2, which shows that it was sound
    // and the community was the reason.
    const HttpResult joined = send(kStarPhone, "POST", community.arg(2), communityPost, newKey());
    ASSERT_EQ(joined.status, 200) << joined.body.toStdString();
    EXPECT_EQ(joined.data()["community"]["id"], 2);
    // The type left out of the request is filled in as "personal".
    EXPECT_EQ(joined.data()["post_type"], "personal");
}

TEST_F(StandinPosts, AViewIsCounted)
{
    // The count is taken by a plain read, and there is another read at the end. The total may rise
    // by one all the same, so reading a post is not a view; the event alone is.
    const qint64 before = get(kStarPhone, postPath(3)).data()["view_count"].get<qint64>();
    // Needs neither a body nor a key.
    const HttpResult viewed = send(kStarPhone, "POST", writePath(3, "view-events"));
    ASSERT_EQ(viewed.status, 200) << viewed.body.toStdString();
    EXPECT_TRUE(viewed.data().is_object());
    EXPECT_EQ(get(kStarPhone, postPath(3)).data()["view_count"], before + 1);
}

} // namespace
