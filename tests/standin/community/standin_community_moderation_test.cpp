// The managers' side of community moderation through real HTTP: the
// capability read and its control, the report tasks of the community
// 13800000001 owns, decisions on them, holds, and the platform's decision.
#include "community/community_moderation_seed.h"
#include "content/content_seed.h"
#include "tests/standin/standin_social_fixture.h"

#include <QSet>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Exercises the life of a moderation case over HTTP: a reported case starts as pending, a
// manager's submission moves it to platform_pending, and the platform's control route ends it as
// confirmed or rejected. A hold skips the first state and opens its case at platform_pending.
// Requests go through send, with control as its variant for routes that carry no account, while
// allTasks and communityPostIds walk the paged lists to show what a step changed. Some set-up
// writes straight into world(), the store behind the server. Several tests expect absolute totals
// built on the seed's 6 pending, 2 platform_pending and 3 completed cases, so they need a freshly
// seeded world.
const QString kCapabilities = QStringLiteral("/api/v1/me/moderation-capabilities");
const QString kTasks = QStringLiteral("/api/v2/communities/1/report-tasks");
const QString kHolds = QStringLiteral("/api/v2/communities/1/content-holds");
const QString kDispositions = QStringLiteral("/api/v1/me/content-dispositions");

class StandinCommunityModeration : public StandinSocial
{
protected:
    // An omitted body or key stays an empty optional, which lets one helper serve plain reads,
    // keyed writes and the test of a write without its key. The two trailing empty members are
    // request fields these tests do not need.
    HttpResult send(const QString &phone, const QByteArray &method, const QString &path,
                    std::optional<json> body = {}, std::optional<QString> key = {})
    {
        return call(phone, {method, path, std::move(body), std::move(key), {}, {}});
    }
    // Every case of a status, paging `limit` at a time.
    QList<json> allTasks(const QString &phone, const char *status, int limit = 20)
    {
        // The status is the list's filter and not necessarily the status of the items: "completed"
        // returns items marked confirmed or rejected. The limit sets how often the cursor is
        // followed, so a small one makes a short list cross pages.
        QList<json> all;
        QString cursor;
        // The bound turns a cursor that never finishes into a test failure instead of a hang. At
        // the default limit it leaves room for 400 cases.
        for (int page = 0; page < 20; ++page) {
            QString path = kTasks + QStringLiteral("?status=%1&limit=%2")
                                        .arg(QString::fromLatin1(status))
                                        .arg(limit);
            if (!cursor.isEmpty())
                path += QStringLiteral("&cursor=") + cursor;
            const HttpResult result = get(phone, path);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            for (const json &item : result.data()["items"])
                all.append(item);
            // The last page must return here, before the cursor is read: get<std::string>() throws
            // when next_cursor is null.
            if (!result.data()["has_more"].get<bool>())
                return all;
            // The cursor is encoded before it is joined to the query, because the path is built by
            // plain concatenation.
            cursor = encoded(QString::fromStdString(result.data()["next_cursor"].get<std::string>()));
        }
        ADD_FAILURE() << "the pages never end";
        return all;
    }
    // Every post the community's newest-first list shows.
    QList<qint64> communityPostIds(qint64 communityId)
    {
        QList<qint64> ids;
        const QString base =
            QStringLiteral("/api/v1/communities/%1/posts?sort=latest&limit=20").arg(communityId);
        QString cursor;
        for (int page = 0; page < 20; ++page) {
            const HttpResult result =
                get(kStarPhone, cursor.isEmpty() ? base : base + QStringLiteral("&cursor=") + cursor);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            // EXPECT_EQ records a failure but carries on, so a refused page has to leave here,
            // before its data is read as a list. The caller then gets the ids collected so far.
            if (result.status != 200)
                return ids;
            for (const json &post : result.data()["items"])
                ids.append(post["id"].get<qint64>());
            if (!result.data()["has_more"].get<bool>())
                return ids;
            cursor = encoded(QString::fromStdString(result.data()["next_cursor"].get<std::string>()));
        }
        ADD_FAILURE() << "the pages never end";
        return ids;
    }
    // The note is fixed at null, which suits the listed reasons but not "other", which the server
    // refuses without a note.
    json holdBody(const char *type, qint64 id, const char *reason = "spam")
    {
        return json{{"target_type", type}, {"target_id", id}, {"reason_code", reason},
                    {"reason_note", nullptr}};
    }
    json decision(const char *action, const char *reason = "spam")
    {
        return json{{"action", action}, {"reason_code", reason}, {"reason_note", nullptr}};
    }
    // The empty phone sends the request as no account. Where a control concerns an account, as the
    // capabilities one does, its phone travels in the body.
    HttpResult control(const QByteArray &method, const QString &path, json body)
    {
        return send({}, method, path, std::move(body));
    }
};

