// The companion marketplace through real HTTP: the seeded orders, the road of
// an order from MATCHING to a review, who may do what in which state, stale
// versions, repeated keys, lapsed holds and codes, the simulated payment
// query, negotiated cancellation, on-site contact grants, disputes, trip
// changes, and what the control makes happen.
#include "app/models/companion/companion_labels.h"
#include "app/models/companion/companion_order_records.h"
#include "tests/standin/standin_social_fixture.h"
#include "companion/companion_events.h"
#include "companion/companion_machine.h"

#include <QSet>
#include <stdexcept>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

const QString kV1 = QStringLiteral("/api/v1/companion");
// Orders are read in detail from v2, while the lists and the writes below go through v1; the tests
// rely on both showing the same version of an order.
const QString kV2 = QStringLiteral("/api/v2/companion");
const QString kControl = QStringLiteral("/control/companion");

// An order travels through these tests as the JSON the server gave, a snapshot with its id and
// version. act() sends that version back, so after a change the order has to be read again with
// fresh(), or the next action is refused as stale.
class StandinCompanionMarket : public StandinSocial
{
protected:
    // Uses EXPECT and not ASSERT because a gtest ASSERT can only stand in a function that returns
    // void. A failed list is reported and the test goes on with whatever data came back.
    json list(const QString &phone, const QString &query)
    {
        const HttpResult result = get(phone, kV1 + QStringLiteral("/bookings?") + query);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }

    // 13800000001's first seeded order in `status` (newest first), matched
    // also on a key when given.
    json seeded(const char *status, const char *key = nullptr, const char *value = nullptr)
    {
        // Looks at the orders as they are now: one that an earlier step moved to another status is
        // no longer found under its seeded one. `key` is read only on orders already in that
        // status, and must be a field they have.
        const json page = list(kStarPhone, QStringLiteral("scope=buyer&limit=50"));
        for (const json &item : page["items"])
            if (item["status"] == status && (!key || item[key] == value))
                return item;
        // Marks the test as failed without stopping it; the caller goes on with an empty object.
        ADD_FAILURE() << "no seeded order in " << status;
        return json::object();
    }

    // The seeded order that waits for a payment of more than nothing.
    json payable()
    {
        // Two seeded orders wait in this group and one of them costs nothing, so the status alone
        // would not pick the right one.
        const json page = list(kStarPhone, QStringLiteral("scope=buyer&status_group=payment"));
        for (const json &item : page["items"])
            if (item["payable_minor"] != 0)
                return item;
        ADD_FAILURE() << "no payable order";
        return json::object();
    }

    // Ids are strings in the JSON, and get() throws on another type. This overload hides the base
    // class's idOf for phones, which is why the tests write StandinSocial::idOf when they want an
    // account's id.
    static QString idOf(const json &booking)
    {
        return QString::fromStdString(booking["id"].get<std::string>());
    }

    // Returns the answer whatever its status, for tests that expect a refusal; fresh() is the one
    // that demands a 200.
    HttpResult detail(const QString &phone, const QString &id)
    {
        return get(phone, kV2 + QStringLiteral("/bookings/") + id);
    }
    // What comes back depends on who asks: viewer_role, allowed_actions and the money fields are
    // those of the account behind `phone`.
    json fresh(const QString &phone, const QString &id)
    {
        const HttpResult result = detail(phone, id);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }

    // A default argument is evaluated at every call, so requests without an explicit key get
    // different ones. A test that wants a repeat has to keep a key and pass it.
    HttpResult post(const QString &phone, const QString &path, const json &body,
                    const QString &key = newKey())
    {
        return call(phone, {"POST", kV1 + path, body, key, {}, {}});
    }
    // A booking action on the version the account last saw.
    HttpResult act(const QString &phone, const json &booking, const char *segment,
                   json body = json::object(), const QString &key = newKey())
    {
        // A body that already has a version keeps it, so a test can send a wrong one on purpose.
        // The snapshot may come from another account's view, since the version belongs to the
        // order and not to the viewer.
        if (!body.contains("expected_version"))
            body["expected_version"] = booking["version"];
        return post(phone,
                    QStringLiteral("/bookings/%1/%2").arg(idOf(booking), QLatin1String(segment)),
                    body, key);
    }

    // Control requests carry no account and no key. Callers pass {} for no body, which makes a
    // null JSON value, and an empty object is sent in its place.
    HttpResult control(const QByteArray &method, const QString &path, const json &body)
    {
        return call({}, {method,
                         kControl + path,
                         std::optional<json>(body.is_null() ? json::object() : body),
                         {},
                         {},
                         {}});
    }

    // The status of a GET whose path reaches the server byte for byte, as
    // no client's URL layer would send it.
    int rawStatus(const QByteArray &path, const QString &phone)
    {
        // The request is written to the socket by hand, since a URL class may fold "/bookings/.."
        // into "/" before it is sent, and the server's own handling of the path would go untested.
        const auto socket =
            rawSend(server->port(), "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                        QByteArray::number(server->port()) +
                                        "\r\n"
                                        "Authorization: Bearer " +
                                        token(phone).toLatin1() + "\r\n\r\n");
        // Waits for the status line only. In "HTTP/1.1 404 ..." the first nine characters are the
        // protocol and a space, so mid(9, 3) is "404"; an answer that never came gives 0.
        QByteArray answer;
        runUntil([&] {
            answer += socket->readAll();
            return answer.contains("\r\n");
        });
        return answer.mid(9, 3).toInt();
    }
    // Needs neither a phone nor a version: the control takes the order's id from the path and
    // works out the acting party from the action's name.
    json controlAct(const json &booking, json body)
    {
        const HttpResult result =
            control("POST", QStringLiteral("/bookings/%1/act").arg(idOf(booking)), body);
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data();
    }

    // Keeps the server's order, which some tests compare, such as accept before reject.
    static QStringList actions(const json &booking)
    {
        QStringList names;
        for (const json &name : booking["allowed_actions"])
            names << QString::fromStdString(name.get<std::string>());
        return names;
    }

    // Events come oldest first, so last() is the latest change.
    static QStringList eventTypes(const json &booking)
    {
        QStringList types;
        for (const json &event : booking["events"])
            types << QString::fromStdString(event["type"].get<std::string>());
        return types;
    }

    // The account's notices that open `targetType` `targetId`.
    int noticesOf(const QString &phone, const char *targetType, qint64 targetId)
    {
        // Reads the notices straight from the server's world and not through HTTP, and counts
        // within one page of up to 100.
        int count = 0;
        for (const standin::SystemNotice &notice :
             world().social.notices.page(StandinSocial::idOf(phone), std::nullopt, 100).items)
            if (notice.targetType == QLatin1String(targetType) && notice.targetId == targetId)
                ++count;
        return count;
    }
};

