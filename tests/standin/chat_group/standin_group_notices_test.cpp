/*
 * Checks two notice feeds over HTTP: the managers' list of join applications and departures, split
 * into sections, and the list of group management changes with read marks kept per account. The
 * tests share a fixture whose helpers fetch one section page or post a decision as a chosen
 * account. Many expected counts and positions rest on entries already present in the hike group
 * when a test starts, so changing that seed data shifts them. Tests that decide an application or
 * remove a member read the sections again afterwards to see where the entry now appears.
 */
#include "chat_group/group_notice_seed.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kManaged = QStringLiteral("/api/v1/me/managed-chat-group-notices");
const QString kManagement = QStringLiteral("/api/v1/me/group-management-notices");

class StandinGroupNotices : public StandinSocial
{
protected:
    // The demo constant is the IM side's group id; REST paths need the numeric id that this lookup
    // returns.
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); } // star owns, maple administers

    // Fetches one page of a section; an empty cursor means the first page. The status check is an
    // EXPECT because gtest's ASSERT macros only work in functions returning void, so after a bad
    // status the caller still runs on with whatever data came back.
    json section(const QString &phone, const char *name, const QString &cursor = {})
    {
        QString path = kManaged + QStringLiteral("?section=") + QLatin1String(name);
        if (!cursor.isEmpty())
            path += QStringLiteral("&cursor=") + cursor;
        const HttpResult result = get(phone, path);
        EXPECT_EQ(result.status, 200) << result.message();
        return result.data();
    }
    // Keeps the page's own order, so callers can compare order as well as content.
    static QList<qint64> ids(const json &page)
    {
        QList<qint64> found;
        for (const json &item : page["items"])
            found.append(item["id"].get<qint64>());
        return found;
    }
    // The key is the caller's to choose: passing the same one again repeats a request, while a
    // fresh one makes a separate attempt.
    HttpResult decide(const QString &phone, qint64 applicationId, const char *decision,
                      const QString &key)
    {
        return call(phone, {"POST",
                            QStringLiteral("/api/v1/chat-groups/%1/join-applications/%2/decisions")
                                .arg(hike())
                                .arg(applicationId),
                            json{{"decision", decision}},
                            key,
                            {},
                            {}});
    }
};

TEST_F(StandinGroupNotices, TheOwnerSeesEverySectionOfItsGroupAndOthersSeeNothing)
{
    const json pending = section(kStarPhone, "pending");
    // An ASSERT, since items[0] is read below and a const json must not be indexed past its end.
    ASSERT_EQ(pending["items"].size(), 2u);
    EXPECT_EQ(pending["total_count"], 2);
    EXPECT_EQ(pending["has_more"], false);
    EXPECT_TRUE(pending["next_cursor"].is_null());
    const json newest = pending["items"][0];
    EXPECT_EQ(newest["chat_group_name"], "周末徒步小分队");
    EXPECT_EQ(newest["request_source"], "member_invite");
    EXPECT_EQ(newest["status"], "pending");
    for (const char *key : {"id", "chat_group_id", "user_id", "nickname", "application_message",
                            "requested_by_user_id", "created_at", "occurred_at"})
        EXPECT_TRUE(newest.contains(key)) << key;

    const json processed = section(kStarPhone, "processed");
    EXPECT_EQ(processed["total_count"], 3);
    // A set drops repeats, so the three processed entries reduce to the two outcomes that occur
    // among them.
    std::set<std::string> statuses;
    for (const json &item : processed["items"])
        statuses.insert(item["status"].get<std::string>());
    EXPECT_EQ(statuses, (std::set<std::string>{"approved", "rejected"}));

    const json removed = section(kStarPhone, "removed");
    ASSERT_EQ(removed["items"].size(), 2u);
    EXPECT_EQ(removed["items"][0]["leave_source"], "management") << "newest first";
    EXPECT_EQ(removed["items"][1]["leave_source"], "主动退出");
    EXPECT_FALSE(removed["items"][0]["left_at"].is_null());

    // The administrator manages the same group; a plain member manages none.
    EXPECT_EQ(section(kMaplePhone, "pending")["total_count"], 2);
    EXPECT_EQ(section(kMomoPhone, "pending")["items"].size(), 0u);
    EXPECT_EQ(section(kMomoPhone, "removed")["total_count"], 0);
    // An unknown section name is an error, not an empty page. It goes through get directly because
    // section expects a 200.
    EXPECT_EQ(get(kStarPhone, kManaged + QStringLiteral("?section=other")).status, 400);
}

TEST_F(StandinGroupNotices, PendingApplicationsPageByTwentyWithAStableTotal)
{
    QList<qint64> applicants;
    // The index is padded to four digits, giving distinct eleven-digit numbers from 13700000000 to
    // 13700000022.
    for (int i = 0; i < 23; ++i)
        applicants.append(
            world().users.create(QStringLiteral("1370000%1").arg(i, 4, 10, QChar('0')), {}, 0).id);
    standin::seedPendingApplications(world(), hike(), applicants, clock->epochMillis());

    const json first = section(kStarPhone, "pending");
    EXPECT_EQ(first["items"].size(), 20u);
    // The 2 applications already pending plus the 23 added here make 25, which splits into pages
    // of 20 and 5. The total counts the whole section, so it is the same on both pages.
    EXPECT_EQ(first["total_count"], 25);
    // This has to stop the test on failure: without a further page, next_cursor is null and
    // reading it as a string would throw.
    ASSERT_EQ(first["has_more"], true);
    const QString cursor = QString::fromStdString(first["next_cursor"].get<std::string>());
    const json second = section(kStarPhone, "pending", cursor);
    EXPECT_EQ(second["items"].size(), 5u);
    EXPECT_EQ(second["has_more"], false);
    EXPECT_EQ(second["total_count"], 25);
    QList<qint64> all = ids(first) + ids(second);
    QList<qint64> sorted = all;
    // Descending id stands for newest first. Joining both pages before the comparison also checks
    // the order across the page boundary.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    EXPECT_EQ(all, sorted) << "newest first, nothing repeated";
}

