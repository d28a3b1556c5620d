// The control's held send: the message reaches the peer at once while the
// sending device hears its reply only later, past the app's 20 s limit, so
// the "not yet known" path of a share can be tried by hand and in tests.
// The control that lists a private chat lets a test see what a peer got.
#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "tests/standin/standin_im_device.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

namespace mk = imkeys::message;
namespace ek = imkeys::elem;

class StandinSendHold : public StandinSocial
{
protected:
    HttpResult hold(const json &body)
    {
        return call({}, {"POST", QStringLiteral("/control/im/send-hold"), body, {}, {}, {}});
    }
    HttpResult texts(const QString &phone, const QString &peer)
    {
        return call({}, {"GET",
                         QStringLiteral("/control/im/private-chat-texts?phone=%1&peer_phone=%2")
                             .arg(phone, peer),
                         std::nullopt,
                         {},
                         {},
                         {}});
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
    QStringList textsOf(const HttpResult &result)
    {
        QStringList out;
        for (const json &text : result.data()["texts"])
            out.append(QString::fromStdString(text.get<std::string>()));
        return out;
    }
};

TEST_F(StandinSendHold, TheNextSendIsDeliveredAtOnceAndAnsweredLate)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    ASSERT_TRUE(star.loggedIn());
    const HttpResult set = hold({{"phone", kStarPhone.toStdString()}});
    ASSERT_EQ(set.status, 200) << set.body.toStdString();
    EXPECT_EQ(set.data()["hold_seconds"], 25);
    EXPECT_EQ(set.data()["im_user_id"], imIdOf(kStarPhone).toStdString());

    const QString url = QStringLiteral("https://share.example/s/held");
    const SimReply held = sendText(star, imIdOf(kMaplePhone), url);
    EXPECT_EQ(held.code, 0) << held.desc.toStdString();
    EXPECT_EQ(held.heldFor, 25s);
    const QStringList got = textsOf(texts(kMaplePhone, kStarPhone));
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.last(), url) << "the peer has it while the sender waits";

    // Only the next one: the send after it is answered at once.
    const SimReply next = sendText(star, imIdOf(kMaplePhone), QStringLiteral("再来一条"));
    EXPECT_EQ(next.heldFor, 0ms);
    EXPECT_EQ(textsOf(texts(kStarPhone, kMaplePhone)).last(), QStringLiteral("再来一条"));
}

TEST_F(StandinSendHold, ARefusedSendIsNotHeldAndTheHoldWaitsForTheNextOne)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    ASSERT_EQ(hold({{"phone", kStarPhone.toStdString()}, {"hold_seconds", 40}}).status, 200);
    // Content review refuses at once; the hold stays for a send that goes out.
    const SimReply refused = sendText(star, imIdOf(kMaplePhone), QStringLiteral("违禁词"));
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.heldFor, 0ms);
    EXPECT_EQ(sendText(star, imIdOf(kMaplePhone), QStringLiteral("好")).heldFor, 40s);
}

TEST_F(StandinSendHold, RefusesWhatItCannotApply)
{
    const json cases[] = {
        json::object(),
        {{"phone", "12345"}},
        {{"phone", kStarPhone.toStdString()}, {"hold_seconds", 20}},
        {{"phone", kStarPhone.toStdString()}, {"hold_seconds", 121}},
        {{"phone", kStarPhone.toStdString()}, {"hold_seconds", "25"}},
    };
    for (const json &body : cases) {
        EXPECT_EQ(hold(body).code(), 40001) << body.dump();
    }
    EXPECT_EQ(hold({{"phone", "13912345678"}}).code(), 40401);
    EXPECT_EQ(texts(QStringLiteral("123"), kStarPhone).code(), 40001);
    EXPECT_EQ(texts(QStringLiteral("13912345678"), kStarPhone).code(), 40401);
}

} // namespace
