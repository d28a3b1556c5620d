// Service-person replacements through real HTTP: the control proposes one on
// a booked order; who reads it and what each side may do; stale versions;
// both acceptances; the buyer's handover code; a wrong, then the right code
// entered by the new service person, which moves the order to them.
#include "app/models/companion/companion_order_records.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The routes people use and the control's routes are kept apart: control() prefixes its paths with
// kControl, post() with kV1.
const QString kV1 = QStringLiteral("/api/v1/companion");
const QString kControl = QStringLiteral("/control/companion");

// Holds the steps of a replacement as small calls: propose() through the control, offer() to read
// it as one person, decide() for an answer. A replacement has a version that decisions and the
// handover must name, so the tests read the offer again before acting on it.
class StandinCompanionReplacements : public StandinSocial
{
protected:
    // 13800000001's seeded scheduled order in BOOKED, served by maple.
    json booked()
    {
        const HttpResult page =
            get(kStarPhone, kV1 + QStringLiteral("/bookings?scope=buyer&limit=50"));
        EXPECT_EQ(page.status, 200) << page.body.toStdString();
        // Both conditions count: a booked order from another source is passed over, so the tests
        // start from a catalogue order.
        for (const json &item : page.data()["items"])
            if (item["status"] == "BOOKED" && item["source_kind"] == "catalogue")
                return item;
        ADD_FAILURE() << "no seeded booked order";
        return json::object();
    }
    // Works for orders and offers alike, as both carry their id as a string. It takes a record,
    // not a phone.
    static QString idOf(const json &record)
    {
        return QString::fromStdString(record["id"].get<std::string>());
    }
    HttpResult control(const QString &path, const json &body = json::object())
    {
        return call({}, {"POST", kControl + path, body, {}, {}, {}});
    }
    // Momo is offered the rest of the order.
    json propose(const json &order)
    {
        // Used for a second proposal too, so it must not assume that the order has had none. The
        // result is the control's view; the tests take its id from it and read the version anew as
        // the person deciding.
        const HttpResult proposed = control(
            QStringLiteral("/bookings/%1/replacement").arg(idOf(order)), {{"phone", kMomoPhone}});
        EXPECT_EQ(proposed.status, 200) << proposed.body.toStdString();
        return proposed.data();
    }
    // Returns the whole result because the answer depends on who asks: different fields and
    // actions for the parties, 404 for an outsider.
    HttpResult offer(const QString &phone, const json &record)
    {
        return get(phone, kV1 + QStringLiteral("/replacement-offers/") + idOf(record));
    }
    HttpResult post(const QString &phone, const QString &path, const json &body,
                    const QString &key = newKey())
    {
        return call(phone, {"POST", kV1 + path, body, key, {}, {}});
    }
    // Sends the version found in `record`. A test passes a freshly read offer to succeed, or a
    // copy with a lowered version to be refused.
    HttpResult decide(const QString &phone, const json &record, const char *decision)
    {
        return post(phone, QStringLiteral("/replacement-offers/%1/decisions").arg(idOf(record)),
                    {{"expected_version", record["version"]}, {"decision", decision}});
    }
    // Keeps the server's order, and the tests compare whole lists, so an extra action or a changed
    // order fails as well.
    static QStringList actions(const json &record)
    {
        QStringList names;
        for (const json &name : record["allowed_actions"])
            names << QString::fromStdString(name.get<std::string>());
        return names;
    }
};

