// The service person's side of the marketplace through real HTTP: the own
// profile, the application and its review, the versioned accepting switch,
// the workbench counts, and the open requests (paged, by Beijing date,
// without what only a booked service person may read).
#include "tests/standin/standin_social_fixture.h"

#include <QDateTime>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Both versions are needed: profile() reads v2, while the writes and the open requests go through
// v1.
const QString kV1 = QStringLiteral("/api/v1/companion");
const QString kV2 = QStringLiteral("/api/v2/companion");
const QString kServicePhone = QStringLiteral("13800000004");
const QString kNewcomerPhone = QStringLiteral("13800000002");

// Gives the tests the two sides they need: people acting over REST through post() and the control
// standing in for the review and the buyers' demands. Most tests pair the approved service person
// with a newcomer who has no application yet, so the same route can be checked for both.
class StandinCompanionProvider : public StandinSocial
{
protected:
    // The status check is an EXPECT, so a failure is recorded and the body is still returned. Each
    // call is a fresh request; a stored result does not follow later changes.
    json profile(const QString &phone)
    {
        const HttpResult result = get(phone, kV2 + QStringLiteral("/provider/profile"));
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }
    HttpResult post(const QString &phone, const QString &path, const json &body,
                    const QString &key = newKey())
    {
        return call(phone, {"POST", kV1 + path, body, key, {}, {}});
    }
    // Takes the method because the control uses both POST and PUT here. No phone and no key are
    // sent.
    HttpResult control(const QByteArray &method, const QString &path, const json &body)
    {
        return call({}, {method, QStringLiteral("/control/companion") + path, body, {}, {}, {}});
    }
    // `query` must bring its own question mark. Since this helper expects 200, tests of a refused
    // query or caller use get() directly.
    json openRequests(const QString &query = {})
    {
        const HttpResult result =
            get(kServicePhone, kV1 + QStringLiteral("/open-requests") + query);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }
    // Keeps the order of the page and looks at that page alone; an id missing here may still be on
    // the next one.
    static QStringList ids(const json &page)
    {
        QStringList out;
        for (const json &item : page["items"])
            out.append(QString::fromStdString(item["id"].get<std::string>()));
        return out;
    }
    // A complete application that is accepted as it stands. The refusal cases change one field of
    // it at a time, so each refusal has a single cause.
    static json application()
    {
        return {{"real_name", "周小满"},
                {"identity_reference", "MAT-2026-0042"},
                {"introduction", "熟悉上海各大乐园"},
                {"languages", "普通话,英语"}};
    }
    // The Beijing date of an ISO instant.
    static QString beijingDate(const json &instant)
    {
        // The instant is brought to UTC first, so an offset in the text is not counted twice, then
        // moved by eight hours before the date is cut off. 2026-02-01T17:30:00Z becomes 01:30 on
        // the next day and gives "2026-02-02". Text that does not parse gives an empty string.
        return QDateTime::fromString(QString::fromStdString(instant.get<std::string>()),
                                     Qt::ISODateWithMs)
            .toUTC()
            .addSecs(8 * 3600)
            .date()
            .toString(Qt::ISODate);
    }
};

TEST_F(StandinCompanionProvider, TheApprovedServicePersonAndTheNewcomer)
{
    // An approved record already carries a version, which the accepting switch needs as its
    // expected_version.
    const json approved = profile(kServicePhone);
    EXPECT_EQ(approved["status"], "approved");
    EXPECT_EQ(approved["display_name"], "小周");
    EXPECT_EQ(approved["accepting_orders"], true);
    EXPECT_EQ(approved["qualification_mode"], "permanent");
    EXPECT_TRUE(approved["version"].is_number_integer());

    const json newcomer = profile(kNewcomerPhone);
    EXPECT_EQ(newcomer["status"], "none");
    EXPECT_EQ(newcomer["accepting_orders"], false);
    // v1 answers the same record.
    EXPECT_EQ(get(kNewcomerPhone, kV1 + QStringLiteral("/provider/profile")).data()["status"],
              "none");
}

