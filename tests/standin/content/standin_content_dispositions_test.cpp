// What authors see of the moderation of their content, and what they do to
// it, through real HTTP: the held post no one reads, the cases their author
// alone reads, deleting one's own posts and comments, reporting content that
// exists, and the notices that lead to the held post and its case.
#include "content/content_seed.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kCases = QStringLiteral("/api/v1/me/content-dispositions");
const QString kDiscovery = QStringLiteral("/api/v1/feeds/discovery");

QString postPath(qint64 id)
{
    return QStringLiteral("/api/v2/posts/%1").arg(id);
}

QString casesOf(qint64 postId)
{
    return kCases + QStringLiteral("?target_type=post&target_id=%1").arg(postId);
}

QString deletePath(const char *type, qint64 id)
{
    return QStringLiteral("/api/v2/me/content/%1/%2").arg(QString::fromLatin1(type)).arg(id);
}

// Adds deleting, reporting and feed lookups to the social fixture. Most checks go through HTTP as
// a given phone's account, while comments are written directly into the world to set a test up.
class StandinContentDispositions : public StandinSocial
{
protected:
    HttpResult remove(const QString &phone, const QString &path)
    {
        return call(phone, {"DELETE", path, {}, {}, {}, {}});
    }
    // Each report is sent with a newly made key, so no two calls of this helper share one.
    HttpResult report(const QString &phone, const char *type, qint64 id)
    {
        return call(phone, {"POST", "/api/v1/reports",
                            json{{"target_type", type}, {"target_id", id}, {"reason_code", "spam"}},
                            newKey(), {}, {}});
    }
    // Pages through the whole discovery feed.
    bool inDiscovery(qint64 postId)
    {
        QString cursor;
        // A feed longer than 20 pages, or one whose cursor never advances, ends in a recorded
        // failure and a false result.
        for (int page = 0; page < 20; ++page) {
            const QString path =
                cursor.isEmpty() ? kDiscovery : kDiscovery + QStringLiteral("?cursor=") + cursor;
            const HttpResult result = get(kStarPhone, path);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            const json data = result.data();
            for (const json &post : data["items"]) {
                // Stops at the first match, so a hit does not read the remaining pages.
                if (post["id"] == postId)
                    return true;
            }
            if (!data["has_more"].get<bool>())
                return false;
            // The cursor is encoded before it goes into the next query string, where reserved
            // characters in it would otherwise change the request.
            cursor = encoded(QString::fromStdString(data["next_cursor"].get<std::string>()));
        }
        ADD_FAILURE() << "the pages never end";
        return false;
    }
    // A fresh comment of `phone` under a post, or a reply to `root`.
    qint64 addComment(const QString &phone, qint64 postId, std::optional<qint64> root = {})
    {
        // The record goes directly into the store, so no request is made, and the id the store
        // assigns is returned. Without a root the parent stays empty, which makes it a root
        // comment.
        standin::CommentRecord comment;
        comment.postId = postId;
        comment.authorUserId = idOf(phone);
        comment.parentId = root;
        comment.content = QStringLiteral("很好看");
        comment.createdAt = QDateTime::currentMSecsSinceEpoch();
        return world().content.comments.add(comment);
    }
    // Reads a single page of at most 50 roots, so a comment further down the thread would not be
    // found.
    json rootsOf(qint64 postId)
    {
        return get(kStarPhone, postPath(postId) + QStringLiteral("/comments?limit=50"))
            .data()["items"];
    }
};

TEST_F(StandinContentDispositions, TheHeldPostIsNoOnesToReadAndInNoFeed)
{
    // Even the author gets a 404, the same answer as for a post that does not exist.
    EXPECT_EQ(get(kStarPhone, postPath(standin::kDemoHeldPostId)).status, 404) << "its author";
    EXPECT_EQ(get(kMomoPhone, postPath(standin::kDemoHeldPostId)).status, 404);
    EXPECT_EQ(get(kStarPhone, postPath(standin::kDemoRestoredPostId)).status, 200)
        << "a lifted hiding shows the post again";
    EXPECT_FALSE(inDiscovery(standin::kDemoHeldPostId));
    EXPECT_TRUE(inDiscovery(standin::kDemoRestoredPostId));
}

