// A service person's history through real HTTP: the segments of the orders
// they serve with the order's state as the segment's, the stored replaced
// part, paging, and appeals: one open at a time, the reason's limits, the
// same key answered once, and nobody else's segments.
#include "app/models/companion/companion_page.h"
#include "app/models/companion_history/companion_history.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Reads, follows and appeals the segments of a service person. A row carries two states: `status`
// is the order's and `segment_status` the segment's own, and the tests pick rows by the second.
// allSegments gathers the pages into one array, byStatus points into that array, and the id found
// there goes into the detail and appeal paths. The control plays the other side, moving an order
// through its life and an appeal towards its settlement. An unsettled appeal takes away the
// `appeal` action, so the order of filing and settling matters.
const QString kHistory = QStringLiteral("/api/v1/companion/provider/history");

class StandinCompanionHistory : public StandinSocial
{
protected:
    // Every segment of `phone`, page by page (`limit` per page), and the pages.
    std::pair<json, int> allSegments(const QString &phone, int limit = 20)
    {
        json all = json::array();
        int pages = 0;
        QString path = kHistory + QStringLiteral("?limit=%1").arg(limit);
        while (true) {
            const HttpResult result = get(phone, path);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            // The status is tested first, so a failed reply is not counted as a page. The cap ends
            // a chain of cursors that never stops: on the 21st good page `pages` becomes 21 and
            // the loop leaves without adding its rows.
            if (result.status != 200 || ++pages > 20)
                break;
            for (const json &item : result.data()["items"])
                all.push_back(item);
            const json &next = result.data()["next_cursor"];
            if (next.is_null())
                break;
            // The limit is sent again with the cursor to keep the page size. The cursor is encoded
            // because it may hold characters that mean something in a query.
            path = kHistory + QStringLiteral("?limit=%1&cursor=").arg(limit) +
                   encoded(QString::fromStdString(next.get<std::string>()));
        }
        return {all, pages};
    }

    static const json *byStatus(const json &segments, const char *segmentStatus)
    {
        // Gives the first match, which is the one starting latest as the list is newest first, or
        // null if there is none. The pointer leads into `segments`, so that array must outlive it.
        for (const json &segment : segments)
            if (segment["segment_status"] == segmentStatus)
                return &segment;
        return nullptr;
    }

    HttpResult appeal(const QString &phone, const QString &segmentId, const json &body,
                      std::optional<QString> key = newKey())
    {
        // Leaving the key out gives a fresh one per call, while std::nullopt sends the request
        // without a key.
        return call(phone, {"POST", kHistory + QLatin1Char('/') + segmentId + "/appeals", body,
                            std::move(key)});
    }

    static QString idOf(const json &segment)
    {
        return QString::fromStdString(segment["id"].get<std::string>());
    }
};