// Walks one newcomer through none, pending, rejected, pending again and approved. The steps build
// on each other, so those that change the status are ASSERTs: without them the later checks would
// mean nothing.
TEST_F(StandinCompanionProvider, AnApplicationIsCheckedReviewedAndMayBeMadeAgainAfterRejection)
{
    struct Case
    {
        const char *field;
        json value;
    };
    // A null value marks a field to be left out of the body rather than sent as null. The others
    // are sent as they stand: blank text, 1001 characters where 1000 are allowed, and a number in
    // place of text.
    const Case refused[] = {
        {"real_name", "   "},
        {"identity_reference", nullptr},
        {"introduction", std::string(1001, 'a')},
        {"languages", 42},
    };
    for (const Case &c : refused) {
        json body = application();
        if (c.value.is_null())
            body.erase(c.field);
        else
            body[c.field] = c.value;
        const HttpResult result =
            post(kNewcomerPhone, QStringLiteral("/provider/applications"), body);
        EXPECT_EQ(result.status, 400) << c.field << " " << result.body.toStdString();
    }
    // None of the refused bodies may have opened an application, or the valid one below would meet
    // a pending record and be refused with 409.
    EXPECT_EQ(profile(kNewcomerPhone)["status"], "none");

    // 1000 characters of introduction is still within the limit.
    json full = application();
    full["introduction"] = std::string(1000, 'a');
    ASSERT_EQ(post(kNewcomerPhone, QStringLiteral("/provider/applications"), full).status, 200);
    EXPECT_EQ(profile(kNewcomerPhone)["status"], "pending");
    // The general status route must agree with the profile, since it reports the same application
    // under another name.
    EXPECT_EQ(
        get(kNewcomerPhone, QStringLiteral("/api/v1/companion/status")).data()["provider_status"],
        "pending");
    // Pending: a second application is refused.
    EXPECT_EQ(post(kNewcomerPhone, QStringLiteral("/provider/applications"), application()).status,
              409);

    ASSERT_EQ(control("POST", QStringLiteral("/provider-review"),
                      {{"phone", kNewcomerPhone.toStdString()},
                       {"status", "rejected"},
                       {"review_note", "材料编号无法核验"}})
                  .status,
              200);
    // The note given to the control as review_note comes back to the applicant as review_reason.
    const json rejected = profile(kNewcomerPhone);
    EXPECT_EQ(rejected["status"], "rejected");
    EXPECT_EQ(rejected["review_reason"], "材料编号无法核验");
    ASSERT_EQ(post(kNewcomerPhone, QStringLiteral("/provider/applications"), application()).status,
              200);
    // Applying again clears the old reason, so a pending application does not show why the
    // previous one failed.
    EXPECT_EQ(profile(kNewcomerPhone)["review_reason"], "");

    ASSERT_EQ(control("POST", QStringLiteral("/provider-review"),
                      {{"phone", kNewcomerPhone.toStdString()}, {"status", "approved"}})
                  .status,
              200);
    // Approval takes the display name from the application's real_name and turns accepting on
    // without a separate switch request.
    const json approved = profile(kNewcomerPhone);
    EXPECT_EQ(approved["status"], "approved");
    EXPECT_EQ(approved["display_name"], "周小满");
    EXPECT_EQ(approved["accepting_orders"], true);
    // The route is open once the person is approved; the last check of the open-request test shows
    // the 403 a newcomer gets there.
    EXPECT_EQ(get(kNewcomerPhone, kV1 + QStringLiteral("/open-requests")).status, 200);
}

TEST_F(StandinCompanionProvider, TheAcceptingSwitchNeedsTheCurrentVersion)
{
    const json before = profile(kServicePhone);
    // The version is read at run time and the stale one derived from it, so the test does not
    // depend on what the seed starts with. If the record is at 3, the first request claims 2 and
    // is refused.
    const qint64 version = before["version"].get<qint64>();
    const HttpResult stale = post(kServicePhone, QStringLiteral("/provider/availability"),
                                  {{"accepting_orders", false}, {"expected_version", version - 1}});
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.code(), 40904);
    // The version is right this time, so the 400 is due to "no" being text instead of a boolean.
    EXPECT_EQ(post(kServicePhone, QStringLiteral("/provider/availability"),
                   {{"accepting_orders", "no"}, {"expected_version", version}})
                  .status,
              400);
    EXPECT_EQ(profile(kServicePhone)["accepting_orders"], true);

    // Uses the version read at the start. That it still fits shows that neither refused request
    // moved it; the accepted one raises it by exactly one.
    const HttpResult paused = post(kServicePhone, QStringLiteral("/provider/availability"),
                                   {{"accepting_orders", false}, {"expected_version", version}});
    ASSERT_EQ(paused.status, 200) << paused.body.toStdString();
    EXPECT_EQ(paused.data()["accepting_orders"], false);
    EXPECT_EQ(paused.data()["version"], version + 1);
    // Paused, nothing may be claimed.
    EXPECT_TRUE(openRequests()["items"].empty());

    // Not yet a service person: nothing to switch.
    EXPECT_EQ(post(kNewcomerPhone, QStringLiteral("/provider/availability"),
                   {{"accepting_orders", true}, {"expected_version", 1}})
                  .status,
              409);
}

TEST_F(StandinCompanionProvider, TheDashboardCountsTheOwnOrdersUnlessTheControlDropsThem)
{
    const HttpResult result = get(kServicePhone, kV1 + QStringLiteral("/provider/dashboard"));
    ASSERT_EQ(result.status, 200);
    // Copied out before the control changes the dashboard, so these checks see the counts as first
    // served.
    const json counts = result.data()["counts"];
    ASSERT_TRUE(counts.is_object());
    for (const char *key : {"pending_confirmation", "upcoming", "in_service"})
        EXPECT_TRUE(counts[key].is_number_integer()) << key;
    // The seed has a booked order of 小周 and one in service.
    EXPECT_GE(counts["upcoming"].get<int>(), 1);
    EXPECT_GE(counts["in_service"].get<int>(), 1);

    ASSERT_EQ(control("PUT", QStringLiteral("/provider-dashboard"),
                      {{"phone", kServicePhone.toStdString()}, {"counts", false}})
                  .status,
              200);
    // After the control call the key itself is gone, not null or zero. This gives a client test
    // the answer of a server that sends no counts.
    EXPECT_FALSE(
        get(kServicePhone, kV1 + QStringLiteral("/provider/dashboard")).data().contains("counts"));
}

