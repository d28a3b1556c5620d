// The demo's chats as `make run` seeds them, content review of sent texts,
// and who the account may write to.

#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "im/seeded_chats.h"
#include "im/seeded_links.h"
#include "social/social_seed.h"
#include "tests/standin/standin_fixture.h"
#include "tests/standin/standin_im_device.h"

#include <set>

using namespace orvat;
using namespace orvat::test;

namespace {

namespace mk = imkeys::message;
namespace ek = imkeys::elem;
namespace ck = imkeys::conversation;

// Checks the seeded one-to-one chats through three doors: history and sends through an IM device,
// the send authorization through the signed-in HTTP API, and the refused words through a control
// endpoint. The history helper joins the pages into one newest-first list, which the order and
// variety checks then walk. The review test depends on its own order, since each accepted word
// list replaces the one before and decides which later sends pass.
class StandinSeededChats : public StandinFixture
{
protected:
    void SetUp() override
    {
        // Set before the base set-up runs, so that the flag is already in place when the fixture
        // starts.
        seedChats = true;
        StandinFixture::SetUp();
    }

    // The phone must belong to a user of the seeded world, as the lookup's result is used
    // directly.
    QString imIdOf(const QString &phone) { return world().users.byPhone(phone)->imUserId; }

    // The whole history with `peer`, newest first, paged as the SDK pages it.
    std::vector<Json> history(StandinImDevice &device, const QString &peer)
    {
        std::vector<Json> all;
        std::string cursor;
        // The cap bounds the loop at 200 pages of 100, or 20,000 messages, about twice the long
        // chat, so a cursor that never advances ends in a wrong count and not in an endless test.
        for (int page = 0; page < 200; ++page) {
            Json params = Json::object();
            params["conversation_type"] = V2TIM_C2C;
            params["target"] = peer.toStdString();
            params["count"] = 100;
            if (!cursor.empty())
                params["last_msg_id"] = cursor;
            const SimReply reply = device.call(QStringLiteral("getHistoryMessageList"), params);
            EXPECT_EQ(reply.code, 0);
            const Json &list = reply.data["message_list"];
            for (const Json &m : list)
                all.push_back(m);
            // A short page is the last one. A chat of exactly 200 messages takes three calls, 100,
            // 100 and 0, and the empty page breaks here before back() would be called on it.
            if (list.size() < 100)
                break;
            // Pages run newest first, so the last entry is the oldest seen and the next page
            // continues from it.
            cursor = list.back()[mk::msgId].get<std::string>();
        }
        return all;
    }