TEST_F(StandinContentDispositions, AuthorsReadTheCasesAboutTheirOwnContentAlone)
{
    const json held = get(kStarPhone, casesOf(standin::kDemoHeldPostId)).data()["items"];
    // Exactly one case is required before the first one is indexed.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]["id"], standin::kDemoHeldCaseId);
    EXPECT_EQ(held[0]["status"], "platform_pending");
    EXPECT_FALSE(held[0]["hold_moderation_id"].is_null()) << "hidden by the community's hold";
    EXPECT_EQ(held[0]["target_type"], "post");
    EXPECT_EQ(held[0]["target_id"], standin::kDemoHeldPostId);
    EXPECT_EQ(held[0]["can_submit"], false);
    EXPECT_TRUE(held[0]["decided_at"].is_null());

    const json restored = get(kStarPhone, casesOf(standin::kDemoRestoredPostId)).data()["items"];
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]["status"], "rejected");
    EXPECT_EQ(restored[0]["restored"], true);
    EXPECT_FALSE(restored[0]["hold_moderation_id"].is_null());
    // A decided case must carry a reason, a rule and a time, whereas the pending one above has no
    // decision time yet.
    EXPECT_NE(restored[0]["decision_reason"], "");
    EXPECT_NE(restored[0]["rule_basis"], "");
    EXPECT_TRUE(restored[0]["decided_at"].is_string());

    EXPECT_TRUE(get(kStarPhone, casesOf(standin::kDemoSharedPostId)).data()["items"].empty());
    EXPECT_TRUE(get(kMomoPhone, casesOf(standin::kDemoHeldPostId)).data()["items"].empty())
        << "another account reads none of them";

    const QString one = kCases + QStringLiteral("/%1").arg(standin::kDemoHeldCaseId);
    const HttpResult own = get(kStarPhone, one);
    ASSERT_EQ(own.status, 200) << own.body.toStdString();
    // The single read must return exactly the object the list gave, field for field.
    EXPECT_EQ(own.data(), held[0]);
    // Another account's case and an unknown id both give 404, so the status does not reveal that
    // the case exists.
    EXPECT_EQ(get(kMomoPhone, one).status, 404);
    EXPECT_EQ(get(kStarPhone, kCases + QStringLiteral("/99999")).status, 404);

    struct Bad
    {
        const char *what;
        QString query;
    };
    // Each row leaves the query incomplete or malformed in a different way. All must be rejected
    // with 400, not answered with an empty list.
    const Bad bad[] = {
        {"an unknown type", QStringLiteral("?target_type=user&target_id=20")},
        {"no id", QStringLiteral("?target_type=post")},
        {"an id that is no number", QStringLiteral("?target_type=post&target_id=abc")},
        {"nothing asked", QString()},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(get(kStarPhone, kCases + b.query).status, 400);
    }
}

TEST_F(StandinContentDispositions, AnAuthorDeletesOwnPostsWhichLeaveEveryFeedAndRead)
{
    const qint64 own = 10; // one of 13800000001's posts
    // The fixed id only serves the test while it belongs to this account and shows in the feed, so
    // both are checked before anything is deleted.
    ASSERT_EQ(world().content.posts.find(own)->authorUserId, idOf(kStarPhone));
    ASSERT_TRUE(inDiscovery(own));

    // The other account can read this post, so it is refused with 403 and not 404, and the read
    // that follows shows the post is still there.
    EXPECT_EQ(remove(kMomoPhone, deletePath("post", own)).status, 403) << "not the author's";
    EXPECT_EQ(get(kStarPhone, postPath(own)).status, 200);

    const HttpResult deleted = remove(kStarPhone, deletePath("post", own));
    ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
    EXPECT_EQ(get(kStarPhone, postPath(own)).status, 404);
    EXPECT_EQ(get(kMomoPhone, postPath(own)).status, 404);
    EXPECT_FALSE(inDiscovery(own));

    // Deleting again is answered like an unknown id, not as a repeated success.
    EXPECT_EQ(remove(kStarPhone, deletePath("post", own)).status, 404) << "gone already";
    EXPECT_EQ(remove(kStarPhone, deletePath("post", 999999)).status, 404);
}

