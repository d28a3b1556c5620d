// The comments of the content world through real HTTP: the long thread's
// roots with their embedded replies and the replies' own pages, a comment's
// context, new comments (length, idempotent repeats, replies to replies) and
// comment likes.
#include "content/content_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <map>
#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Exercises reading, writing and liking comments against two seeded posts: a long thread for
// paging, reply and context checks, and a small shared post that takes the new comments. The list
// address serves roots by default and one root's replies when parent_id is given; allItems follows
// either list to its end by feeding each next_cursor into the next request. Comments are created
// through comment(), then checked in the answer and in a fresh read of the list. Most refusals go
// through expectRefused, which also fixes the shape of the error answer. Tests that need the root
// with many replies ask the world for its id through busyRoot().
QString commentsPath(qint64 postId)
{
    return QStringLiteral("/api/v2/posts/%1/comments").arg(postId);
}

// Comments are written through v1 although they are read through v2, so the two paths can't be
// merged.
QString newCommentPath(qint64 postId)
{
    return QStringLiteral("/api/v1/posts/%1/comments").arg(postId);
}

// Both ids matter: asking for an existing comment under a different post is answered as not found.
QString contextPath(qint64 postId, qint64 commentId)
{
    return QStringLiteral("/api/v2/posts/%1/comments/%2/context").arg(postId).arg(commentId);
}

class StandinComments : public StandinSocial
{
protected:
    // Collects a whole list as kStarPhone, whether or not the path already has a query. The items
    // keep the order in which the pages delivered them.
    json allItems(const QString &path)
    {
        json all = json::array();
        QString cursor;
        // A path that ends in ?limit=30 gets &cursor=..., and a bare path gets ?cursor=....
        const QChar joiner = path.contains(u'?') ? u'&' : u'?';
        // Guards against a list that always claims to have more; after 100 pages the test fails
        // instead of hanging.
        for (int page = 0; page < 100; ++page) {
            // An empty cursor stands for the first page, which is requested without the parameter.
            const QString url = cursor.isEmpty() ? path : path + joiner + "cursor=" + cursor;
            const HttpResult result = get(kStarPhone, url);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            const json data = result.data();
            for (const json &item : data["items"])
                all.push_back(item);
            if (!data["has_more"].get<bool>())
                return all;
            // Encoded here, once, because the value goes straight into the next query string.
            cursor = encoded(QString::fromStdString(data["next_cursor"].get<std::string>()));
        }
        ADD_FAILURE() << "the pages never end";
        return all;
    }

    // The key has no default, so a caller must choose: a new key, a repeated one, or nullopt to
    // send none.
    HttpResult comment(const QString &phone, qint64 postId, const json &body,
                       std::optional<QString> key)
    {
        return call(phone, {"POST", newCommentPath(postId), body, std::move(key), {}, {}});
    }

    qint64 busyRoot() { return standin::longThreadBusyRootId(world()); }
};

// Checks a refusal completely: HTTP status, the code in the body, and a data member that is
// present and null. A refusal that carries data would fail here.
void expectRefused(const HttpResult &result, int status, long long code, const std::string &what)
{
    EXPECT_EQ(result.status, status) << what << ": " << result.body.toStdString();
    EXPECT_EQ(result.code(), code) << what;
    // The contains test has to come first, since reading a missing key from a const json object is
    // undefined behaviour.
    EXPECT_TRUE(result.json.contains("data") && result.json["data"].is_null()) << what;
}