// Pins down the seeded orders that the other tests pick by status, source_kind or payable_minor. A
// change to the seed that breaks one of those choices should show here first.
TEST_F(StandinCompanionMarket, TheBuyerHasAnOrderInEveryStateTheNewestStillMatching)
{
    const json page = list(kStarPhone, QStringLiteral("scope=buyer&limit=50"));
    ASSERT_FALSE(page["items"].empty());
    EXPECT_EQ(page["items"][0]["status"], "MATCHING") << "the home card opens the newest";
    // Sets, because the checks below ask which statuses occur at least once and whether an id
    // occurs twice.
    QSet<QString> statuses;
    QSet<qint64> ids;
    for (const json &item : page["items"]) {
        statuses << QString::fromStdString(item["status"].get<std::string>());
        // An id is a string but has to read as a positive number, since the tests turn it into a
        // qint64 to look up notices.
        bool numeric = false;
        const qint64 id = idOf(item).toLongLong(&numeric);
        EXPECT_TRUE(numeric && id > 0) << item["id"];
        ids << id;
        EXPECT_EQ(item["viewer_role"], "buyer");
        EXPECT_FALSE(item["events"].empty()) << item["id"];
        EXPECT_TRUE(item["start_at"].is_string());
    }
    // A repeated id would make the set smaller than the page.
    EXPECT_EQ(ids.size(), qsizetype(page["items"].size()));
    for (const char *status :
         {"MATCHING", "CANDIDATE_HELD", "AWAITING_PAYMENT", "BOOKED", "IN_SERVICE",
          "AWAITING_COMPLETION", "COMPLETED", "CANCELLED", "CLOSED"})
        EXPECT_TRUE(statuses.contains(QString::fromLatin1(status))) << status;

    // The ids the control and the end-to-end tests name, oldest first.
    const std::pair<const char *, const char *> known[] = {
        {"1001", "COMPLETED"},
        {"1002", "CANCELLED"},
        {"1003", "CLOSED"},
        {"1004", "BOOKED"},
        {"1005", "AWAITING_COMPLETION"},
        {"1006", "IN_SERVICE"},
        {"1007", "BOOKED"},
        {"1008", "BOOKED"},
        {"1009", "AWAITING_PAYMENT"},
        {"1010", "AWAITING_PAYMENT"},
        {"1011", "CANDIDATE_HELD"},
        {"1012", "MATCHING"},
    };
    // Reads each order by its id from the detail route, so a renumbered seed fails with the id it
    // broke.
    for (const auto &[id, status] : known)
        EXPECT_EQ(fresh(kStarPhone, QString::fromLatin1(id))["status"], status) << id;

    // The particular ones the pages show.
    EXPECT_EQ(seeded("CANDIDATE_HELD")["provider_name"], "小周");
    // The open payment attempt and the order with nothing to pay may be two different orders; the
    // test needs one of each among those awaiting payment.
    bool pending = false;
    bool zero = false;
    for (const json &item : page["items"]) {
        if (item["status"] != "AWAITING_PAYMENT")
            continue;
        zero = zero || item["payable_minor"] == 0;
        for (const json &attempt : item["payment_attempts"])
            pending = pending || attempt["status"] == "PENDING";
    }
    EXPECT_TRUE(pending && zero);
    const json completed = seeded("COMPLETED");
    EXPECT_TRUE(completed["review"].is_object());
    // The size is asserted first because the next line reads the element at index 0.
    ASSERT_EQ(completed["disputes"].size(), 1u);
    EXPECT_EQ(completed["disputes"][0]["status"], "resolved");
    EXPECT_FALSE(completed["refunds"].empty());
    EXPECT_FALSE(seeded("CANCELLED")["refunds"].empty());
    EXPECT_EQ(seeded("BOOKED", "workflow", "guided_tour_v2")["product_title"], "外滩夜游讲解");
    EXPECT_EQ(seeded("BOOKED", "source_kind", "direct_demand_v1")["service_type"], "city_walk");
    EXPECT_EQ(seeded("AWAITING_COMPLETION")["pricing_mode"], "buyer_offer_v1");
    // This order comes with a cancellation request already waiting for the service person, which
    // the test of negotiated cancellation starts from.
    const json serving = seeded("IN_SERVICE");
    const HttpResult requests = get(
        kStarPhone, kV1 + QStringLiteral("/bookings/%1/cancellation-requests").arg(idOf(serving)));
    ASSERT_EQ(requests.data()["items"].size(), 1u);
    EXPECT_EQ(requests.data()["items"][0]["status"], "pending");

    // The service person serves every one past matching, and may claim it.
    const json served = list(kMaplePhone, QStringLiteral("scope=provider&limit=50"));
    // All but the matching one and the one 13800000005 serves (offered to him for a
    // replacement).
    EXPECT_EQ(served["items"].size() + 2, page["items"].size());
    for (const json &item : served["items"]) {
        EXPECT_EQ(item["viewer_role"], "provider");
        EXPECT_TRUE(item["payment_attempts"].empty()) << "the buyer's money is the buyer's";
    }
    // Lists orders that are open to claim and not yet anyone's. It takes an approved service
    // person to read it: the buyer asking for the same scope below gets 403, not an empty list.
    const json available = list(kMaplePhone, QStringLiteral("scope=available"));
    ASSERT_EQ(available["items"].size(), 1u);
    EXPECT_EQ(actions(available["items"][0]), QStringList{QStringLiteral("claim")});
    EXPECT_EQ(available["items"][0]["contact_phone"], "") << "not before it is booked";
    EXPECT_EQ(seeded("MATCHING")["contact_phone"], "138****0001") << "the buyer's own";
    EXPECT_EQ(get(kMaplePhone, kV1 + QStringLiteral("/status")).data()["provider_status"],
              "approved");
    EXPECT_EQ(get(kStarPhone, kV1 + QStringLiteral("/bookings?scope=available")).status, 403);
}

// Every event the stand-in records is one the client labels itself, or one
// the client has no label for, which always carries its own words: a
// timeline never falls back to the generic "预约状态已更新".
TEST_F(StandinCompanionMarket, EveryRecordedEventReadsInTheClientsOwnWords)
{
    // Asks for the label of a type that does not exist to learn the generic wording, so the text
    // is not repeated here and may change in the client.
    const QString fallback = companionEventLabel(QStringLiteral("no_such_event"));
    // Holds the server's list of events against the client's own labels. An event is either
    // labelled alike on both sides or marked as described only, and then the client must not know
    // it; adding an event to one side alone fails here.
    for (const standin::CompanionEvent event : standin::allCompanionEvents()) {
        const QString type = QString::fromLatin1(standin::companionEventType(event));
        SCOPED_TRACE(type.toStdString());
        if (standin::isDescribedOnly(event)) {
            EXPECT_EQ(companionEventLabel(type), fallback) << "the client labels it: record that";
        } else {
            EXPECT_EQ(companionEventLabel(type), standin::companionEventLabel(event));
        }
    }

    const json page = list(kStarPhone, QStringLiteral("scope=buyer&limit=50"));
    int events = 0;
    for (const json &item : page["items"]) {
        const json booking = fresh(kStarPhone, idOf(item)); // held: a range over a temporary dangles
        for (const json &event : booking["events"]) {
            ++events;
            // Goes through the client's own parser, so it checks the words a user would see and
            // not just the fields of the JSON.
            EXPECT_NE(CompanionTimelineEvent::fromJson(event).label, fallback) << event.dump();
        }
    }
    // Without a minimum the loop above would also pass on orders that have no events.
    EXPECT_GT(events, 20) << "the seeded orders' timelines";

    // Works on the server's world directly, because no HTTP request can ask for an event to be
    // saved without its description.
    standin::CompanionMachine machine(world(), clock->epochMillis());
    Json booking = machine.document(idOf(page["items"][0]).toLongLong());
    EXPECT_THROW(machine.saveBooking(booking, standin::CompanionEvent::Closed, 0), std::logic_error)
        << "an event without a label of the client's needs a description";
}

