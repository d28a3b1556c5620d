// "账号与安全" through the real app and a real stand-in: from the mine tab
// "设置" → "账号与安全" shows the account's masked phone, "退出登录" asks
// once and ends on the sign-in page, and the account signs back in. Runs
// after the mine road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class AccountSecurityRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    QWidget *ownHeader() const
    {
        if (QWidget *creator = driver->named("mine-creator-header"))
            return creator;
        return driver->named("mine-profile-header");
    }
};

TEST_F(AccountSecurityRoad, SigningOutFromTheAccountPageLeadsToSignInAndBack)
{
    ASSERT_NE(reachOnTab(4, [&] { return ownHeader(); }), nullptr)
        << standin->output().toStdString();
    QWidget *settings = driver->waitFor([&] { return driver->named("mine-settings-entry"); });
    ASSERT_NE(settings, nullptr);
    driver->click(settings);
    QWidget *entry =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("账号与安全")); });
    ASSERT_NE(entry, nullptr);
    QWidget *signOut =
        driver->clickUntil(entry, [&] { return driver->named("account-security-sign-out"); });
    ASSERT_NE(signOut, nullptr);

    // The profile is in: the seeded phone shows masked.
    auto *phone = qobject_cast<QLabel *>(
        driver->waitFor([&] { return driver->named("account-security-phone"); }));
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return phone->text().contains(QStringLiteral("****")); }))
        << phone->text().toStdString();
    driver->snapshot(QStringLiteral("account_security_road_page"));

    driver->scrollIntoView(signOut);
    driver->click(signOut);
    QWidget *confirm =
        driver->waitFor([&] { return WindowDriver::buttonAnywhere(QStringLiteral("确认退出")); });
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);
    ASSERT_NE(driver->waitFor([] { return WindowDriver::anywhere(QStringLiteral("login_page")); }),
              nullptr)
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("account_security_road_signed_out"));

    signInWithSmsCode(kCompleteAccount);
    // Signing in takes a moment; the tab search would sign in a second time.
    ASSERT_TRUE(driver->waitUntil([] {
        return WindowDriver::anywhere(QStringLiteral("login_page")) == nullptr;
    })) << standin->output().toStdString();
    ASSERT_NE(reachOnTab(4, [&] { return ownHeader(); }), nullptr)
        << standin->output().toStdString();
}

} // namespace
