// Activities and the announcements beside them through real HTTP: the three
// seeded activities as the client decodes them, the account's entry post once
// it published into one, and announcements that are withdrawn, expired, over
// or about an activity.
#include "app/models/activity/activity_detail.h"
#include "app/models/notification/announcement.h"
#include "content/activity_seed.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Reads activities and announcements over HTTP and runs the answers through the client's own
// decoders, so server and client are checked against each other. Activity tests go through
// activity(), which fetches and decodes in one step; publish() creates the posts that become
// entries, and a second activity() call shows the effect. Announcement tests gather the list with
// allAnnouncements() and then open single rows, since lifecycle and availability are checked on
// the detail. The last test changes the database directly and restarts, to see what a start adds
// to an older world.
const QString kAnnouncements = QStringLiteral("/api/v1/announcements");

QString activityPath(qint64 id)
{
    return QStringLiteral("/api/v1/activities/%1").arg(id);
}

class StandinActivities : public StandinSocial
{
protected:
    // The status check is not fatal, so after a failed request the decoder still runs on whatever
    // data came back.
    ActivityDetail activity(const QString &phone, qint64 id)
    {
        const HttpResult result = get(phone, activityPath(id));
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return ActivityDetail::fromJson(result.data());
    }
    // Returns 0 when the answer has no id. Callers that go on to use the id check that it is above
    // 0.
    qint64 publish(const QString &phone, const json &body)
    {
        const HttpResult result =
            call(phone, {"POST", QStringLiteral("/api/v1/posts"), body, newKey(), {}, {}});
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data().value("id", qint64(0));
    }
    // Every announcement, following the pages.
    json allAnnouncements(const QString &phone)
    {
        // Three rows a page is deliberately small: the seven seeded announcements take three
        // pages, so the cursor is really followed.
        json all = json::array();
        QString path = kAnnouncements + QStringLiteral("?limit=3");
        // The bound turns a list whose has_more stays true into a test failure instead of an
        // endless loop. Ten pages of three leave room for 30 announcements.
        for (int page = 0; page < 10; ++page) {
            const json data = get(phone, path).data();
            for (const json &item : data["items"])
                all.push_back(item);
            if (!data["has_more"].get<bool>())
                return all;
            path = kAnnouncements + QStringLiteral("?limit=3&cursor=") +
                   QString::fromStdString(data["next_cursor"].get<std::string>());
        }
        ADD_FAILURE() << "the pages never end";
        return all;
    }
};

TEST_F(StandinActivities, TheThreeSeededActivitiesDecodeAsTheClientReadsThem)
{
    const ActivityDetail open = activity(kStarPhone, standin::kDemoOpenActivityId);
    EXPECT_EQ(open.title, QStringLiteral("城市漫步季"));
    // Fatal, because first() below needs a list that is not empty.
    ASSERT_EQ(open.topics.size(), 3);
    EXPECT_EQ(open.participationTopic.name, QStringLiteral("城市漫步"));
    EXPECT_EQ(open.topics.first(), open.participationTopic) << "sorted by the client";
    EXPECT_EQ(open.rules.size(), 3);
    EXPECT_TRUE(open.canParticipate);
    // Empty until the account has published into the activity.
    EXPECT_FALSE(open.currentEntryPostId);
    EXPECT_FALSE(open.participationBlockReason);
    // Fatal, because the next step cuts the origin off the front to get a path that can be
    // requested.
    ASSERT_TRUE(open.coverUrl.startsWith(http->origin() + QStringLiteral("/media/images/")));
    EXPECT_EQ(http->get(open.coverUrl.mid(http->origin().size())).status, 200)
        << "the cover is served";
    EXPECT_EQ(activityDateLabel(open.startsAt).size(), 10);

    // Once an activity is over, a reason to show the reader takes the place of the permission to
    // take part.
    const ActivityDetail ended = activity(kStarPhone, standin::kDemoEndedActivityId);
    EXPECT_FALSE(ended.canParticipate);
    EXPECT_EQ(ended.participationBlockReason, QStringLiteral("活动已结束，感谢关注"));
    EXPECT_TRUE(ended.coverUrl.isEmpty());

    // The raw answer is kept because the decoded object can't show whether the topics member was
    // sent.
    const HttpResult single = get(kStarPhone, activityPath(standin::kDemoSingleTopicActivityId));
    EXPECT_FALSE(single.data().contains("topics"));
    const ActivityDetail decoded = ActivityDetail::fromJson(single.data());
    // With no topics member in the answer, the decoder still has to supply a list holding the one
    // topic.
    ASSERT_EQ(decoded.topics.size(), 1);
    EXPECT_EQ(decoded.participationTopic.name, QStringLiteral("咖啡探店"));
    EXPECT_TRUE(decoded.rules.isEmpty());
    EXPECT_TRUE(decoded.summary.isEmpty());

    // The topics are the catalogue's, so a post can be written under them.
    const json catalogue = get(kStarPhone, QStringLiteral("/api/v1/content_topics")).data();
    // The catalogue is itself an array, without an items member; one match anywhere in it sets the
    // flag for good.
    bool listed = false;
    for (const json &topic : catalogue)
        listed |= topic["id"] == open.participationTopic.id;
    EXPECT_TRUE(listed);
}

TEST_F(StandinActivities, UnknownOrMalformedIdsAndSignedOutCallsAreRefused)
{
    // A well-formed id that matches no activity gives the not-found code, while text or 0 in the
    // path is refused as malformed.
    EXPECT_EQ(get(kStarPhone, activityPath(999)).code(), 40401);
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/activities/abc")).status, 400);
    EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/activities/0")).status, 400);
    // Goes through http directly and names no account, which makes it the signed-out call.
    EXPECT_EQ(http->get(activityPath(1)).status, 401);
}

