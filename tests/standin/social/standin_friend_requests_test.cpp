/*
 * Follows friend requests through the service: sending, listing, deciding, withdrawing, and
 * finding people by search, recommendation or address book. The tests start from seeded accounts
 * whose relations to one another are already set, so the expected statuses depend on who calls. A
 * call goes out under a phone number that stands for an account, and the outcome is read back from
 * the answer, the message center's count, or the world's friendships and social events. A pending
 * request can be accepted, rejected or canceled once; after that it is closed.
 */
#include "content/content_seed.h"
#include "tests/standin/standin_social_fixture.h"
#include "account/account_settings.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinFriendRequests : public StandinSocial
{
protected:
    // A fresh key is made for each call that does not name one, so a test must pass the same key
    // itself to act out a retry.
    HttpResult send(const QString &from, const json &body, const QString &key = newKey())
    {
        return call(from, {"POST", "/api/v1/friend_requests", body, key, {}, {}});
    }
    // The decision is passed on unchecked, so that a test can also send a word the service does
    // not know.
    HttpResult decide(const QString &phone, qint64 id, const char *decision,
                      const QString &key = newKey())
    {
        return call(phone, {"POST",
                            QStringLiteral("/api/v1/friend_requests/%1/decisions").arg(id),
                            json{{"decision", decision}},
                            key,
                            {},
                            {}});
    }
    HttpResult cancel(const QString &phone, qint64 id)
    {
        return call(
            phone,
            {"DELETE", QStringLiteral("/api/v1/friend_requests/%1").arg(id), {}, newKey(), {}, {}});
    }
    // Read from the summary the client shows, not from the stored requests, so it covers the
    // counting as well.
    qint64 incomingCount(const QString &phone)
    {
        return get(phone, "/api/v1/message-center/summary")
            .data()["incoming_friend_request_count"]
            .get<qint64>();
    }
};

TEST_F(StandinFriendRequests, EachSideListsItsRequestsNewestFirstInEveryState)
{
    const HttpResult incoming = get(kStarPhone, "/api/v1/friend_requests?direction=incoming");
    ASSERT_EQ(incoming.status, 200);
    std::vector<std::string> seen;
    // Joins name and state into one text, such as "周末探店:pending", so that a single comparison
    // covers the order, the people and the states.
    for (const json &item : incoming.data()["items"])
        seen.push_back(item["counterpart_nickname"].get<std::string>() + ":" +
                       item["status"].get<std::string>());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"周末探店:pending", "阿青:rejected", "林间晚风:accepted"}));
    // The newest one, sent by the shop and still pending. Other tests rely on this place in the
    // list to get its id.
    const json &first = incoming.data()["items"][0];
    EXPECT_EQ(first["requester_user_id"], idOf(kShopPhone));
    EXPECT_EQ(first["receiver_user_id"], idOf(kStarPhone));

    const HttpResult outgoing = get(kStarPhone, "/api/v1/friend_requests?direction=outgoing");
    seen.clear();
    for (const json &item : outgoing.data()["items"])
        seen.push_back(item["counterpart_nickname"].get<std::string>() + ":" +
                       item["status"].get<std::string>());
    EXPECT_EQ(seen, (std::vector<std::string>{"阿青:pending", "周末探店:canceled"}));
    // A pending request past its week reads expired.
    EXPECT_EQ(get(kLetterPhone, "/api/v1/friend_requests?direction=outgoing")
                  .data()["items"][0]["status"],
              "expired");

    // One of the three incoming requests fits on this page, so there is more to fetch, and the
    // cursor must lead to the other two without repeating the first.
    const HttpResult one = get(kStarPhone, "/api/v1/friend_requests?direction=incoming&limit=1");
    EXPECT_EQ(one.data()["has_more"], true);
    const QString cursor = QString::fromStdString(one.data()["next_cursor"].get<std::string>());
    EXPECT_EQ(get(kStarPhone, "/api/v1/friend_requests?direction=incoming&limit=5&cursor=" + cursor)
                  .data()["items"]
                  .size(),
              2u);
    // In turn: no direction, an unknown direction, and a limit that is too high. The limit is
    // refused and not quietly lowered.
    for (const char *query : {"", "?direction=both", "?direction=incoming&limit=51"})
        EXPECT_EQ(get(kStarPhone, QStringLiteral("/api/v1/friend_requests") + query).code(), 40001)
            << query;
}

