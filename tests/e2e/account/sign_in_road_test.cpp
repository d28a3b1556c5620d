// A newcomer's road through the real app against a real stand-in: consent,
// the guide, sign-in with an SMS code, onboarding and sign-out for a new
// account, then the shell for a complete one; a second run restarts the
// client and finds the session restored from the keychain.
#include "tests/e2e/road_test.h"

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

class SignInRoad : public RoadTest
{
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
    signInWithSmsCode(kNewAccount, QStringLiteral("sign_in_2"));
    QWidget *logout = driver->waitFor([&] { return driver->named("onboarding-logout"); });
    ASSERT_NE(logout, nullptr) << "a new account is asked to complete its profile\n"
                               << standin->output().toStdString();
    driver->snapshot(QStringLiteral("onboarding"));
    driver->click(logout);
    QWidget *confirm = driver->waitFor([&] { return driver->buttonWithText("确认退出"); });
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);
    ASSERT_NE(driver->waitFor([&] { return driver->named("login-submit"); }), nullptr)
        << "signed out, back at sign-in";

    // At once, while the sign-out may still be finishing: a complete account
    // reaches the shell.
    signInWithSmsCode(kCompleteAccount, QStringLiteral("sign_in_1"));
    ASSERT_NE(driver->waitFor([&] { return driver->ofClass("orvat::MainShell"); }), nullptr)
        << "a complete account reaches the five-tab shell\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("shell"));
    // The account's unread notices and pending invitations reach the tab's badge.
    QWidget *messages = driver->named(QStringLiteral("primary-tab-3"));
    ASSERT_NE(messages, nullptr);
    EXPECT_TRUE(driver->waitUntil([&] {
        return messages->accessibleDescription().endsWith(QStringLiteral("条未读"));
    })) << "the Messages tab shows the message centre's counters";
    driver->snapshot(QStringLiteral("shell_badge"));
    EXPECT_TRUE(standin->running());
}

TEST_F(SignInRoad, ARestartRestoresTheSessionFromTheKeychain)
{
    startStandin(/*reset=*/false);
    startClient();
    ASSERT_NE(driver->waitFor([&] { return driver->ofClass("orvat::MainShell"); }), nullptr)
        << "the stored session opens the shell without signing in";
    EXPECT_EQ(driver->named("login-submit"), nullptr);
    driver->snapshot(QStringLiteral("restored"));
}

} // namespace