    SimReply sendText(StandinImDevice &device, const QString &to, const QString &text)
    {
        Json element = Json::object();
        element[ek::type] = V2TIM_ELEM_TYPE_TEXT;
        element[ek::text] = text.toStdString();
        Json message = Json::object();
        message[mk::elements] = Json::array({element});
        Json params = Json::object();
        params["receiver"] = to.toStdString();
        params["message"] = message;
        return device.call(QStringLiteral("sendMessage"), params);
    }
};

TEST_F(StandinSeededChats, TheLongChatHoldsTenThousandMessagesInSendOrder)
{
    StandinImDevice self(server->imService(), imIdOf(kCompletePhone));
    ASSERT_TRUE(self.loggedIn());
    const QString friendId = imIdOf(standin::kDemoMaplePhone);
    std::vector<Json> all = history(self, friendId);
    ASSERT_EQ(all.size(), size_t(standin::kSeededLongChatMessages + standin::kSeededLinkMessages));
    // Newest first: a web page the previewer knows, then the demo's share link.
    EXPECT_NE(QString::fromStdString(all[0][mk::elements][0][ek::text].get<std::string>())
                  .indexOf(QStringLiteral("https://news.example.com/articles/city-walk")),
              -1);
    // The share link is on the stand-in's own origin, where the client built
    // against it opens it.
    EXPECT_NE(QString::fromStdString(all[1][mk::elements][0][ek::text].get<std::string>())
                  .indexOf(server->origin() + QStringLiteral("/s/")),
              -1);
    // The link messages are the newest, so they sit at the front. They are dropped to keep the
    // figures below about the long chat alone.
    all.erase(all.begin(), all.begin() + standin::kSeededLinkMessages);

    std::set<int> kinds;
    std::set<QString> senders;
    int sharedSeconds = 0;
    // Starts far above the expected minimum, as longest starts below its maximum, so a chat
    // without any text fails both length checks.
    qsizetype shortest = 1000;
    qsizetype longest = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const Json &m = all[i];
        if (i > 0) {
            const Json &newer = all[i - 1];
            // The sequence must fall strictly while the time may stay equal, since server time
            // counts whole seconds and several messages can share one. Only the sequence then
            // tells their order.
            EXPECT_LT(m[mk::seq].get<qint64>(), newer[mk::seq].get<qint64>());
            EXPECT_LE(m[mk::serverTime].get<qint64>(), newer[mk::serverTime].get<qint64>());
            // The comparison adds 1 for each neighbouring pair with the same second, so three
            // messages in one second add 2.
            sharedSeconds += m[mk::serverTime] == newer[mk::serverTime];
        }
        const Json &element = m[mk::elements][0];
        kinds.insert(element[ek::type].get<int>());
        senders.insert(QString::fromStdString(m[mk::sender].get<std::string>()));
        if (element[ek::type] == V2TIM_ELEM_TYPE_TEXT) {
            // Measured in UTF-16 units after decoding, not in UTF-8 bytes: a text of two common
            // Chinese characters counts as 2, not 6.
            const qsizetype length = QString::fromStdString(element[ek::text]).size();
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
    }
    EXPECT_EQ(kinds, (std::set<int>{V2TIM_ELEM_TYPE_TEXT, V2TIM_ELEM_TYPE_IMAGE,
                                    V2TIM_ELEM_TYPE_FILE, V2TIM_ELEM_TYPE_SOUND}));
    EXPECT_EQ(senders.size(), 2u);
    EXPECT_GT(sharedSeconds, 1000) << "runs within one second";
    EXPECT_LE(shortest, 2);
    EXPECT_GE(longest, 100);
    // Seconds are scaled to milliseconds to match the clock. The newest message being in the past
    // puts the rest there too, given the order checked above.
    EXPECT_LT(all.front()[mk::serverTime].get<qint64>() * 1000, clock->epochMillis());

    // Read: nothing unread from the seed.
    int seen = 0;
    // Counting the matches makes a missing or doubled conversation fail; the unread check alone
    // would pass if the loop met no match.
    for (const Json &conversation : self.conversations()) {
        if (conversation[ck::id] == "c2c_" + friendId.toStdString()) {
            ++seen;
            EXPECT_EQ(conversation[ck::unreadCount], 0);
        }
    }
    EXPECT_EQ(seen, 1);
}

TEST_F(StandinSeededChats, TheNonFriendsChatHasHistoryAndRefusesSending)
{
    StandinImDevice self(server->imService(), imIdOf(kCompletePhone));
    const QString stranger = imIdOf(standin::kDemoShopPhone);
    EXPECT_EQ(history(self, stranger).size(), 4u);

    const SignedIn session = signIn(kCompletePhone);
    const auto authorization = [&](const QString &phone) {
        return http->get("/api/v1/me/c2c_send_authorizations/" + imIdOf(phone),
                         session.accessToken);
    };
    const HttpResult refused = authorization(standin::kDemoShopPhone);
    ASSERT_EQ(refused.status, 200);
    EXPECT_EQ(refused.data()["can_send"], false);
    EXPECT_EQ(refused.data()["reason"], "not_friends");
    EXPECT_EQ(authorization(standin::kDemoMaplePhone).data()["can_send"], true);
}

TEST_F(StandinSeededChats, ContentReviewRefusesTextsWithAConfiguredWord)
{
    StandinImDevice self(server->imService(), imIdOf(kCompletePhone));
    const QString friendId = imIdOf(standin::kDemoMaplePhone);
    // Refused by the words in force before the test sets its own; the plain sentence shows that
    // the review does not stop everything.
    EXPECT_EQ(sendText(self, friendId, QStringLiteral("这里有违禁词哦")).code, 80001);
    EXPECT_EQ(sendText(self, friendId, QStringLiteral("普通的一句话")).code, 0);

    struct Case
    {
        nlohmann::json body;
        int status;
    };
    // Only the first body is accepted. The others, a bare string, an empty word, a number and a
    // missing list, must leave the stored words as they were, which the check after the loop
    // proves. That check also shows that the spaces around a word are trimmed.
    const Case cases[] = {
        {{{"words", {"秘密", " 暗号 "}}}, 200},
        {{{"words", "秘密"}}, 400},
        {{{"words", {""}}}, 400},
        {{{"words", {1}}}, 400},
        {nlohmann::json::object(), 400},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(http->json("PUT", "/control/im/refused-words", c.body).status, c.status)
            << c.body.dump();
    }
    EXPECT_EQ(server->imService().refusedWords(), (QStringList{"秘密", "暗号"}));
    // This word was refused at the start and now passes, because a new list replaces the old one
    // and does not add to it.
    EXPECT_EQ(sendText(self, friendId, QStringLiteral("违禁词")).code, 0);
    // The configured word is only part of this text, so review looks for the word inside the text
    // and not for an exact match.
    EXPECT_EQ(sendText(self, friendId, QStringLiteral("对个暗号")).code, 80001);

    // An empty list is valid and turns off the refusal of the earlier words, unlike a list that
    // holds an empty word.
    EXPECT_EQ(
        http->json("PUT", "/control/im/refused-words", {{"words", nlohmann::json::array()}}).status,
        200);
    EXPECT_EQ(sendText(self, friendId, QStringLiteral("秘密")).code, 0);
}

} // namespace