TEST_F(StandinActivities, ThePostAnAccountPublishesIntoAnActivityBecomesItsEntry)
{
    // Fetched for the topic id, so the post is written under the activity's own topic.
    const ActivityDetail before = activity(kStarPhone, standin::kDemoOpenActivityId);
    json post{{"post_type", "personal"},
              {"content", "老街的傍晚"},
              {"show_location", false},
              {"activity_id", standin::kDemoOpenActivityId},
              {"topic_ids", json::array({before.participationTopic.id})}};
    const qint64 first = publish(kStarPhone, post);
    ASSERT_GT(first, 0);
    EXPECT_EQ(activity(kStarPhone, standin::kDemoOpenActivityId).currentEntryPostId, first);
    advance(std::chrono::minutes(1));
    // Different text and a new key make this a second post and not a repeat of the first request,
    // so the refusal comes from the one-entry rule.
    post["content"] = "江边的夜景";
    const HttpResult second =
        call(kStarPhone, {"POST", QStringLiteral("/api/v1/posts"), post, newKey(), {}, {}});
    EXPECT_EQ(second.code(), 40905) << "one entry per account and activity";
    // This refusal carries data: the id of the post that already is the entry.
    EXPECT_EQ(second.data()["current_entry_post_id"], first);
    // The refused post must not have replaced the first one.
    EXPECT_EQ(activity(kStarPhone, standin::kDemoOpenActivityId).currentEntryPostId, first);

    EXPECT_FALSE(activity(kMaplePhone, standin::kDemoOpenActivityId).currentEntryPostId)
        << "entries are per account";
    EXPECT_FALSE(activity(kStarPhone, standin::kDemoSingleTopicActivityId).currentEntryPostId)
        << "and per activity";
    // Keeps the activity's topic and drops only the activity id, to show that sharing the topic
    // does not make a post an entry.
    json plain = post;
    plain.erase("activity_id");
    publish(kMaplePhone, plain);
    EXPECT_FALSE(activity(kMaplePhone, standin::kDemoOpenActivityId).currentEntryPostId);
}

TEST_F(StandinActivities, AnnouncementsCarryTheirKindAndLifecycleAndOnlyAvailableOnesCount)
{
    struct Expected
    {
        const char *title;
        const char *type;
        const char *lifecycle;
        bool available;
    };
    // One row for each lifecycle state tested. Only the active one may be available.
    const Expected expected[] = {
        {"城市漫步季开启", "activity", "active", true},
        {"会员权益调整说明", "platform", "withdrawn", false},
        {"秋日露营季开启", "activity", "activity_ended", false},
        {"春节假期客服安排", "platform", "expired", false},
    };
    const json all = allAnnouncements(kStarPhone);
    ASSERT_EQ(all.size(), 7u) << "beside the three platform announcements";
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.title);
        // Stays null when no title matches, and the is_object check below then ends the test
        // before the row is used.
        json row;
        for (const json &item : all) {
            if (item["title"] == e.title)
                row = item;
        }
        ASSERT_TRUE(row.is_object());
        EXPECT_EQ(row["announcement_type"], e.type);
        const json detail =
            get(kStarPhone, kAnnouncements + QStringLiteral("/%1").arg(row["id"].get<qint64>()))
                .data();
        EXPECT_EQ(detail["lifecycle_state"], e.lifecycle);
        EXPECT_EQ(detail["is_available"], e.available);
        // Ties the two together both ways: an available announcement must have a body, and an
        // unavailable one must come with an empty body.
        EXPECT_EQ(detail["content"].get<std::string>().empty(), !e.available)
            << "the body only of what can be shown";
        const AnnouncementDetail decoded = AnnouncementDetail::fromJson(detail);
        EXPECT_EQ(decoded.isAvailable, e.available);
        EXPECT_EQ(decoded.lifecycleState, QString::fromUtf8(e.lifecycle));
        EXPECT_EQ(decoded.announcementType, QString::fromUtf8(e.type));
        EXPECT_TRUE(decoded.publishedAt.has_value());
    }
    // Two seeded platform announcements and the activity one; nobody can
    // read the unavailable ones, so they never count.
    EXPECT_EQ(
        get(kStarPhone, QStringLiteral("/api/v1/message-center/summary")).data()
            ["announcement_unread_count"],
        3);
}

TEST_F(StandinActivities, AWorldMadeBeforeActivitiesGetsThemOnceOnItsNextStart)
{
    // Removes the activity tables to imitate a world that never had them.
    for (const char *table : {"activity_rules", "activity_topics", "activities"})
        world().db().exec(QByteArray("DROP TABLE ").append(table).constData());
    world().db().exec("DELETE FROM announcement_states");
    // Measured after the deletion and before the restart, so the difference of 4 further down is
    // exactly what the start added.
    const int announcements = int(allAnnouncements(kStarPhone).size());
    restart();
    EXPECT_EQ(activity(kStarPhone, standin::kDemoOpenActivityId).title,
              QStringLiteral("城市漫步季"));
    // The four are the announcements listed in the lifecycle test; those already present stay.
    EXPECT_EQ(int(allAnnouncements(kStarPhone).size()), announcements + 4);
    // The tables exist again by now, so this start must add nothing and the total stays the same.
    restart();
    EXPECT_EQ(int(allAnnouncements(kStarPhone).size()), announcements + 4) << "seeded once";
}

} // namespace