TEST_F(StandinCompanionHistory, TheServicePersonSeesASegmentPerOrderServedNewestFirst)
{
    const auto [segments, pages] = allSegments(kMaplePhone);
    EXPECT_EQ(pages, 1);
    ASSERT_GE(segments.size(), 8u);
    // The times are compared as text, which agrees with time order while the server writes them in
    // one format and zone. Equal starts are allowed.
    for (size_t i = 1; i < segments.size(); ++i)
        EXPECT_GE(segments[i - 1]["start_at"].get<std::string>(),
                  segments[i]["start_at"].get<std::string>())
            << "latest start first";
    for (const json &segment : segments) {
        // Prints the whole row when a check inside the loop fails, as the index alone would not
        // say which order it was.
        SCOPED_TRACE(segment.dump());
        EXPECT_NE(segment["status"], "MATCHING") << "an open request is nobody's segment yet";
        EXPECT_FALSE(segment.contains("contact_phone")) << "never the buyer's contacts";
        // The client decodes every row.
        EXPECT_NO_THROW(companionHistoryRecord(segment));
    }

    const json *held = byStatus(segments, "held");
    // The lines below dereference the pointer, so a missing row has to stop the test here.
    ASSERT_TRUE(held);
    EXPECT_EQ((*held)["status"], "CANDIDATE_HELD");
    EXPECT_TRUE((*held)["allowed_actions"].empty()) << "a hold is nothing to appeal";

    const json *replaced = byStatus(segments, "replaced");
    ASSERT_TRUE(replaced);
    EXPECT_EQ((*replaced)["status"], "CLOSED") << "the segment's own state beside the order's";
    EXPECT_TRUE((*replaced)["service_started_at"].is_null());
    // The client's record takes the segment's state: the order says CLOSED, yet the decoded status
    // is `replaced`.
    EXPECT_EQ(companionHistoryRecord(*replaced).status, QStringLiteral("replaced"));
    // If the order also gave a row of its own beside the stored part, this count would be 2.
    EXPECT_EQ(
        std::count_if(segments.begin(), segments.end(),
                      [&](const json &s) { return s["booking_id"] == (*replaced)["booking_id"]; }),
        1)
        << "the stored part stands for the order";

    const json *completed = byStatus(segments, "completed");
    ASSERT_TRUE(completed);
    // The seeded appeal is resolved, so it does not block another. The appeal test below counts on
    // it being there and expects two after filing.
    EXPECT_EQ((*completed)["appeals"].size(), 1u);
    EXPECT_EQ((*completed)["appeals"][0]["status"], "resolved");
    EXPECT_EQ((*completed)["allowed_actions"], json::array({"appeal"}));
    EXPECT_FALSE((*completed)["service_started_at"].is_null());

    // One segment reads as the list gives it; the buyer has none.
    const HttpResult one = get(kMaplePhone, kHistory + QLatin1Char('/') + idOf(*completed));
    ASSERT_EQ(one.status, 200) << one.body.toStdString();
    EXPECT_EQ(one.data(), *completed);
    EXPECT_EQ(CompanionHistoryDetail::fromJson(one.data()).locationName,
              QStringLiteral("上海迪士尼度假区"));
    // The buyer of these orders may ask for a history and gets an empty list with 200, but a
    // segment id taken from the service person answers 404.
    const auto [buyers, buyerPages] = allSegments(kStarPhone);
    EXPECT_TRUE(buyers.empty());
    EXPECT_EQ(get(kStarPhone, kHistory + QLatin1Char('/') + idOf(*completed)).status, 404);

    // With at least 8 rows, pages of three come to 3 or more (3 + 3 + 2). Equality with the single
    // page shows that no row is lost or repeated where pages meet.
    const auto [paged, pageCount] = allSegments(kMaplePhone, 3);
    EXPECT_EQ(paged, segments) << "the same rows three at a time";
    EXPECT_GE(pageCount, 3);
    EXPECT_EQ(get(kMaplePhone, kHistory + QStringLiteral("?cursor=made-up")).status, 400);
}

