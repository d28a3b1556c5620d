// The control's IM account states: what POST /im/session answers an account
// while its IM account is still being set up or could not be, as a person
// sets it with `make run` or a test does.

#include "tests/standin/standin_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Sets the state of an account's IM account through the control route, then reads it back through
// the public IM session route as a signed-in client would. The tests cover the states that can be
// set, the bodies that are refused, and a server started with the control switched off. Each reads
// the session afterwards, since the control's own answer would not show what clients get.
const QString kControl = QStringLiteral("/control/im-session-status");

class StandinImControl : public StandinFixture
{
protected:
    HttpResult setStatus(const json &body) { return http->json("POST", kControl, body); }
    HttpResult imSession(const SignedIn &session)
    {
        return http->json("POST", "/api/v1/im/session", json::object(), session.accessToken);
    }
};

TEST_F(StandinImControl, SetsWhatTheImSessionAnswersPerAccount)
{
    const SignedIn complete = signIn(kCompletePhone);
    const SignedIn newcomer = signIn(kNewcomerPhone);
    const std::string imUserId = toStdString(world().users.byPhone(kCompletePhone)->imUserId);
    struct Step
    {
        json control;
        std::string status;
        int retryAfter;
    };
    // The steps run in order on one account, each over the state the last one left. The second
    // sends no wait and expects 0, so the 3 of the first must not linger; the fourth sends 9 with
    // an active account and still expects 0.
    const Step steps[] = {
        {{{"account_status", "provisioning"}, {"retry_after_seconds", 3}}, "provisioning", 3},
        {{{"account_status", "provisioning"}}, "provisioning", 0},
        {{{"account_status", "failed"}}, "failed", 0},
        {{{"account_status", "active"}, {"retry_after_seconds", 9}}, "active", 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.control.dump());
        json control = step.control;
        control["phone"] = toStdString(kCompletePhone);
        const HttpResult set = setStatus(control);
        ASSERT_EQ(set.status, 200) << set.body.toStdString();
        EXPECT_EQ(set.data()["account_status"], step.status);
        EXPECT_EQ(set.data()["im_user_id"], imUserId);

        const json answer = imSession(complete).data();
        EXPECT_EQ(answer["account_status"], step.status);
        EXPECT_EQ(answer["retry_after_seconds"], step.retryAfter);
        EXPECT_EQ(answer["im_user_id"], imUserId);
        // Login material only for an account that is ready.
        const bool active = step.status == "active";
        // The contains check has to come first: reading a missing key of a const json with [] is
        // undefined. An absent signature and an empty one both count as none.
        EXPECT_EQ(answer.contains("user_sig") && !answer["user_sig"].get<std::string>().empty(),
                  active);
        EXPECT_EQ(answer.contains("expires_at"), active);

        // Other accounts stay as they were.
        EXPECT_EQ(imSession(newcomer).data()["account_status"], "active");
    }
}

TEST_F(StandinImControl, RefusesWhatItCannotApply)
{
    struct Case
    {
        json body;
        long long code;
    };
    // Each object case below changes one field of this accepted body, so the code it gets can only
    // come from that field.
    const json valid = {{"phone", toStdString(kCompletePhone)}, {"account_status", "failed"}};
    const auto with = [&valid](const char *key, json value) {
        json body = valid;
        body[key] = std::move(value);
        return body;
    };
    const auto without = [&valid](const char *key) {
        json body = valid;
        body.erase(key);
        return body;
    };
    // A phone that is too short or sent as a number is malformed, 40001, while a well-formed one
    // without an account is 40401. "Active" shows that case matters, and 1.5 that the wait has to
    // be a whole number.
    const Case cases[] = {
        {without("phone"), 40001},
        {with("phone", "1380000000"), 40001},
        {with("phone", 13800000001LL), 40001},
        {with("phone", "13900000009"), 40401},
        {without("account_status"), 40001},
        {with("account_status", "suspended"), 40001},
        {with("account_status", "Active"), 40001},
        {with("retry_after_seconds", -1), 40001},
        {with("retry_after_seconds", 61), 40001},
        {with("retry_after_seconds", "2"), 40001},
        {with("retry_after_seconds", 1.5), 40001},
        {json::array(), 40001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_EQ(setStatus(c.body).code(), c.code);
    }
    // The fields themselves would be accepted as JSON, so 41500 comes from the content type alone.
    EXPECT_EQ(http->send("POST", kControl, "phone=13800000001&account_status=failed",
                         {{"Content-Type", "application/x-www-form-urlencoded"}})
                  .code(),
              41500);
    // Nothing refused was applied.
    EXPECT_EQ(imSession(signIn(kCompletePhone)).data()["account_status"], "active");
}

TEST_F(StandinImControl, IsServedOnlyWhenAskedFor)
{
    standin::StandinConfig plain = config(false);
    plain.control = false;
    // The HTTP helper goes before the server it talks to, and the new one is built only after
    // listen(0) has picked a port, because origin() has to name it.
    http.reset();
    server.reset();
    server = std::make_unique<standin::StandinServer>(plain);
    ASSERT_NE(server->listen(0), 0);
    http = std::make_unique<StandinHttp>(server->origin());

    const HttpResult refused =
        setStatus({{"phone", toStdString(kCompletePhone)}, {"account_status", "failed"}});
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(imSession(signIn(kCompletePhone)).data()["account_status"], "active");
}

} // namespace
