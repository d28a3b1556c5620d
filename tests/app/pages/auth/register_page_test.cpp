/*
 * Tests the registration page with real legal documents state behind its agreement box, a fake
 * server and a fake clock. The fixture prepares and accepts the legal release, opens the sign-in
 * page and pushes the registration page over it; each test then changes the form or the agreement
 * and checks the toast and the recorded requests. The cases cover an agreement withdrawn or
 * outdated before submit, a phone that is already registered, and the order of the field checks.
 */
#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/sms_code_button.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/auth/register_page.h"
#include "auth_screen.h"
#include "legal_release_change.h"
#include "tests/app/services/legal/legal_test_world.h"

#include <QAbstractButton>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPhone = QStringLiteral("13800138000");
const QString kSmsCodes = QStringLiteral("/api/v1/auth/sms-codes");
const QString kRegistrations = QStringLiteral("/api/v2/auth/registrations");

class RegisterPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The legal runtime has to be loaded, accepted and placed in the world before the screen
        // is built from that world. This acceptance does not tick the page's own box; tests do
        // that with tick().
        legal.load();
        legal.accept();
        world.legal = legal.runtime();
        screen = std::make_unique<AuthScreen>(world);
        screen->open<LoginPage>(QStringLiteral("/login"));
        screen->router().push(QStringLiteral("/register"));
        screen->settle();
        page = screen->top<RegisterPage>();
        ASSERT_TRUE(page);
    }

    // Flips the box instead of setting it, so a second call takes the agreement back. Call it once
    // per test unless that is wanted.
    void tick() { click(page->agreement()->toggle()); }
    void fillForm()
    {
        page->phoneField()->setText(kPhone);
        page->codeField()->setText(QStringLiteral("123456"));
        page->passwordField()->setText(QStringLiteral("abcd1234"));
        page->confirmationField()->setText(QStringLiteral("abcd1234"));
    }

    // The declaration order matters on teardown: the screen goes first, then the world, then the
    // legal world whose runtime it was given. The screen is a pointer because it can only be built
    // in SetUp, after world.legal is set.
    LegalTestWorld legal;
    AuthWorld world;
    std::unique_ptr<AuthScreen> screen;
    // Not owned here; it belongs to the screen and is found again in SetUp for each test.
    RegisterPage *page = nullptr;
};

} // namespace

TEST_F(RegisterPageTest, AnAgreementChangeOrANewReleaseBetweenTickAndSubmitSendsNothing)
{
    // Registration would succeed if it were sent, so the zero count at the end shows that the page
    // held it back.
    world.server.on("POST", kRegistrations, FakeReply::envelope(AuthWorld::sessionJson()));
    fillForm();

    // Ticked, then unticked again.
    tick();
    // The second flip leaves the box empty although the form itself is complete.
    tick();
    click(page->submitButton());
    screen->settle();
    EXPECT_EQ(screen->toast(), QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》"));

    // Ticked, then a newer release came into force.
    tick();
    LegalReleaseChange change(world.legal, legal.clock, world.engine.logger());
    change.apply();
    click(page->submitButton());
    // A newer release makes the earlier tick worthless: the page explains why and clears both its
    // own state and the visible box. The code request that follows is therefore refused too.
    screen->settle();
    EXPECT_EQ(screen->toast(), QStringLiteral("协议已更新，请重新阅读并勾选同意"));
    EXPECT_FALSE(page->isAgreed());
    EXPECT_FALSE(page->agreement()->value());
    page->sendSms();
    screen->settle();
    EXPECT_EQ(world.server.requests().size(), 0);
}

TEST_F(RegisterPageTest, ACodeRequestForARegisteredPhoneOffersSignIn)
{
    // The first code request gets the conflict and the second succeeds, so the retry below runs
    // against a different answer without any new set-up.
    world.server.enqueue(
        "POST", kSmsCodes,
        FakeReply::json({{"code", 40006}, {"message", "该手机号已注册，请直接登录"}}, 409));
    world.server.enqueue("POST", kSmsCodes, FakeReply::envelope(json::object()));
    // The agreement is ticked before asking for a code, since a code request is held back without
    // it.
    tick();
    page->phoneField()->setText(kPhone);
    click(page->smsButton());
    ASSERT_TRUE(screen->waitUntil([&] { return screen->button(QStringLiteral("去登录")); }));
    screen->finishTransitions();
    EXPECT_EQ(page->smsButton()->remaining(), 0) << "a failed request starts no countdown";
    EXPECT_EQ(world.server.requestsTo("POST", kSmsCodes).last().jsonBody()["scene"], "sign_up");

    QPushButton *cancel = screen->button(QStringLiteral("取消"));
    ASSERT_TRUE(cancel);
    screen->tap(cancel);
    screen->finishTransitions();
    EXPECT_FALSE(screen->button(QStringLiteral("去登录"))) << "the dialog is closed";
    ASSERT_EQ(screen->top<RegisterPage>(), page);

    // A new request once the guard's half second has passed.
    world.clock->advance(std::chrono::seconds(1));
    click(page->smsButton());
    ASSERT_TRUE(screen->waitUntil([&] { return page->smsButton()->remaining() == 60; }));
    screen->settle();
    EXPECT_EQ(screen->toast(), QStringLiteral("验证码已发送，请注意查收"));
}

TEST_F(RegisterPageTest, ValidationStopsAtTheFirstFailure)
{
    struct Case
    {
        const char *what;
        QString phone, code, password, confirmation, toast;
    };
    // The first phone has 11 digits but starts with 2, and "12a456" has the right length but holds
    // a letter. In the last row the confirmation has a trailing space, so 9 characters are
    // compared with 8 and nothing is trimmed.
    const Case cases[] = {
        {"phone", QStringLiteral("23800138000"), QStringLiteral("1"), QString(), QString(),
         QStringLiteral("请输入正确的手机号")},
        {"code", kPhone, QStringLiteral("12a456"), QString(), QString(),
         QStringLiteral("请输入6位验证码")},
        {"password without a letter", kPhone, QStringLiteral("123456"), QStringLiteral("12345678"),
         QStringLiteral("1"), QStringLiteral("密码至少8位，且必须包含字母和数字")},
        {"confirmation", kPhone, QStringLiteral("123456"), QStringLiteral("abcd1234"),
         QStringLiteral("abcd1234 "), QStringLiteral("两次输入的密码不一致")},
    };
    // Ticked once, outside the loop: a flip per row would clear the box on every second row and
    // the agreement text would hide the field checks.
    tick();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        page->phoneField()->setText(c.phone);
        page->codeField()->setText(c.code);
        page->passwordField()->setText(c.password);
        page->confirmationField()->setText(c.confirmation);
        click(page->submitButton());
        screen->settle();
        EXPECT_EQ(screen->toast(), c.toast);
    }
    EXPECT_EQ(world.server.requests().size(), 0);
}
