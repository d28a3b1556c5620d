// Trip changes through real HTTP: who reads a change, which party decides
// what and when, stale versions and repeated keys, a change with extra cost
// waiting for its difference, a cheaper one refunding it, and the control.
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Takes a change from proposal to its end and then re-reads the order to see what took effect. The
// helpers hand around the JSON records the server returned, and a decision or confirmation sends
// the version found in its record, so a test has to carry the newest record into the next step.
// Acceptance turns a pending change into a ready one; payment of extra cost, or the buyer's
// confirmation of a refund, then commits it, while a rejection ends it. The service person and the
// payment act through the control, the buyer through the public API.
const QString kV1 = QStringLiteral("/api/v1/companion");
const QString kControl = QStringLiteral("/control/companion");

class StandinCompanionChanges : public StandinSocial
{
protected:
    // 13800000001's seeded scheduled order in BOOKED, served by the test's
    // service person.
    json booked()
    {
        // One page is searched and its cursor is not followed, so the seeded order has to be among
        // the buyer's first 50 bookings.
        const HttpResult page =
            get(kStarPhone, kV1 + QStringLiteral("/bookings?scope=buyer&limit=50"));
        EXPECT_EQ(page.status, 200) << page.body.toStdString();
        for (const json &item : page.data()["items"])
            if (item["status"] == "BOOKED" && item["source_kind"] == "catalogue")
                return item;
        // FAIL and the ASSERT macros need a function returning void. This one returns a record, so
        // the failure is noted here and an object still goes back.
        ADD_FAILURE() << "no seeded booked order";
        return json::object();
    }
    static QString idOf(const json &record)
    {
        return QString::fromStdString(record["id"].get<std::string>());
    }
    json booking(const QString &id)
    {
        // Reads the order afresh. A record kept from before the change still holds the old times
        // and total, which is what the tests compare this one with.
        return get(kStarPhone, QStringLiteral("/api/v2/companion/bookings/") + id).data();
    }

    HttpResult control(const QString &path, const json &body = json::object())
    {
        // No phone and no repeat key are passed, so the control acts outside a user's session and
        // two equal calls are two separate requests.
        return call({}, {"POST", kControl + path, body, {}, {}, {}});
    }
    // The service person proposes `minutes` from the order's own start.
    json propose(const json &order, qint64 minutes)
    {
        // `minutes` is the whole new length, not the part added: a 240-minute order made one hour
        // longer is proposed with 300.
        const HttpResult proposed =
            control(QStringLiteral("/bookings/%1/act").arg(idOf(order)),
                    {{"action", "change"}, {"duration_minutes", minutes}, {"reason", "调整行程"}});
        EXPECT_EQ(proposed.status, 200) << proposed.body.toStdString();
        return proposed.data();
    }

    HttpResult change(const QString &phone, const json &record)
    {
        return get(phone, kV1 + QStringLiteral("/changes/") + idOf(record));
    }
    // The default key is made anew for each call, so a plain call is a fresh attempt. Pass the
    // same key twice to test a repeat.
    HttpResult decide(const QString &phone, const json &record, const char *decision,
                      const QString &key = newKey())
    {
        return call(phone, {"POST",
                            kV1 + QStringLiteral("/changes/%1/decisions").arg(idOf(record)),
                            json{{"expected_version", record["version"]}, {"decision", decision}},
                            key,
                            {},
                            {}});
    }
    HttpResult confirm(const QString &phone, const json &record)
    {
        return call(phone, {"POST",
                            kV1 + QStringLiteral("/changes/%1/confirm").arg(idOf(record)),
                            json{{"expected_version", record["version"]}},
                            newKey(),
                            {},
                            {}});
    }
    static QStringList actions(const json &record)
    {
        // The server's order is kept, and QStringList compares in order, so `accept` must come
        // before `reject` where both are expected.
        QStringList names;
        for (const json &name : record["allowed_actions"])
            names << QString::fromStdString(name.get<std::string>());
        return names;
    }
};