TEST_F(StandinFriendRequests, ARequestIsCheckedBeforeItIsSent)
{
    const qint64 qing = idOf(kQingPhone);
    // Sent by one account, so the status depends on that account's relation to the person named.
    // 409 stands for a relation that already rules the request out, 404 for someone who cannot be
    // asked, 400 for a body that is wrong in itself.
    const struct
    {
        json body;
        int status;
    } cases[] = {
        {{{"user_id", idOf(kMomoPhone)}}, 409},                    // already friends
        {{{"user_id", idOf(kStarPhone)}}, 400},                    // oneself
        {{{"user_id", 999999}}, 404},                              // nobody
        {{{"user_id", idOf(kRestrictedPhone)}}, 404},              // may not use the service
        {{{"user_id", QString::number(qing).toStdString()}}, 400}, // a text, not a number
        {{{"user_id", 0}}, 400},
        {{{"user_id", qing}, {"request_message", std::string(241, 'a')}}, 400},
        {{{"user_id", idOf(kShopPhone)}}, 409}, // shop asked first: answer that instead
    };
    for (const auto &c : cases)
        EXPECT_EQ(send(kStarPhone, c.body).status, c.status) << c.body.dump();
    // Goes through call() with an empty key, because send() would fill one in.
    EXPECT_EQ(
        call(kStarPhone, {"POST", "/api/v1/friend_requests", json{{"user_id", qing}}, {}, {}, {}})
            .code(),
        40001); // no Idempotency-Key

    // 240 characters (of any script) are allowed.
    const QString message = QString(240, QChar(0x597D));
    // The character takes three bytes in UTF-8, so the message is 720 bytes long and still
    // allowed; the limit counts characters. The refused message above has 241 plain letters, just
    // one too many.
    const HttpResult sent =
        send(kMomoPhone, {{"user_id", qing}, {"request_message", message.toStdString()}});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(sent.data()["request_message"], message.toStdString());
    EXPECT_EQ(sent.data()["counterpart_nickname"], "阿青");
    EXPECT_EQ(sent.data()["status"], "pending");
}

TEST_F(StandinFriendRequests, ARetriedRequestIsSentOnce)
{
    const qint64 qing = idOf(kQingPhone);
    const QString key = newKey();
    // The receiver already has a pending request from the seeded world, so the test measures the
    // increase and not the total.
    const qint64 before = incomingCount(kQingPhone);
    const HttpResult first = send(kMomoPhone, {{"user_id", qing}, {"request_message", "hi"}}, key);
    const HttpResult again = send(kMomoPhone, {{"request_message", "hi"}, {"user_id", qing}}, key);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(again.data(), first.data());
    // Two calls under one key raised the count by one.
    EXPECT_EQ(incomingCount(kQingPhone), before + 1);
    // The same key for another request is refused, and nothing is sent.
    const HttpResult reused = send(kMomoPhone, {{"user_id", idOf(kShopPhone)}}, key);
    // The key is bound to the request it first came with. Naming another person under it is a
    // conflict and must not be answered with the first result.
    EXPECT_EQ(reused.status, 409);
    EXPECT_EQ(reused.code(), 40905);
    // Asking again with a new key gets the pending request back, not a second one.
    EXPECT_EQ(send(kMomoPhone, {{"user_id", qing}}).data()["id"], first.data()["id"]);
    // Still one more than at the start, after the repeated key, the refused reuse and the new key.
    EXPECT_EQ(incomingCount(kQingPhone), before + 1);
}

