/*
 * Drives the find-password, password set-up, password change and phone-binding pages through their
 * own widgets, against a fake server and a clock the test moves by hand. A test opens a page,
 * fills its fields, clicks a button and lets the screen settle, then reads the toast, the requests
 * the server recorded and the page on top of the router. Replies that are held keep a request in
 * flight so the state in between can be looked at. Token expiry is set relative to the fake clock,
 * so the results do not depend on the machine's time.
 */
#include "app/api/auth/auth_route_args.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/sms_code_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/pages/auth/find_password_page.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/auth/password_setup_page.h"
#include "app/pages/auth/provider_phone_binding_page.h"
#include "app/pages/auth/reset_password_page.h"
#include "auth_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kPhone = QStringLiteral("13800138000");
const QString kResets = QStringLiteral("/api/v1/auth/password-resets");
const QString kSetups = QStringLiteral("/api/v1/auth/password-setups");
const QString kBindings = QStringLiteral("/api/v1/auth/provider-phone-bindings");
const QString kSmsCodes = QStringLiteral("/api/v1/auth/sms-codes");

class PasswordPagesTest : public ::testing::Test
{
protected:
    // The screen is built from the world, so the world must stay declared first. Members are
    // destroyed in reverse order, which also takes the screen down while the world still exists.
    AuthWorld world;
    AuthScreen screen{world};

    int sent(const QString &path) { return world.server.count("POST", path); }
    // Expiry times are built from the fake clock because the pages are tested by advancing that
    // same clock; the system time would make the offsets meaningless.
    QDateTime now() const { return world.clock->nowUtc(); }
};

// Sets the texts in list order without clicking or submitting, so one call can bring a whole form
// from the previous case's values to the next one's.
void fillAll(std::initializer_list<std::pair<AuthLineField *, QString>> fields)
{
    for (const auto &[field, text] : fields)
        field->setText(text);
}

} // namespace