// Checks that the status groups share out the buyer's orders without a remainder, that the cursor
// walks through the same number of them, and that malformed or unknown ids are refused without
// touching another route.
TEST_F(StandinCompanionMarket, ListsFilterByStatusGroupAndPageUnderACursor)
{
    struct Case
    {
        const char *group;
        // An initializer_list does not own its elements. They live as long as `cases` does, so a
        // Case copied out and kept longer would refer to strings' pointers that are gone.
        std::initializer_list<const char *> statuses;
    };
    const Case cases[] = {
        {"matching", {"MATCHING", "CANDIDATE_HELD"}},
        {"payment", {"AWAITING_PAYMENT"}},
        {"upcoming", {"BOOKED"}},
        {"serving", {"IN_SERVICE", "AWAITING_COMPLETION"}},
        {"completed", {"COMPLETED"}},
        {"closed", {"CANCELLED", "CLOSED"}},
    };
    // The sizes of the six groups are added up and must equal the size of "all": an order in no
    // group, or in two, would make the sums differ.
    size_t total = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        const json page =
            list(kStarPhone, QStringLiteral("scope=buyer&status_group=%1").arg(c.group));
        EXPECT_FALSE(page["items"].empty());
        for (const json &item : page["items"])
            EXPECT_TRUE(std::any_of(c.statuses.begin(), c.statuses.end(),
                                    [&item](const char *s) { return item["status"] == s; }));
        total += page["items"].size();
    }
    EXPECT_EQ(total,
              list(kStarPhone, QStringLiteral("scope=buyer&status_group=all"))["items"].size());
    // after_sales cuts across the statuses, picking orders by their disputes, so it is not part of
    // the total.
    const json afterSales =
        list(kStarPhone, QStringLiteral("scope=buyer&status_group=after_sales"));
    for (const json &item : afterSales["items"])
        EXPECT_FALSE(item["disputes"].empty());

    // Pages of five, newest first, without repeats.
    QStringList seen;
    // Empty for the first request, then the cursor of the page before. Twelve orders would take
    // three requests, with 5, 5 and 2 items. The limit of 100 ends the loop if the server kept
    // handing out the same pages again.
    QString cursor;
    do {
        const json page =
            list(kStarPhone,
                 QStringLiteral("scope=buyer&limit=5") +
                     (cursor.isEmpty() ? QString() : QStringLiteral("&cursor=") + encoded(cursor)));
        EXPECT_LE(page["items"].size(), 5u);
        for (const json &item : page["items"])
            seen << idOf(item);
        cursor = page["next_cursor"].is_string()
                     ? QString::fromStdString(page["next_cursor"].get<std::string>())
                     : QString();
    } while (!cursor.isEmpty() && seen.size() < 100);
    EXPECT_EQ(seen.size(), qsizetype(total));
    // The count alone would not notice one order shown twice and another left out, so the ids are
    // compared as a set too.
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), seen.size());

    const json one = seeded("BOOKED");
    // A value that cannot be read, such as an unknown group, a made-up cursor or "abc" as an id,
    // is 400. A readable id that names no order is 404, and so is an empty path segment.
    const struct
    {
        QString path;
        int status;
    } refusals[] = {
        {kV1 + QStringLiteral("/bookings?scope=buyer&status_group=someday"), 400},
        {kV1 + QStringLiteral("/bookings?scope=buyer&cursor=made-up"), 400},
        {kV1 + QStringLiteral("/bookings/abc"), 400},
        {kV1 + QStringLiteral("/bookings//changes"), 404},
        {kV1 + QStringLiteral("/bookings/999999"), 404},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.path.toStdString());
        EXPECT_EQ(get(kStarPhone, refusal.path).status, refusal.status);
    }
    // Dot segments must not be resolved into another route. Either refusal will do, but a 200
    // fails, and so does the 0 that stands for no answer.
    for (const char *path :
         {"/api/v1/companion/bookings/..", "/api/v1/companion/bookings/.",
          "/api/v1/companion/bookings/../changes", "/api/v2/companion/payment-attempts/.."}) {
        SCOPED_TRACE(path);
        const int status = rawStatus(path, kStarPhone);
        EXPECT_TRUE(status == 400 || status == 404) << status;
    }
    // Someone with no part in an order does not learn it exists.
    EXPECT_EQ(detail(kMomoPhone, idOf(one)).status, 404);
    EXPECT_EQ(detail(kStarPhone, idOf(one)).data()["id"], one["id"]);
    // The v1 route shows the same order at the same version as the v2 list of actions works on.
    EXPECT_EQ(get(kStarPhone, kV1 + QStringLiteral("/bookings/") + idOf(one)).data()["version"],
              one["version"]);
}

// Walks one order through its whole life, reading it again after each step, since every action
// needs the version that the step before left behind. The last checks count on nothing else having
// touched the order.
TEST_F(StandinCompanionMarket, AnOrderGoesFromMatchingToAReview)
{
    json booking = seeded("MATCHING");
    const qint64 bookingId = idOf(booking).toLongLong();
    EXPECT_TRUE(actions(booking).contains(QStringLiteral("cancel")));
    EXPECT_FALSE(actions(booking).contains(QStringLiteral("claim")));

    // Each step: who acts, the action, its body, the status after, the
    // buyer's actions then, and the event it appends.
    const HttpResult claimed = act(kMaplePhone, booking, "claim");
    // The service person acts on the snapshot the buyer read, which works because both see the
    // same version.
    ASSERT_EQ(claimed.status, 200) << claimed.body.toStdString();
    EXPECT_EQ(claimed.data()["viewer_role"], "provider");
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["status"], "CANDIDATE_HELD");
    EXPECT_EQ(booking["provider_name"], "小周");
    EXPECT_TRUE(booking["provider_profile"].is_object());
    EXPECT_TRUE(booking["hold_expires_at"].is_string());
    // Compares the first two actions only; the buyer may have others after them, such as
    // cancelling.
    EXPECT_EQ(actions(booking).mid(0, 2),
              (QStringList{QStringLiteral("accept"), QStringLiteral("reject")}));
    EXPECT_EQ(actions(fresh(kMaplePhone, idOf(booking))),
              (QStringList{QStringLiteral("withdraw_claim"), QStringLiteral("messages")}));
    EXPECT_EQ(noticesOf(kStarPhone, "companion_booking", bookingId), 1) << "the buyer was told";

    // Kept to show that accepting raises the version by exactly one.
    qint64 version = booking["version"];
    ASSERT_EQ(act(kStarPhone, booking, "candidate-decisions", {{"decision", "accept"}}).status,
              200);
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["status"], "AWAITING_PAYMENT");
    EXPECT_EQ(booking["version"], version + 1);
    EXPECT_TRUE(actions(booking).contains(QStringLiteral("pay")));
    EXPECT_EQ(noticesOf(kMaplePhone, "companion_booking", bookingId), 1);

    // The buyer pays in the phone app.
    const HttpResult paid = control("POST", QStringLiteral("/bookings/%1/pay").arg(bookingId), {});
    ASSERT_EQ(paid.status, 200) << paid.body.toStdString();
    EXPECT_EQ(paid.data()["status"], "SUCCEEDED");
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["status"], "BOOKED");
    EXPECT_EQ(booking["paid_minor"], booking["payable_minor"]);
    EXPECT_EQ(eventTypes(booking).last(), QStringLiteral("payment_confirmed"));

    // Only the latest start code counts.
    const HttpResult first = act(kStarPhone, booking, "confirmation-code", {{"action", "start"}});
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(first.data()["code"].get<std::string>().size(), 6u);
    // Asking again replaces the first code, which is why that one is refused below.
    const HttpResult second = act(kStarPhone, booking, "confirmation-code", {{"action", "start"}});
    // That the version stays put also lets the steps below go on using `booking` without reading
    // it again.
    EXPECT_EQ(fresh(kStarPhone, idOf(booking))["version"], booking["version"])
        << "showing a code changes nothing";
    // Two six-digit codes can come out alike, and then the first would rightly be accepted, so the
    // check is made only when they differ.
    if (first.data()["code"] != second.data()["code"]) {
        const HttpResult old = act(kMaplePhone, booking, "fulfillment-events",
                                   {{"action", "start"}, {"code", first.data()["code"]}});
        EXPECT_EQ(old.code(), 40010);
    }
    const HttpResult started = act(kMaplePhone, booking, "fulfillment-events",
                                   {{"action", "start"}, {"code", second.data()["code"]}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    // Read again so that the second start below is refused for the order's state and not for an
    // old version.
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["status"], "IN_SERVICE");
    EXPECT_TRUE(booking["service_started_at"].is_string());
    // Started once only.
    EXPECT_EQ(act(kMaplePhone, booking, "fulfillment-events",
                  {{"action", "start"}, {"code", second.data()["code"]}})
                  .status,
              409);

    const HttpResult end = act(kStarPhone, booking, "confirmation-code", {{"action", "end"}});
    ASSERT_EQ(end.status, 200);
    ASSERT_EQ(act(kMaplePhone, booking, "fulfillment-events",
                  {{"action", "end"}, {"code", end.data()["code"]}})
                  .status,
              200);
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["status"], "AWAITING_COMPLETION");
    EXPECT_TRUE(actions(booking).contains(QStringLiteral("confirm_complete")));

    ASSERT_EQ(
        act(kStarPhone, booking, "fulfillment-events", {{"action", "confirm_complete"}}).status,
        200);
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["status"], "COMPLETED");
    EXPECT_TRUE(actions(booking).contains(QStringLiteral("review")));
    ASSERT_EQ(act(kStarPhone, booking, "reviews", {{"rating", 5}, {"content", "很满意"}}).status,
              200);
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["review"]["rating"], 5);
    EXPECT_FALSE(actions(booking).contains(QStringLiteral("review")));

    // The whole timeline in order: eight events and nothing in between, so the two start codes and
    // the end code left no trace in it.
    EXPECT_EQ(eventTypes(booking),
              (QStringList{"created", "candidate_held", "candidate_accepted", "payment_confirmed",
                           "service_start", "service_end", "completed", "review_submitted"}));
    // The order began at version 1 with its "created" event, and each step added one of both: 8
    // events, version 8. Code that changes an order without an event, or saves it twice, breaks
    // this.
    EXPECT_EQ(booking["version"], booking["events"].size())
        << "every change raised the version once";
}