TEST_F(StandinContentDispositions, ADeletedCommentKeepsItsPlaceAsTheAuthorsDeletion)
{
    const qint64 post = standin::kDemoSharedPostId;
    const qint64 root = addComment(kStarPhone, post);
    const qint64 reply = addComment(kMomoPhone, post, root);
    // Taken after both comments were added, so it includes them. Deleting the root must lower it
    // by one only: 7 becomes 6, not 5, because the reply still counts.
    const qint64 countBefore = get(kStarPhone, postPath(post)).data()["comment_count"];

    EXPECT_EQ(remove(kMomoPhone, deletePath("comment", root)).status, 403);
    ASSERT_EQ(remove(kStarPhone, deletePath("comment", root)).status, 200);
    EXPECT_EQ(get(kStarPhone, postPath(post)).data()["comment_count"], countBefore - 1);

    // Stays null if the root is not listed, and the object check after the loop then fails.
    json shown;
    for (const json &item : rootsOf(post)) {
        if (item["id"] == root)
            shown = item;
    }
    ASSERT_TRUE(shown.is_object()) << "still in its thread";
    EXPECT_EQ(shown["status"], "deleted");
    EXPECT_EQ(shown["presentation_state"], "author_deleted");
    // The place in the thread remains but the text must be gone, so a reader gets null in its
    // place.
    EXPECT_TRUE(shown["content"].is_null());
    ASSERT_EQ(shown["replies"].size(), 1u);
    EXPECT_EQ(shown["replies"][0]["id"], reply) << "its replies stay";

    EXPECT_EQ(remove(kStarPhone, deletePath("comment", root)).status, 404) << "gone already";
    EXPECT_EQ(remove(kStarPhone, deletePath("comment", 99999999)).status, 404);
    EXPECT_EQ(get(kStarPhone, postPath(post)).data()["comment_count"], countBefore - 1)
        << "counted down once";
}

TEST_F(StandinContentDispositions, ReportsNameContentThatExistsAndIsVisible)
{
    const qint64 comment = addComment(kMomoPhone, standin::kDemoSharedPostId);
    struct Case
    {
        const char *type;
        qint64 id;
        int status;
    };
    // The held post is expected to answer like an id that does not exist, so a report cannot be
    // used to find out that it is there.
    const Case cases[] = {
        {"post", 12, 200},
        {"post", 999999, 404},
        {"post", standin::kDemoHeldPostId, 404},
        {"comment", comment, 200},
        {"comment", 99999999, 404},
        {"community", 3, 200},
        {"community", 9999, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
        EXPECT_EQ(report(kStarPhone, c.type, c.id).status, c.status);
    }
    // The same comment was reported successfully in the table above, so only its deletion can
    // explain the different answer below.
    ASSERT_EQ(remove(kMomoPhone, deletePath("comment", comment)).status, 200);
    EXPECT_EQ(report(kStarPhone, "comment", comment).status, 404) << "a deleted comment";
}

TEST_F(StandinContentDispositions, NoticesLeadToTheHeldCaseAndAnEarlierLikeOfItsPost)
{
    const json items =
        get(kStarPhone, QStringLiteral("/api/v1/me/notifications?limit=20")).data()["items"];
    // Both start as null and are filled while scanning. The loop does not stop at a match, so the
    // last matching notice in the list is the one checked.
    json moderation;
    json like;
    for (const json &item : items) {
        if (item["target_type"] == "community_moderation_case")
            moderation = item;
        if (item["target_type"] == "post" && item["target_id"] == standin::kDemoHeldPostId)
            like = item;
    }
    ASSERT_TRUE(moderation.is_object());
    ASSERT_TRUE(like.is_object());
    EXPECT_EQ(moderation["target_id"], standin::kDemoHeldCaseId);
    EXPECT_EQ(moderation["type"], "moderation");
    EXPECT_EQ(like["event_type"], "post.like.created");
    // The times are compared as text, which follows time order only while both are written in the
    // same fixed-width format and time zone.
    EXPECT_LT(like["created_at"].get<std::string>(), moderation["created_at"].get<std::string>());
}

} // namespace