TEST_F(PasswordPagesTest, FindPasswordChecksInOrderWithItsOwnMismatchText)
{
    auto *page = screen.open<FindPasswordPage>(QStringLiteral("/find-password"));
    ASSERT_TRUE(page);
    struct Case
    {
        const char *what;
        QString phone, code, password, confirmation, toast;
    };
    // Each row after the first is valid up to the field it is about, so the toast shows which
    // check stopped the submit. In the first row all four fields are bad and only the phone text
    // may appear. "abc1234" has letters and digits but 7 characters, "abcdefgh" has 8 characters
    // but no digit. With the trailing space, 9 characters are compared with 8, so trimming the
    // password would make that row fail.
    const Case cases[] = {
        {"bad phone first", QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("x"),
         QStringLiteral("y"), QStringLiteral("请输入正确的手机号")},
        {"bad code", kPhone, QStringLiteral("12345"), QStringLiteral("abcd1234"),
         QStringLiteral("abcd1234"), QStringLiteral("请输入6位验证码")},
        {"7 characters", kPhone, QStringLiteral("123456"), QStringLiteral("abc1234"),
         QStringLiteral("abc1234"), QStringLiteral("密码至少8位，且必须包含字母和数字")},
        {"no digit", kPhone, QStringLiteral("123456"), QStringLiteral("abcdefgh"),
         QStringLiteral("abcdefgh"), QStringLiteral("密码至少8位，且必须包含字母和数字")},
        {"one character differs", kPhone, QStringLiteral("123456"), QStringLiteral("abcd1234"),
         QStringLiteral("abcd1235"), QStringLiteral("两次密码不一致")},
        {"trailing space is kept", kPhone, QStringLiteral("123456"), QStringLiteral("abcd1234 "),
         QStringLiteral("abcd1234"), QStringLiteral("两次密码不一致")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fillAll({{page->phoneField(), c.phone},
                 {page->codeField(), c.code},
                 {page->newPasswordField(), c.password},
                 {page->confirmationField(), c.confirmation}});
        click(page->submitButton());
        // The toast is read only after the screen has settled, since every row reuses the same
        // page and the previous row's text could otherwise be read.
        screen.settle();
        EXPECT_EQ(screen.toast(), c.toast);
    }
    // No row may reach the network, so these checks run entirely before a request is built.
    EXPECT_EQ(world.server.requests().size(), 0);

    // The field itself holds at most 64 characters.
    page->newPasswordField()->setText(QStringLiteral("a1").repeated(33));
    // 33 repeats of "a1" make 66 characters, so the last two are cut.
    EXPECT_EQ(page->newPasswordField()->text().size(), 64);
}

TEST_F(PasswordPagesTest, FindPasswordResetsThenReturnsToSignIn)
{
    world.server.on("POST", kSmsCodes, FakeReply::envelope(json::object()));
    // The code request is answered at once, but the reset is held so the page stays in its
    // submitting state until the release below.
    world.server.on("POST", kResets, FakeReply::held());
    screen.open<LoginPage>(QStringLiteral("/login"));
    auto *page = screen.open<FindPasswordPage>(QStringLiteral("/find-password"));
    ASSERT_TRUE(page);

    page->phoneField()->setText(kPhone);
    click(page->smsButton());
    // The countdown is expected only after the reply, which arrives asynchronously, hence the
    // wait.
    ASSERT_TRUE(screen.waitUntil([&] { return page->smsButton()->remaining() == 60; }));
    EXPECT_EQ(world.server.requestsTo("POST", kSmsCodes).last().jsonBody()["scene"],
              "password_reset");
    // One second on the fake clock takes the label from 60 to 59; no real time has to pass.
    world.clock->advance(1s);
    screen.settle();
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("59s"));

    fillAll({{page->codeField(), QStringLiteral("123456")},
             {page->newPasswordField(), QStringLiteral("abcd1234")},
             {page->confirmationField(), QStringLiteral("abcd1234")}});
    click(page->submitButton());
    ASSERT_TRUE(screen.waitUntil([&] { return world.server.heldCount() == 1; }));
    EXPECT_TRUE(page->isSubmitting());
    // The first request is still held here, so a second click must be dropped. Settling afterwards
    // gives a wrongly sent duplicate the chance to show up in the count.
    click(page->submitButton());
    screen.settle();
    EXPECT_EQ(sent(kResets), 1) << "one request while one runs";
    const json body = world.server.requestsTo("POST", kResets).last().jsonBody();
    EXPECT_EQ(body["phone"], "13800138000");
    EXPECT_EQ(body["sms_code"], "123456");

    world.server.release(FakeReply::envelope(json::object()));
    // A reset ends on the sign-in page instead of signing the user in, which is why the session
    // and the router stack are both checked after it.
    ASSERT_TRUE(screen.waitUntil([&] { return screen.top<LoginPage>() != nullptr; }));
    EXPECT_EQ(screen.toast(), QStringLiteral("密码修改成功，请重新登录"));
    EXPECT_FALSE(world.session().userId) << "no session is created";
    EXPECT_FALSE(screen.router().canPop()) << "the stack was replaced";
}

TEST_F(PasswordPagesTest, PasswordSetUpWithExpiredArgumentsSendsNothing)
{
    // This route would succeed and return a session, so a count of zero comes from the page's own
    // expiry check and not from a failing server.
    world.server.on("POST", kSetups, FakeReply::envelope(AuthWorld::sessionJson("77")));
    auto *expired = screen.open<PasswordSetupPage>(
        QStringLiteral("/password-setup"),
        PasswordSetupArgs{QStringLiteral("setup-1"), now().addSecs(-1)});
    ASSERT_TRUE(expired);
    // Both passwords are valid and equal, which leaves the token, one second past its expiry, as
    // the only reason to refuse.
    fillAll({{expired->passwordField(), QStringLiteral("abcd1234")},
             {expired->confirmationField(), QStringLiteral("abcd1234")}});
    click(expired->submitButton());
    screen.settle();
    EXPECT_EQ(screen.toast(), QStringLiteral("验证状态已过期，请返回重新获取验证码"));
    EXPECT_EQ(sent(kSetups), 0);

    // Without an expiry the token never counts as expired here.
    screen.open<QWidget>(QStringLiteral("/home"));
    auto *open = screen.open<PasswordSetupPage>(QStringLiteral("/password-setup"),
                                                PasswordSetupArgs{QStringLiteral("setup-2"), {}});
    ASSERT_TRUE(open);
    // The mismatch is refused first, then only the confirmation is corrected, so the same page
    // instance goes from a failed check to a successful submit.
    fillAll({{open->passwordField(), QStringLiteral("abcd1234")},
             {open->confirmationField(), QStringLiteral("abcd1235")}});
    click(open->submitButton());
    screen.settle();
    EXPECT_EQ(screen.toast(), QStringLiteral("两次输入的密码不一致"));
    open->confirmationField()->setText(QStringLiteral("abcd1234"));
    // Submits from the keyboard, with the key press sent to the inner editor and not to the
    // surrounding field widget.
    QTest::keyClick(open->confirmationField()->editor(), Qt::Key_Enter);
    ASSERT_TRUE(screen.waitUntil([&] { return world.session().userId.has_value(); }));
    EXPECT_EQ(world.server.requestsTo("POST", kSetups).last().jsonBody()["password_setup_token"],
              "setup-2");
}

