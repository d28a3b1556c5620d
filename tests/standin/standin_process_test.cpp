#include "standin_http.h"
#include "standin_process.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat::test;

namespace {

// The executable as `make run` and the end-to-end tests use it: it says where
// it listens, signs in with the test code, and refuses a port in use clearly.
TEST(StandinProcessTest, RunsAsAProgramOnAFreePort)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    StandinProcess standin({data.path()});
    ASSERT_TRUE(standin.start()) << standin.errors().toStdString();
    ASSERT_NE(standin.port(), 0);
    EXPECT_EQ(standin.output().count(QStringLiteral("listening on")), 1);

    StandinHttp http(standin.origin());
    EXPECT_EQ(http.get("/api/v1/interest-categories").status, 200);
    const HttpResult sms =
        http.json("POST", "/api/v1/auth/sms-codes",
                  {{"phone_country_code", "+86"}, {"phone", "13800000001"}, {"scene", "sign_in"}});
    EXPECT_EQ(sms.status, 200);
    EXPECT_TRUE(standin.output().contains(QStringLiteral("code=123456")));
    EXPECT_FALSE(standin.output().contains(QStringLiteral("13800000001")));
    const HttpResult signIn =
        http.json("POST", "/api/v1/auth/sessions",
                  {{"auth_request_id", "6f1c1a5e-4b1d-4c55-9a0e-1d2c3b4a5f61"},
                   {"login_type", "sms"},
                   {"phone_country_code", "+86"},
                   {"phone", "13800000001"},
                   {"sms_code", "123456"}});
    ASSERT_EQ(signIn.status, 200);
    // Its request log names routes and statuses, never tokens or codes.
    const QString log = standin.errors();
    EXPECT_TRUE(log.contains(QStringLiteral("route=/api/v1/auth/sessions status=200")));
    EXPECT_FALSE(log.contains(QStringLiteral("123456")));
    EXPECT_FALSE(
        log.contains(QString::fromStdString(signIn.data()["access_token"].get<std::string>())));

    StandinProcess second({data.path(), false, true, standin.port()});
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(second.errors().contains(QStringLiteral("already in use")));
}

// `make run` passes --control; without it the control is not there.
TEST(StandinProcessTest, ServesTheControlOnlyWithItsSwitch)
{
    for (const bool control : {false, true}) {
        SCOPED_TRACE(control);
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        StandinProcess::Options options{data.path()};
        options.control = control;
        StandinProcess standin(options);
        ASSERT_TRUE(standin.start()) << standin.errors().toStdString();
        StandinHttp http(standin.origin());
        const HttpResult set =
            http.json("POST", "/control/im-session-status",
                      {{"phone", "13800000001"}, {"account_status", "provisioning"}});
        EXPECT_EQ(set.status, control ? 200 : 404);
    }
}

TEST(StandinProcessTest, RefusesBadArguments)
{
    QProcess process;
    process.start(StandinProcess::defaultExecutable(), {QStringLiteral("--frobnicate")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("usage: sorvane-standin"));
}

} // namespace