// Uses one held order for both ways a candidate falls away, then cancels it along with two others.
// The notices are counted over the whole test, so the numbers depend on the order of the steps.
TEST_F(StandinCompanionMarket, ACandidateCanBeTurnedDownOrGiveUpAndOrdersCanBeCancelled)
{
    // The buyer asks for someone else: back to matching, the service person
    // told and no longer a party.
    const json held = seeded("CANDIDATE_HELD");
    const qint64 heldId = idOf(held).toLongLong();
    ASSERT_EQ(act(kStarPhone, held, "candidate-decisions", {{"decision", "reject"}}).status, 200);
    json after = fresh(kStarPhone, idOf(held));
    EXPECT_EQ(after["status"], "MATCHING");
    // With no service person attached the order is open to claims again, also from the one just
    // turned down.
    EXPECT_TRUE(after["provider_user_id"].is_null());
    EXPECT_EQ(eventTypes(after).last(), QStringLiteral("candidate_rejected"));
    EXPECT_EQ(noticesOf(kMaplePhone, "companion_booking", heldId), 1);
    EXPECT_EQ(fresh(kMaplePhone, idOf(held))["allowed_actions"], json({"claim"}))
        << "only as anyone who may claim";

    // Claimed again and given up by the service person.
    ASSERT_EQ(act(kMaplePhone, after, "claim").status, 200);
    // Read as the service person, who is the one to act next.
    after = fresh(kMaplePhone, idOf(held));
    ASSERT_EQ(act(kMaplePhone, after, "withdraw-claim").status, 200);
    after = fresh(kStarPhone, idOf(held));
    EXPECT_EQ(after["status"], "MATCHING");
    EXPECT_EQ(noticesOf(kStarPhone, "companion_booking", heldId), 2) << "claimed, then given up";

    // Cancelling: a paid order refunds what was paid, an unpaid one nothing.
    struct Case
    {
        const char *name;
        json booking;
        bool refunded;
    };
    // The three snapshots are taken before the first cancellation and belong to three different
    // orders, so cancelling one does not make the others stale. The matching one is the order that
    // was just given up above.
    const Case cases[] = {
        {"booked", seeded("BOOKED", "source_kind", "catalogue"), true},
        {"matching", after, false},
        {"awaiting payment", payable(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult cancelled = act(kStarPhone, c.booking, "cancel", {{"reason", "行程有变"}});
        ASSERT_EQ(cancelled.status, 200) << cancelled.body.toStdString();
        const json ended = fresh(kStarPhone, idOf(c.booking));
        EXPECT_EQ(ended["status"], "CANCELLED");
        EXPECT_EQ(ended["cancellation_reason"], "行程有变");
        EXPECT_TRUE(actions(ended).isEmpty());
        EXPECT_EQ(ended["refunds"].size(), c.refunded ? 1u : 0u);
        if (c.refunded) {
            EXPECT_EQ(ended["refunds"][0]["amount_minor"], c.booking["paid_minor"]);
            EXPECT_EQ(ended["refunded_minor"], c.booking["paid_minor"]);
        }
        // An attempt left PENDING could still be settled by the payment query after the order had
        // ended.
        for (const json &attempt : ended["payment_attempts"])
            EXPECT_NE(attempt["status"], "PENDING") << "no attempt stays open";
    }
}

// A table of actions tried by the wrong role, in the wrong state or with a bad body. The seeded
// orders serve several rows each, which works because a refusal leaves their version as it was.
TEST_F(StandinCompanionMarket, EachActionBelongsToOneRoleAndOneState)
{
    const json held = seeded("CANDIDATE_HELD");
    const json booked = seeded("BOOKED", "source_kind", "catalogue");
    const json awaiting = seeded("AWAITING_COMPLETION");
    struct Case
    {
        const char *name;
        QString phone;
        json booking;
        const char *segment;
        json body;
        int status;
    };
    // 409 means that the account may see the order but cannot do this now. 404 is for someone with
    // no part in it and for an unknown action, and 400 is for a body that makes no sense; a reason
    // of two spaces counts as none.
    const Case cases[] = {
        {"the provider cannot pick itself",
         kMaplePhone,
         held,
         "candidate-decisions",
         {{"decision", "accept"}},
         409},
        {"the buyer cannot claim", kStarPhone, seeded("MATCHING"), "claim", json::object(), 409},
        {"the buyer cannot verify a code",
         kStarPhone,
         booked,
         "fulfillment-events",
         {{"action", "start"}, {"code", "123456"}},
         409},
        {"the provider cannot show a code",
         kMaplePhone,
         booked,
         "confirmation-code",
         {{"action", "start"}},
         409},
        {"the provider cannot confirm completion",
         kMaplePhone,
         awaiting,
         "fulfillment-events",
         {{"action", "confirm_complete"}},
         409},
        {"no cancelling once served",
         kStarPhone,
         awaiting,
         "cancel",
         {{"reason", "不想要了"}},
         409},
        {"no review before completion", kStarPhone, awaiting, "reviews", {{"rating", 5}}, 409},
        {"no zero confirmation of a payable order", kStarPhone, payable(), "confirm-zero-payment",
         json::object(), 409},
        {"a stranger learns nothing", kMomoPhone, booked, "cancel", {{"reason", "x"}}, 404},
        {"only an approved service person claims", kMomoPhone, seeded("MATCHING"), "claim",
         json::object(), 404},
        {"a cancellation needs a reason", kStarPhone, booked, "cancel", {{"reason", "  "}}, 400},
        {"an unknown decision",
         kStarPhone,
         held,
         "candidate-decisions",
         {{"decision", "maybe"}},
         400},
        {"an unknown action", kStarPhone, booked, "teleport", json::object(), 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult result = act(c.phone, c.booking, c.segment, c.body);
        EXPECT_EQ(result.status, c.status) << result.body.toStdString();
    }
    // None of those refusals changed anything.
    EXPECT_EQ(fresh(kStarPhone, idOf(booked))["version"], booked["version"]);
    // Also covers the rows above: had one of them gone through, later rows on the same order would
    // have failed for a stale version instead of the reason they name.
    EXPECT_EQ(fresh(kStarPhone, idOf(held))["version"], held["version"]);
}

TEST_F(StandinCompanionMarket, WritesNeedAKeyARepeatAnswersTheFirstAndStaleVersionsAreRefused)
{
    // The requests are built by hand and not with act(), because the test needs to send exactly
    // the same body again, old version included.
    const json held = seeded("CANDIDATE_HELD");
    const QString path = QStringLiteral("/bookings/%1/candidate-decisions").arg(idOf(held));
    const json body{{"expected_version", held["version"]}, {"decision", "accept"}};

    // The empty fourth field is the missing key. The write is refused before anything is done.
    EXPECT_EQ(call(kStarPhone, {"POST", kV1 + path, body, {}, {}, {}}).status, 400);
    EXPECT_EQ(fresh(kStarPhone, idOf(held))["status"], "CANDIDATE_HELD") << "nothing done";

    const QString key = newKey();
    const HttpResult first = post(kStarPhone, path, body, key);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const HttpResult again = post(kStarPhone, path, body, key);
    EXPECT_EQ(again.status, 200);
    // The stored answer comes back whole, although the version in the body has been passed by
    // then.
    EXPECT_EQ(again.data(), first.data());
    // Its version is also used in the last request, so that the refusal there can only come from
    // the key having been used for something else.
    const json after = fresh(kStarPhone, idOf(held));
    EXPECT_EQ(after["version"], held["version"].get<qint64>() + 1) << "done once";

    // The same body under a new key acts on a version that is gone.
    const HttpResult stale = post(kStarPhone, path, body);
    EXPECT_EQ(stale.status, 409);
    // 40904 is the code for an outdated version, which the client can tell from the other
    // conflicts that share status 409.
    EXPECT_EQ(stale.code(), 40904);
    EXPECT_EQ(stale.message(), "订单状态已变化，请刷新后重试");
    EXPECT_EQ(post(kStarPhone, path, json{{"decision", "accept"}}).status, 400)
        << "a version is required";
    // The key with another request is refused rather than replayed.
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/bookings/%1/cancel").arg(idOf(held)),
                   json{{"expected_version", after["version"]}, {"reason", "x"}}, key)
                  .status,
              409);
}

// Moves the test's clock and does not wait. Holds and codes are judged against that clock when the
// order is next read or acted on.
TEST_F(StandinCompanionMarket, HoldsAndCodesLapseWithTime)
{
    const json held = seeded("CANDIDATE_HELD");
    // Eleven minutes outlast what is left of the seeded hold; a hold from a new claim would still
    // stand, as it runs for 15.
    advance(11min);
    const json lapsed = fresh(kStarPhone, idOf(held));
    EXPECT_EQ(lapsed["status"], "MATCHING");
    EXPECT_EQ(eventTypes(lapsed).last(), QStringLiteral("hold_expired"));
    EXPECT_TRUE(lapsed["provider_user_id"].is_null());
    // The version is the current one, so the 409 is about the hold that is gone.
    EXPECT_EQ(act(kStarPhone, lapsed, "candidate-decisions", {{"decision", "accept"}}).status, 409);
    EXPECT_EQ(noticesOf(kMaplePhone, "companion_booking", idOf(held).toLongLong()), 1)
        << "the service person learns the hold ended";
    // Claimed again: a fresh hold of 15 minutes, lapsed by the control.
    ASSERT_EQ(act(kMaplePhone, lapsed, "claim").status, 200);
    // The local variable has the same name as the method and hides it from its own initializer on,
    // so the call needs this->.
    const HttpResult control =
        this->control("POST", QStringLiteral("/bookings/%1/lapse-hold").arg(idOf(held)), {});
    ASSERT_EQ(control.status, 200) << control.body.toStdString();
    EXPECT_EQ(control.data()["status"], "MATCHING");

    const json booked = seeded("BOOKED", "source_kind", "catalogue");
    const HttpResult code = act(kStarPhone, booked, "confirmation-code", {{"action", "start"}});
    ASSERT_EQ(code.status, 200);
    // One second past the ten minutes. The order itself has not changed, so the snapshot is still
    // current and the refusal is about the code, 40010, not about the version.
    advance(10min + 1s);
    const HttpResult late = act(kMaplePhone, booked, "fulfillment-events",
                                {{"action", "start"}, {"code", code.data()["code"]}});
    EXPECT_EQ(late.code(), 40010) << "a code lives 10 minutes";
}

// Reading an attempt on this route is what settles it: a GET that books the order. A second read
// must find it settled and change nothing, because a client may poll it.
TEST_F(StandinCompanionMarket, ThePaymentQuerySettlesAPendingAttempt)
{
    // Picks the waiting order that has an attempt; the other one in this group has nothing to pay
    // and is dealt with further down.
    json paying;
    const json payments = list(kStarPhone, QStringLiteral("scope=buyer&status_group=payment"));
    for (const json &item : payments["items"])
        if (!item["payment_attempts"].empty())
            paying = item;
    ASSERT_TRUE(paying.is_object());
    const std::string attemptId = paying["payment_attempts"][0]["id"];
    const QString path =
        kV1 + QStringLiteral("/payment-attempts/") + QString::fromStdString(attemptId);
    // The service person is a party to the order but gets the same 404 as for an id that does not
    // exist.
    EXPECT_EQ(get(kMaplePhone, path).status, 404) << "the buyer's own record";

    const HttpResult read = get(kStarPhone, path);
    ASSERT_EQ(read.status, 200) << read.body.toStdString();
    EXPECT_EQ(read.data()["status"], "SUCCEEDED");
    EXPECT_TRUE(read.data()["paid_at"].is_string());
    EXPECT_EQ(read.data()["booking_id"], paying["id"]);
    const json booked = fresh(kStarPhone, idOf(paying));
    EXPECT_EQ(booked["status"], "BOOKED");
    EXPECT_EQ(booked["paid_minor"], paying["payable_minor"]);
    EXPECT_EQ(eventTypes(booked).last(), QStringLiteral("payment_confirmed"));
    // Read again: settled once.
    EXPECT_EQ(get(kStarPhone, path).data()["status"], "SUCCEEDED");
    // An unchanged version means that the second read added no event and did not count the payment
    // again.
    EXPECT_EQ(fresh(kStarPhone, idOf(paying))["version"], booked["version"]);

    // Nothing to pay: confirmed instead.
    json zero;
    // The list is read again because the order settled above has left this group.
    const json remaining = list(kStarPhone, QStringLiteral("scope=buyer&status_group=payment"));
    for (const json &item : remaining["items"])
        if (item["payable_minor"] == 0)
            zero = item;
    ASSERT_TRUE(zero.is_object());
    EXPECT_TRUE(actions(zero).contains(QStringLiteral("confirm_zero_payment")));
    EXPECT_FALSE(actions(zero).contains(QStringLiteral("pay")));
    ASSERT_EQ(act(kStarPhone, zero, "confirm-zero-payment").status, 200);
    EXPECT_EQ(fresh(kStarPhone, idOf(zero))["status"], "BOOKED");
    // The order is booked by now, so the control has no payment left to make.
    EXPECT_EQ(control("POST", QStringLiteral("/bookings/%1/pay").arg(idOf(zero)), {}).status, 409);
}

// A request to cancel is a record of its own beside the order, with its own id and version. It is
// first rejected, which leaves the service running, then filed again and accepted, which ends the
// order and splits the price.
TEST_F(StandinCompanionMarket, AnAcceptedCancellationEndsTheServiceWithTheActualFee)
{
    const json serving = seeded("IN_SERVICE");
    const QString requestsPath =
        QStringLiteral("/bookings/%1/cancellation-requests").arg(idOf(serving));
    // The same request offers different actions to each side: accept and reject to the service
    // person, none to the buyer who filed it.
    json pending = get(kMaplePhone, kV1 + requestsPath).data()["items"][0];
    EXPECT_EQ(pending["allowed_actions"], json({"accept", "reject"}));
    EXPECT_EQ(get(kStarPhone, kV1 + requestsPath).data()["items"][0]["allowed_actions"],
              json::array());
    // One pending request at a time.
    EXPECT_EQ(post(kStarPhone, requestsPath,
                   {{"expected_version", serving["version"]}, {"reason", "再申请一次"}})
                  .status,
              409);

    const QString decide = QStringLiteral("/cancellation-requests/%1/decisions")
                               .arg(QString::fromStdString(pending["id"]));
    // The version in a decision is that of the request, which starts at 1, and not that of the
    // order. It is right here, so the 409 is about the role.
    EXPECT_EQ(post(kStarPhone, decide, {{"expected_version", 1}, {"decision", "accept"}}).status,
              409)
        << "the buyer does not decide";
    // The request is at version 1, so 7 is refused as stale and the request stays open for the
    // next step.
    EXPECT_EQ(post(kMaplePhone, decide, {{"expected_version", 7}, {"decision", "reject"}}).code(),
              40904);
    const HttpResult rejected =
        post(kMaplePhone, decide, {{"expected_version", 1}, {"decision", "reject"}});
    ASSERT_EQ(rejected.status, 200) << rejected.body.toStdString();
    EXPECT_EQ(rejected.data()["status"], "rejected");
    EXPECT_EQ(fresh(kStarPhone, idOf(serving))["status"], "IN_SERVICE");

    // Filed again and agreed to two hours into an eight-hour day: a quarter
    // of the price is the fee, the rest goes back.
    const json current = fresh(kStarPhone, idOf(serving));
    // Filing does go by the order's version, which is why the order was read again after the
    // rejection.
    const HttpResult filed =
        post(kStarPhone, requestsPath,
             {{"expected_version", current["version"]}, {"reason", "孩子累了"}});
    ASSERT_EQ(filed.status, 200) << filed.body.toStdString();
    EXPECT_EQ(filed.data()["status"], "pending");
    const HttpResult accepted = post(kMaplePhone,
                                     QStringLiteral("/cancellation-requests/%1/decisions")
                                         .arg(QString::fromStdString(filed.data()["id"])),
                                     {{"expected_version", 1}, {"decision", "accept"}});
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    const json decided = accepted.data();
    EXPECT_EQ(decided["status"], "accepted");
    const qint64 payable = current["payable_minor"];
    // Two of eight hours are 120 of 480 minutes. Multiplying first keeps the precision: of 10001
    // the fee is 1200120 / 480 = 2500 after rounding down, where 120 / 480 on its own would be 0.
    EXPECT_EQ(decided["payable_minor"], payable * 120 / 480);
    // The refund is what remains after the rounded fee, 7501 in that example, so the two parts add
    // up to the price with nothing lost.
    EXPECT_EQ(decided["refund_minor"], payable - payable * 120 / 480);
    EXPECT_TRUE(decided["provider_income_minor"].is_number_integer());

    const json ended = fresh(kStarPhone, idOf(serving));
    EXPECT_EQ(ended["status"], "CANCELLED");
    EXPECT_TRUE(ended["service_ended_at"].is_string());
    ASSERT_EQ(ended["refunds"].size(), 1u);
    EXPECT_EQ(ended["refunds"][0]["amount_minor"], decided["refund_minor"]);
    // The amount decided, the refund record and the order's running total have to agree.
    EXPECT_EQ(ended["refunded_minor"], decided["refund_minor"]);
    EXPECT_TRUE(eventTypes(ended).contains(QStringLiteral("refund_succeeded")));
}

// A grant is a record beside the order with its own version: invited, accepted, revoked, then
// offered again and left to lapse. The order is read after each step to see who may do what.
TEST_F(StandinCompanionMarket, AFriendBecomesTheOnSiteContactAndCanShowCodes)
{
    const json booked = seeded("BOOKED", "source_kind", "catalogue");
    ASSERT_TRUE(actions(booked).contains(QStringLiteral("delegate")));
    const QString newcomer = kNewcomerPhone;
    const qint64 newcomerId = StandinSocial::idOf(newcomer);
    // `target` is a JSON value so that a row can pass on the order's provider_user_id just as the
    // server sent it.
    struct Refusal
    {
        const char *name;
        json target;
        int status;
    };
    // An account that does not exist gets the same 403 as one that is no friend. Only something
    // that is not an id at all is 400.
    const Refusal refusals[] = {
        {"not a friend", QString::number(StandinSocial::idOf(kQingPhone)).toStdString(), 403},
        {"the service person", booked["provider_user_id"], 403},
        {"oneself", QString::number(StandinSocial::idOf(kStarPhone)).toStdString(), 403},
        {"no such account", "99999999", 403},
        {"not an id", "abc", 400},
    };
    // The same snapshot serves every row and the invitation after them, since a refusal does not
    // raise the order's version.
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(act(kStarPhone, booked, "delegate-grants", {{"target_user_id", r.target}}).status,
                  r.status);
    }

    const HttpResult invited = act(kStarPhone, booked, "delegate-grants",
                                   {{"target_user_id", QString::number(newcomerId).toStdString()}});
    ASSERT_EQ(invited.status, 200) << invited.body.toStdString();
    const json grant = invited.data();
    EXPECT_EQ(grant["status"], "pending");
    EXPECT_EQ(grant["buyer_name"], "星河旅人");
    const qint64 grantId = QString::fromStdString(grant["id"]).toLongLong();
    EXPECT_EQ(noticesOf(newcomer, "companion_delegate", grantId), 1);
    json buyerView = fresh(kStarPhone, idOf(booked));
    // The order names its open grant. While it does, the buyer is offered to revoke it and not to
    // invite someone else.
    EXPECT_EQ(buyerView["delegate_grant_id"], grant["id"]);
    EXPECT_TRUE(actions(buyerView).contains(QStringLiteral("revoke_delegate")));
    EXPECT_FALSE(actions(buyerView).contains(QStringLiteral("delegate")));
    EXPECT_EQ(detail(newcomer, idOf(booked)).status, 404) << "not before accepting";

    const HttpResult grants = get(newcomer, kV1 + QStringLiteral("/delegate-grants"));
    ASSERT_EQ(grants.data()["items"].size(), 1u);
    EXPECT_EQ(grants.data()["items"][0]["booking_id"], booked["id"]);
    const QString decide = QStringLiteral("/delegate-grants/%1/decisions").arg(grantId);
    EXPECT_EQ(post(kStarPhone, decide, {{"expected_version", 1}, {"decision", "accept"}}).status,
              404)
        << "only the invited friend decides";
    ASSERT_EQ(post(newcomer, decide, {{"expected_version", 1}, {"decision", "accept"}}).status,
              200);
    EXPECT_EQ(get(newcomer, kV1 + QStringLiteral("/delegate-grants")).data()["items"][0]["status"],
              "accepted");
    const json contactView = fresh(newcomer, idOf(booked));
    EXPECT_EQ(contactView["viewer_role"], "delegate");
    // The contact can show the start code and nothing more.
    EXPECT_EQ(actions(contactView), QStringList{QStringLiteral("start_code")});
    EXPECT_TRUE(contactView["paid_minor"].is_null()) << "no money accounts";
    EXPECT_EQ(act(newcomer, contactView, "confirmation-code", {{"action", "start"}}).status, 200);
    // 409 and not 404: the contact is now a party to the order, but cancelling is not theirs to
    // do.
    EXPECT_EQ(act(newcomer, contactView, "cancel", {{"reason", "x"}}).status, 409);

    // Revoked: the contact no longer sees the order.
    buyerView = fresh(kStarPhone, idOf(booked));
    // Revoking goes by the grant's version, not the order's. Accepting changed the grant, so its
    // version is taken from the order as it is now and not assumed to be 1.
    const HttpResult revoked =
        post(kStarPhone, QStringLiteral("/delegate-grants/%1/revoke").arg(grantId),
             {{"expected_version", buyerView["delegate_grant_version"]}});
    ASSERT_EQ(revoked.status, 200) << revoked.body.toStdString();
    EXPECT_EQ(revoked.data()["status"], "revoked");
    EXPECT_EQ(detail(newcomer, idOf(booked)).status, 404);
    EXPECT_EQ(noticesOf(newcomer, "companion_delegate", grantId), 2);
    EXPECT_TRUE(actions(fresh(kStarPhone, idOf(booked))).contains(QStringLiteral("delegate")));

    // An invitation left a day unanswered lapses.
    const HttpResult again = act(kStarPhone, fresh(kStarPhone, idOf(booked)), "delegate-grants",
                                 {{"target_user_id", QString::number(newcomerId).toStdString()}});
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    // A minute past the day that an invitation stays open. The grant reads as expired from then
    // on, and accepting it is too late even at the right version.
    advance(24h + 1min);
    EXPECT_EQ(get(newcomer, kV1 + QStringLiteral("/delegate-grants")).data()["items"][0]["status"],
              "expired");
    EXPECT_EQ(post(newcomer,
                   QStringLiteral("/delegate-grants/%1/decisions")
                       .arg(QString::fromStdString(again.data()["id"])),
                   {{"expected_version", 1}, {"decision", "accept"}})
                  .status,
              409);
    // The lapsed grant no longer occupies the order, so the buyer need not revoke it first.
    const json lapsed = fresh(kStarPhone, idOf(booked));
    EXPECT_TRUE(lapsed["delegate_grant_id"].is_null());
    EXPECT_TRUE(actions(lapsed).contains(QStringLiteral("delegate"))) << "free to invite again";
}

