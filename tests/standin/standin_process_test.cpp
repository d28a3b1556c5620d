#include "standin_http.h"
#include "standin_process.h"
#include "tests/support/wait_until.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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

TEST(StandinProcessTest, PrintsItsUsageWhenAskedAndRefusesBadArguments)
{
    const struct
    {
        QString argument;
        int exitCode;
        QProcess::ProcessChannel usageOn;
    } cases[] = {
        {QStringLiteral("--help"), 0, QProcess::StandardOutput},
        {QStringLiteral("-h"), 0, QProcess::StandardOutput},
        {QStringLiteral("--frobnicate"), 2, QProcess::StandardError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        QProcess process;
        process.start(StandinProcess::defaultExecutable(), {c.argument});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        process.setReadChannel(c.usageOn);
        EXPECT_TRUE(process.readAll().contains("usage: sorvane-standin"));
    }
}

} // namespace

// A test that dies (a sanitizer abort, a crash) must not leave its stand-in
// holding the port the next test needs.
TEST(StandinProcessTest, EndsWithTheProcessThatStartedIt)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            // Else the stand-in would hold the death test's pipe, and a stand-in
            // that lives on would hang this test instead of failing it.
            for (int fd = 3; fd < 1024; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            StandinProcess standin({data.path(), true, true, port});
            if (!standin.start())
                std::_Exit(2);
            std::abort();
        },
        testing::KilledBySignal(SIGABRT), "");

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                          std::chrono::seconds(10)))
        << "the stand-in outlived the process that started it";
}
