// The service person's schedule through real HTTP: the month of entries
// (declared ranges, held slots, the slots of own orders) in pages, declaring
// and removing a range, what is refused, and claims kept to declared days.
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kV1 = QStringLiteral("/api/v1/companion");
// The calendar is read on this base, while declaring, removing and claiming go through v1.
const QString kV2 = QStringLiteral("/api/v2/companion");
const QString kServicePhone = QStringLiteral("13800000004");

// The virtual clock starts at 2026-01-01 08:00 Beijing time: January is the
// current month, February the next, with its seeded holds.
const QString kJanuary =
    QStringLiteral("?from=2025-12-31T16:00:00.000Z&to=2026-01-31T16:00:00.000Z");
// The bounds are Beijing midnights written in UTC: 16:00Z on 31 January is 00:00 on 1 February at
// +08:00. It starts exactly where kJanuary ends, so the two months leave no gap.
const QString kFebruary =
    QStringLiteral("?from=2026-01-31T16:00:00.000Z&to=2026-02-28T16:00:00.000Z");

class StandinCompanionCalendar : public StandinSocial
{
protected:
    // Hands back the raw result without checking it, so that the same helper serves the refusals
    // as well as the good reads.
    HttpResult calendar(const QString &phone, const QString &query)
    {
        return get(phone, kV2 + QStringLiteral("/provider/calendar") + query);
    }
    // Every entry of the range, following the cursor.
    json everything(const QString &query)
    {
        json all = json::array();
        QString cursor;
        // Each round repeats the range and adds the cursor with "&", as the query already starts
        // with "?". Ten rounds are the ceiling, so a cursor that never ends cannot hang the test.
        for (int page = 0; page < 10; ++page) {
            const HttpResult result =
                calendar(kServicePhone,
                         query + (cursor.isEmpty() ? QString()
                                                   : QStringLiteral("&cursor=") + encoded(cursor)));
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            for (const json &item : result.data()["items"])
                all.push_back(item);
            // Anything but a string, such as null on the last page, ends the walk.
            if (!result.data()["next_cursor"].is_string())
                break;
            cursor = QString::fromStdString(result.data()["next_cursor"].get<std::string>());
        }
        return all;
    }
    // The default argument is evaluated at each call, so every declaration gets a fresh key unless
    // the caller passes one.
    HttpResult declare(const json &body, const QString &phone = kServicePhone,
                       const QString &key = newKey())
    {
        return call(
            phone,
            {"POST", kV1 + QStringLiteral("/provider/calendar/date-ranges"), body, key, {}, {}});
    }
    // The version travels in the body of the DELETE. A caller that wants to repeat a request
    // passes the key of the first one; otherwise each call counts as a new write.
    HttpResult remove(const QString &id, const json &body, const QString &key = newKey())
    {
        return call(
            kServicePhone,
            {"DELETE", kV1 + QStringLiteral("/provider/calendar/") + id, body, key, {}, {}});
    }
    // Returns a copy, so it may be used on a temporary list. An id that is not listed gives a null
    // value, which the tests check with is_null().
    static json withId(const json &items, const std::string &id)
    {
        for (const json &item : items)
            if (item["id"] == id)
                return item;
        return json();
    }
    json control(const QString &path, const json &body)
    {
        const HttpResult result =
            call({}, {"POST", QStringLiteral("/control/companion") + path, body, {}, {}, {}});
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }
    // A new demand of the buyer `days` ahead, as the service person sees it.
    json publishedDemand(int days)
    {
        // The control answer is used only for the id; the demand is then read as the service
        // person, which supplies the version that claim() has to send. Days count from the clock's
        // 1 January, so 3 gives 4 January and 10 gives 11 January.
        const json made = control(QStringLiteral("/demands"), {{"days", days}});
        const HttpResult read =
            get(kServicePhone, kV1 + QStringLiteral("/open-requests/") +
                                   QString::fromStdString(made["id"].get<std::string>()));
        EXPECT_EQ(read.status, 200);
        return read.data();
    }
    // Sends the version the order had when it was read, so the order passed in should come from a
    // fresh read.
    HttpResult claim(const json &order)
    {
        return call(kServicePhone,
                    {"POST",
                     kV1 + QStringLiteral("/bookings/%1/claim")
                               .arg(QString::fromStdString(order["id"].get<std::string>())),
                     json{{"expected_version", order["version"]}},
                     newKey(),
                     {},
                     {}});
    }
};