TEST_F(PasswordPagesTest, PasswordSetUpShowsTheFixedTextForCode40004)
{
    // Queued replies are used in order, one per submit. For 40004 the page replaces the server's
    // message with its own text; for 40001 it shows the server's message unchanged.
    world.server.enqueue("POST", kSetups,
                         FakeReply::json({{"code", 40004}, {"message", "状态无效"}}, 400));
    world.server.enqueue("POST", kSetups,
                         FakeReply::json({{"code", 40001}, {"message", "密码过于简单"}}, 400));
    auto *page = screen.open<PasswordSetupPage>(QStringLiteral("/password-setup"),
                                                PasswordSetupArgs{QStringLiteral("s"), {}});
    fillAll({{page->passwordField(), QStringLiteral("abcd1234")},
             {page->confirmationField(), QStringLiteral("abcd1234")}});
    // The expected texts are in the same order as the queued replies above, so changing one order
    // means changing the other.
    for (const QString &expected :
         {QStringLiteral("登录暂时无法完成，请返回登录后重试"), QStringLiteral("密码过于简单")}) {
        click(page->submitButton());
        ASSERT_TRUE(screen.waitUntil([&] { return !page->isSubmitting(); }));
        screen.settle();
        EXPECT_EQ(screen.toast(), expected);
    }
    EXPECT_EQ(page->passwordField()->text(), QStringLiteral("abcd1234")) << "fields are kept";
}

TEST_F(PasswordPagesTest, ChangingThePasswordChecksInOrder)
{
    auto *page = screen.open<ResetPasswordPage>(QStringLiteral("/reset-password"));
    ASSERT_TRUE(page);
    struct Case
    {
        const char *what;
        QString current, next, confirmation, toast;
    };
    // "short1" mixes letters and digits but has only 6 characters, so it fails on length. The last
    // row uses "old12345" three times: it passes the presence, strength and match checks, and only
    // the comparison with the current password is left to refuse it.
    const Case cases[] = {
        {"no current password", QString(), QStringLiteral("x"), QStringLiteral("y"),
         QStringLiteral("请输入当前密码")},
        {"weak new password", QStringLiteral("old12345"), QStringLiteral("short1"),
         QStringLiteral("short1"), QStringLiteral("新密码至少8位，且必须包含字母和数字")},
        {"mismatch", QStringLiteral("old12345"), QStringLiteral("new12345"),
         QStringLiteral("new12346"), QStringLiteral("两次输入的新密码不一致")},
        {"same as current, only after the others", QStringLiteral("old12345"),
         QStringLiteral("old12345"), QStringLiteral("old12345"),
         QStringLiteral("新密码不能与当前密码相同")},
    };
    // The page gives its fields by index: 0 is the current password, 1 the new one and 2 the
    // confirmation.
    const QList<AuthLineField *> fields{page->field(0), page->field(1), page->field(2)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fillAll({{fields[0], c.current}, {fields[1], c.next}, {fields[2], c.confirmation}});
        click(page->submitButton());
        screen.settle();
        EXPECT_EQ(screen.toast(), c.toast);
    }
    EXPECT_EQ(world.server.requests().size(), 0);
}