TEST_F(StandinCompanionProvider, OpenRequestsHideTheBuyersDetailsAndFilterByBeijingDate)
{
    const json page = openRequests();
    // An empty list would pass the loop below without checking anything, and items[0] needs an
    // entry.
    ASSERT_FALSE(page["items"].empty());
    // The private fields stay present as empty strings, so a client can read the same shape as for
    // a booked order.
    for (const json &item : page["items"]) {
        EXPECT_EQ(item["status"], "MATCHING");
        EXPECT_EQ(item["notes"], "");
        EXPECT_EQ(item["contact_name"], "");
        EXPECT_EQ(item["contact_phone"], "");
        EXPECT_EQ(item["allowed_actions"], json::array({"claim"}));
    }
    const json first = page["items"][0];
    const QString id = QString::fromStdString(first["id"].get<std::string>());
    // Derives the day from the request itself, so the filter is tested without a fixed date from
    // the seed. The request must be found on that day and be missing on the day after.
    const QString date = beijingDate(first["start_at"]);
    EXPECT_TRUE(ids(openRequests(QStringLiteral("?service_date=") + date)).contains(id));
    EXPECT_FALSE(
        ids(openRequests(QStringLiteral("?service_date=") +
                         QDate::fromString(date, Qt::ISODate).addDays(1).toString(Qt::ISODate)))
            .contains(id));
    // One date without zero padding, one well formed but not in the calendar, and one that is no
    // date. All are refused rather than read as no filter.
    for (const char *bad : {"2026-2-1", "2026-02-30", "tomorrow"})
        EXPECT_EQ(get(kServicePhone,
                      kV1 + QStringLiteral("/open-requests?service_date=") + QLatin1String(bad))
                      .status,
                  400)
            << bad;

    // The single view must hide the notes as well, or the hiding in the list could be got round by
    // asking for one request.
    const HttpResult one = get(kServicePhone, kV1 + QStringLiteral("/open-requests/") + id);
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.data()["notes"], "");
    // The buyer's own order is no open request for the buyer; a newcomer may not look.
    EXPECT_EQ(get(kStarPhone, kV1 + QStringLiteral("/open-requests/") + id).status, 404);
    // Two kinds of refusal: 404 where this request is not one for the caller, 403 where the caller
    // may not use the list at all.
    EXPECT_EQ(get(kNewcomerPhone, kV1 + QStringLiteral("/open-requests")).status, 403);
}

TEST_F(StandinCompanionProvider, PublishedDemandsPageByTwentyAndAClaimTakesOneAway)
{
    // Counted with a limit of 50 because the default page of 20 could cut the number short. The
    // sum below is right as long as all earlier requests fit on this page.
    const int before = int(openRequests(QStringLiteral("?limit=50"))["items"].size());
    // With 21 new demands there is a second page whatever the seed holds.
    for (int i = 0; i < 21; ++i)
        ASSERT_EQ(control("POST", QStringLiteral("/demands"), {{"days", 5}}).status, 200);
    const json first = openRequests();
    EXPECT_EQ(first["items"].size(), 20u);
    ASSERT_TRUE(first["next_cursor"].is_string());
    // The cursor is opaque text, so it is encoded before it goes into the query string.
    const json second = openRequests(QStringLiteral("?cursor=") +
                                     encoded(QString::fromStdString(first["next_cursor"])));
    // Nothing may be lost or repeated between the pages. With 3 requests before, 24 are split into
    // 20 and 4, and the second page then has no cursor. This holds while the seed leaves no more
    // than 40 in all.
    EXPECT_EQ(int(first["items"].size() + second["items"].size()), before + 21);
    EXPECT_TRUE(second["next_cursor"].is_null());

    // The claimed one becomes the service person's own order on its date.
    const json claimed = first["items"][0];
    const QString id = QString::fromStdString(claimed["id"].get<std::string>());
    // A claim names the version the list showed, in the same way as the accepting switch does.
    ASSERT_EQ(post(kServicePhone, QStringLiteral("/bookings/%1/claim").arg(id),
                   {{"expected_version", claimed["version"]}})
                  .status,
              200);
    // The wide limit matters: on a page of 20 the id could be absent just because it had moved to
    // the next page.
    EXPECT_FALSE(ids(openRequests(QStringLiteral("?limit=50"))).contains(id));
    const QString date = beijingDate(claimed["start_at"]);
    // The order is now found through the provider scope, filtered by the same Beijing date that
    // the open requests use.
    const HttpResult own =
        get(kServicePhone, kV1 + QStringLiteral("/bookings?scope=provider&service_date=") + date);
    ASSERT_EQ(own.status, 200);
    EXPECT_TRUE(ids(own.data()).contains(id));
    for (const json &item : own.data()["items"])
        EXPECT_EQ(beijingDate(item["start_at"]), date);
}

} // namespace
