// System notices and official announcements through real HTTP: paged lists
// newest first, the read marks (by id, all through the newest, a stale
// read-through cursor refused) and the message centre's counters that follow them.
#include "tests/standin/standin_social_fixture.h"

#include <set>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kNotices = QStringLiteral("/api/v1/me/notifications");
// Marking goes through this one route, by ids or through a cursor. The list and the single notice
// are read under kNotices.
const QString kReadState = QStringLiteral("/api/v1/me/notifications/read-state");
const QString kAnnouncements = QStringLiteral("/api/v1/announcements");
const QString kSummary = QStringLiteral("/api/v1/message-center/summary");

class StandinNotifications : public StandinSocial
{
protected:
    // The raw answer comes back without a status check, because the tests use this helper for
    // refused bodies as well as accepted ones.
    HttpResult markRead(const QString &phone, const json &body)
    {
        return call(phone, {"PATCH", kReadState, body, {}, {}, {}});
    }
    json summary(const QString &phone) { return get(phone, kSummary).data(); }
    // Every notice of the account, following the pages.
    json allNotices(const QString &phone, int limit)
    {
        json all = json::array();
        QString cursor;
        // The bound turns a server that keeps answering has_more into a test failure instead of a
        // hang. With a limit of 2 the walk covers at most 40 notices.
        for (int page = 0; page < 20; ++page) {
            QString path = kNotices + QStringLiteral("?limit=%1").arg(limit);
            if (!cursor.isEmpty())
                path += QStringLiteral("&cursor=") + cursor;
            const json data = get(phone, path).data();
            for (const json &item : data["items"])
                all.push_back(item);
            if (!data["has_more"].get<bool>())
                return all;
            // The cursor is read after the has_more check, because a last page can carry null
            // there and get<std::string>() throws on null.
            cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
        }
        // The helper returns a value, so gtest's fatal ASSERT macros cannot be used here. The
        // failure is recorded and the caller still gets what was collected.
        ADD_FAILURE() << "the pages never end";
        return all;
    }
    // Creates an unread notice through the control route, with no account signed in, and returns
    // its id so that a test can compare it with a read-through cursor.
    qint64 addNotice(const QString &phone, const char *title)
    {
        const HttpResult added =
            call({}, {"POST",
                      QStringLiteral("/control/system-notices"),
                      json{{"phone", phone.toStdString()}, {"title", title}, {"summary", "正文"}},
                      {},
                      {},
                      {}});
        EXPECT_EQ(added.status, 200) << added.body.toStdString();
        return added.data()["id"].get<qint64>();
    }
};

TEST_F(StandinNotifications, TheSeededNoticesComeNewestFirstInPagesWithoutRepeats)
{
    // No limit is given, so this is a page of the default size. The walk below must yield the same
    // number of notices, which means the seeded ones have to fit into this one page.
    const HttpResult first =
        get(kStarPhone, kNotices + QStringLiteral("?community_case_details=true"));
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const json data = first.data();
    EXPECT_EQ(data["unread_count"], 3);
    ASSERT_FALSE(data["items"].empty());
    const json newest = data["items"][0];
    // The cursor is the newest notice's id written as a decimal string, not a number. The
    // read-state route expects it back in that form.
    EXPECT_EQ(data["read_through_cursor"], std::to_string(newest["id"].get<qint64>()));
    EXPECT_EQ(newest["type"], "security");
    EXPECT_NE(newest["summary"].get<std::string>().find("非本人"), std::string::npos);
    EXPECT_FALSE(newest["is_read"].get<bool>());

    const json all = allNotices(kStarPhone, 2);
    // This has to be fatal: the loop indexes both arrays with the same i, and reading a const json
    // array past its end is undefined.
    ASSERT_EQ(all.size(), data["items"].size()) << "two at a time give the same notices";
    std::set<std::string> types;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]["id"], data["items"][i]["id"]);
        // Ids must fall strictly, which also rules out a notice repeated across a page border.
        // Times may be equal, since two notices can share one. Comparing them as text follows the
        // clock as long as all are written in the same format and offset.
        if (i > 0) {
            EXPECT_LT(all[i]["id"].get<qint64>(), all[i - 1]["id"].get<qint64>());
            EXPECT_LE(all[i]["created_at"].get<std::string>(),
                      all[i - 1]["created_at"].get<std::string>());
        }
        types.insert(all[i]["type"].get<std::string>());
    }
    EXPECT_TRUE(types.count("moderation") && types.count("comment") && types.count("system"));
    // A target is either a type with an integer id or null in both members. The flags collect over
    // the whole list, so the seed may hold the two kinds at any position.
    bool pointsAtAPost = false;
    bool pointsNowhere = false;
    for (const json &item : all) {
        pointsAtAPost |= item["target_type"] == "post" && item["target_id"].is_number_integer();
        pointsNowhere |= item["target_type"].is_null() && item["target_id"].is_null();
    }
    EXPECT_TRUE(pointsAtAPost);
    EXPECT_TRUE(pointsNowhere);

    EXPECT_EQ(get(kStarPhone, kNotices + QStringLiteral("?cursor=abc")).code(), 40001);
    EXPECT_EQ(get({}, kNotices).status, 401);
    const json empty = get(kNewcomerPhone, kNotices).data();
    EXPECT_TRUE(empty["items"].empty());
    EXPECT_TRUE(empty["read_through_cursor"].is_null()) << "nothing to mark without notices";
}

