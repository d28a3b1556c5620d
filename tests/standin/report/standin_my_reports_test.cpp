// The reporter's side of reports through real HTTP: the own list and records
// only, the seeded statuses, a new report appearing, and the test control
// deciding a report or refusing the list.
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kReports = QStringLiteral("/api/v1/me/reports");

// Adds the steps these tests share: calling the control, reading a whole list page by page and
// filing a report on a post.
class StandinMyReports : public StandinSocial
{
protected:
    // The first argument stays empty because a control request is made for no account; where one
    // is meant, its phone is in the path or the body.
    HttpResult control(const QByteArray &method, const QString &path, const json &body)
    {
        return call({}, {method, path, body, {}, {}, {}});
    }

    // Every page of the account's list, following the cursors.
    QList<json> allReports(const QString &phone, int limit)
    {
        QList<json> items;
        QString cursor;
        for (int page = 0; page < 20; ++page) {
            QString path = kReports + QStringLiteral("?limit=%1").arg(limit);
            // The first request goes without a cursor. Later ones encode it, as its characters
            // need not be fit for a URL.
            if (!cursor.isEmpty())
                path += QStringLiteral("&cursor=") + encoded(cursor);
            const HttpResult result = get(phone, path);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            const json data = result.data();
            for (const json &item : data["items"])
                items.append(item);
            if (!data["has_more"].get<bool>())
                break;
            // Read only when more pages follow, so the last page need not have a cursor.
            cursor = QString::fromStdString(data["next_cursor"].get<std::string>());
        }
        return items;
    }

    qint64 fileReport(const QString &phone, qint64 postId)
    {
        const HttpResult filed =
            call(phone, {"POST",
                         "/api/v1/reports",
                         json{{"target_type", "post"}, {"target_id", postId}, {"reason_code", "spam"}},
                         newKey(),
                         {},
                         {}});
        // A failed ASSERT returns without a value, which a function with a result does not allow,
        // hence EXPECT here.
        EXPECT_EQ(filed.status, 200) << filed.body.toStdString();
        return filed.data()["id"].get<qint64>();
    }
};