TEST_F(StandinComments, TheLongThreadHasTwoHundredRootsWithTheirStatesAndEmbeddedReplies)
{
    const qint64 post = standin::kLongThreadPostId;
    const json first = get(kStarPhone, commentsPath(post)).data();
    const qint64 commentCount = first["comment_count"].get<qint64>();
    // The post and its comment list must report the same total.
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v2/posts/%1").arg(post)).data()["comment_count"],
              commentCount);

    // Thirty per page spreads the roots over several pages, so the cursor is tested along with the
    // content.
    const json roots = allItems(commentsPath(post) + QStringLiteral("?limit=30"));
    ASSERT_EQ(roots.size(), std::size_t(standin::kLongThreadRoots));
    std::set<qint64> ids;
    std::map<std::string, int> states;
    qint64 visible = 0;
    for (const json &root : roots) {
        ids.insert(root["id"].get<qint64>());
        EXPECT_TRUE(root["parent_id"].is_null());
        ++states[root["presentation_state"].get<std::string>()];
        // Both fields have to say published; either one alone is enough to hide the comment.
        const bool shown =
            root["presentation_state"] == "published" && root["status"] == "published";
        EXPECT_EQ(root["content"].is_null(), !shown) << "hidden comments keep no text";
        // The flag counts as 1 or 0, so this adds up the comments whose text can be seen.
        visible += shown;
        // At most three replies come with a root. With 3 replies there is nothing more and no
        // cursor; with 4, replies_has_more is true and a cursor must be present.
        EXPECT_LE(root["replies"].size(), 3u);
        EXPECT_EQ(root["replies_has_more"], root["reply_count"].get<qint64>() > 3);
        EXPECT_EQ(root["replies_next_cursor"].is_null(), !root["replies_has_more"].get<bool>());
        for (const json &reply : root["replies"]) {
            EXPECT_EQ(reply["parent_id"], root["id"]);
            visible += reply["presentation_state"] == "published" && reply["status"] == "published";
        }
    }
    // The set drops duplicates, so equal sizes mean that no root turned up on two pages.
    EXPECT_EQ(ids.size(), roots.size());
    // A state that never occurred reads as 0 from the map, and the check fails as it should.
    EXPECT_GT(states["published"], 0);
    EXPECT_GT(states["author_deleted"], 0);
    EXPECT_GT(states["temporarily_hidden"], 0);
    EXPECT_GT(states["platform_removed"], 0);
    // Not an equality: replies beyond the three embedded ones are missing from visible but can be
    // part of the post's total.
    EXPECT_LE(visible, commentCount);
}

TEST_F(StandinComments, TheBusyRootsRepliesPageOldestFirstAndNameWhomTheyAnswer)
{
    const qint64 post = standin::kLongThreadPostId;
    const qint64 root = busyRoot();
    // All pages are read because the busy root is the oldest and roots come newest first, which
    // puts it at the end.
    const json roots = allItems(commentsPath(post) + QStringLiteral("?limit=50"));
    // Remains null if the root is not in the list, and the is_object check then stops the test.
    json embedded;
    for (const json &item : roots) {
        if (item["id"] == root)
            embedded = item;
    }
    ASSERT_TRUE(embedded.is_object());
    EXPECT_EQ(embedded["reply_count"], standin::kLongThreadBusyRootReplies);
    // Fatal, because the first three entries are compared by index below.
    ASSERT_EQ(embedded["replies"].size(), 3u);

    // Seven is a page size different from the three embedded replies, so the order must hold
    // across differently cut pages.
    const json replies =
        allItems(commentsPath(post) + QStringLiteral("?limit=7&parent_id=%1").arg(root));
    ASSERT_EQ(replies.size(), std::size_t(standin::kLongThreadBusyRootReplies));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(replies[i]["id"], embedded["replies"][i]["id"]);
    // The embedded replies' cursor goes on after them.
    const QString cursor =
        QString::fromStdString(embedded["replies_next_cursor"].get<std::string>());
    // The cursor is sent together with the same parent_id, because it belongs to that root's
    // replies and not to the list of roots.
    const json next =
        get(kStarPhone, commentsPath(post) + QStringLiteral("?parent_id=%1&cursor=").arg(root) +
                            encoded(cursor))
            .data();
    ASSERT_FALSE(next["items"].empty());
    // Index 3 is the fourth reply, the first that was not embedded: none is skipped and none is
    // repeated.
    EXPECT_EQ(next["items"][0]["id"], replies[3]["id"]);

    int answeringReplies = 0;
    // Holds only the replies already passed in this loop.
    std::set<qint64> seen;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const json &reply = replies[i];
        EXPECT_EQ(reply["parent_id"], root);
        EXPECT_TRUE(reply["replies"].empty());
        if (i > 0) {
            // Equal times are allowed. The values are compared as text, which gives the right
            // order only while they share one format.
            EXPECT_GE(reply["created_at"].get<std::string>(),
                      replies[i - 1]["created_at"].get<std::string>());
        }
        // Null means the reply answers the root itself; then there is no author to name either.
        if (!reply["reply_to_comment_id"].is_null()) {
            ++answeringReplies;
            EXPECT_TRUE(seen.contains(reply["reply_to_comment_id"].get<qint64>()))
                << "answers an earlier reply of the same root";
            EXPECT_TRUE(reply["reply_to_author"].is_object());
            EXPECT_TRUE(reply["reply_to_author"].contains("display_name"));
        } else {
            EXPECT_TRUE(reply["reply_to_author"].is_null());
        }
        // Added after the checks, so a reply that names itself as the one it answers would fail.
        seen.insert(reply["id"].get<qint64>());
    }
    // Without this the checks on answered replies could pass by never running.
    EXPECT_GT(answeringReplies, 0);
}