// A notice of another account answers 404, just as an unknown id does, so the status does not tell
// whether that notice exists.
TEST_F(StandinNotifications, OneNoticeIsOnlyItsOwnersToRead)
{
    const json newest = get(kStarPhone, kNotices).data()["items"][0];
    const QString path = kNotices + QStringLiteral("/%1").arg(newest["id"].get<qint64>());
    const HttpResult own = get(kStarPhone, path);
    ASSERT_EQ(own.status, 200);
    // Comparing whole objects shows that the list and the single route share one shape, and that
    // fetching a notice does not turn is_read on in the answer.
    EXPECT_EQ(own.data(), newest);
    const HttpResult foreign = get(kMaplePhone, path);
    EXPECT_EQ(foreign.status, 404);
    EXPECT_EQ(foreign.code(), 40401);
    EXPECT_EQ(get(kStarPhone, kNotices + QStringLiteral("/999999")).status, 404);
}

TEST_F(StandinNotifications, MarkingByIdCountsOnlyTheAccountsOwnUnreadNoticesAndMovesTheBadge)
{
    const json items = get(kStarPhone, kNotices).data()["items"];
    std::vector<qint64> unread;
    // The list runs newest first, so read ends up as the oldest notice already read, while unread
    // keeps its newest entry at index 0.
    qint64 read = 0;
    for (const json &item : items) {
        if (item["is_read"].get<bool>())
            read = item["id"].get<qint64>();
        else
            unread.push_back(item["id"].get<qint64>());
    }
    ASSERT_EQ(unread.size(), 3u);
    const qint64 maples = get(kMaplePhone, kNotices).data()["items"][0]["id"].get<qint64>();

    // Four ids go in and one counts: the repeated id is taken once, the read notice has nothing to
    // change and Maple's notice is not the caller's. That leaves 3 - 1 = 2 unread. The ids that do
    // not count are passed over without failing the request.
    const HttpResult marked =
        markRead(kStarPhone, {{"notification_ids", {unread[0], unread[0], read, maples}}});
    ASSERT_EQ(marked.status, 200) << marked.body.toStdString();
    EXPECT_EQ(marked.data(), (json{{"marked_count", 1}, {"unread_count", 2}}));
    EXPECT_EQ(summary(kStarPhone)["system_message_unread_count"], 2);
    EXPECT_EQ(summary(kMaplePhone)["system_message_unread_count"], 1)
        << "another account's notice stays unread";
    // Read the notice again by id, since the marking answer holds counts and not the notice
    // itself.
    const json again = get(kStarPhone, kNotices + QStringLiteral("/%1").arg(unread[0])).data();
    EXPECT_TRUE(again["is_read"].get<bool>());
    EXPECT_TRUE(again["read_at"].is_string());
}

