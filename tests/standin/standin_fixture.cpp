/*
 * Runs a server per test from the fixture's own members and offers the sign-in steps that tests
 * share. Signing in is a round trip through the console: requestSms() makes the server print a
 * code, the console callback stores the line, lastSmsCode() finds it, and signIn() posts it back.
 * The switches are read when config() runs, so a changed one takes effect at the next restart().
 */
#include "standin_fixture.h"

#include "loopback_wait.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

namespace orvat::test {

void StandinFixture::SetUp()
{
    ASSERT_TRUE(dataDir.isValid());
    restart();
}

standin::StandinConfig StandinFixture::config(bool reset) const
{
    standin::StandinConfig config;
    config.dataDir = dataDir.path();
    config.reset = reset;
    config.clock = clock;
    config.passwordIterations = 1000;
    config.userSigIssuer = userSigIssuer;
    config.control = controlEnabled;
    config.seedLarge = seedLarge;
    config.seedChats = seedChats;
    config.testMode = testMode;
    // config() is const, yet the callbacks must append to the fixture's lists, hence the cast.
    // They keep plain pointers, which works because both lists are declared before the server and
    // so are destroyed after it.
    auto *lines = const_cast<QStringList *>(&console);
    config.console = [lines](const QString &line) { lines->append(line); };
    auto *requests = const_cast<QStringList *>(&requestLog);
    // Setting the variable is enough to echo the request log, even with an empty value.
    const bool echo = qEnvironmentVariableIsSet("STANDIN_TEST_LOG");
    config.requestLog = [requests, echo](const QString &line) {
        requests->append(line);
        if (echo)
            qInfo("%s", qPrintable(line));
    };
    return config;
}

void StandinFixture::restart(bool reset)
{
    // The client goes first, then the old server, before a new one opens the same data folder.
    // Without the explicit reset the new server would be built while the old one still lived.
    // References taken from world() end here too.
    http.reset();
    server.reset();
    server = std::make_unique<standin::StandinServer>(config(reset));
    ASSERT_NE(server->listen(0), 0);
    // Built anew because listen(0) takes any free port, so the origin can change with each start.
    // If listening fails, the assertion leaves this function with http still null.
    http = std::make_unique<StandinHttp>(server->origin());
}

QString StandinFixture::lastSmsCode() const
{
    // Needs exactly six digits with a space on both sides: " code=123456 " matches, but a line
    // that ends right after the digits does not. The search runs from the newest line back, and no
    // match gives an empty string.
    static const QRegularExpression code(QStringLiteral(" code=([0-9]{6}) "));
    for (auto it = console.crbegin(); it != console.crend(); ++it) {
        const auto match = code.match(*it);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

HttpResult StandinFixture::requestSms(const QString &phone, const QString &scene)
{
    return http->json("POST", "/api/v1/auth/sms-codes",
                      {{"phone_country_code", "+86"},
                       {"phone", phone.toStdString()},
                       {"scene", scene.toStdString()}});
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A refused sign-in
// therefore marks the test as failed and returns an empty session, without reading fields that are
// not there.
SignedIn StandinFixture::sessionOf(const HttpResult &result)
{
    EXPECT_EQ(result.status, 200) << result.body.toStdString();
    const auto &data = result.data();
    SignedIn session;
    if (!data.is_object() || !data.contains("access_token"))
        return session;
    session.accessToken = QString::fromStdString(data["access_token"].get<std::string>());
    session.refreshToken = QString::fromStdString(data["refresh_token"].get<std::string>());
    session.userId = QString::fromStdString(data["user"]["id"].get<std::string>());
    session.data = data;
    return session;
}

// The code is requested right before it is read, so the newest code on the console is the one for
// this phone.
SignedIn StandinFixture::signIn(const QString &phone)
{
    EXPECT_EQ(requestSms(phone, QStringLiteral("sign_in")).status, 200);
    const auto result = http->json(
        "POST", "/api/v1/auth/sessions",
        {{"auth_request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
         {"login_type", "sms"},
         {"phone_country_code", "+86"},
         {"phone", phone.toStdString()},
         {"sms_code", lastSmsCode().toStdString()}});
    return sessionOf(result);
}

// The revisions privacy-v3 and terms-v3 are the document versions that consents() names, so change
// both together. The hashes are filler of the right length, 64 characters.
nlohmann::json StandinFixture::proof(const std::string &eventId)
{
    return {{"event_id", eventId},
            {"release_id", "prod-2025-03"},
            {"environment", "prod"},
            {"accepted", true},
            {"documents",
             {{{"type", "privacy_policy"},
               {"revision", "privacy-v3"},
               {"sha256", std::string(64, 'a')}},
              {{"type", "user_agreement"},
               {"revision", "terms-v3"},
               {"sha256", std::string(64, 'b')}}}}};
}

nlohmann::json StandinFixture::consents()
{
    return {{{"document_type", "privacy_policy"},
             {"document_version", "privacy-v3"},
             {"accepted", true}},
            {{"document_type", "user_agreement"},
             {"document_version", "terms-v3"},
             {"accepted", true}}};
}

nlohmann::json StandinFixture::legalBound(const nlohmann::json &auth)
{
    return {{"legal_proof", proof()}, {"auth", auth}};
}

bool StandinFixture::runUntil(const std::function<bool()> &done)
{
    return runLoopbackUntil(*clock, done);
}

} // namespace orvat::test
