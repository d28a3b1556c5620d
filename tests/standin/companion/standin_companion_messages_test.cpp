// The service messages of an order through real HTTP: the seeded channel read
// a page at a time, who may read and write it in which state, what a message
// may hold, repeated keys, and the control writing as the service person.
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Root of the REST paths built here; the detail route in actions() is spelled out instead because
// it lives under v2.
const QString kV1 = QStringLiteral("/api/v1/companion");

// Adds the REST and control calls around one order's message channel. A test first finds a seeded
// order by status with order(), then reads it with page() and writes with send() or controlSend().
// The calls return the whole HttpResult, so a test can check a refusal code as easily as a stored
// message.
class StandinCompanionMessages : public StandinSocial
{
protected:
    // The limit of 50 asks for the buyer's orders in one page, because order() searches this
    // single answer and follows no cursor.
    json buyerOrders()
    {
        const HttpResult result =
            get(kStarPhone, kV1 + QStringLiteral("/bookings?scope=buyer&limit=50"));
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return result.data()["items"];
    }

    // The buyer's seeded order in `status` whose channel holds messages,
    // or (with `withMessages` false) one without any.
    QString order(const char *status, bool withMessages = false)
    {
        for (const json &item : buyerOrders()) {
            if (item["status"] != status)
                continue;
            const QString id = QString::fromStdString(item["id"].get<std::string>());
            // The inequality picks the wanted kind of channel. With `withMessages` true, a channel
            // holding messages gives false != true, so its order is returned; with it false, an
            // empty channel gives true != false. Orders in the right status but with the other
            // kind of channel are passed over.
            if (page(kStarPhone, id).data()["items"].empty() != withMessages)
                return id;
        }
        // A miss is recorded as a failure but does not stop the test; the caller goes on with an
        // empty id, so later refusals in the same run follow from this one.
        ADD_FAILURE() << "no seeded order in " << status;
        return {};
    }

    static QString path(const QString &id)
    {
        return kV1 + QStringLiteral("/bookings/%1/messages").arg(id);
    }

    // `query` comes without its question mark, which is added here when there is something to ask.
    // With an empty query the server's own page size applies.
    HttpResult page(const QString &phone, const QString &id, const QString &query = {})
    {
        return get(phone, path(id) + (query.isEmpty() ? QString() : QStringLiteral("?") + query));
    }
    // The default key is evaluated anew for each call, so two plain sends are two messages. Pass
    // the same key explicitly to repeat a request.
    HttpResult send(const QString &phone, const QString &id, const json &body,
                    const QString &key = newKey())
    {
        return call(phone, {"POST", path(id), body, key, {}, {}});
    }
    // The control path gets neither a phone nor a key. Who the writer is depends on the optional
    // "phone" in the body.
    HttpResult controlSend(const QString &id, const json &body)
    {
        return call({}, {"POST",
                         QStringLiteral("/control/companion/bookings/%1/messages").arg(id),
                         body,
                         {},
                         {},
                         {}});
    }
    // Names what the order's detail offers this caller. The tests compare it with what send() is
    // answered, so the offered action and the enforced rule cannot drift apart unnoticed.
    QStringList actions(const QString &phone, const QString &id)
    {
        const HttpResult result = get(phone, QStringLiteral("/api/v2/companion/bookings/") + id);
        QStringList list;
        for (const json &action : result.data()["allowed_actions"])
            list << QString::fromStdString(action.get<std::string>());
        return list;
    }
    // get<std::string>() throws when "text" is not a string, so a message of the wrong shape fails
    // the test here and is not read as empty text.
    static QString textOf(const json &message)
    {
        return QString::fromStdString(message["text"].get<std::string>());
    }
};