// Two things that can be open once per order at a time, a dispute and a proposed change. Both are
// opened, shown to block a second one, and then closed, the first by the control and the second by
// time.
TEST_F(StandinCompanionMarket, DisputesAndTripChanges)
{
    const json awaiting = seeded("AWAITING_COMPLETION");
    ASSERT_TRUE(actions(awaiting).contains(QStringLiteral("dispute")));
    ASSERT_EQ(act(kStarPhone, awaiting, "disputes", {{"reason", "少服务了一小时"}}).status, 200);
    json disputed = fresh(kStarPhone, idOf(awaiting));
    EXPECT_TRUE(disputed["has_open_dispute"].get<bool>());
    EXPECT_FALSE(actions(disputed).contains(QStringLiteral("dispute")));
    // The amount is more than the order cost. The refusal leaves the dispute open, which the
    // proper ruling right after it needs.
    EXPECT_EQ(control("POST", QStringLiteral("/bookings/%1/resolve-dispute").arg(idOf(awaiting)),
                      {{"refund_minor", 999999}})
                  .status,
              400)
        << "never more than was paid";
    const HttpResult resolved =
        control("POST", QStringLiteral("/bookings/%1/resolve-dispute").arg(idOf(awaiting)),
                {{"refund_minor", 5000}, {"resolution_text", "退还一小时费用"}});
    ASSERT_EQ(resolved.status, 200) << resolved.body.toStdString();
    disputed = fresh(kStarPhone, idOf(awaiting));
    EXPECT_FALSE(disputed["has_open_dispute"].get<bool>());
    EXPECT_EQ(disputed["disputes"][0]["refund_minor"], 5000);
    // New refunds are added at the end of the list, hence back().
    EXPECT_EQ(disputed["refunds"].back()["amount_minor"], 5000);

    const json booked = seeded("BOOKED", "source_kind", "catalogue");
    // The start stays as it is and only the length goes from 480 to 540 minutes, so the price
    // difference comes from the extra hour alone.
    const HttpResult proposed =
        act(kMaplePhone, booked, "changes",
            {{"start_at", booked["start_at"]}, {"duration_minutes", 540}, {"reason", "加一小时"}});
    ASSERT_EQ(proposed.status, 200) << proposed.body.toStdString();
    // Whoever proposes a change has agreed to it already; what is pending is the other side's
    // answer.
    EXPECT_EQ(proposed.data()["provider_accepted"], true);
    // Sixty more minutes on 480 cost an eighth of the total: 6000 on an order of 48000.
    EXPECT_EQ(proposed.data()["difference_minor"], booked["total_minor"].get<qint64>() * 60 / 480);
    const json changed = fresh(kStarPhone, idOf(booked));
    EXPECT_TRUE(actions(changed).contains(QStringLiteral("view_changes")));
    const json changes =
        get(kStarPhone, kV1 + QStringLiteral("/bookings/%1/changes").arg(idOf(booked))).data();
    ASSERT_EQ(changes["items"].size(), 1u);
    EXPECT_EQ(changes["items"][0]["status"], "pending");
    // Sent at the current version, so that the conflict can only be the change still waiting.
    EXPECT_EQ(act(kStarPhone, changed, "changes",
                  {{"start_at", booked["start_at"]}, {"duration_minutes", 480}, {"reason", "x"}})
                  .status,
              409)
        << "one open change at a time";
    // Left undecided for a day, it lapses and makes room for another.
    advance(24h + 1min);
    const json later =
        get(kStarPhone, kV1 + QStringLiteral("/bookings/%1/changes").arg(idOf(booked))).data();
    EXPECT_EQ(later["items"][0]["status"], "expired");
    // The order is read again here because its version may have moved since the first proposal.
    EXPECT_EQ(act(kStarPhone, fresh(kStarPhone, idOf(booked)), "changes",
                  {{"start_at", booked["start_at"]}, {"duration_minutes", 480}, {"reason", "改期"}})
                  .status,
              200);

    const json direct = seeded("BOOKED", "source_kind", "direct_demand_v1");
    EXPECT_EQ(act(kStarPhone, direct, "changes",
                  {{"start_at", direct["start_at"]}, {"duration_minutes", 600}, {"reason", "x"}})
                  .status,
              400)
        << "a direct demand keeps its length";
    EXPECT_EQ(act(kStarPhone, direct, "changes",
                  {{"start_at", "tomorrow"}, {"duration_minutes", 180}, {"reason", "x"}})
                  .status,
              400);
}

