// A newcomer's road through the real app against a real stand-in: consent,
// the guide, sign-in with an SMS code, onboarding and sign-out for a new
// account, then the shell for a complete one; a second run restarts the
// client and finds the session restored from the keychain.
#include "engine/engine_host.h"
#include "runner/main_window.h"
#include "tests/standin/standin_process.h"
#include "window_driver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kNewAccount = QStringLiteral("13800000002");
// The accounts differ in their last digit, which signInWithSmsCode() puts into the snapshot name,
// so the two sign-ins leave separate pictures.
const QString kCompleteAccount = QStringLiteral("13800000001");
const QString kTestSmsCode = QStringLiteral("123456");

class SignInRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp() and the test body does not run. TearDown() still does,
        // with its pointers empty, which reset() accepts.
        if (!qEnvironmentVariableIsSet("SORVANE_DESKTOP_SERVICES"))
            GTEST_SKIP()
                << "needs the private home and keyring of scripts/with-desktop-services.sh";
        const QUrl api(QStringLiteral(SORVANE_E2E_API_BASE_URL));
        const QUrl im(QStringLiteral(SORVANE_E2E_IM_SERVICE_URL));
        // port() is -1 when the URL names no port, so such a URL skips the test too. The host is
        // compared as text: "localhost" would not pass.
        if (api.host() != QStringLiteral("127.0.0.1") || api.port() <= 0)
            GTEST_SKIP() << "this build's client talks to " << api.toString().toStdString()
                         << ", not to a local stand-in (make test configures one)";
        apiPort = static_cast<quint16>(api.port());
        // 0 stands for an IM address without an explicit port; unlike the API port, its absence
        // does not skip the test.
        imPort = im.port() > 0 ? static_cast<quint16>(im.port()) : 0;
    }

    void startStandin(bool reset)
    {
        test::StandinProcess::Options options;
        // Lives under the home directory, so the accounts' state outlasts this process and can be
        // picked up again with reset set to false.
        options.dataDir = QDir::home().filePath(QStringLiteral("e2e-standin"));
        options.reset = reset;
        options.port = apiPort;
        options.imPort = imPort;
        standin = std::make_unique<test::StandinProcess>(options);
        ASSERT_TRUE(standin->start()) << standin->errors().toStdString();
    }

    void startClient()
    {
        window = std::make_unique<MainWindow>();
        EngineHost *engine = window->attachEngine();
        // The result is an optional error message: empty means the module was loaded, and a value
        // is printed as the reason for the failure.
        const auto failure = engine->runModule(QCoreApplication::applicationDirPath());
        ASSERT_FALSE(failure.has_value()) << failure->toStdString();
        window->show();
        driver = std::make_unique<WindowDriver>(window.get());
    }

    void TearDown() override
    {
        driver.reset();
        window.reset();
        standin.reset();
    }

    // Sign-in with an SMS code, from the login page.
    void signInWithSmsCode(const QString &phone)
    {
        QWidget *toggle = driver->waitFor([&] { return driver->named("login-mode-toggle"); });
        ASSERT_NE(toggle, nullptr);
        // The toggle is clicked only while it offers the code mode; an unconditional click would
        // leave that mode if the page were already in it.
        if (qobject_cast<QAbstractButton *>(toggle)->text() == QStringLiteral("验证码登录"))
            driver->click(toggle);
        driver->type(driver->named("login-phone-field"), phone);
        auto *agreement = qobject_cast<QAbstractButton *>(driver->named("auth-agreement-toggle"));
        ASSERT_NE(agreement, nullptr);
        // Clicking a checked agreement would clear it, and the page may come back with it already
        // checked on the second sign-in.
        if (!agreement->isChecked())
            driver->click(agreement);
        QWidget *sendCode = driver->ofClass("orvat::SmsCodeButton");
        ASSERT_NE(sendCode, nullptr);
        driver->click(sendCode);
        // Sent once the button counts down ("59s"); until then the page is busy
        // and ignores a sign-in.
        auto *sendButton = qobject_cast<QAbstractButton *>(sendCode);
        ASSERT_TRUE(driver->waitUntil([&] {
            return QRegularExpression(QStringLiteral("^\\d+s$"))
                .match(sendButton->text())
                .hasMatch();
        })) << "the code was not sent";
        driver->type(driver->named("login-credential-field"), kTestSmsCode);
        driver->snapshot(QStringLiteral("sign_in_") + phone.right(1));
        // Returns right after the click; callers wait for the page they expect next.
        driver->click(driver->named("login-submit"));
    }

    quint16 apiPort = 0;
    quint16 imPort = 0;
    std::unique_ptr<test::StandinProcess> standin;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowDriver> driver;
};

TEST_F(SignInRoad, AFreshProfileConsentsSignsOutOfANewAccountAndIntoACompleteOne)
{
    startStandin(/*reset=*/true);
    startClient();

    QWidget *accept = driver->waitFor([&] { return driver->named("accept"); });
    ASSERT_NE(accept, nullptr) << "a fresh profile starts at the consent gate";
    driver->snapshot(QStringLiteral("consent"));
    driver->click(accept);

    QWidget *skip = driver->waitFor([&] { return driver->named("intro-guide-skip-0"); });
    ASSERT_NE(skip, nullptr) << "after consent, the intro guide";
    driver->click(skip);

    // A new account goes through onboarding, and can leave it.
    signInWithSmsCode(kNewAccount);
    QWidget *logout = driver->waitFor([&] { return driver->named("onboarding-logout"); });
    ASSERT_NE(logout, nullptr) << "a new account is asked to complete its profile\n"
                               << standin->output().toStdString();
    driver->snapshot(QStringLiteral("onboarding"));
    driver->click(logout);
    QWidget *confirm = driver->waitFor([&] { return driver->buttonWithText("确认退出"); });
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);
    // The next sign-in starts on this page, so its return is awaited before any field is touched.
    ASSERT_NE(driver->waitFor([&] { return driver->named("login-submit"); }), nullptr)
        << "signed out, back at sign-in";

    // At once, while the sign-out may still be finishing: a complete account
    // reaches the shell.
    signInWithSmsCode(kCompleteAccount);
    ASSERT_NE(driver->waitFor([&] { return driver->ofClass("orvat::MainShell"); }), nullptr)
        << "a complete account reaches the five-tab shell\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("shell"));
    // The account's unread notices and pending invitations reach the tab's badge.
    QWidget *messages = driver->named(QStringLiteral("primary-tab-3"));
    ASSERT_NE(messages, nullptr);
    // Waits, since the counters may arrive after the shell is up, and checks only the ending so
    // that any count passes. EXPECT lets the snapshot and the final check still run.
    EXPECT_TRUE(driver->waitUntil([&] {
        return messages->accessibleDescription().endsWith(QStringLiteral("条未读"));
    })) << "the Messages tab shows the message centre's counters";
    driver->snapshot(QStringLiteral("shell_badge"));
    EXPECT_TRUE(standin->running());
}

TEST_F(SignInRoad, ARestartRestoresTheSessionFromTheKeychain)
{
    // Keeps the data of the previous test, without which the stored session would have no matching
    // account state to return to.
    startStandin(/*reset=*/false);
    startClient();
    ASSERT_NE(driver->waitFor([&] { return driver->ofClass("orvat::MainShell"); }), nullptr)
        << "the stored session opens the shell without signing in";
    // Needs no wait, because the shell is already up; named() skips hidden widgets, so a login
    // page kept out of sight would not count.
    EXPECT_EQ(driver->named("login-submit"), nullptr);
    driver->snapshot(QStringLiteral("restored"));
}

} // namespace