TEST_F(StandinCompanionMessages, TheSeededChannelIsReadNewestFirstAPageAtATime)
{
    const QString id = order("BOOKED", true);
    QList<qint64> ids;
    QSet<QString> senders;
    // An unset cursor stands for the first request, which is therefore sent without the parameter;
    // afterwards it holds what the previous page handed out.
    std::optional<QString> cursor;
    int pages = 0;
    do {
        const HttpResult result =
            page(kStarPhone, id, cursor ? QStringLiteral("cursor=") + *cursor : QString());
        ASSERT_EQ(result.status, 200) << result.body.toStdString();
        const json &data = result.data();
        ++pages;
        EXPECT_LE(data["items"].size(), 20u);
        for (const json &message : data["items"]) {
            // Ids travel as strings but are compared as numbers: as text "99" would sort after
            // "100" and the order check below would be wrong.
            ids << QString::fromStdString(message["id"].get<std::string>()).toLongLong();
            senders << QString::fromStdString(message["sender_name"].get<std::string>());
            EXPECT_EQ(message["sender_user_id"].is_string(), true);
            EXPECT_FALSE(textOf(message).isEmpty());
            EXPECT_TRUE(message["created_at"].is_string());
        }
        // A null next_cursor ends the walk. The bound of ten pages stops the loop if the server
        // kept handing out cursors, and the page count below then fails.
        cursor =
            data["next_cursor"].is_null()
                ? std::nullopt
                : std::optional(QString::fromStdString(data["next_cursor"].get<std::string>()));
    } while (cursor && pages < 10);
    // Sixty messages at no more than 20 a page fill three pages exactly. The third page, although
    // full, must already say there is no next one; a cursor leading to an empty fourth page would
    // fail here.
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(ids.size(), 60);
    // The strict comparison covers order and duplicates together, also across page borders such as
    // ids[19] and ids[20], where a badly placed cursor would repeat a message.
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_GT(ids[i - 1], ids[i]) << "newest first, no message twice";
    EXPECT_TRUE(senders.contains(QStringLiteral("小周")));
    EXPECT_EQ(senders.size(), 2);

    // Both parties may write while the order is booked; the service person reads the same channel.
    EXPECT_TRUE(actions(kStarPhone, id).contains(QStringLiteral("messages")));
    EXPECT_TRUE(actions(kMaplePhone, id).contains(QStringLiteral("messages")));
    EXPECT_EQ(page(kMaplePhone, id).data()["items"].size(), 20u);
    EXPECT_EQ(page(kStarPhone, id, QStringLiteral("limit=5")).data()["items"].size(), 5u);
}

TEST_F(StandinCompanionMessages, ASentMessageIsStoredTrimmedOnceAndReadFirst)
{
    const QString id = order("BOOKED", true);
    const QString key = newKey();
    // The spaces on both sides are part of the request; the answer must already show the trimmed
    // text, not merely a later read.
    const HttpResult sent = send(kStarPhone, id, {{"text", "  八点见，我穿红色外套  "}}, key);
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(textOf(sent.data()), QStringLiteral("八点见，我穿红色外套"));
    EXPECT_EQ(sent.data()["sender_user_id"], std::to_string(idOf(kStarPhone)));

    // The same key again is the same message, not a second one.
    const HttpResult again = send(kStarPhone, id, {{"text", "  八点见，我穿红色外套  "}}, key);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.data()["id"], sent.data()["id"]);
    const json latest = page(kStarPhone, id).data()["items"];
    EXPECT_EQ(latest[0]["id"], sent.data()["id"]);
    // Equal ids in the two answers do not prove that one row was stored. Had the repeat added a
    // second message, the two newest entries would carry the same text.
    EXPECT_NE(textOf(latest[1]), textOf(latest[0]));

    // The other party sees it too.
    EXPECT_EQ(page(kMaplePhone, id).data()["items"][0]["id"], sent.data()["id"]);
}

TEST_F(StandinCompanionMessages, RefusesWhatAMessageMayNotHold)
{
    const QString id = order("BOOKED", true);
    // Remembers the newest message whole. A refused body that was stored after all would take its
    // place at the top of the list.
    const json firstBefore = page(kStarPhone, id).data()["items"][0];
    struct Case
    {
        const char *name;
        json body;
        long long code;
    };
    // The bodies cover blank after trimming, empty, wrong type, absent field and one character
    // over the limit. The letters are ASCII, so 2001 is both the character and the byte count.
    const Case cases[] = {
        {"spaces only", {{"text", "   \n "}}, 40001},
        {"empty", {{"text", ""}}, 40001},
        {"not text", {{"text", 12}}, 40001},
        {"missing", json::object(), 40001},
        {"2001 characters", {{"text", std::string(2001, 'a')}}, 40001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(kStarPhone, id, c.body).code(), c.code);
    }
    EXPECT_EQ(page(kStarPhone, id).data()["items"][0], firstBefore) << "nothing stored";
    // Exactly 2000 characters (CJK counted once each) fit.
    const HttpResult longest =
        send(kStarPhone, id, {{"text", QString(2000, QChar(0x597D)).toStdString()}});
    EXPECT_EQ(longest.status, 200) << longest.body.toStdString();
    // A write needs its key.
    EXPECT_NE(
        call(kStarPhone, {"POST", path(id), json{{"text", "hi"}}, std::nullopt, {}, {}}).status,
        200);
}