TEST_F(StandinComments, CursorsAndParentsAreCheckedAgainstTheirOwnThread)
{
    const qint64 post = standin::kLongThreadPostId;
    // The small page leaves further roots behind it, which is what makes next_cursor a string
    // here.
    const json first = get(kStarPhone, commentsPath(post) + QStringLiteral("?limit=5")).data();
    const QString rootsCursor = QString::fromStdString(first["next_cursor"].get<std::string>());
    const qint64 root = busyRoot();
    const json replies =
        get(kStarPhone, commentsPath(post) + QStringLiteral("?limit=5&parent_id=%1").arg(root))
            .data();
    const QString repliesCursor = QString::fromStdString(replies["next_cursor"].get<std::string>());
    // Changes only the last character. The swap to A, or to B when it already is A, makes sure the
    // cursor really differs.
    QString tampered = rootsCursor;
    tampered[tampered.size() - 1] = tampered.back() == u'A' ? u'B' : u'A';

    // Two groups: input that is malformed or a cursor from a different list gives 400 with 40001,
    // while a well-formed id that doesn't fit the thread gives 404 with 40401. A cursor is tied
    // both to its post and to its kind of list, roots or replies.
    const struct
    {
        QString path;
        int status;
        long long code;
        const char *what;
    } cases[] = {
        {commentsPath(post) + "?cursor=" + encoded(tampered), 400, 40001, "tampered cursor"},
        {commentsPath(post) + "?cursor=" + encoded(repliesCursor), 400, 40001,
         "a replies cursor for the roots"},
        {commentsPath(standin::kDemoSharedPostId) + "?cursor=" + encoded(rootsCursor), 400, 40001,
         "another post's cursor"},
        {commentsPath(post) + QStringLiteral("?parent_id=0"), 400, 40001, "parent 0"},
        {commentsPath(post) + QStringLiteral("?parent_id=x"), 400, 40001, "parent not a number"},
        {commentsPath(post) +
             QStringLiteral("?parent_id=%1").arg(replies["items"][0]["id"].get<qint64>()),
         404, 40401, "a reply as parent"},
        {commentsPath(standin::kDemoSharedPostId) + QStringLiteral("?parent_id=%1").arg(root), 404,
         40401, "another post's root"},
        {QStringLiteral("/api/v2/posts/0/comments"), 400, 40001, "post 0"},
        {commentsPath(999999), 404, 40401, "no such post"},
        {contextPath(post, 0), 400, 40001, "comment 0"},
    };
    for (const auto &c : cases)
        expectRefused(get(kStarPhone, c.path), c.status, c.code, c.what);
}

TEST_F(StandinComments, TheContextOfAReplyNamesItsRootAndHiddenOrForeignCommentsAreUnavailable)
{
    const qint64 post = standin::kLongThreadPostId;
    const qint64 root = busyRoot();
    const json replies = allItems(commentsPath(post) + QStringLiteral("?parent_id=%1").arg(root));
    // Zero means not found yet; it can't clash with a real comment, since the server refuses 0 as
    // an id.
    qint64 shownReply = 0;
    qint64 deletedReply = 0;
    for (const json &reply : replies) {
        // Deletion is tested first, so a deleted reply can never be taken as the shown one. The
        // loop keeps the last deleted reply and the first published one.
        if (reply["status"] == "deleted")
            deletedReply = reply["id"].get<qint64>();
        else if (reply["presentation_state"] == "published" && shownReply == 0)
            shownReply = reply["id"].get<qint64>();
    }
    ASSERT_NE(shownReply, 0);
    ASSERT_NE(deletedReply, 0);

    const json context = get(kStarPhone, contextPath(post, shownReply)).data();
    EXPECT_EQ(context["available"], true);
    EXPECT_EQ(context["root_comment"]["id"], root);
    EXPECT_EQ(context["target_comment"]["id"], shownReply);

    // For a root, both members of the context name the same comment.
    const json ofRoot = get(kStarPhone, contextPath(post, root)).data();
    EXPECT_EQ(ofRoot["root_comment"]["id"], root);
    EXPECT_EQ(ofRoot["target_comment"]["id"], root);

    // A reply its author deleted, a real root asked for under the wrong post, and an id that
    // doesn't exist. The last two share one reason, so the answer doesn't tell that the root
    // exists elsewhere.
    for (const auto &[id, postId, reason] :
         {std::tuple{deletedReply, post, "author_deleted"},
          std::tuple{root, standin::kDemoSharedPostId, "not_found"},
          std::tuple{qint64(999999), post, "not_found"}}) {
        const HttpResult result = get(kStarPhone, contextPath(postId, id));
        // An unavailable comment is a normal answer with available set to false; a malformed id,
        // by contrast, is refused with 400.
        ASSERT_EQ(result.status, 200) << result.body.toStdString();
        EXPECT_EQ(result.data()["available"], false);
        EXPECT_TRUE(result.data()["root_comment"].is_null());
        EXPECT_TRUE(result.data()["target_comment"].is_null());
        EXPECT_EQ(result.data()["reason"], reason);
    }
}

