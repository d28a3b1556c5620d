// The creators' content management through real HTTP: the communities and
// the post and comment lists of 13800000001's own communities, paging over
// the seeded 2 000 comments, the "processed" filter fed by holds and author
// deletions, and a manager acting for the creator.
#include "creator/creator_content_seed.h"
#include "tests/standin/standin_social_fixture.h"
#include "creator/creator_manager_delegations.h"

#include <QSet>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Reads and changes the management lists over HTTP as the creator and as other accounts, and
// compares the raw JSON with the seeded data. `all` follows a list's cursor to its end,
// `firstLiveBy` picks a comment that can still be acted on, and `hold` takes it down. The tests
// then read the lists again to see the effect, so a count taken before a write is the base for the
// one after it. The last test also writes a delegation straight to the database, to step a
// manager's rights from pending to active between requests.
const QString kComments = QStringLiteral("/api/v2/me/community-comment-management");
const QString kPosts = QStringLiteral("/api/v2/me/community-post-management");
const QString kCommunities = QStringLiteral("/api/v2/me/community-comment-management/communities");

class StandinCreatorContent : public StandinSocial
{
protected:
    // Every item of a list, page by page; the query starts with "?".
    QList<json> all(const QString &phone, const QString &path, const QString &query)
    {
        QList<json> items;
        QString cursor;
        // The cap turns a cursor that never advances into a failure instead of a hang. At the 20
        // items a request without a limit gets, 200 pages reach 4 000 comments, twice the seeded
        // thread.
        for (int page = 0; page < 200; ++page) {
            QString url = path + query;
            if (!cursor.isEmpty())
                url += QStringLiteral("&cursor=") + cursor;
            const HttpResult result = get(phone, url);
            // The ASSERT macros cannot be used in a function that returns a value, so the check is
            // followed by an explicit return of what was gathered so far.
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            if (result.status != 200)
                return items;
            const json data = result.data();
            for (const json &item : data["items"])
                items.append(item);
            if (!data["has_more"].get<bool>())
                return items;
            // The cursor is read only when another page is announced, and is encoded because it
            // goes back inside a query string.
            cursor = encoded(QString::fromStdString(data["next_cursor"].get<std::string>()));
        }
        ADD_FAILURE() << "the pages never end";
        return items;
    }
    // `note` is JSON rather than text so that a caller can also send null, as `json()` does. Each
    // call makes its own key, so two holds are not taken for a retry of one another.
    HttpResult hold(const QString &phone, qint64 commentId, const char *reason, json note)
    {
        return call(phone, {"POST",
                            QStringLiteral("/api/v2/communities/1/content-holds"),
                            json{{"target_type", "comment"},
                                 {"target_id", commentId},
                                 {"reason_code", reason},
                                 {"reason_note", note}},
                            newKey(),
                            {},
                            {}});
    }
    // The first live comment of the list by `authorId`.
    json firstLiveBy(qint64 authorId)
    {
        // Only the first page is searched, so the author needs a published comment among the
        // newest. "all" includes deleted items, hence the status check below.
        const HttpResult page = get(kStarPhone, kComments + QStringLiteral("?status=all"));
        for (const json &item : page.data()["items"]) {
            if (item["user_id"].get<qint64>() == authorId && item["status"] == "published")
                return item;
        }
        ADD_FAILURE() << "no live comment by " << authorId;
        return json::object();
    }
};

TEST_F(StandinCreatorContent, TheCreatorPagesEveryCommentOfItsCommunityNewestFirst)
{
    const QList<json> comments = all(kStarPhone, kComments, QStringLiteral("?status=all"));
    ASSERT_GE(comments.size(), standin::kManagedThreadComments - 2);
    // A comment repeated across a page boundary would make this set smaller than the list.
    QSet<qint64> ids;
    QString previous;
    for (const json &item : comments) {
        EXPECT_EQ(item["target_type"], "comment");
        EXPECT_EQ(item["community_id"], 1);
        ids.insert(item["id"].get<qint64>());
        const QString created = QString::fromStdString(item["created_at"].get<std::string>());
        // The times are compared as text, which relies on their sharing one format. Equal times
        // pass, and the first item has nothing to be compared with.
        if (!previous.isEmpty()) {
            EXPECT_LE(created, previous);
        }
        previous = created;
    }
    EXPECT_EQ(ids.size(), comments.size()) << "a comment listed twice";

    const HttpResult communities = get(kStarPhone, kCommunities);
    ASSERT_EQ(communities.status, 200);
    ASSERT_FALSE(communities.data()["items"].empty());
    EXPECT_EQ(communities.data()["items"][0]["id"], 1);
    EXPECT_EQ(communities.data()["items"][0]["name"], "私密社群");
}