// Reads a payment attempt, a refund and a dispute by their own ids. It checks that they match what
// the order lists, that looking at them changes nothing, and that the service person cannot open
// them.
TEST_F(StandinCompanionMarket, RecordPagesReadOneRecordOfItsOrderForItsBuyerOnly)
{
    const json completed = seeded("COMPLETED");
    const json cancelled = seeded("CANCELLED");
    const json paying = payable();
    // These checks protect the reads of element 0 below.
    ASSERT_FALSE(completed["disputes"].empty());
    ASSERT_FALSE(cancelled["refunds"].empty());
    ASSERT_FALSE(paying["payment_attempts"].empty());
    const json dispute = completed["disputes"][0];
    const json refund = cancelled["refunds"][0];
    const json attempt = paying["payment_attempts"][0];
    // `tail` is there for the payment attempt, whose plain path is the query that settles it; with
    // "/detail" the same attempt is only shown.
    const auto path = [](const char *kind, const json &record, const char *tail = "") {
        return kV1 + QStringLiteral("/%1/%2%3")
                         .arg(QLatin1String(kind), QString::fromStdString(record["id"]),
                              QLatin1String(tail));
    };
    const QString payment = path("payment-attempts", attempt, "/detail");
    const QString refundPath = path("refunds", refund);
    const QString disputePath = path("disputes", dispute);

    // The detail of an open attempt leaves it open: only the query settles it.
    const HttpResult paid = get(kStarPhone, payment);
    ASSERT_EQ(paid.status, 200) << paid.body.toStdString();
    EXPECT_EQ(paid.data()["booking_id"], paying["id"]);
    EXPECT_EQ(paid.data()["status"], "PENDING");
    EXPECT_EQ(paid.data()["amount_minor"], attempt["amount_minor"]);
    // The order is looked at as well, since a settled attempt would have moved it to BOOKED.
    EXPECT_EQ(fresh(kStarPhone, idOf(paying))["status"], "AWAITING_PAYMENT");

    const HttpResult refunded = get(kStarPhone, refundPath);
    ASSERT_EQ(refunded.status, 200) << refunded.body.toStdString();
    EXPECT_EQ(refunded.data(), refund) << "the same record the order lists";

    const HttpResult ruled = get(kStarPhone, disputePath);
    ASSERT_EQ(ruled.status, 200) << ruled.body.toStdString();
    EXPECT_EQ(ruled.data()["booking_id"], completed["id"]);
    EXPECT_EQ(ruled.data()["viewer_role"], "buyer");
    EXPECT_EQ(ruled.data()["status"], "resolved");
    EXPECT_EQ(ruled.data()["refund_minor"], 5000);

    // Nobody else reads them, and an unknown id is no record.
    for (const QString &record : {payment, refundPath, disputePath})
        EXPECT_EQ(get(kMaplePhone, record).status, 404) << record.toStdString();
    for (const char *unknown :
         {"/payment-attempts/999999/detail", "/refunds/999999", "/disputes/999999"})
        EXPECT_EQ(get(kStarPhone, kV1 + QLatin1String(unknown)).status, 404) << unknown;

    // A dispute opened now keeps its reporter.
    const json awaiting = seeded("AWAITING_COMPLETION");
    ASSERT_EQ(act(kStarPhone, awaiting, "disputes", {{"reason", "迟到了半小时"}}).status, 200);
    // New disputes are added at the end. back() is copied into `opened`, which therefore outlives
    // the temporary answer it was taken from.
    const json opened = fresh(kStarPhone, idOf(awaiting))["disputes"].back();
    const HttpResult mine = get(kStarPhone, path("disputes", opened));
    ASSERT_EQ(mine.status, 200) << mine.body.toStdString();
    EXPECT_EQ(mine.data()["status"], "open");
    EXPECT_EQ(mine.data()["reason"], "迟到了半小时");
    // Null until there is a ruling, so an open dispute is not mistaken for one decided with a
    // refund of nothing.
    EXPECT_TRUE(mine.data()["refund_minor"].is_null());
}