TEST_F(StandinCommunityModeration, TheOwnedCommunityCarriesReportsOnOtherAccountsContent)
{
    const qint64 star = idOf(kStarPhone);
    // The statuses are a set because one filter can cover several item statuses.
    struct Case
    {
        const char *status;
        int count;
        QSet<QString> statuses;
    };
    // The counts add up to 6 + 2 + 3 = 11, the same eleven cases that are looked up by id further
    // down.
    const Case cases[] = {
        {"pending", 6, {"pending"}},
        {"platform_pending", 2, {"platform_pending"}},
        {"completed", 3, {"confirmed", "rejected"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // A limit of 4 makes the six pending cases span more than one page, 4 and then 2, so the
        // cursor is really followed.
        const QList<json> items = allTasks(kStarPhone, c.status, 4);
        EXPECT_EQ(items.size(), c.count);
        // The list's length alone would miss a case shown twice while another is skipped; the set
        // shrinks on a repeat, so both sizes have to match the count.
        QSet<qint64> ids;
        for (const json &item : items) {
            ids.insert(item["id"].get<qint64>());
            EXPECT_TRUE(c.statuses.contains(QString::fromStdString(item["status"].get<std::string>())));
            EXPECT_EQ(item["community_id"], 1);
            // Submitting is open in the pending state alone; once a case is with the platform or
            // finished, the flag has to be false.
            EXPECT_EQ(item["can_submit"], std::string(c.status) == "pending");
            // The two texts are joined so that either one may be empty, as long as the manager has
            // something to read.
            EXPECT_NE(item["title"].get<std::string>() + item["content_preview"].get<std::string>(),
                      "");
        }
        EXPECT_EQ(ids.size(), c.count) << "paging repeats no case";
    }
    // None of them is about the owner's own content.
    for (qint64 i = 0; i < 11; ++i) {
        // The seeded cases have consecutive ids, so adding 0 to 10 to the first reaches them all.
        // The store is read directly because it holds the content author's user id, which is
        // compared with the owner's.
        const auto found = world().content.moderationCases.find(standin::kReportTaskSeedCaseId + i);
        ASSERT_TRUE(found);
        EXPECT_NE(found->authorUserId, star);
    }
    EXPECT_EQ(get(kStarPhone, kTasks + QStringLiteral("/%1").arg(standin::kReportTaskSeedCaseId))
                  .data()["status"],
              "pending");
}

TEST_F(StandinCommunityModeration, OnlyManagersReadOrActAndRequestsAreChecked)
{
    const QString caseId = QString::number(standin::kReportTaskSeedCaseId);
    // The owner's own post is written straight into the store, since a conflict over one's own
    // content needs a post that is in community 1 and would otherwise be found.
    standin::PostRecord own;
    own.authorUserId = idOf(kStarPhone);
    own.communityId = 1;
    own.content = QStringLiteral("自己的帖子");
    own.publishedAt = QDateTime::currentMSecsSinceEpoch();
    const qint64 ownPost = world().content.posts.add(own);
    // The key is a flag and not a value, so the loop can make a new one for each write and no case
    // is answered as a repeat of an earlier one.
    struct Case
    {
        const char *what;
        QString phone;
        QByteArray method;
        QString path;
        std::optional<json> body;
        bool key;
        int status;
    };
    // The cases share one world and are all meant to be refused, so none prepares or disturbs the
    // next. Each differs from an acceptable request in the point it names: "no key", for instance,
    // carries a valid hide decision, so its 400 comes from the key alone.
    const Case cases[] = {
        {"a plain member's list", kMomoPhone, "GET", kTasks + "?status=pending", {}, false, 403},
        {"a plain member's case", kMomoPhone, "GET", kTasks + "/" + caseId, {}, false, 403},
        {"a plain member's hold", kMomoPhone, "POST", kHolds, holdBody("post", 9301), true, 403},
        {"an unknown status", kStarPhone, "GET", kTasks + "?status=open", {}, false, 400},
        {"no status", kStarPhone, "GET", kTasks, {}, false, 400},
        {"a case of another community", kStarPhone, "GET",
         kTasks + QStringLiteral("/%1").arg(standin::kDemoHeldCaseId), {}, false, 404},
        {"no key", kStarPhone, "POST", kTasks + "/" + caseId + "/submissions", decision("hide"),
         false, 400},
        {"an unknown action", kStarPhone, "POST", kTasks + "/" + caseId + "/submissions",
         decision("delete"), true, 400},
        {"an unknown reason", kStarPhone, "POST", kTasks + "/" + caseId + "/submissions",
         decision("hide", "rude"), true, 400},
        {"other without a note", kStarPhone, "POST", kTasks + "/" + caseId + "/submissions",
         decision("refer", "other"), true, 400},
        {"a hold of another community's post", kStarPhone, "POST", kHolds, holdBody("post", 2),
         true, 404},
        {"a hold of no comment", kStarPhone, "POST", kHolds, holdBody("comment", 999999), true,
         404},
        {"a hold of an own post", kStarPhone, "POST", kHolds, holdBody("post", ownPost), true,
         409},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result = send(c.phone, c.method, c.path, c.body,
                                       c.key ? std::optional<QString>(newKey()) : std::nullopt);
        EXPECT_EQ(result.status, c.status) << result.body.toStdString();
        // A refusal for lack of rights must also carry a message, not just the status.
        if (c.status == 403) {
            EXPECT_FALSE(result.message().empty());
        }
    }
    EXPECT_EQ(allTasks(kStarPhone, "pending").size(), 6) << "nothing was decided";
}

TEST_F(StandinCommunityModeration, ADecisionMovesTheCaseToThePlatformOnceAndHideHidesTheContent)
{
    const QList<json> pending = allTasks(kStarPhone, "pending");
    json postCase;
    json otherPostCase;
    // Takes the first two pending cases about posts, one to hide and one to refer. Cases with
    // another target type are passed over, because the checks below look for the targets in the
    // community's post list.
    for (const json &item : pending) {
        if (item["target_type"] == "post" && postCase.is_null())
            postCase = item;
        else if (item["target_type"] == "post" && otherPostCase.is_null())
            otherPostCase = item;
    }
    ASSERT_FALSE(postCase.is_null());
    ASSERT_FALSE(otherPostCase.is_null());
    const qint64 hiddenPost = postCase["target_id"].get<qint64>();
    const qint64 referredPost = otherPostCase["target_id"].get<qint64>();
    // The post has to be listed beforehand, or its absence after the hide would prove nothing.
    ASSERT_TRUE(communityPostIds(1).contains(hiddenPost));

    const QString path =
        kTasks + QStringLiteral("/%1/submissions").arg(postCase["id"].get<qint64>());
    // The key is kept in a variable because the retry below must send the very same one.
    const QString key = newKey();
    const HttpResult hidden = send(kStarPhone, "POST", path, decision("hide"), key);
    ASSERT_EQ(hidden.status, 200) << hidden.body.toStdString();
    EXPECT_EQ(hidden.data()["status"], "platform_pending");
    EXPECT_EQ(hidden.data()["submission_action"], "hide");
    EXPECT_EQ(hidden.data()["can_submit"], false);
    EXPECT_FALSE(communityPostIds(1).contains(hiddenPost));
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v2/posts/%1").arg(hiddenPost)).status, 404);

    // By now the case is no longer pending, so a 200 here can only come from recognising the key.
    // The same path with a new key gets the 409 below.
    const HttpResult again = send(kStarPhone, "POST", path, decision("hide"), key);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.data(), hidden.data()) << "a retry gets the first answer";
    const HttpResult late = send(kStarPhone, "POST", path, decision("refer"), newKey());
    EXPECT_EQ(late.status, 409) << "a case with the platform is not decided again";

    // The body is written out because the reason "other" needs a note and decision() sends null.
    const HttpResult referred = send(
        kStarPhone, "POST",
        kTasks + QStringLiteral("/%1/submissions").arg(otherPostCase["id"].get<qint64>()),
        json{{"action", "refer"}, {"reason_code", "other"}, {"reason_note", "需要平台判断"}},
        newKey());
    ASSERT_EQ(referred.status, 200) << referred.body.toStdString();
    EXPECT_EQ(referred.data()["submission_action"], "refer");
    EXPECT_TRUE(communityPostIds(1).contains(referredPost)) << "refer leaves the content shown";
    // Two of the six pending cases were decided, leaving 4, and the two already with the platform
    // became 4.
    EXPECT_EQ(allTasks(kStarPhone, "pending").size(), 4);
    EXPECT_EQ(allTasks(kStarPhone, "platform_pending").size(), 4);
}

TEST_F(StandinCommunityModeration, AHoldHidesThePostEverywhereAndOpensACaseForItsAuthor)
{
    const qint64 post = standin::kReportTaskSeedPostId + 3; // 林间晚风's, still shown
    ASSERT_TRUE(communityPostIds(1).contains(post));
    // The post count and the author's case count are taken before the hold, so the checks below
    // compare differences and do not depend on what the seed already holds for this post.
    const qint64 countBefore =
        get(kStarPhone, QStringLiteral("/api/v1/communities/1")).data()["post_count"].get<qint64>();
    const std::size_t casesBefore =
        get(kMaplePhone, kDispositions + QStringLiteral("?target_type=post&target_id=%1").arg(post))
            .data()["items"]
            .size();
    const QString key = newKey();
    const HttpResult held = send(kStarPhone, "POST", kHolds, holdBody("post", post, "fraud"), key);
    ASSERT_EQ(held.status, 200) << held.body.toStdString();
    EXPECT_EQ(held.data()["status"], "platform_pending");
    const HttpResult again = send(kStarPhone, "POST", kHolds, holdBody("post", post, "fraud"), key);
    EXPECT_EQ(again.data(), held.data()) << "a repeated key answers the first result";

    EXPECT_FALSE(communityPostIds(1).contains(post));
    // The count on the community has to follow the list, dropping by exactly one although the hold
    // was sent twice.
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/communities/1")).data()["post_count"],
              countBefore - 1);
    // The author loses the post page too, and learns of the hold through the dispositions list
    // read below.
    EXPECT_EQ(get(kMaplePhone, QStringLiteral("/api/v2/posts/%1").arg(post)).status, 404);
    const HttpResult discovery = get(kStarPhone, QStringLiteral("/api/v1/feeds/discovery?limit=50"));
    for (const json &item : discovery.data()["items"]) {
        EXPECT_NE(item["id"], post);
    }

    const HttpResult cases = get(
        kMaplePhone, kDispositions + QStringLiteral("?target_type=post&target_id=%1").arg(post));
    ASSERT_EQ(cases.status, 200);
    ASSERT_EQ(cases.data()["items"].size(), casesBefore + 1)
        << "one new case, however often the key came";
    // The first item is taken as the new case, so this also expects the author's list to put the
    // latest case in front of any earlier ones.
    const json authorCase = cases.data()["items"][0];
    EXPECT_EQ(authorCase["status"], "platform_pending");
    EXPECT_FALSE(authorCase["hold_moderation_id"].is_null());
    EXPECT_EQ(authorCase["reason_code"], "fraud");

    // A new key makes this a second hold and not a retry, so it meets the post's present state and
    // gets 404 instead of the first answer.
    const HttpResult twice = send(kStarPhone, "POST", kHolds, holdBody("post", post), newKey());
    EXPECT_EQ(twice.status, 404) << "a held post is no longer there to hold";
}