TEST_F(StandinCompanionHistory, AnOrderClaimedAndServedBecomesASegmentThatFollowsIt)
{
    // A seeded request nobody has claimed yet. The segment's id is `as-` and the booking's id, so
    // its path is known before the segment exists.
    const QString newest = QStringLiteral("1012");
    const QString segmentPath = kHistory + QStringLiteral("/as-") + newest;
    EXPECT_EQ(get(kMaplePhone, segmentPath).status, 404) << "an open request is no segment";
    const auto control = [&](const QString &path, const json &body) {
        const HttpResult result =
            call({}, {"POST",
                      QStringLiteral("/control/companion/bookings/") + newest + path,
                      body,
                      {},
                      {},
                      {}});
        // Checked at each step, so a refused action shows up with its own path and not just as a
        // wrong state later on.
        EXPECT_EQ(result.status, 200) << path.toStdString() << " " << result.body.toStdString();
    };
    // A failed read gives its HTTP status as text, so a comparison shows "404" beside the expected
    // state instead of failing on a missing field.
    const auto segmentStatus = [&] {
        const HttpResult read = get(kMaplePhone, segmentPath);
        return read.status == 200 ? read.data()["segment_status"].get<std::string>()
                                  : std::to_string(read.status);
    };

    // The actions must run in this order, each from the state the one before left: held, then
    // awaiting payment, then booked.
    control(QStringLiteral("/act"), {{"action", "claim"}});
    EXPECT_EQ(segmentStatus(), "held");
    control(QStringLiteral("/act"), {{"action", "accept"}});
    EXPECT_EQ(segmentStatus(), "awaiting_payment");
    control(QStringLiteral("/pay"), json::object());
    EXPECT_EQ(segmentStatus(), "booked");
    // Start and end each take a code step first. The segment is read after the pair, so nothing is
    // claimed about its state in between.
    control(QStringLiteral("/act"), {{"action", "start_code"}});
    control(QStringLiteral("/act"), {{"action", "start"}});
    EXPECT_EQ(segmentStatus(), "in_service");
    control(QStringLiteral("/act"), {{"action", "end_code"}});
    control(QStringLiteral("/act"), {{"action", "end"}});
    control(QStringLiteral("/act"), {{"action", "confirm_complete"}});
    const HttpResult done = get(kMaplePhone, segmentPath);
    ASSERT_EQ(done.status, 200);
    EXPECT_EQ(done.data()["segment_status"], "completed");
    EXPECT_EQ(done.data()["status"], "COMPLETED");
    EXPECT_FALSE(done.data()["service_started_at"].is_null());
    EXPECT_GT(done.data()["provider_income_minor"].get<qint64>(), 0);
    EXPECT_EQ(done.data()["allowed_actions"], json::array({"appeal"}));
}

TEST_F(StandinCompanionHistory, AnAppealIsFiledOnceAndBlocksTheNextUntilSettled)
{
    const auto [segments, pages] = allSegments(kMaplePhone);
    const json *completed = byStatus(segments, "completed");
    ASSERT_TRUE(completed);
    const QString id = idOf(*completed);

    const QString key = newKey();
    // The spaces around the reason are there on purpose: the stored text is expected without them.
    const json body = {{"reason", "  结算少了停车费  "}};
    const HttpResult filed = appeal(kMaplePhone, id, body, key);
    ASSERT_EQ(filed.status, 200) << filed.body.toStdString();
    // An appeal is open by now, so the same body under a new key would be refused with 409. The
    // 200 therefore comes from the key.
    const HttpResult again = appeal(kMaplePhone, id, body, key);
    EXPECT_EQ(again.status, 200) << "the same key gets the first answer";
    EXPECT_EQ(again.data(), filed.data());

    const HttpResult after = get(kMaplePhone, kHistory + QLatin1Char('/') + id);
    ASSERT_EQ(after.status, 200);
    // One seeded appeal plus the new one. Had the repeat filed again there would be three.
    ASSERT_EQ(after.data()["appeals"].size(), 2u) << "filed once";
    EXPECT_EQ(after.data()["appeals"][0]["status"], "open") << "the latest first";
    EXPECT_EQ(after.data()["appeals"][0]["reason"], "结算少了停车费");
    EXPECT_TRUE(after.data()["allowed_actions"].empty());
    EXPECT_TRUE(CompanionHistoryDetail::fromJson(after.data()).hasOpenAppeal());

    // This call gets a new key, so it counts as another appeal and meets the open one.
    const HttpResult second = appeal(kMaplePhone, id, {{"reason", "另一个问题"}});
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.code(), 40901);

    // The platform moves it on: in review it still blocks, settled it does not.
    const QString appealId = QString::fromStdString(filed.data()["id"].get<std::string>());
    // Returns the reply unchecked, because some of the calls below are meant to be refused.
    const auto settle = [&](const json &change) {
        return call({}, {"POST",
                         QStringLiteral("/control/companion/history-appeals/") + appealId,
                         change,
                         {},
                         {},
                         {}});
    };
    ASSERT_EQ(settle({{"status", "review_pending"}}).status, 200);
    EXPECT_EQ(appeal(kMaplePhone, id, {{"reason", "另一个问题"}}).code(), 40901);
    // An appeal in review cannot be set back to open, and a status that is a number or absent is
    // refused too. The appeal stays in review, so the resolution below still applies.
    for (const json &refused : {json{{"status", "open"}}, json{{"status", 3}}, json::object()})
        EXPECT_EQ(settle(refused).status, 400) << refused.dump();
    EXPECT_EQ(call({}, {"POST",
                        QStringLiteral("/control/companion/history-appeals/ha-404"),
                        json{{"status", "closed"}},
                        {},
                        {},
                        {}})
                  .status,
              404);
    ASSERT_EQ(settle({{"status", "resolved"}, {"resolution", "已补发停车费"}}).status, 200);
    const HttpResult settled = get(kMaplePhone, kHistory + QLatin1Char('/') + id);
    EXPECT_EQ(settled.data()["appeals"][0]["resolution"], "已补发停车费");
    EXPECT_EQ(settled.data()["allowed_actions"], json::array({"appeal"}));
    // The same words that were refused twice are accepted now, so the open appeal was what blocked
    // them.
    EXPECT_EQ(appeal(kMaplePhone, id, {{"reason", "另一个问题"}}).status, 200);
}