TEST_F(StandinCreatorContent, ProcessedItemsCarryTheirActorTimeAndReason)
{
    const QList<json> processed =
        all(kStarPhone, kComments, QStringLiteral("?status=processed&community_id=1"));
    // These two seeded items are the base for the count of four further down.
    ASSERT_EQ(processed.size(), 2);
    for (const json &item : processed) {
        EXPECT_EQ(item["status"], "deleted");
        EXPECT_TRUE(item["deleted_at"].is_string());
    }
    // Searched by reason, so the test does not depend on the order of the two items.
    const auto spam = std::find_if(processed.begin(), processed.end(), [](const json &item) {
        return item["delete_reason_code"] == "spam";
    });
    ASSERT_NE(spam, processed.end());
    EXPECT_EQ((*spam)["delete_reason_note"], "多次发布引流链接");
    EXPECT_EQ((*spam)["actor_name"], "林间晚风");

    // A hold on another's comment and an own deletion join the processed list.
    const json other = firstLiveBy(idOf(kQingPhone));
    ASSERT_EQ(hold(kStarPhone, other["id"].get<qint64>(), "harassment", json("辱骂")).status, 200);
    const json own = firstLiveBy(idOf(kStarPhone));
    // The author's own deletion uses the general content route and sends no reason; the
    // "author_delete" checked below is filled in by the server.
    const HttpResult deleted = call(
        kStarPhone, {"DELETE",
                     QStringLiteral("/api/v2/me/content/comment/%1").arg(own["id"].get<qint64>()),
                     {},
                     {},
                     {},
                     {}});
    ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
    // Keyed by id to find the two new entries in whatever order they come: 2 seeded + 1 hold + 1
    // own deletion = 4.
    QHash<qint64, json> byId;
    for (const json &item : all(kStarPhone, kComments, QStringLiteral("?status=processed")))
        byId.insert(item["id"].get<qint64>(), item);
    ASSERT_EQ(byId.size(), 4);
    EXPECT_EQ(byId[other["id"].get<qint64>()]["delete_reason_code"], "harassment");
    EXPECT_EQ(byId[other["id"].get<qint64>()]["actor_name"], "星河旅人");
    EXPECT_EQ(byId[own["id"].get<qint64>()]["delete_reason_code"], "author_delete");
}

TEST_F(StandinCreatorContent, AccessIsTheCreatorsOrAnActiveManagersOnly)
{
    struct Case
    {
        const char *name;
        QString phone;
        QString query;
        int status;
    };
    // This is the creator's id, not the user id that `idOf` gives; the delegation below needs one
    // of each.
    const qint64 starCreator = 3007;
    const QString forStar = QStringLiteral("?creator_id=%1").arg(starCreator);
    // The last row is the counterpart that must succeed: it sends the same query as "not a
    // manager", but from the creator's own account.
    const Case refused[] = {
        {"no creator", kMaplePhone, QStringLiteral("?status=all"), 403},
        {"not a manager", kMaplePhone, forStar, 403},
        {"unknown creator", kStarPhone, QStringLiteral("?creator_id=999999"), 403},
        {"another creator's community", kStarPhone, QStringLiteral("?community_id=2"), 404},
        {"bad status", kStarPhone, QStringLiteral("?status=pending"), 400},
        {"own creator id", kStarPhone, forStar, 200},
    };
    for (const Case &c : refused)
        EXPECT_EQ(get(c.phone, kPosts + c.query).status, c.status) << c.name;

    // Writing the delegation directly skips the invitation requests. Its end is one hour (3 600
    // 000 ms) ahead on the fixture's clock, so it is still open while the test runs.
    standin::CreatorManagerDelegations delegations(world().db());
    const standin::DelegationRecord invited = delegations.invite(
        starCreator, idOf(kMaplePhone), clock->epochMillis(), clock->epochMillis() + 3600000);
    EXPECT_EQ(get(kMaplePhone, kComments + forStar).status, 403) << "pending is no right yet";
    delegations.setStatus(invited.id, QStringLiteral("active"), clock->epochMillis());
    const HttpResult managed = get(kMaplePhone, kComments + forStar);
    ASSERT_EQ(managed.status, 200);
    // A full first page: no limit was sent, and the thread is far longer than 20.
    EXPECT_EQ(managed.data()["items"].size(), 20u);
    EXPECT_EQ(get(kMaplePhone, kCommunities + forStar).status, 200);
    // The manager's hold is recorded with the manager as its actor.
    const json target = firstLiveBy(idOf(kQingPhone));
    // The target was looked up as the creator, but the hold is made as the manager, with a null
    // note.
    ASSERT_EQ(hold(kMaplePhone, target["id"].get<qint64>(), "spam", json()).status, 200);
    // Without this flag a list that lacks the comment would pass, as the loop would check nothing.
    bool found = false;
    for (const json &item :
         all(kMaplePhone, kComments, forStar + QStringLiteral("&status=processed"))) {
        if (item["id"] == target["id"]) {
            found = true;
            EXPECT_EQ(item["actor_name"], "林间晚风");
        }
    }
    EXPECT_TRUE(found);
}

} // namespace
