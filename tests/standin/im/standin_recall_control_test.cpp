// The control's unknown recall: the device that recalls hears a time-out
// while the service did, or did not, recall the message, so the client's
// checks of the outcome can be tried by hand and in tests.
#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/wire/im_wire.h"
#include "tests/standin/standin_im_device.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Arms the recall-outcome control over HTTP, then compares three views of one recall: the reply
// the recalling device hears, the push events on both devices and the status the service stores.
// Messages enter straight through the service, while recalls go through a device, because the
// control acts on what the device hears. The control is armed for an account and spent by its next
// recall, so it has to be set before each recall it should affect.
class StandinRecallControl : public StandinSocial
{
protected:
    HttpResult leaveUnknown(const json &body)
    {
        return call({}, {"POST", QStringLiteral("/control/im/recall-outcome"), body, {}, {}, {}});
    }
    // A text from star to maple, as star's device sends it.
    QString sendFromStar(const QString &text)
    {
        // A failed send is reported with EXPECT and not ASSERT, because gtest's fatal assertions
        // need a function that returns void. The id returned is the one the service put in its
        // reply.
        SimOutgoingMessage message;
        message.sender = imIdOf(kStarPhone);
        message.receiver = imIdOf(kMaplePhone);
        message.elements.push_back(simTextElement(text));
        const SimReply sent = server->imService().sendMessageAs(message);
        EXPECT_EQ(sent.code, 0) << sent.desc.toStdString();
        return QString::fromStdString(
            sent.data["message"][imkeys::message::msgId].get<std::string>());
    }
    // Reads the service's copy, not a device's, so it tells whether the recall really happened. An
    // id the service does not hold gives -1, which no check here expects.
    int statusOf(const QString &msgId)
    {
        const std::optional<Json> stored = server->imService().storedMessage(msgId);
        return stored ? (*stored)[imkeys::message::status].get<int>() : -1;
    }
    SimReply recall(StandinImDevice &device, const QString &msgId)
    {
        Json params = Json::object();
        params["msg_id"] = msgId.toStdString();
        return device.call(QStringLiteral("revokeMessage"), params);
    }
};

TEST_F(StandinRecallControl, TheNextRecallTimesOutWhetherOrNotTheServiceRecalled)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    StandinImDevice maple(server->imService(), imIdOf(kMaplePhone));
    ASSERT_TRUE(star.loggedIn());
    ASSERT_TRUE(maple.loggedIn());
    for (const bool recalled : {true, false}) {
        SCOPED_TRACE(recalled);
        // The first round leaves a revoke push on both devices. Without clearing, the second
        // round, which expects none before its repeated recall, would count the old ones.
        star.clearEvents();
        maple.clearEvents();
        const QString msgId = sendFromStar(QStringLiteral("撤回试试"));
        const HttpResult set =
            leaveUnknown({{"phone", kStarPhone.toStdString()}, {"recalled", recalled}});
        ASSERT_EQ(set.status, 200) << set.body.toStdString();
        EXPECT_EQ(set.data()["im_user_id"], imIdOf(kStarPhone).toStdString());

        const SimReply answer = recall(star, msgId);
        EXPECT_EQ(answer.code, ERR_SDK_TIMEOUT);
        // Comparing the two truth values covers both rounds: revoked when the control says
        // recalled, any other status when it does not.
        EXPECT_EQ(statusOf(msgId) == V2TIM_MSG_STATUS_LOCAL_REVOKED, recalled);
        // A recall that happened reaches both sides as a push, not as the reply.
        EXPECT_EQ(maple.events(imwire::event::messageRevoked).size(), recalled ? 1u : 0u);
        EXPECT_EQ(star.events(imwire::event::messageRevoked).size(), recalled ? 1u : 0u);

        // One recall only: the next one ends as the service says.
        const SimReply again = recall(star, msgId);
        // After a hidden success the repeat finds the work done and gets the already-done code.
        // After a hidden failure the repeat is the first recall to take effect, so it gets 0.
        // Either way the message ends up revoked.
        EXPECT_EQ(again.code, recalled ? ERR_SVR_RECALL_ALREADY_DONE : 0);
        EXPECT_EQ(statusOf(msgId), V2TIM_MSG_STATUS_LOCAL_REVOKED);
    }
}

TEST_F(StandinRecallControl, RefusesWhatItCannotApply)
{
    // In order: the outcome is missing, the outcome is a string and not a boolean, the phone is
    // malformed. A well-formed phone without an account is a different answer, 40401, checked
    // after the loop.
    const json cases[] = {
        {{"phone", kStarPhone.toStdString()}},
        {{"phone", kStarPhone.toStdString()}, {"recalled", "yes"}},
        {{"phone", "12345"}, {"recalled", true}},
    };
    for (const json &body : cases) {
        EXPECT_EQ(leaveUnknown(body).code(), 40001) << body.dump();
    }
    EXPECT_EQ(leaveUnknown({{"phone", "13912345678"}, {"recalled", true}}).code(), 40401);
    // A recall the control never touched still just works.
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    const QString msgId = sendFromStar(QStringLiteral("正常撤回"));
    EXPECT_EQ(recall(star, msgId).code, 0);
}

TEST_F(StandinRecallControl, ARecalledTextLeavesTheChatsTexts)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    const QString kept = QStringLiteral("留下这条");
    // The kept text goes first, so the recalled one would be the last in the list if the recall
    // had left it there.
    sendFromStar(kept);
    const QString msgId = sendFromStar(QStringLiteral("撤回这条"));
    ASSERT_EQ(recall(star, msgId).code, 0);
    // Asked from maple's side, so the check covers what the peer still sees and not just the
    // sender's own chat.
    const HttpResult texts =
        call({}, {"GET",
                  QStringLiteral("/control/im/private-chat-texts?phone=%1&peer_phone=%2")
                      .arg(kMaplePhone, kStarPhone),
                  std::nullopt,
                  {},
                  {},
                  {}});
    ASSERT_EQ(texts.status, 200) << texts.body.toStdString();
    const json list = texts.data()["texts"];
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), kept.toStdString());
}

} // namespace