TEST_F(StandinFriendRequests, AcceptingMakesFriendsAndCountsDown)
{
    // The first incoming request is the seeded pending one from the shop.
    const qint64 id = get(kStarPhone, "/api/v1/friend_requests?direction=incoming")
                          .data()["items"][0]["id"]
                          .get<qint64>();
    // Three requests are listed for this account, but only the pending one counts.
    EXPECT_EQ(incomingCount(kStarPhone), 1);
    EXPECT_EQ(decide(kShopPhone, id, "accept").status, 404); // only the receiver decides
    // Refused without closing the request, or the accept that follows would fail.
    EXPECT_EQ(decide(kStarPhone, id, "maybe").code(), 40001);

    const HttpResult accepted = decide(kStarPhone, id, "accept");
    ASSERT_EQ(accepted.status, 200) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "accepted");
    EXPECT_EQ(accepted.data()["counterpart_nickname"], "周末探店");
    // Asks the world itself, since the answer only shows the state of the request and not whether
    // the friendship was made.
    EXPECT_TRUE(world().friendships.areFriends(idOf(kStarPhone), idOf(kShopPhone)));
    EXPECT_EQ(incomingCount(kStarPhone), 0);
    // The requester hears of it in its social feed.
    const auto events = world().socialEvents.after(idOf(kShopPhone), 0, 10);
    ASSERT_FALSE(events.items.isEmpty());
    // The feed is read from its start, so the latest event is the last one.
    EXPECT_EQ(events.items.last().destination, QStringLiteral("friend_requests_outgoing"));

    // A decided request cannot be decided or withdrawn again.
    const HttpResult twice = decide(kStarPhone, id, "reject");
    // The receiver may decide, so this refusal comes from the state of the request and not from
    // who is asking. The same goes for the requester's attempt to withdraw it below.
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.message(), "申请已取消或已失效");
    EXPECT_EQ(cancel(kShopPhone, id).status, 409);
}

TEST_F(StandinFriendRequests, AWithdrawnRequestCanNoLongerBeAccepted)
{
    const qint64 id = get(kStarPhone, "/api/v1/friend_requests?direction=outgoing")
                          .data()["items"][0]["id"]
                          .get<qint64>();          // the pending one to 阿青
    EXPECT_EQ(cancel(kQingPhone, id).status, 404); // only the requester withdraws
    const HttpResult withdrawn = cancel(kStarPhone, id);
    ASSERT_EQ(withdrawn.status, 200);
    EXPECT_EQ(withdrawn.data()["status"], "canceled");
    // 阿青 is the receiver and could have accepted a moment ago. The withdrawal alone is what makes
    // this a conflict.
    EXPECT_EQ(decide(kQingPhone, id, "accept").status, 409);
    EXPECT_FALSE(world().friendships.areFriends(idOf(kStarPhone), idOf(kQingPhone)));
}