TEST_F(StandinCompanionCalendar, TheNextMonthHoldsMoreThanAPageOfPlatformHolds)
{
    const HttpResult first = calendar(kServicePhone, kFebruary);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    // 28 days with two holds each make 56 entries: 50 on the first page, which therefore has a
    // cursor, and 6 on the next.
    EXPECT_EQ(first.data()["items"].size(), 50u);
    ASSERT_TRUE(first.data()["next_cursor"].is_string());
    const json all = everything(kFebruary);
    ASSERT_EQ(all.size(), 56u); // two a day in February 2026
    // An empty string sorts before any other, so the first entry passes. Comparing text is enough
    // for the rest because UTC times in one fixed format sort as the times themselves do.
    QString previous;
    for (const json &item : all) {
        EXPECT_EQ(item["kind"], "locked");
        EXPECT_EQ(item["product_title"], "");
        EXPECT_TRUE(item["booking_id"].is_null());
        const QString start = QString::fromStdString(item["start_at"].get<std::string>());
        EXPECT_LE(previous, start) << "by start";
        previous = start;
    }
    // The first hold: 1 February 12:00 Beijing time.
    EXPECT_EQ(all[0]["start_at"], "2026-02-01T04:00:00Z");
    // 04:00Z is 12:00 in Beijing, so the hold lasts one hour.
    EXPECT_EQ(all[0]["end_at"], "2026-02-01T05:00:00Z");
}

TEST_F(StandinCompanionCalendar, ADeclaredRangeCoversWholeBeijingDaysAndIsRemovedByVersion)
{
    const HttpResult added = declare({{"start_date", "2026-01-03"}, {"end_date", "2026-01-05"}});
    ASSERT_EQ(added.status, 200) << added.body.toStdString();
    const json range = added.data();
    EXPECT_EQ(range["kind"], "available");
    EXPECT_EQ(range["version"], 1);
    // 3 January 00:00 at +08:00 is 16:00Z on the day before. The end day counts in full, so the
    // range closes at 00:00 on 6 January, 16:00Z on the 5th: three days in all.
    EXPECT_EQ(range["start_at"], "2026-01-02T16:00:00Z");
    EXPECT_EQ(range["end_at"], "2026-01-05T16:00:00Z") << "the day after the end, exclusive";
    const std::string id = range["id"].get<std::string>();

    const json january = everything(kJanuary);
    // The whole entry is compared, so the answer to the declaration and the later listing must
    // agree in each field.
    EXPECT_EQ(withId(january, id), range);
    // The service person's own booked order holds its slot with its title.
    bool reserved = false;
    for (const json &item : january)
        if (item["kind"] == "reserved") {
            reserved = true;
            EXPECT_TRUE(item["booking_id"].is_string());
            EXPECT_NE(item["product_title"], "");
        }
    EXPECT_TRUE(reserved);
    // Outside the query's range it is not listed.
    EXPECT_TRUE(withId(everything(kFebruary), id).is_null());

    const QString entry = QString::fromStdString(id);
    // The refusals run before the real removal and must leave the entry as it was: version 1 still
    // has to match below. A wrong version and a missing one have different codes.
    EXPECT_EQ(remove(entry, {{"expected_version", 2}}).code(), 40904);
    EXPECT_EQ(remove(entry, json::object()).code(), 40001);
    // Built by hand because remove() always puts a key in the request.
    EXPECT_EQ(call(kServicePhone, {"DELETE",
                                   kV1 + QStringLiteral("/provider/calendar/") + entry,
                                   json{{"expected_version", 1}},
                                   std::nullopt,
                                   {},
                                   {}})
                  .code(),
              40001)
        << "a write without a key";
    const QString key = newKey();
    const HttpResult removed = remove(entry, {{"expected_version", 1}}, key);
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    // The entry is already gone by now, so the 200 can only come from the stored first result. The
    // same request with a new key, further down, gets the 404.
    const HttpResult again = remove(entry, {{"expected_version", 1}}, key);
    EXPECT_EQ(again.status, 200) << "the same key answers the first result";
    EXPECT_EQ(again.data(), removed.data());
    EXPECT_TRUE(withId(everything(kJanuary), id).is_null());
    EXPECT_EQ(remove(entry, {{"expected_version", 1}}).status, 404);
}

TEST_F(StandinCompanionCalendar, HeldSlotsAndOtherPeoplesRangesCannotBeRemoved)
{
    const json january = everything(kJanuary);
    json booked;
    for (const json &item : january)
        if (item["kind"] == "reserved")
            booked = item;
    // Without a reserved entry there would be no id to read, and the refusal below would prove
    // nothing.
    ASSERT_FALSE(booked.is_null());
    // The entry's own current version is sent, so the refusal is due to its kind and not to a
    // version conflict.
    EXPECT_EQ(remove(QString::fromStdString(booked["id"].get<std::string>()),
                     {{"expected_version", booked["version"]}})
                  .code(),
              40901);
    const json hold = everything(kFebruary)[0];
    EXPECT_EQ(
        remove(QString::fromStdString(hold["id"].get<std::string>()), {{"expected_version", 1}})
            .code(),
        40901);

    // A range of another approved service person is not the caller's.
    control(QStringLiteral("/provider-review"), {{"phone", "13800000001"}, {"status", "approved"}});
    // The approval just above is needed first: an account that is not approved gets a 403 when it
    // declares a range.
    const HttpResult other =
        declare({{"start_date", "2026-01-03"}, {"end_date", "2026-01-03"}}, kStarPhone);
    ASSERT_EQ(other.status, 200) << other.body.toStdString();
    // The id exists and the version is right, yet the answer is the same 404 as for an entry that
    // is no longer there.
    EXPECT_EQ(remove(QString::fromStdString(other.data()["id"].get<std::string>()),
                     {{"expected_version", 1}})
                  .status,
              404);
}