TEST_F(StandinMyReports, TheSeededListHoldsEveryStatusNewestFirstAcrossPages)
{
    // Five reports at two per page take three requests (2, 2, 1), so the cursor is followed twice.
    const QList<json> items = allReports(kStarPhone, 2);
    // Must stop the test on a wrong count, because fixed places in the list are read below.
    ASSERT_EQ(items.size(), 5);
    QStringList statuses;
    for (qsizetype i = 0; i < items.size(); ++i) {
        statuses.append(QString::fromStdString(items[i]["status"].get<std::string>()));
        // Strictly falling ids prove the order and also rule out a report that shows up on two
        // pages.
        if (i > 0) {
            EXPECT_LT(items[i]["id"].get<qint64>(), items[i - 1]["id"].get<qint64>());
        }
        EXPECT_TRUE(items[i]["created_at"].is_string());
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(statuses, (QStringList{"pending", "processing", "accepted", "rejected", "closed"}));
    const json &accepted = items[2];
    EXPECT_FALSE(accepted["decision_reason_note"].get<std::string>().empty());
    EXPECT_TRUE(accepted["handled_at"].is_string());
    EXPECT_TRUE(items[0]["handled_at"].is_null()) << "a pending report is not handled yet";

    EXPECT_TRUE(get(kNewcomerPhone, kReports).data()["items"].empty());
}

TEST_F(StandinMyReports, ARecordIsReadOnlyByItsReporter)
{
    // The first item is the newest, which the seeded order makes the pending one.
    const qint64 id = allReports(kStarPhone, 20).first()["id"].get<qint64>();
    const HttpResult own = get(kStarPhone, kReports + QStringLiteral("/%1").arg(id));
    ASSERT_EQ(own.status, 200) << own.body.toStdString();
    EXPECT_EQ(own.data()["id"], id);
    EXPECT_EQ(own.data()["status"], "pending");

    // Somebody else's report looks just like one that does not exist: both give 404. An id that is
    // no number and a cursor the server did not issue are malformed and give 400.
    EXPECT_EQ(get(kMaplePhone, kReports + QStringLiteral("/%1").arg(id)).status, 404);
    EXPECT_EQ(get(kStarPhone, kReports + QStringLiteral("/987654")).status, 404);
    EXPECT_EQ(get(kStarPhone, kReports + QStringLiteral("/abc")).status, 400);
    EXPECT_EQ(get(kStarPhone, kReports + QStringLiteral("?cursor=made-up")).status, 400);
}

TEST_F(StandinMyReports, ANewReportAppearsAndTheControlDecidesIt)
{
    // Takes an existing post from the world, so that the report has a real target.
    const qint64 post = world().content.posts.discovery({}, 1).items.first().id;
    const qint64 id = fileReport(kMaplePhone, post);
    const QList<json> before = allReports(kMaplePhone, 20);
    // This account starts without reports, so the new one is alone in the list.
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first()["id"], id);
    EXPECT_EQ(before.first()["status"], "pending");

    // The control finds the same report by the reporter's phone.
    const HttpResult listed =
        call({}, {"GET", QStringLiteral("/control/reports?phone=") + kMaplePhone, {}, {}, {}, {}});
    ASSERT_EQ(listed.status, 200) << listed.body.toStdString();
    EXPECT_EQ(listed.data()["items"][0]["id"], id);
    EXPECT_EQ(listed.data()["items"][0]["target_id"], post);

    const QString decision = QStringLiteral("/control/reports/%1/decision").arg(id);
    ASSERT_EQ(control("POST", decision, json{{"status", "accepted"}, {"note", "已处理"}}).status, 200);
    // Read again as the reporter, to show that the status, the note and the time of handling reach
    // that side.
    const json decided = get(kMaplePhone, kReports + QStringLiteral("/%1").arg(id)).data();
    EXPECT_EQ(decided["status"], "accepted");
    EXPECT_EQ(decided["decision_reason_note"], "已处理");
    EXPECT_TRUE(decided["handled_at"].is_string());

    // The report exists, so the unknown status is what gets the 400; a valid status for an unknown
    // report gives 404.
    EXPECT_EQ(control("POST", decision, json{{"status", "lost"}}).status, 400);
    EXPECT_EQ(control("POST", QStringLiteral("/control/reports/987654/decision"),
                      json{{"status", "closed"}})
                  .status,
              404);
}

TEST_F(StandinMyReports, TheControlMakesTheListRefuseUntilLifted)
{
    // The refusal is kept per account and stays until it is lifted, so the order of the steps
    // below matters.
    const QString refusal = QStringLiteral("/control/reports/list-refusal");
    ASSERT_EQ(control("PUT", refusal, json{{"phone", kStarPhone.toStdString()}, {"status", 403}})
                  .status,
              200);
    const HttpResult refused = get(kStarPhone, kReports);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(get(kMaplePhone, kReports).status, 200) << "only the named account";

    // The control turns this status down itself, with a 400; not every number can be set as a
    // refusal.
    EXPECT_EQ(control("PUT", refusal, json{{"phone", kStarPhone.toStdString()}, {"status", 500}})
                  .status,
              400);
    // A null status lifts the refusal, and the list answers again.
    ASSERT_EQ(control("PUT", refusal, json{{"phone", kStarPhone.toStdString()}, {"status", nullptr}})
                  .status,
              200);
    EXPECT_EQ(get(kStarPhone, kReports).status, 200);
}

TEST_F(StandinMyReports, BothDemoAccountsTakePartInModeration)
{
    for (const QString &phone : {kStarPhone, kNewcomerPhone}) {
        const HttpResult read = get(phone, QStringLiteral("/api/v1/me/moderation-capabilities"));
        ASSERT_EQ(read.status, 200) << read.body.toStdString();
        // The phone in the message tells which account of the loop failed.
        EXPECT_EQ(read.data()["enabled"], true) << phone.toStdString();
    }
}

} // namespace
