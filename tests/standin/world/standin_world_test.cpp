#include "command_line.h"
#include "tests/standin/standin_fixture.h"
#include "world/world.h"

#include <QFile>
#include <QUuid>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Both helpers use the same country code and password, so a phone registered by the first can sign
// in through the second.
class StandinWorld : public StandinFixture
{
protected:
    HttpResult registerAccount(const QString &phone)
    {
        // The code sent below is the one this request produces, so the request has to come first.
        // A failure here is recorded, but the registration is still tried.
        EXPECT_EQ(requestSms(phone, "sign_up").status, 200);
        const json auth = {
            {"auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
            {"phone_country_code", "+86"},
            {"phone", phone.toStdString()},
            {"sms_code", lastSmsCode().toStdString()},
            {"password", "Passw0rd"},
            {"consents", consents()}};
        return http->json("POST", "/api/v2/auth/registrations", legalBound(auth));
    }
    // Returns the raw result rather than a session, because one test expects the sign-in to work
    // and another expects it to be refused.
    HttpResult passwordSignIn(const QString &phone)
    {
        return http->json(
            "POST", "/api/v1/auth/sessions",
            {{"auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
             {"login_type", "password"},
             {"phone_country_code", "+86"},
             {"phone", phone.toStdString()},
             {"password", "Passw0rd"}});
    }
};

TEST_F(StandinWorld, AccountsAndSessionsSurviveARestart)
{
    // One account exists only because of this registration and the other is a demo account, so
    // both kinds are covered. Their tokens are taken before the restart and used after it.
    const SignedIn created = sessionOf(registerAccount("13712345678"));
    const SignedIn demo = signIn(kCompletePhone);

    restart();
    EXPECT_EQ(http->get("/api/v1/me", created.accessToken).status, 200);
    EXPECT_EQ(http->get("/api/v1/me", demo.accessToken).status, 200);
    EXPECT_EQ(passwordSignIn("13712345678").status, 200);
    EXPECT_EQ(http->get("/api/v2/me/legal-consents", created.accessToken).data()["items"].size(),
              1u);
}

TEST_F(StandinWorld, ResetStartsFromTheSeedAgain)
{
    const SignedIn created = sessionOf(registerAccount("13712345678"));
    restart(true);
    // The token from before the reset must stop working, and so must the password: the account
    // itself is gone, not just its session.
    EXPECT_EQ(http->get("/api/v1/me", created.accessToken).code(), 40101);
    EXPECT_EQ(passwordSignIn("13712345678").code(), 40003);
    EXPECT_EQ(signIn(kCompletePhone).data["next_step"], "entry_home");
    EXPECT_EQ(http->get("/api/v1/interest-categories").data().size(), 6u);
}

// No secret is kept in the clear: not the password, not a token, not a code.
TEST_F(StandinWorld, SecretsAreStoredOnlyAsHashes)
{
    const SignedIn created = sessionOf(registerAccount("13712345678"));
    // Leaves a code that has not been used, so that there is one to look for in the file.
    ASSERT_EQ(requestSms(kNewcomerPhone, "sign_in").status, 200);
    const QString code = lastSmsCode();
    // The server is shut down before its database file is read, so the bytes are not changing
    // underneath the test.
    server.reset();
    QFile file(standin::World::databasePath(dataDir.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("Passw0rd"));
    EXPECT_FALSE(bytes.contains(created.accessToken.toLatin1()));
    EXPECT_FALSE(bytes.contains(created.refreshToken.toLatin1()));
    // The code is searched for with its quotes, as a JSON string would hold it; the bare digits
    // could turn up by chance inside a longer number.
    EXPECT_FALSE(bytes.contains(("\"" + code + "\"").toLatin1()));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    restart();
}

TEST(StandinCommandLine, ParsesItsOptions)
{
    // Rows are filled by position, and the fields with defaults come last so that most rows can
    // leave them out. A new field belongs at the end, or the values in the existing rows shift.
    struct Case
    {
        QStringList arguments;
        bool ok;
        quint16 port;
        QString dataDir;
        bool reset;
        bool test;
        bool control = false;
        bool seedLarge = false;
        std::chrono::milliseconds lagLeast{0};
        std::chrono::milliseconds lagMost{0};
    };
    const QString defaultDir = standin::CommandLine::defaultDataDir();
    // Where ok is false the remaining values are only fillers and are not compared. A single lag
    // sets both ends, so "40" gives 40 and 40 while "0-40" gives 0 and 40; "40-0" is refused
    // because its ends are reversed. Port 0 is accepted, 65536 is one past the largest port.
    const Case cases[] = {
        {{}, true, 0, defaultDir, false, false},
        {{"--port", "8080", "--data", "/tmp/x", "--reset", "--test"},
         true,
         8080,
         "/tmp/x",
         true,
         true},
        {{"--control"}, true, 0, defaultDir, false, false, true},
        {{"--seed-large", "--test"}, true, 0, defaultDir, false, true, false, true},
        {{"--port", "0"}, true, 0, defaultDir, false, false},
        {{"--port", "65536"}, false, 0, {}, false, false},
        {{"--port", "-1"}, false, 0, {}, false, false},
        {{"--port"}, false, 0, {}, false, false},
        {{"--data", ""}, false, 0, {}, false, false},
        {{"--verbose"}, false, 0, {}, false, false},
        {{"--control=yes"}, false, 0, {}, false, false},
        {{"--reply-lag-ms", "40"}, true, 0, defaultDir, false, false, false, false, 40ms, 40ms},
        {{"--reply-lag-ms", "0-40"}, true, 0, defaultDir, false, false, false, false, 0ms, 40ms},
        {{"--reply-lag-ms", "40-0"}, false, 0, {}, false, false},
        {{"--reply-lag-ms", "-40"}, false, 0, {}, false, false},
        {{"--reply-lag-ms", "0-40-80"}, false, 0, {}, false, false},
        {{"--reply-lag-ms", "60001"}, false, 0, {}, false, false},
        {{"--reply-lag-ms", "ms"}, false, 0, {}, false, false},
        {{"--reply-lag-ms"}, false, 0, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QString error;
        // The program's name goes first, as in a real argument list.
        const auto parsed =
            standin::CommandLine::parse(QStringList{"sorvane-standin"} + c.arguments, &error);
        // Ends the test on a mismatch, so the checks below do not read a result that is absent.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (!c.ok) {
            // A refusal must also come with a message.
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->dataDir, c.dataDir);
        EXPECT_EQ(parsed->reset, c.reset);
        EXPECT_EQ(parsed->testMode, c.test);
        EXPECT_EQ(parsed->control, c.control);
        EXPECT_EQ(parsed->seedLarge, c.seedLarge);
        EXPECT_EQ(parsed->replyLag.least, c.lagLeast);
        EXPECT_EQ(parsed->replyLag.most, c.lagMost);
    }
    EXPECT_TRUE(defaultDir.endsWith("/sorvane-standin"));
    // The usage names the large account, to sign in with by hand.
    EXPECT_TRUE(standin::CommandLine::usage().contains(QStringLiteral("13900000000")));
}

} // namespace