TEST_F(StandinComments, ACommentIsOneToAThousandUnitsAfterTrimming)
{
    const qint64 post = standin::kDemoSharedPostId;
    // Exactly at the limit, so that one more character crosses it.
    const std::string thousand(1000, 'a');
    // "😀" is two UTF-16 units: 500 of them are 1 000 units.
    std::string emoji;
    for (int i = 0; i < 500; ++i)
        emoji += "😀";
    const struct
    {
        // Held as json so that a number and null fit into the same table as the texts.
        json content;
        int status;
        const char *what;
    } cases[] = {
        {"  " + thousand + "  ", 200, "1 000 units and blanks around them"},
        {emoji, 200, "500 emoji are 1 000 units"},
        {thousand + "b", 400, "1 001 units"},
        {emoji + "😀", 400, "501 emoji are 1 002 units"},
        {"", 400, "empty"},
        {" \n\t ", 400, "blanks only"},
        {12, 400, "not a text"},
        {nullptr, 400, "null"},
    };
    for (const auto &c : cases) {
        // A new key per case keeps one case from being answered as a repeat of another.
        const HttpResult result = comment(kStarPhone, post, json{{"content", c.content}}, newKey());
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.body.toStdString();
        if (c.status == 200) {
            // size() counts UTF-8 bytes here, not the UTF-16 units of the limit. The padded text
            // has 1004 bytes and loses its 4 blanks, leaving 1000; the emoji text has 500 times 4,
            // or 2000 bytes, and loses none.
            EXPECT_EQ(result.data()["content"].get<std::string>().size(),
                      c.content.get<std::string>().size() - (c.content == emoji ? 0 : 4))
                << c.what;
        } else {
            EXPECT_EQ(result.code(), 40001) << c.what;
        }
    }
    expectRefused(comment(kStarPhone, post, json{{"content", "没有键"}}, std::nullopt), 400, 40001,
                  "no idempotency key");
    // A member the server doesn't know is refused, not ignored.
    expectRefused(comment(kStarPhone, post, json{{"content", "x"}, {"extra", 1}}, newKey()), 400,
                  40001, "an unknown member");
    expectRefused(comment(kStarPhone, 999999, json{{"content", "x"}}, newKey()), 404, 40401,
                  "no such post");
}

TEST_F(StandinComments, ARepeatedKeyAnswersTheFirstCommentAndCountsItOnce)
{
    const qint64 post = standin::kDemoSharedPostId;
    const qint64 before = get(kStarPhone, commentsPath(post)).data()["comment_count"].get<qint64>();
    const QString key = newKey();
    const HttpResult first = comment(kStarPhone, post, json{{"content", "同去同去"}}, key);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const HttpResult again = comment(kStarPhone, post, json{{"content", "同去同去"}}, key);
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    EXPECT_EQ(again.data()["id"], first.data()["id"]);
    // A key is bound to the content it was first used with; reusing it for other text is a
    // conflict and not a repeat.
    expectRefused(comment(kStarPhone, post, json{{"content", "换了内容"}}, key), 409, 40905,
                  "the key with another comment");

    const json page = get(kStarPhone, commentsPath(post)).data();
    // Three requests were sent under the key, but only the first created a comment.
    EXPECT_EQ(page["comment_count"], before + 1);
    EXPECT_EQ(page["items"][0]["id"], first.data()["id"]) << "roots come newest first";
    EXPECT_EQ(page["items"][0]["author"]["display_name"], "星河旅人");
}