TEST_F(StandinGroupNotices, ADecisionIsAnsweredOnceAndItsKeyRepeatsTheFirstAnswer)
{
    // Takes the older of the two pending entries, so its later place at the top of the processed
    // section comes from the time of the decision and not from the time of the application.
    const qint64 application = section(kStarPhone, "pending")["items"][1]["id"];
    const QString key = newKey();
    const HttpResult approved = decide(kStarPhone, application, "approve", key);
    ASSERT_EQ(approved.status, 200) << approved.message();
    EXPECT_EQ(approved.data()["status"], "approved");
    EXPECT_EQ(approved.data()["id"], application);
    EXPECT_FALSE(approved.data()["reviewed_at"].is_null());
    EXPECT_EQ(approved.data()["reviewed_by_user_id"], idOf(kStarPhone));

    const HttpResult repeated = decide(kStarPhone, application, "approve", key);
    EXPECT_EQ(repeated.status, 200);
    EXPECT_EQ(repeated.data(), approved.data());
    // Another manager with a new key is a genuine second decision, so it conflicts, unlike the
    // repeat above.
    const HttpResult another = decide(kMaplePhone, application, "reject", newKey());
    EXPECT_EQ(another.status, 409);
    EXPECT_EQ(another.code(), 40901);

    // One entry moved: pending falls from 2 to 1 and processed rises from 3 to 4.
    EXPECT_EQ(section(kStarPhone, "pending")["total_count"], 1);
    const json processed = section(kStarPhone, "processed");
    EXPECT_EQ(processed["total_count"], 4);
    EXPECT_EQ(processed["items"][0]["id"], application) << "the newest decision first";
    EXPECT_EQ(processed["items"][0]["occurred_at"], approved.data()["reviewed_at"]);
}

TEST_F(StandinGroupNotices, AMemberRemovedByAManagerBecomesARemovalNotice)
{
    const qint64 momo = idOf(kMomoPhone);
    // The removal must name the member's current version, which is looked up here in the member
    // list.
    const HttpResult member =
        get(kStarPhone, QStringLiteral("/api/v1/chat-groups/%1/members?role=member").arg(hike()));
    std::optional<qint64> version;
    for (const json &m : member.data()["items"]) {
        if (m["user_id"] == momo)
            version = m["version"].get<qint64>();
    }
    // Stops here if Momo was not listed, since an empty version would send the removal without
    // one.
    ASSERT_TRUE(version);
    const HttpResult removed =
        call(kStarPhone, {"DELETE",
                          QStringLiteral("/api/v1/chat-groups/%1/members/%2").arg(hike()).arg(momo),
                          std::nullopt,
                          {},
                          version,
                          {}});
    ASSERT_EQ(removed.status, 200) << removed.message();
    const json page = section(kStarPhone, "removed");
    // The two departures present at the start plus this one.
    EXPECT_EQ(page["total_count"], 3);
    EXPECT_EQ(page["items"][0]["user_id"], momo);
    EXPECT_EQ(page["items"][0]["leave_source"], "management");
    EXPECT_EQ(page["items"][0]["nickname"], "Momo");
}

TEST_F(StandinGroupNotices, ManagementNoticesPageByBeforeAndKeepTheirReadMarks)
{
    const HttpResult first = get(kStarPhone, kManagement);
    ASSERT_EQ(first.status, 200);
    const json items = first.data()["items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["action"], "member") << "newest first";
    EXPECT_EQ(items[0]["operator_name"], "星河旅人");
    EXPECT_EQ(items[0]["target_name"], "山野来信");
    EXPECT_EQ(items[0]["group_name"], "周末徒步小分队");
    EXPECT_TRUE(items[0]["read_at"].is_null());
    EXPECT_FALSE(items[2]["read_at"].is_null()) << "the oldest was read";
    EXPECT_EQ(first.data()["has_more"], false);

    const qint64 newest = items[0]["id"];
    const HttpResult older =
        get(kStarPhone, kManagement + QStringLiteral("?before=%1").arg(newest));
    // The bound is exclusive: asking for entries before the newest id leaves out that entry
    // itself.
    EXPECT_EQ(ids(older.data()), (QList<qint64>{items[1]["id"], items[2]["id"]}));

    // Sent without an idempotency key. The parameter hides the fixture's ids function inside the
    // lambda.
    const auto markRead = [&](const QString &phone, const json &ids) {
        return call(
            phone, {"POST", kManagement + QStringLiteral("/read"), json{{"ids", ids}}, {}, {}, {}});
    };
    // The id is sent as a string here and as a number in the last call below; both forms are
    // accepted.
    EXPECT_EQ(markRead(kStarPhone, json::array({std::to_string(newest)})).status, 200);
    EXPECT_FALSE(get(kStarPhone, kManagement).data()["items"][0]["read_at"].is_null());
    EXPECT_TRUE(get(kMaplePhone, kManagement).data()["items"][0]["read_at"].is_null())
        << "read marks are per account";
    EXPECT_EQ(markRead(kStarPhone, json::array({"x"})).status, 400);
    // A stranger neither sees the group's changes nor marks them.
    EXPECT_EQ(get(kShopPhone, kManagement).data()["items"].size(), 0u);
    // Marking a notice the account cannot see is not an error; the request simply counts nothing.
    EXPECT_EQ(markRead(kShopPhone, json::array({newest})).data()["marked_count"], 0);
}

} // namespace