TEST_F(StandinFriendRequests, CandidatesCarryTheViewersRelationToThem)
{
    // The keyword is encoded because the searches below include Chinese text and spaces.
    const auto search = [&](const QString &keyword) {
        return get(kStarPhone, "/api/v1/friend_candidates?limit=20&keyword=" + encoded(keyword));
    };
    const QString shopHandle = world().users.byPhone(kShopPhone)->sorvHandle;
    // Four ways to find someone: by handle, by full phone number, by part of the nickname, and by
    // "sv" with the user id. The relation has to be right whichever way is used.
    const struct
    {
        QString keyword;
        const char *state;
    } cases[] = {
        {shopHandle, "incoming_pending"},
        {kQingPhone, "outgoing_pending"},
        {QStringLiteral("林间"), "friend"},
        {QStringLiteral("sv%1").arg(idOf(kShopPhone)), "incoming_pending"},
    };
    for (const auto &c : cases) {
        const HttpResult found = search(c.keyword);
        // Must be a single hit, because the next line reads the first item and would otherwise not
        // know whose relation it checks.
        ASSERT_EQ(found.data()["items"].size(), 1u) << c.keyword.toStdString();
        EXPECT_EQ(found.data()["items"][0]["relationship_state"], c.state);
    }
    const json shop = search(shopHandle).data()["items"][0];
    // The search result carries the id of the waiting request, so the client can answer it from
    // there without loading the list first.
    EXPECT_EQ(
        shop["pending_request_id"],
        get(kStarPhone, "/api/v1/friend_requests?direction=incoming").data()["items"][0]["id"]);
    // An account that may not use the service is left out without an error, as is the viewer. Only
    // a bad keyword is an error.
    EXPECT_EQ(search(kRestrictedPhone).data()["items"].size(), 0u);
    EXPECT_EQ(search(kStarPhone).data()["items"].size(), 0u); // never oneself
    // Empty, nothing but spaces, and 65 characters. The spaces count as no keyword at all.
    for (const QString &bad : {QString(), QStringLiteral("   "), QString(65, QLatin1Char('a'))})
        EXPECT_EQ(search(bad).code(), 40001) << bad.size();

    // Recommendations: accounts that are not friends yet, with common friends first.
    world().friendships.befriend(idOf(kQingPhone), idOf(kMaplePhone), 0);
    // The friendship just made gives 阿青 one friend in common with the viewer, which puts it first
    // and gives it the label checked at the end.
    const HttpResult recommended = get(kStarPhone, "/api/v1/friend_recommendations?limit=20");
    ASSERT_EQ(recommended.status, 200);
    std::vector<qint64> ids;
    for (const json &item : recommended.data()["items"]) {
        ids.push_back(item["id"].get<qint64>());
        // Friends must not be recommended anywhere in the list, so each item is checked and not
        // just the leading ones.
        EXPECT_NE(item["relationship_state"], "friend");
    }
    // The common friend first, then the strangers: the shop and the creators'
    // own accounts of the content world, then the hall's creators' accounts.
    std::vector<qint64> expected{idOf(kQingPhone), idOf(kShopPhone)};
    for (const QString &phone : standin::kDemoCreatorPhones)
        expected.push_back(idOf(phone));
    // Must stop the test if the list is too short, because the range built below would run past
    // its end.
    ASSERT_GE(ids.size(), expected.size());
    EXPECT_EQ(std::vector<qint64>(ids.begin(), ids.begin() + expected.size()), expected);
    // The order of the rest is left open; it is enough that they are all hall creators. The lookup
    // is asserted first because the id is read from its result.
    for (std::size_t i = expected.size(); i < ids.size(); ++i) {
        const auto creator = world().content.creators.byUserId(ids[i]);
        ASSERT_TRUE(creator.has_value()) << ids[i];
        EXPECT_GE(creator->id, standin::kFirstHallCreatorId);
    }
    EXPECT_EQ(recommended.data()["items"][0]["recommendation_label"], "1 位共同好友");
}

TEST_F(StandinFriendRequests, APhoneNumberIsFoundInEveryFormItIsTyped)
{
    const QString qing = kQingPhone; // eleven digits
    // Splits the number three, four and four, the way people write it: 13800000004 would become
    // "138 0000 0004".
    const QString spaced = qing.left(3) + " " + qing.mid(3, 4) + " " + qing.mid(7);
    const QString hyphened = qing.left(3) + "-" + qing.mid(3, 4) + "-" + qing.mid(7);
    // The plain number, three spellings of the country code, and spaces or hyphens between the
    // groups must all lead to the same account.
    for (const QString &typed :
         {qing, "+86" + qing, "86" + qing, "0086" + qing, "+86 " + spaced, spaced, hyphened}) {
        // Encoding matters here, because a bare plus sign in a query is commonly read as a space.
        const HttpResult found =
            get(kStarPhone, "/api/v1/friend_candidates?limit=20&keyword=" + encoded(typed));
        ASSERT_EQ(found.status, 200) << typed.toStdString();
        ASSERT_EQ(found.data()["items"].size(), 1u) << typed.toStdString();
        EXPECT_EQ(found.data()["items"][0]["id"], idOf(kQingPhone)) << typed.toStdString();
    }
    // Part of a number, or a number with a wrong prefix, finds nobody.
    for (const QString &typed : {qing.left(7), "+1" + qing, "+86" + qing + "0"})
        EXPECT_EQ(get(kStarPhone, "/api/v1/friend_candidates?limit=20&keyword=" + encoded(typed))
                      .data()["items"]
                      .size(),
                  0u)
            << typed.toStdString();
}

TEST_F(StandinFriendRequests, ANewRequestTellsItsReceiverOnce)
{
    const qint64 qing = idOf(kQingPhone);
    // The position before anything is sent. Reading on from here leaves out the events that the
    // seeded world already holds.
    const qint64 before = world().socialEvents.latest(qing);
    ASSERT_EQ(send(kMomoPhone, {{"user_id", qing}}).status, 200);
    // Another text under a new key, so this is no retry. It succeeds because the pending request
    // is handed back, and the receiver must not be told a second time.
    ASSERT_EQ(send(kMomoPhone, {{"user_id", qing}, {"request_message", "again"}}).status, 200);
    const auto events = world().socialEvents.after(qing, before, 10);
    ASSERT_EQ(events.items.size(), 1);
    EXPECT_EQ(events.items[0].eventType, QStringLiteral("friend.request"));
    EXPECT_EQ(events.items[0].destination, QStringLiteral("friend_requests"));
}