// Follows one replacement from pending through ready to committed. At each stage the wrong person,
// a stale version or a bad value is tried before the right request, which then succeeds with the
// same data and so shows that the refusals changed nothing.
TEST_F(StandinCompanionReplacements, BothAcceptThenTheBuyersCodeHandsTheOrderOver)
{
    const json order = booked();
    const json proposed = propose(order);
    EXPECT_EQ(proposed["status"], "pending");
    EXPECT_EQ(proposed["booking_id"], order["id"]);
    EXPECT_TRUE(proposed["new_provider_income_minor"].is_number_integer());
    // The same proposal again is refused while the first is open; the withdrawal test shows that
    // it is possible after a rejection.
    EXPECT_EQ(control(QStringLiteral("/bookings/%1/replacement").arg(idOf(order)),
                      {{"phone", kMomoPhone}})
                  .status,
              409)
        << "one open replacement per order";

    // Each side reads it as its own; anyone else finds nothing.
    json forBuyer = offer(kStarPhone, proposed).data();
    EXPECT_EQ(actions(forBuyer), QStringList({"accept", "reject"}));
    EXPECT_TRUE(forBuyer["new_provider_income_minor"].is_null()) << "the pay is the new person's";
    EXPECT_TRUE(forBuyer["booking_version"].is_number_integer());
    // The person serving the order now may read the offer but has nothing to decide, whereas an
    // outsider gets 404.
    EXPECT_TRUE(actions(offer(kMaplePhone, proposed).data()).isEmpty());
    EXPECT_EQ(offer(kLetterPhone, proposed).status, 404);
    EXPECT_EQ(
        get(kLetterPhone, kV1 + QStringLiteral("/bookings/%1/replacement-offers").arg(idOf(order)))
            .status,
        404);
    // This list holds what is offered to the caller as the new service person. The buyer's own is
    // therefore empty, although the buyer finds the same offer under the order.
    const json offers =
        get(kMomoPhone, kV1 + QStringLiteral("/provider/replacement-offers")).data();
    ASSERT_EQ(offers["items"].size(), 1u);
    EXPECT_EQ(offers["items"][0]["id"], proposed["id"]);
    EXPECT_TRUE(get(kStarPhone, kV1 + QStringLiteral("/provider/replacement-offers"))
                    .data()["items"]
                    .empty());
    EXPECT_EQ(
        get(kStarPhone, kV1 + QStringLiteral("/bookings/%1/replacement-offers").arg(idOf(order)))
            .data()["items"]
            .size(),
        1u);

    // Stale versions, an unknown decision, a decision not the caller's.
    json stale = forBuyer;
    // One below the current version is enough to be stale, whatever number the record has reached.
    stale["version"] = forBuyer["version"].get<qint64>() - 1;
    EXPECT_EQ(decide(kStarPhone, stale, "accept").code(), 40904);
    // The version is current here, so the 400 is for the word itself; the 409 that follows is for
    // a known decision by someone who may not take it.
    EXPECT_EQ(decide(kStarPhone, forBuyer, "maybe").status, 400);
    EXPECT_EQ(decide(kMaplePhone, forBuyer, "accept").status, 409);

    const HttpResult buyerAccepted = decide(kStarPhone, forBuyer, "accept");
    ASSERT_EQ(buyerAccepted.status, 200) << buyerAccepted.body.toStdString();
    // One acceptance does not change the status, but it uses up the buyer's actions until the
    // other side has answered.
    EXPECT_EQ(buyerAccepted.data()["status"], "pending");
    EXPECT_TRUE(actions(buyerAccepted.data()).isEmpty());
    // Read after the buyer's acceptance, so the new person decides on the version that includes
    // it.
    const json forNew = offer(kMomoPhone, proposed).data();
    const HttpResult newAccepted = decide(kMomoPhone, forNew, "accept");
    ASSERT_EQ(newAccepted.status, 200) << newAccepted.body.toStdString();
    const json ready = newAccepted.data();
    EXPECT_EQ(ready["status"], "ready");
    // Once ready, the two sides get different actions: the new person enters the code and the
    // buyer shows it. Either may still reject.
    EXPECT_EQ(actions(ready), QStringList({"handover", "reject"}));
    forBuyer = offer(kStarPhone, proposed).data();
    EXPECT_EQ(actions(forBuyer), QStringList({"handover_code", "reject"}));

    // The code: the order's version, for the buyer only.
    const QString codePath = QStringLiteral("/bookings/%1/confirmation-code").arg(idOf(order));
    // Here expected_version is the order's version, because the request goes to the booking;
    // replacement_id says which offer the code is for.
    const json codeBody = {{"expected_version", forBuyer["booking_version"]},
                           {"action", "handover"},
                           {"replacement_id", forBuyer["id"]}};
    // The body is valid, but the order does not belong to the new person yet, so it is not found
    // for them.
    EXPECT_EQ(post(kMomoPhone, codePath, codeBody).status, 404);
    json staleCode = codeBody;
    staleCode["expected_version"] = forBuyer["booking_version"].get<qint64>() - 1;
    EXPECT_EQ(post(kStarPhone, codePath, staleCode).code(), 40904);
    const HttpResult code = post(kStarPhone, codePath, codeBody);
    ASSERT_EQ(code.status, 200) << code.body.toStdString();
    // Kept as text, since a code such as "004217" would lose its zeros as a number.
    const std::string digits = code.data()["code"].get<std::string>();
    ASSERT_EQ(digits.size(), 6u);
    EXPECT_TRUE(code.data()["expires_at"].is_string());
    // Reading the code through the control returns the one just issued and does not make another,
    // which would break the comparison.
    EXPECT_EQ(call({}, {"GET",
                        kControl + QStringLiteral("/replacements/%1/code").arg(idOf(proposed)),
                        {},
                        {},
                        {},
                        {}})
                  .data()["code"],
              digits);

    // Only the new service person hands over, and only with the right code.
    const QString handover = QStringLiteral("/replacement-offers/%1/handover").arg(idOf(ready));
    // Picks a code that is sure to differ: "000000" normally, and "111111" in the case that the
    // real code is "000000".
    const std::string wrong = digits == "000000" ? "111111" : "000000";
    // The buyer knows the right code and still gets 409, so knowing it is not enough; the caller
    // must be the new service person.
    EXPECT_EQ(post(kStarPhone, handover, {{"expected_version", ready["version"]}, {"code", digits}})
                  .status,
              409);
    // Six characters long but with a letter, so it is refused as malformed with 400. The
    // well-formed wrong code after it gets 409.
    EXPECT_EQ(
        post(kMomoPhone, handover, {{"expected_version", ready["version"]}, {"code", "12a456"}})
            .status,
        400);
    EXPECT_EQ(post(kMomoPhone, handover, {{"expected_version", ready["version"]}, {"code", wrong}})
                  .status,
              409);
    // Still uses the version read before the failed attempts, which shows that a wrong code
    // neither closes the offer nor moves its version.
    const HttpResult done =
        post(kMomoPhone, handover, {{"expected_version", ready["version"]}, {"code", digits}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_EQ(done.data()["status"], "committed");
    EXPECT_TRUE(actions(done.data()).isEmpty());
    const json after =
        get(kMomoPhone, QStringLiteral("/api/v2/companion/bookings/") + idOf(order)).data();
    EXPECT_EQ(after["viewer_role"], "provider") << "the order is the new service person's now";
    // The timeline reads the offer and the handover in the client's words.
    QStringList told;
    // Each event goes through the client's own model, so the test also notices when the server
    // sends a type the client has no fitting words for.
    for (const json &event : after["events"])
        told << CompanionTimelineEvent::fromJson(event).label;
    EXPECT_TRUE(told.contains(QStringLiteral("已提出人员替换方案")))
        << told.join('|').toStdString();
    // The handover must be the last event. `told` was filled in the same order, so its last label
    // belongs to this event.
    EXPECT_EQ(after["events"].back()["type"], "replacement_handover_completed");
    EXPECT_EQ(told.last(), QStringLiteral("人员现场交接已完成"));
}

TEST_F(StandinCompanionReplacements, AReadyReplacementCanBeWithdrawnAndThenOffersNothing)
{
    const json order = booked();
    const json proposed = propose(order);
    // Each decision reads the offer anew within the call, because the acceptance before it may
    // have changed the version.
    ASSERT_EQ(decide(kStarPhone, offer(kStarPhone, proposed).data(), "accept").status, 200);
    ASSERT_EQ(decide(kMomoPhone, offer(kMomoPhone, proposed).data(), "accept").status, 200);
    // Both have accepted by now, so this is the buyer's reject from the ready state, which is
    // allowed until the handover.
    const HttpResult withdrawn = decide(kStarPhone, offer(kStarPhone, proposed).data(), "reject");
    ASSERT_EQ(withdrawn.status, 200) << withdrawn.body.toStdString();
    EXPECT_EQ(withdrawn.data()["status"], "rejected");
    EXPECT_TRUE(actions(withdrawn.data()).isEmpty());
    // The new person loses the handover action too, so the offer cannot be completed after the
    // buyer has withdrawn.
    EXPECT_TRUE(actions(offer(kMomoPhone, proposed).data()).isEmpty());
    // A new proposal is possible again.
    EXPECT_EQ(propose(order)["status"], "pending");
}

} // namespace

namespace {

// The same path as the first test, but from seeded data and for an order already in service. Here
// maple is the one taking over, not the one being replaced.
TEST_F(StandinCompanionReplacements, TheSeededOfferHandsARunningOrderToXiaoZhou)
{
    const HttpResult offers =
        get(kMaplePhone, kV1 + QStringLiteral("/provider/replacement-offers"));
    ASSERT_EQ(offers.status, 200) << offers.body.toStdString();
    // The entry at index 0 is used next, so exactly one is required; a second seeded offer would
    // make the choice unclear.
    ASSERT_EQ(offers.data()["items"].size(), 1u);
    const json seeded = offers.data()["items"][0];
    EXPECT_EQ(seeded["status"], "pending");
    EXPECT_EQ(seeded["booking_status"], "IN_SERVICE");
    EXPECT_EQ(seeded["provider_name"], "小周");
    EXPECT_NE(
        get(kStarPhone, QStringLiteral("/api/v2/companion/bookings/%1")
                            .arg(QString::fromStdString(seeded["booking_id"].get<std::string>())))
            .data()["provider_name"],
        "小周")
        << "another service person serves it until the handover";

    ASSERT_EQ(decide(kStarPhone, offer(kStarPhone, seeded).data(), "accept").status, 200);
    ASSERT_EQ(decide(kMaplePhone, offer(kMaplePhone, seeded).data(), "accept").status, 200);
    // Read after both acceptances, so booking_version is the order's version at the moment the
    // code is asked for.
    const json forBuyer = offer(kStarPhone, seeded).data();
    const HttpResult code =
        post(kStarPhone,
             QStringLiteral("/bookings/%1/confirmation-code")
                 .arg(QString::fromStdString(seeded["booking_id"].get<std::string>())),
             {{"expected_version", forBuyer["booking_version"]},
              {"action", "handover"},
              {"replacement_id", forBuyer["id"]}});
    ASSERT_EQ(code.status, 200) << code.body.toStdString();
    // The handover names the offer's version, so the offer is read again after the code was
    // issued, this time as the person who enters it.
    const json ready = offer(kMaplePhone, seeded).data();
    const HttpResult done =
        post(kMaplePhone, QStringLiteral("/replacement-offers/%1/handover").arg(idOf(ready)),
             {{"expected_version", ready["version"]}, {"code", code.data()["code"]}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    // The check asks as the new person: being seen as the provider of this order shows that the
    // handover moved it.
    EXPECT_EQ(
        get(kMaplePhone, QStringLiteral("/api/v2/companion/bookings/%1")
                             .arg(QString::fromStdString(seeded["booking_id"].get<std::string>())))
            .data()["viewer_role"],
        "provider");
}

} // namespace