TEST_F(PasswordPagesTest, PhoneBindingRefusesAnExpiredStateTokenAfterTheFieldChecks)
{
    // The code route would answer successfully, so a missing request later on is the page's own
    // refusal.
    world.server.on("POST", kSmsCodes, FakeReply::envelope(json::object()));
    auto *page = screen.open<ProviderPhoneBindingPage>(
        QStringLiteral("/provider-phone-binding"),
        ProviderPhoneBindingArgs{QStringLiteral("state-1"), now().addSecs(30)});
    ASSERT_TRUE(page);

    // The token still has 30 seconds left and the form is blank, so the phone check is the one
    // that speaks.
    click(page->submitButton());
    screen.settle();
    EXPECT_EQ(screen.toast(), QStringLiteral("请输入正确的手机号"));

    // The token was valid for 30 seconds, so 31 puts it one second past its end while the page
    // stays open.
    world.clock->advance(31s);
    page->phoneField()->setText(kPhone);
    click(page->smsButton());
    screen.settle();
    EXPECT_EQ(screen.toast(), QStringLiteral("授权状态已过期，请返回重新授权"));
    // With every field valid, the submit gets through the field checks and is stopped by the
    // expired token, just as the code request was.
    fillAll({{page->codeField(), QStringLiteral("123456")},
             {page->passwordField(), QStringLiteral("abcd1234")},
             {page->confirmationField(), QStringLiteral("abcd1234")}});
    click(page->submitButton());
    screen.settle();
    EXPECT_EQ(screen.toast(), QStringLiteral("授权状态已过期，请返回重新授权"));
    EXPECT_EQ(world.server.requests().size(), 0);
}

TEST_F(PasswordPagesTest, PhoneBindingOffersSignInForARegisteredPhone)
{
    // The reply is registered for every request to this path, because the test submits twice and
    // needs the same conflict both times.
    world.server.on("POST", kBindings,
                    FakeReply::json({{"code", 40906}, {"message", "手机号已注册"}}, 409));
    screen.open<LoginPage>(QStringLiteral("/login"));
    screen.router().push(QStringLiteral("/provider-phone-binding"),
                         ProviderPhoneBindingArgs{QStringLiteral("state-1"), {}});
    screen.settle();
    auto *page = screen.top<ProviderPhoneBindingPage>();
    ASSERT_TRUE(page);
    fillAll({{page->phoneField(), kPhone},
             {page->codeField(), QStringLiteral("123456")},
             {page->passwordField(), QStringLiteral("abcd1234")},
             {page->confirmationField(), QStringLiteral("abcd1234")}});
    click(page->submitButton());
    QPushButton *toLogin = nullptr;
    // The dialog appears only after the reply, and its button may exist before it is shown, so
    // visibility is part of the condition.
    ASSERT_TRUE(screen.waitUntil([&] {
        toLogin = screen.window().findChild<QPushButton *>(
            QStringLiteral("provider-phone-conflict-login"));
        return toLogin && toLogin->isVisible();
    }));
    screen.finishTransitions();
    EXPECT_EQ(world.server.requestsTo("POST", kBindings).last().jsonBody()["state_token"],
              "state-1");
    // "更换手机号" closes the dialog and leaves the user on the page.
    screen.tap(
        screen.window().findChild<QPushButton *>(QStringLiteral("provider-phone-conflict-change")));
    screen.finishTransitions();
    EXPECT_FALSE(screen.button(QStringLiteral("去登录")));
    ASSERT_EQ(screen.top<ProviderPhoneBindingPage>(), page);

    world.clock->advance(1s);
    click(page->submitButton());
    ASSERT_TRUE(screen.waitUntil([&] { return screen.button(QStringLiteral("去登录")); }));
    screen.finishTransitions();
    // The first dialog was closed, so the pointer taken from it must not be used again; the button
    // is looked up anew in the second dialog.
    toLogin = screen.button(QStringLiteral("去登录"));
    screen.tap(toLogin);
    ASSERT_TRUE(screen.waitUntil([&] { return screen.top<LoginPage>() != nullptr; }));
    // Signing in replaces the stack, so the binding page cannot be reached by going back.
    EXPECT_FALSE(screen.router().canPop());
}