TEST_F(StandinFriendRequests, AnAddressBookBatchFindsOnlyThoseWhoLetThemselvesBeFound)
{
    // Being found needs a confirmed notice with consent. One account agrees, one declines, and the
    // shop is left untouched, which makes three different cases for the batch.
    standin::AccountSettings settings = standin::accountSettingsOf(world());
    settings.acknowledgeContactDiscovery(idOf(kQingPhone), true);
    settings.acknowledgeContactDiscovery(idOf(kMomoPhone), false);
    // The shop never confirmed the notice: the default preference is not in force.
    const auto e164 = [](const QString &phone) { return ("+86" + phone).toStdString(); };
    // Valid as it stands. The refused cases further down copy it and change one member, so each
    // shows that this member is looked at.
    const json consent{{"event_id", newKey().toStdString()},
                       {"purpose", "contact_match"},
                       {"revision", "contact-r1"},
                       {"accepted", true},
                       {"legal_proof", proof(newKey().toStdString())}};
    const json contacts = json::array({
        {{"client_ref", "c1"}, {"phone", e164(kQingPhone)}},
        {{"client_ref", "c2"}, {"phone", e164(kMomoPhone)}},
        {{"client_ref", "c3"}, {"phone", e164(kShopPhone)}},
        {{"client_ref", "c4"}, {"phone", e164(kQingPhone)}}, // the same person again
        {{"client_ref", "c5"}, {"phone", e164(kStarPhone)}}, // oneself
    });
    const auto match = [&](const json &body) {
        // No idempotency key is passed; the call only looks people up.
        return call(kStarPhone, {"POST", "/api/v2/friend_contact_matches", body, {}, {}, {}});
    };
    const HttpResult found = match({{"request", {{"contacts", contacts}}}, {"consent", consent}});
    ASSERT_EQ(found.status, 200) << found.body.toStdString();
    // Five contacts give one result: one person agreed, and neither the repeated number nor the
    // caller's own adds another.
    ASSERT_EQ(found.data()["items"].size(), 1u);
    const json &qing = found.data()["items"][0];
    EXPECT_EQ(qing["id"], idOf(kQingPhone));
    EXPECT_EQ(qing["client_ref"], "c1") << "the first contact holding the number";
    // A match carries the relation to the viewer, as a search does; here it is the seeded request
    // that still waits for an answer.
    EXPECT_EQ(qing["relationship_state"], "outgoing_pending");

    json otherPurpose = consent;
    otherPurpose["purpose"] = "diagnostic_feedback";
    json notAccepted = consent;
    notAccepted["accepted"] = false;
    json tooMany = json::array();
    // All entries are valid and a repeated number is allowed, as c4 showed, so only the size of
    // the batch is left to refuse.
    for (int i = 0; i < 201; ++i)
        tooMany.push_back({{"client_ref", std::to_string(i)}, {"phone", e164(kQingPhone)}});
    struct Case
    {
        const char *what;
        json body;
    };
    // Apart from the one thing its name tells, a row is the request that was accepted above. The
    // last one leaves out the "+86": numbers must come in international form here, although the
    // search accepts the national one.
    const Case refused[] = {
        {"no consent", {{"request", {{"contacts", contacts}}}}},
        {"another purpose", {{"request", {{"contacts", contacts}}}, {"consent", otherPurpose}}},
        {"not accepted", {{"request", {{"contacts", contacts}}}, {"consent", notAccepted}}},
        {"no numbers", {{"request", {{"contacts", json::array()}}}, {"consent", consent}}},
        {"201 numbers", {{"request", {{"contacts", tooMany}}}, {"consent", consent}}},
        {"a national number",
         {{"request",
           {{"contacts",
             json::array({{{"client_ref", "c1"}, {"phone", kQingPhone.toStdString()}}})}}},
          {"consent", consent}}},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(match(c.body).code(), 40001);
    }
}

} // namespace