TEST_F(StandinNotifications, MarkingAllWorksOnlyThroughTheNewestNotice)
{
    // This cursor is taken before the next notice is added, which is what makes it stale for the
    // requests below.
    const std::string through = get(kStarPhone, kNotices).data()["read_through_cursor"];
    const qint64 later = addNotice(kStarPhone, "新的通知");
    // The cases below rely on a later notice having a larger id, because the cursor is an id.
    ASSERT_GT(later, std::stoll(through));

    // The cursor must name the newest notice exactly: the id from before is refused and so is
    // later + 5. The remaining rows break the shape of the body, down to an id sent as the string
    // "1" and a member the route does not know.
    const struct
    {
        const char *what;
        json body;
    } refused[] = {
        {"a cursor older than the newest", {{"all", true}, {"read_through_cursor", through}}},
        {"the stale cursor alone", {{"read_through_cursor", through}}},
        {"a cursor beyond the newest",
         {{"all", true}, {"read_through_cursor", std::to_string(later + 5)}}},
        {"a cursor that is no id", {{"all", true}, {"read_through_cursor", "x1"}}},
        {"nothing to mark", json::object()},
        {"ids that are no ids", {{"notification_ids", {"1"}}}},
        {"an unknown member", {{"all", true}, {"ids", {1}}}},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        const HttpResult answer = markRead(kStarPhone, c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.code(), 40001);
    }
    // Three seeded unread notices plus the added one make 4. A refused request that had marked
    // even one of them would show here.
    EXPECT_EQ(summary(kStarPhone)["system_message_unread_count"], 4) << "nothing was marked";

    // The list is fetched again to get a cursor that includes the added notice. With it the same
    // kind of request passes and marks all 4.
    const json fresh = get(kStarPhone, kNotices).data();
    EXPECT_EQ(fresh["read_through_cursor"], std::to_string(later));
    const HttpResult marked = markRead(
        kStarPhone, {{"all", true}, {"read_through_cursor", fresh["read_through_cursor"]}});
    ASSERT_EQ(marked.status, 200) << marked.body.toStdString();
    EXPECT_EQ(marked.data(), (json{{"marked_count", 4}, {"unread_count", 0}}));
    EXPECT_EQ(summary(kStarPhone)["system_message_unread_count"], 0);
    EXPECT_EQ(get(kStarPhone, kNotices).data()["unread_count"], 0);

    // One more notice is needed so that the request without a cursor has something to mark. All
    // notices are read by now.
    addNotice(kStarPhone, "又一条");
    const HttpResult everything = markRead(kStarPhone, {{"all", true}});
    EXPECT_EQ(everything.data(), (json{{"marked_count", 1}, {"unread_count", 0}}))
        << "all without a cursor marks everything";
}

TEST_F(StandinNotifications, AnnouncementsArePagedReadAndMarkedPerAccount)
{
    const json first = get(kStarPhone, kAnnouncements + QStringLiteral("?limit=5")).data();
    // The seed holds seven announcements for this account, so a limit of 5 splits them into 5 and
    // 2. A changed seed needs new numbers here.
    ASSERT_EQ(first["items"].size(), 5u);
    EXPECT_TRUE(first["has_more"].get<bool>());
    const json rest =
        get(kStarPhone, kAnnouncements + QStringLiteral("?limit=5&cursor=") +
                            QString::fromStdString(first["next_cursor"].get<std::string>()))
            .data();
    ASSERT_EQ(rest["items"].size(), 2u);
    EXPECT_FALSE(rest["has_more"].get<bool>());
    EXPECT_TRUE(rest["next_cursor"].is_null());
    // Index 1 of the second page is the seventh and last entry, hence the oldest.
    EXPECT_TRUE(rest["items"][1]["is_read"].get<bool>()) << "the oldest was read in the seed";
    const json newest = first["items"][0];
    EXPECT_FALSE(newest["is_read"].get<bool>());
    EXPECT_EQ(newest["announcement_type"], "activity");

    const QString path = kAnnouncements + QStringLiteral("/%1").arg(newest["id"].get<qint64>());
    const json detail = get(kStarPhone, path).data();
    EXPECT_EQ(detail["title"], newest["title"]);
    EXPECT_FALSE(detail["content"].get<std::string>().empty());
    EXPECT_EQ(detail["is_available"], true);
    EXPECT_EQ(detail["lifecycle_state"], "active");

    // The badge starts at 3 and one PUT on the newest, unread announcement brings it to 2. The
    // count before is checked so that the drop can be put down to that request.
    EXPECT_EQ(summary(kStarPhone)["announcement_unread_count"], 3);
    const HttpResult put =
        call(kStarPhone, {"PUT", path + QStringLiteral("/read"), {}, {}, {}, {}});
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    EXPECT_EQ(summary(kStarPhone)["announcement_unread_count"], 2);
    EXPECT_TRUE(get(kStarPhone, path).data()["is_read"].get<bool>());
    EXPECT_FALSE(get(kMaplePhone, path).data()["is_read"].get<bool>())
        << "read marks are per account";

    // Reading and marking both refuse an announcement that does not exist, so no read mark can be
    // left for an unknown id.
    EXPECT_EQ(get(kStarPhone, kAnnouncements + QStringLiteral("/999999")).code(), 40401);
    EXPECT_EQ(
        call(kStarPhone, {"PUT", kAnnouncements + QStringLiteral("/999999/read"), {}, {}, {}, {}})
            .status,
        404);
}

} // namespace