TEST_F(StandinCompanionCalendar, RefusedRangesAndQueriesLeaveNothingBehind)
{
    struct Case
    {
        const char *what;
        json body;
    };
    // Each case breaks one rule. For the last, today is 1 January 2026 and 365 days on is 1
    // January 2027, so an end on 2 January is one day too far, even though its start is allowed.
    const Case cases[] = {
        {"no end", {{"start_date", "2026-01-03"}}},
        {"not a date", {{"start_date", "2026-1-3"}, {"end_date", "2026-01-05"}}},
        {"no such day", {{"start_date", "2026-02-30"}, {"end_date", "2026-03-01"}}},
        {"a number", {{"start_date", 20260103}, {"end_date", "2026-01-05"}}},
        {"end before start", {{"start_date", "2026-01-05"}, {"end_date", "2026-01-04"}}},
        {"before today", {{"start_date", "2025-12-31"}, {"end_date", "2026-01-02"}}},
        {"after today + 365", {{"start_date", "2026-12-30"}, {"end_date", "2027-01-02"}}},
    };
    // The label is printed with a failure, since all cases expect the same status and code.
    for (const Case &c : cases) {
        const HttpResult result = declare(c.body);
        EXPECT_EQ(result.status, 400) << c.what;
        EXPECT_EQ(result.code(), 40001) << c.what;
    }
    // The last selectable day is today + 365.
    EXPECT_EQ(declare({{"start_date", "2027-01-01"}, {"end_date", "2027-01-01"}}).status, 200);
    // Several refused ranges touch January, so an "available" entry here would mean that one was
    // stored after all. The one accepted declaration lies in January 2027, outside this query.
    for (const json &item : everything(kJanuary))
        EXPECT_NE(item["kind"], "available");

    // In turn: no start, a range of zero length, a start without a time zone, and a span of four
    // months.
    for (const QString &query :
         {QStringLiteral("?to=2026-01-31T16:00:00.000Z"),
          QStringLiteral("?from=2026-01-31T16:00:00.000Z&to=2026-01-31T16:00:00.000Z"),
          QStringLiteral("?from=2026-01-01T00:00:00&to=2026-01-31T16:00:00.000Z"),
          QStringLiteral("?from=2025-12-31T16:00:00.000Z&to=2026-04-30T16:00:00.000Z")})
        EXPECT_EQ(calendar(kServicePhone, query).code(), 40001) << query.toStdString();

    // Only an approved service person keeps a schedule.
    EXPECT_EQ(calendar(kStarPhone, kJanuary).status, 403);
    // The same dates are accepted from the approved person in another test, so the 403 concerns
    // the account and not the range.
    EXPECT_EQ(
        declare({{"start_date", "2026-01-03"}, {"end_date", "2026-01-05"}}, kStarPhone).status,
        403);
}

TEST_F(StandinCompanionCalendar, OnceRangesExistOnlyDeclaredDaysCanBeClaimed)
{
    // Nothing declared: any day.
    const json anyDay = publishedDemand(3);
    ASSERT_EQ(claim(anyDay).status, 200);

    // From here on the schedule has a declared range, and that alone changes which claims are
    // accepted: the earlier claim for 4 January went through with none.
    ASSERT_EQ(declare({{"start_date", "2026-01-10"}, {"end_date", "2026-01-12"}}).status, 200);
    const json outside = publishedDemand(4); // 5 January
    const HttpResult refused = claim(outside);
    EXPECT_EQ(refused.status, 409);
    // The refusal carries the same code as removing a held slot, so a client cannot tell the two
    // apart by the code alone.
    EXPECT_EQ(refused.code(), 40901);
    const json inside = publishedDemand(10); // 11 January
    // 11 January lies within the declared 10 to 12, so the claim goes through although the one
    // before it was refused.
    ASSERT_EQ(claim(inside).status, 200);

    // A claimed order appears in the calendar under an id made of "booking-" and the order's own
    // id, which is how its slot is found here.
    const json slot = withId(everything(kJanuary), "booking-" + inside["id"].get<std::string>());
    ASSERT_FALSE(slot.is_null());
    EXPECT_EQ(slot["kind"], "reserved");
    EXPECT_EQ(slot["booking_id"], inside["id"]);
    // Compared as text, so both reads must write the time in the same form as well as mean the
    // same moment.
    EXPECT_EQ(slot["start_at"], inside["start_at"]);
}

} // namespace