TEST_F(StandinCompanionHistory, RefusedAppealsLeaveNothingBehind)
{
    const auto [segments, pages] = allSegments(kMaplePhone);
    const json *replaced = byStatus(segments, "replaced");
    const json *held = byStatus(segments, "held");
    // The replaced segment has no appeals yet, so one left behind by a refusal would show at the
    // end. The held one serves the case of a segment that cannot be appealed.
    ASSERT_TRUE(replaced && held);
    const QString id = idOf(*replaced);

    struct Case
    {
        const char *name;
        QString phone;
        QString segment;
        json body;
        int status;
        // The code tells apart refusals that share a status: a hold gives 40903 and an appeal
        // already open 40901, both under 409.
        long long code;
    };
    // This character takes three bytes in UTF-8. The 1900 accepted at the end are 5700 bytes and
    // the 1901 refused here 5703, so the limit counts characters and not bytes.
    const QString tooLong(1901, QChar(0x6587));
    const std::vector<Case> cases{
        {"blank reason", kMaplePhone, id, {{"reason", "   "}}, 400, 40001},
        {"no reason", kMaplePhone, id, json::object(), 400, 40001},
        {"reason not text", kMaplePhone, id, {{"reason", 12}}, 400, 40001},
        {"1901 characters", kMaplePhone, id, {{"reason", tooLong.toStdString()}}, 400, 40001},
        {"a hold", kMaplePhone, idOf(*held), {{"reason", "占位问题"}}, 409, 40903},
        {"unknown segment",
         kMaplePhone,
         QStringLiteral("as-999999"),
         {{"reason", "x"}},
         404,
         40401},
        {"someone else's", kStarPhone, id, {{"reason", "x"}}, 404, 40401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh key, so none of them can receive the stored answer of another.
        const HttpResult refused = appeal(c.phone, c.segment, c.body);
        EXPECT_EQ(refused.status, c.status) << refused.body.toStdString();
        EXPECT_EQ(refused.code(), c.code);
    }
    EXPECT_NE(appeal(kMaplePhone, id, {{"reason", "x"}}, std::nullopt).status, 200)
        << "an appeal needs its key";
    const HttpResult unchanged = get(kMaplePhone, kHistory + QLatin1Char('/') + id);
    // The longest appeal below depends on this as well: an appeal left open by a refused case
    // would turn it into a 409.
    EXPECT_TRUE(unchanged.data()["appeals"].empty());

    // 1900 characters are taken.
    const HttpResult longest =
        appeal(kMaplePhone, id, {{"reason", QString(1900, QChar(0x6587)).toStdString()}});
    EXPECT_EQ(longest.status, 200) << longest.body.toStdString();
}

} // namespace