TEST_F(StandinComments, AnswersJoinTheRootsThreadAndNameTheReplyTheyAnswer)
{
    const qint64 post = standin::kDemoSharedPostId;
    // Takes the newest root of the shared post. The count of 2 checked at the end requires that it
    // starts without replies.
    const qint64 root = get(kStarPhone, commentsPath(post)).data()["items"][0]["id"].get<qint64>();
    const json toRoot =
        comment(kStarPhone, post, json{{"content", "回复楼主"}, {"reply_to_comment_id", root}},
                newKey())
            .data();
    EXPECT_EQ(toRoot["parent_id"], root);
    // An answer to the root has only a parent; reply_to_comment_id is kept for answers to another
    // reply.
    EXPECT_TRUE(toRoot["reply_to_comment_id"].is_null());

    // The second account answers the reply, so the named author can be told apart from the one
    // writing.
    const json toReply =
        comment(kMaplePhone, post,
                json{{"content", "回复回复"}, {"reply_to_comment_id", toRoot["id"]}}, newKey())
            .data();
    // The answer hangs under the root and not under the reply it answers.
    EXPECT_EQ(toReply["parent_id"], root) << "two levels only";
    EXPECT_EQ(toReply["reply_to_comment_id"], toRoot["id"]);
    EXPECT_EQ(toReply["reply_to_author"]["display_name"], "星河旅人");

    const json roots = get(kStarPhone, commentsPath(post)).data()["items"];
    for (const json &item : roots) {
        if (item["id"] == root) {
            // Both answers count for the root, the one to it and the one to its reply.
            EXPECT_EQ(item["reply_count"], 2);
            EXPECT_EQ(item["replies"].size(), 2u);
        }
    }
    // The busy root exists, but in the long thread, so it can't be answered under this post.
    expectRefused(comment(kStarPhone, post,
                          json{{"content", "x"}, {"reply_to_comment_id", busyRoot()}}, newKey()),
                  404, 40401, "a comment of another post");
    expectRefused(
        comment(kStarPhone, post, json{{"content", "x"}, {"reply_to_comment_id", 0}}, newKey()),
        400, 40001, "reply to 0");
}

TEST_F(StandinComments, CommentLikesMoveTheCountOnce)
{
    const qint64 root = busyRoot();
    const QString path = QStringLiteral("/api/v1/comments/%1/like").arg(root);
    const json before =
        get(kStarPhone, commentsPath(standin::kLongThreadPostId) + QStringLiteral("?limit=50"))
            .data();
    // Marks that the root was not on the page, since a real count is never negative.
    qint64 count = -1;
    for (const json &item : before["items"]) {
        if (item["id"] == root)
            count = item["like_count"].get<qint64>();
    }
    // The busy root is the oldest: page to it when the first page ends early.
    if (count < 0)
        count = world().content.comments.find(root)->likeCount;

    // The steps run in order and each builds on the last. From 10 likes the counts go 11, 11, 10,
    // 10: a repeated PUT or DELETE succeeds but reports no change. This needs the account not to
    // like the comment at the start.
    const struct
    {
        QByteArray method;
        bool changed;
        qint64 count;
    } steps[] = {{"PUT", true, count + 1},
                 {"PUT", false, count + 1},
                 {"DELETE", true, count},
                 {"DELETE", false, count}};
    for (const auto &step : steps) {
        const HttpResult result = call(kStarPhone, {step.method, path, {}, {}, {}, {}});
        ASSERT_EQ(result.status, 200) << result.body.toStdString();
        EXPECT_EQ(result.data()["changed"], step.changed);
        EXPECT_EQ(result.data()["like_count"], step.count);
        // Reports the state after the request, so it is true after the second PUT too, although
        // that one changed nothing.
        EXPECT_EQ(result.data()["is_liked"], step.method == "PUT");
    }
    expectRefused(
        call(kStarPhone, {"PUT", QStringLiteral("/api/v1/comments/abc/like"), {}, {}, {}, {}}), 400,
        40001, "bad id");
    expectRefused(
        call(kStarPhone, {"PUT", QStringLiteral("/api/v1/comments/999999/like"), {}, {}, {}, {}}),
        404, 40401, "no such comment");
}

} // namespace