TEST_F(StandinCompanionMessages, OnlyThePartiesOfAnOpenOrderMayWrite)
{
    // The booked order needs a channel longer than one page, since its next_cursor is used at the
    // end; the other two are picked with empty channels.
    const QString booked = order("BOOKED", true);
    const QString completed = order("COMPLETED");
    const QString matching = order("MATCHING");

    // A finished order is read-only; one without a service person has no channel to write to.
    EXPECT_FALSE(actions(kStarPhone, completed).contains(QStringLiteral("messages")));
    EXPECT_EQ(page(kStarPhone, completed).status, 200);
    // A party gets 40901 because the state forbids writing, while the outsider below gets 40401 as
    // if the order did not exist.
    EXPECT_EQ(send(kStarPhone, completed, {{"text", "还在吗"}}).code(), 40901);
    EXPECT_FALSE(actions(kStarPhone, matching).contains(QStringLiteral("messages")));
    EXPECT_EQ(send(kStarPhone, matching, {{"text", "还在吗"}}).code(), 40901);

    // Anyone else does not see the order at all.
    EXPECT_EQ(page(kNewcomerPhone, booked).code(), 40401);
    EXPECT_EQ(send(kNewcomerPhone, booked, {{"text", "你好"}}).code(), 40401);
    // An id without an order is answered with the same code as somebody else's order, so the
    // answer does not tell a stranger which ids exist.
    EXPECT_EQ(page(kStarPhone, QStringLiteral("999999")).code(), 40401);
    EXPECT_EQ(get({}, path(booked)).code(), 40101);

    // A cursor of another order's list is refused, not followed.
    const json first = page(kStarPhone, booked).data();
    const QString cursor = QString::fromStdString(first["next_cursor"].get<std::string>());
    // The buyer may read the completed order, as the 200 above shows, so the refusal concerns the
    // cursor and not access to the channel.
    EXPECT_EQ(page(kStarPhone, completed, QStringLiteral("cursor=") + cursor).code(), 40001);
}

TEST_F(StandinCompanionMessages, TheControlWritesAsTheServicePerson)
{
    const QString id = order("BOOKED", true);
    // Without a "phone" in the body the control speaks for the person serving the order, which the
    // sender id and name below confirm.
    const HttpResult written = controlSend(id, {{"text", "我已经到一号入口了"}});
    ASSERT_EQ(written.status, 200) << written.body.toStdString();
    EXPECT_EQ(written.data()["sender_user_id"], std::to_string(idOf(kMaplePhone)));
    EXPECT_EQ(written.data()["sender_name"], "小周");
    // Reads back as the buyer, so the control's message is shown to go into the same channel that
    // REST serves.
    const json latest = page(kStarPhone, id).data()["items"][0];
    EXPECT_EQ(latest["id"], written.data()["id"]);
    EXPECT_EQ(textOf(latest), QStringLiteral("我已经到一号入口了"));

    // As the buyer, by phone; on a closed order, refused like the REST call.
    EXPECT_EQ(controlSend(id, {{"text", "收到"}, {"phone", kStarPhone.toStdString()}})
                  .data()["sender_user_id"],
              std::to_string(idOf(kStarPhone)));
    // The same 40901 that send() gets for these two states: the control does not bypass the
    // order's rules.
    EXPECT_EQ(controlSend(order("COMPLETED"), {{"text", "你好"}}).code(), 40901);
    EXPECT_EQ(controlSend(order("MATCHING"), {{"text", "你好"}}).code(), 40901);
}

} // namespace