TEST_F(StandinCommunityModeration, TheControlSetsWhatTheCapabilityReadAnswers)
{
    EXPECT_EQ(get(kStarPhone, kCapabilities).data(), (json{{"enabled", true}, {"can_hide", true}}));
    EXPECT_EQ(get(kMomoPhone, kCapabilities).data(), (json{{"enabled", true}, {"can_hide", true}}))
        << "an admin of 周末探店团";
    // Overwrites the membership in community 2 with the role "member". The next read must already
    // answer false, so the capability has to follow the stored role.
    world().content.communities.saveMember(
        {2, idOf(kMomoPhone), QStringLiteral("member"), false, true, 0});
    EXPECT_EQ(get(kMomoPhone, kCapabilities).data(), (json{{"enabled", false}, {"can_hide", false}}))
        << "managing no community";

    // The string "true" is sent on purpose where a boolean is expected. The read has to hand it
    // back as the same string, which lets a client be tested against a value of the wrong type.
    ASSERT_EQ(control("PUT", "/control/moderation/capabilities",
                      json{{"phone", kStarPhone.toStdString()}, {"enabled", "true"}, {"can_hide", false}})
                  .status,
              200);
    EXPECT_EQ(get(kStarPhone, kCapabilities).data(),
              (json{{"enabled", "true"}, {"can_hide", false}}));
    // The account still owns the community and the post is in it, so the 403 comes from the
    // can_hide value set above.
    const HttpResult refused =
        send(kStarPhone, "POST", kHolds, holdBody("post", standin::kReportTaskSeedPostId), newKey());
    EXPECT_EQ(refused.status, 403) << "no new holds without can_hide";

    // Naming the phone without either value takes the account back to the answer it had before the
    // control was used.
    ASSERT_EQ(control("PUT", "/control/moderation/capabilities",
                      json{{"phone", kStarPhone.toStdString()}})
                  .status,
              200);
    EXPECT_EQ(get(kStarPhone, kCapabilities).data(), (json{{"enabled", true}, {"can_hide", true}}));
}