// The two faults fail at different moments: "unavailable" refuses before the work and "drop" does
// the work but loses the answer. Each holds for one write of that phone, and reads in between go
// through.
TEST_F(StandinCompanionMarket, TheControlLosesAnAnswerOrRefusesTheNextWrite)
{
    const json held = seeded("CANDIDATE_HELD");
    const QString path = QStringLiteral("/bookings/%1/candidate-decisions").arg(idOf(held));
    const json body{{"expected_version", held["version"]}, {"decision", "accept"}};

    ASSERT_EQ(control("PUT", QStringLiteral("/next-write"),
                      {{"phone", kStarPhone.toStdString()}, {"fault", "unavailable"}})
                  .status,
              200);
    // The order was not touched, so the same body with the same version can be sent again below.
    const HttpResult refused = post(kStarPhone, path, body);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.code(), 50304);
    EXPECT_EQ(fresh(kStarPhone, idOf(held))["status"], "CANDIDATE_HELD") << "nothing done";

    ASSERT_EQ(control("PUT", QStringLiteral("/next-write"),
                      {{"phone", kStarPhone.toStdString()}, {"fault", "drop"}})
                  .status,
              200);
    // Kept for the retry. After a lost answer the client cannot know whether the write was done,
    // and a new key would run into a version that is already gone.
    const QString key = newKey();
    EXPECT_EQ(post(kStarPhone, path, body, key).status, 0) << "no answer";
    EXPECT_EQ(fresh(kStarPhone, idOf(held))["status"], "AWAITING_PAYMENT") << "but done";
    advance(2s);
    const HttpResult retried = post(kStarPhone, path, body, key);
    EXPECT_EQ(retried.status, 200) << "the same key gets the first answer";
    // The answer is the one that was lost, not a second acceptance: the version in the body is out
    // of date by now.
    EXPECT_EQ(retried.data()["status"], "AWAITING_PAYMENT");

    EXPECT_EQ(control("PUT", QStringLiteral("/next-write"),
                      {{"phone", kStarPhone.toStdString()}, {"fault", "sometimes"}})
                  .status,
              400);
    // Built by hand because control() sends no headers. Browsers add Origin to such requests, and
    // its presence is what gets this one refused.
    EXPECT_EQ(call({}, {"PUT",
                        kControl + QStringLiteral("/next-write"),
                        json{{"phone", kStarPhone.toStdString()}, {"fault", nullptr}},
                        {},
                        {},
                        {{"Origin", "http://evil.example"}}})
                  .status,
              403)
        << "never from a web page";
}