TEST_F(StandinCompanionChanges, AChangeWithExtraCostWaitsForItsDifferenceThenTakesEffect)
{
    const json order = booked();
    const json proposed = propose(order, order["duration_minutes"].get<qint64>() + 60);
    const qint64 difference = proposed["difference_minor"].get<qint64>();
    // The steps below belong to a change that costs more. With a difference of zero or less there
    // would be nothing to pay.
    ASSERT_GT(difference, 0);

    // Each party reads it as its own; anyone else finds nothing.
    const HttpResult forBuyer = change(kStarPhone, proposed);
    ASSERT_EQ(forBuyer.status, 200) << forBuyer.body.toStdString();
    json pending = forBuyer.data();
    EXPECT_EQ(pending["booking_id"], order["id"]);
    EXPECT_EQ(pending["status"], "pending");
    EXPECT_TRUE(pending["provider_delta_minor"].is_null()) << "the service person's pay is theirs";
    EXPECT_EQ(actions(pending), QStringList({"accept", "reject"}));
    const json forProvider = change(kMaplePhone, proposed).data();
    EXPECT_TRUE(forProvider["provider_delta_minor"].is_number_integer());
    EXPECT_TRUE(actions(forProvider).isEmpty()) << "the proposer has agreed already";
    // A stranger gets the same status as for an id that does not exist, so it does not tell them
    // that the change is there.
    EXPECT_EQ(change(kMomoPhone, proposed).status, 404);
    EXPECT_EQ(get(kStarPhone, kV1 + QStringLiteral("/changes/999999")).status, 404);
    // The order's list carries the same decisions.
    const json listed =
        get(kStarPhone, kV1 + QStringLiteral("/bookings/%1/changes").arg(idOf(order))).data();
    EXPECT_EQ(actions(listed["items"][0]), QStringList({"accept", "reject"}));

    // A decision on an older version, a decision not listed, a stranger's.
    json stale = pending;
    // These four refusals run before the acceptance and must not move the version. If one did, the
    // acceptance below, which sends the version of `pending`, would be stale too.
    stale["version"] = pending["version"].get<qint64>() - 1;
    EXPECT_EQ(decide(kStarPhone, stale, "accept").code(), 40904);
    EXPECT_EQ(decide(kMaplePhone, pending, "accept").status, 409);
    EXPECT_EQ(decide(kMomoPhone, pending, "accept").status, 404);
    EXPECT_EQ(decide(kStarPhone, pending, "maybe").status, 400);

    const QString key = newKey();
    const HttpResult accepted = decide(kStarPhone, pending, "accept", key);
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    const json ready = accepted.data();
    EXPECT_EQ(ready["status"], "ready");
    EXPECT_EQ(ready["version"], pending["version"].get<qint64>() + 1);
    EXPECT_EQ(actions(ready), QStringList({"pay"}));
    // The repeat still sends the pending version, now one behind. It gets the first result because
    // of its key, where a new key would meet the stale version check.
    EXPECT_EQ(decide(kStarPhone, pending, "accept", key).data(), ready)
        << "a repeated key answers the first result";
    EXPECT_EQ(confirm(kStarPhone, ready).status, 409) << "extra cost is confirmed by paying";
    // Calls the control directly because propose() expects a 200.
    const HttpResult another =
        control(QStringLiteral("/bookings/%1/act").arg(idOf(order)),
                {{"action", "change"}, {"duration_minutes", 300}, {"reason", "再改一次"}});
    EXPECT_EQ(another.status, 409) << "a ready change still waits for the buyer";
    EXPECT_EQ(change(kStarPhone, proposed).data()["status"], "ready");

    const HttpResult paid = control(QStringLiteral("/changes/%1/pay").arg(idOf(proposed)));
    ASSERT_EQ(paid.status, 200) << paid.body.toStdString();
    EXPECT_EQ(paid.data()["status"], "committed");
    EXPECT_TRUE(actions(paid.data()).isEmpty());
    const json after = booking(idOf(order));
    EXPECT_EQ(after["duration_minutes"], proposed["duration_minutes"]);
    EXPECT_EQ(after["end_at"], proposed["end_at"]);
    // The total moves by exactly the difference: 60000 with a difference of 15000 becomes 75000.
    EXPECT_EQ(after["total_minor"], order["total_minor"].get<qint64>() + difference);
    EXPECT_EQ(control(QStringLiteral("/changes/%1/pay").arg(idOf(proposed))).status, 409)
        << "paid once";
}

TEST_F(StandinCompanionChanges, ACheaperChangeIsConfirmedByTheBuyerAndRefundsTheDifference)
{
    const json order = booked();
    const json proposed = propose(order, order["duration_minutes"].get<qint64>() - 60);
    const qint64 difference = proposed["difference_minor"].get<qint64>();
    ASSERT_LT(difference, 0);
    // The change is read as the buyer first, so the decision carries the version the buyer sees.
    const json ready = decide(kStarPhone, change(kStarPhone, proposed).data(), "accept").data();
    // A refund leaves nothing to pay, so `confirm` stands where the dearer change offered `pay`.
    EXPECT_EQ(actions(ready), QStringList({"confirm"}));
    // The service person's own fresh reading supplies the version, so the 409 is about who is
    // asking and not about a stale record.
    EXPECT_EQ(confirm(kMaplePhone, change(kMaplePhone, proposed).data()).status, 409)
        << "only the buyer confirms";
    const HttpResult confirmed = confirm(kStarPhone, ready);
    ASSERT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    EXPECT_EQ(confirmed.data()["status"], "committed");
    const json after = booking(idOf(order));
    EXPECT_EQ(after["total_minor"], order["total_minor"].get<qint64>() + difference);
    // back() on an empty array is undefined, so the test stops here if no refund was recorded.
    ASSERT_FALSE(after["refunds"].empty());
    // The difference is negative and the refund positive: -15000 is refunded as 15000.
    EXPECT_EQ(after["refunds"].back()["amount_minor"], -difference);
}

TEST_F(StandinCompanionChanges, ARejectedChangeIsSettledAndTheControlDecidesAsTheServicePerson)
{
    const json order = booked();
    // Proposed by the buyer, so the service person decides.
    const HttpResult proposed =
        call(kStarPhone, {"POST",
                          kV1 + QStringLiteral("/bookings/%1/changes").arg(idOf(order)),
                          json{{"expected_version", order["version"]},
                               {"start_at", order["start_at"]},
                               {"duration_minutes", order["duration_minutes"]},
                               {"reason", "改个时间"}},
                          newKey(),
                          {},
                          {}});
    ASSERT_EQ(proposed.status, 200) << proposed.body.toStdString();
    EXPECT_TRUE(actions(change(kStarPhone, proposed.data()).data()).isEmpty());
    // The control sends no version, so it decides on the change as it stands.
    EXPECT_EQ(control(QStringLiteral("/changes/%1/decide").arg(idOf(proposed.data())),
                      {{"decision", "reject"}})
                  .data()["status"],
              "rejected");
    const json rejected = change(kStarPhone, proposed.data()).data();
    EXPECT_TRUE(actions(rejected).isEmpty());
    // `rejected` was read after the decision, so its version is current and the refusal does not
    // come from a stale one.
    EXPECT_EQ(decide(kStarPhone, rejected, "accept").status, 409);
    EXPECT_EQ(booking(idOf(order))["start_at"], order["start_at"]) << "nothing took effect";
}

} // namespace