TEST_F(StandinCommunityModeration, ThePlatformDecidesACaseWithOrWithoutRestoring)
{
    // A hold is used to get a case that is already with the platform, since the control refuses
    // one that is still pending.
    const qint64 post = standin::kReportTaskSeedPostId + 4;
    const HttpResult held =
        send(kStarPhone, "POST", kHolds, holdBody("post", post, "harassment"), newKey());
    ASSERT_EQ(held.status, 200) << held.body.toStdString();
    const qint64 caseId = held.data()["case_id"].get<qint64>();
    const QString decide = QStringLiteral("/control/moderation/cases/%1/decision").arg(caseId);

    EXPECT_EQ(control("POST", QStringLiteral("/control/moderation/cases/%1/decision")
                                  .arg(standin::kReportTaskSeedCaseId),
                      json{{"outcome", "confirmed"}})
                  .status,
              409)
        << "a pending case is not with the platform";
    // The refused outcome must leave the case undecided, because the decision that follows needs
    // it open to get its 200.
    EXPECT_EQ(control("POST", decide, json{{"outcome", "maybe"}}).status, 400);

    ASSERT_EQ(control("POST", decide, json{{"outcome", "rejected"}, {"restore", true}}).status, 200);
    // The result is read back through the manager's own task route, so the platform's decision is
    // shown to reach the community's side.
    const json decided = get(kStarPhone, kTasks + QStringLiteral("/%1").arg(caseId)).data();
    EXPECT_EQ(decided["status"], "rejected");
    EXPECT_EQ(decided["restored"], true);
    EXPECT_FALSE(decided["decided_at"].is_null());
    EXPECT_TRUE(communityPostIds(1).contains(post)) << "restored to the lists";
    EXPECT_EQ(control("POST", decide, json{{"outcome", "confirmed"}}).status, 409)
        << "decided once";

    // A different post is held for the second half, as the first case is closed and its post is
    // visible again.
    const qint64 other = standin::kReportTaskSeedPostId + 1;
    const HttpResult second = send(kStarPhone, "POST", kHolds, holdBody("post", other), newKey());
    ASSERT_EQ(second.status, 200);
    const qint64 secondCase = second.data()["case_id"].get<qint64>();
    ASSERT_EQ(control("POST", QStringLiteral("/control/moderation/cases/%1/decision").arg(secondCase),
                      json{{"outcome", "confirmed"}})
                  .status,
              200);
    // Without "restore" in the decision the post stays out of the list, and its own page keeps
    // answering 404.
    EXPECT_FALSE(communityPostIds(1).contains(other));
    EXPECT_EQ(get(kMomoPhone, QStringLiteral("/api/v2/posts/%1").arg(other)).status, 404);
    // The three completed cases of the seed plus the rejected and the confirmed one make 5.
    EXPECT_EQ(allTasks(kStarPhone, "completed").size(), 5);
}

} // namespace