// Takes an order through its life with the control alone, playing both sides. The order of the
// calls matters, as each goes through only in the state that the one before it left.
TEST_F(StandinCompanionMarket, TheControlActsAsEitherParty)
{
    json booking = seeded("MATCHING");
    EXPECT_EQ(controlAct(booking, {{"action", "claim"}})["viewer_role"], "provider");
    controlAct(booking, {{"action", "accept"}});
    // Paying has its own route and is not one of the `act` actions. It has to come before the
    // start code, which needs a booked order.
    control("POST", QStringLiteral("/bookings/%1/pay").arg(idOf(booking)), {});
    const json code = controlAct(booking, {{"action", "start_code"}});
    EXPECT_EQ(code["code"].get<std::string>().size(), 6u);
    // No code is given: the control finds it in the stored order. start_code still has to come
    // first, so that there is one.
    controlAct(booking, {{"action", "start"}});
    EXPECT_EQ(fresh(kStarPhone, idOf(booking))["status"], "IN_SERVICE");
    controlAct(booking, {{"action", "request_cancellation"}});
    // Turned down so that the service goes on and can end in the normal way.
    controlAct(booking, {{"action", "reject_cancellation"}});
    controlAct(booking, {{"action", "change"}, {"duration_minutes", 540}});
    controlAct(booking, {{"action", "end_code"}});
    controlAct(booking, {{"action", "end"}});
    controlAct(booking, {{"action", "confirm_complete"}});
    controlAct(booking, {{"action", "review"}, {"rating", 4}});
    booking = fresh(kStarPhone, idOf(booking));
    EXPECT_EQ(booking["status"], "COMPLETED");
    EXPECT_EQ(booking["review"]["rating"], 4);
    // A known action in the wrong state is 409, while a name the control does not know is 400.
    EXPECT_EQ(control("POST", QStringLiteral("/bookings/%1/act").arg(idOf(booking)),
                      {{"action", "claim"}})
                  .status,
              409);
    EXPECT_EQ(
        control("POST", QStringLiteral("/bookings/%1/act").arg(idOf(booking)), {{"action", "fly"}})
            .status,
        400);
    // The stored order carries its codes for whoever needs them.
    const HttpResult stored = control("GET", QStringLiteral("/bookings/%1").arg(idOf(booking)), {});
    EXPECT_EQ(stored.status, 200);
    EXPECT_TRUE(stored.data()["codes"].is_object());
}

} // namespace
