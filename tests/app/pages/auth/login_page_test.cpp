/*
 * Drives the login page against a scripted server and checks what it sends, what it shows and
 * where it leads. The fixture opens the page with the legal release already accepted; each test
 * then scripts replies, fills the form and clicks. Replies arrive asynchronously, so tests wait on
 * a condition before they look at the outcome, while the code countdown moves only with the
 * world's clock. Where a form is refused, the count of requests on the server is the proof that
 * nothing left the page.
 */
#include "app/api/auth/auth_route_args.h"
#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_text_link.h"
#include "app/components/auth/sms_code_button.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/auth/password_setup_page.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "auth_screen.h"
#include "legal_release_change.h"
#include "tests/app/services/legal/legal_test_world.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kSessions = QStringLiteral("/api/v1/auth/sessions");
const QString kSmsCodes = QStringLiteral("/api/v1/auth/sms-codes");
const QString kPhone = QStringLiteral("13800138000");

class LoginPageTest : public ::testing::Test
{
protected:
    // The order matters: the release is loaded and accepted first, then its runtime goes into the
    // world, and only then is the screen built, so the page starts with the legal runtime the
    // tests later change.
    void SetUp() override
    {
        legal.load();
        legal.accept();
        world.legal = legal.runtime();
        screen = std::make_unique<AuthScreen>(world);
        page = screen->open<LoginPage>(QStringLiteral("/login"));
        ASSERT_TRUE(page);
    }

    // Flips the box, so a second call takes the agreement back.
    void tick() { click(page->agreement()->toggle()); }
    void fill(const QString &phone, const QString &credential)
    {
        page->phoneField()->setText(phone);
        page->credentialField()->setText(credential);
    }
    void pressLogin() { click(page->loginButton()); }
    int sent(const QString &path) { return world.server.count("POST", path); }

    LegalTestWorld legal;
    AuthWorld world;
    // Declared after both worlds so that it is destroyed before them; its pages use them until the
    // end.
    std::unique_ptr<AuthScreen> screen;
    LoginPage *page = nullptr;
};

// A null `traceId` leaves the key out of the body altogether, which is how a reply without a trace
// id is made.
json failure(qint64 code, const json &traceId)
{
    json body{{"code", code}, {"message", "验证码错误"}, {"data", nullptr}};
    if (!traceId.is_null())
        body["trace_id"] = traceId;
    return body;
}

} // namespace

TEST_F(LoginPageTest, OpensInPasswordModeAndSwitchingClearsOnlyTheCredential)
{
    EXPECT_FALSE(page->isSmsMode());
    EXPECT_TRUE(page->credentialField()->isMasked());
    EXPECT_EQ(page->modeToggle()->text(), QStringLiteral("验证码登录"));
    // Both fields are filled before the switch, so the checks below can tell a cleared credential
    // from a kept phone number.
    fill(kPhone, QStringLiteral("secret1"));
    click(page->modeToggle());
    EXPECT_TRUE(page->isSmsMode());
    EXPECT_EQ(page->credentialField()->text(), QString());
    EXPECT_EQ(page->phoneField()->text(), kPhone);
    EXPECT_EQ(page->credentialField()->editor()->placeholderText(), QStringLiteral("验证码"));
    EXPECT_EQ(page->modeToggle()->text(), QStringLiteral("密码登录"));
    EXPECT_FALSE(page->credentialField()->isMasked());
    EXPECT_EQ(page->providerRow()->isVisible(), false) << "no provider on this platform";
}

TEST_F(LoginPageTest, TabGoesThroughTheFormInReadingOrder)
{
    // The order is checked in code mode, since the expected stops include the code button.
    click(page->modeToggle());
    // Keyboard focus belongs to the active window, so without this focusWidget() could be null.
    QApplication::setActiveWindow(&screen->window());
    page->phoneField()->editor()->setFocus();
    const QList<QWidget *> expected{
        page->credentialField()->editor(), page->smsButton(),   page->modeToggle(),
        page->forgotPasswordButton(),      page->loginButton(), page->registerLink(),
        page->agreement()->toggle()};
    for (QWidget *next : expected) {
        // Tab goes to whichever widget has focus now, so one wrong stop also shifts the stops
        // after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(LoginPageTest, SigningInWorksWhileTheCodeCountdownRuns)
{
    world.server.on("POST", kSmsCodes, FakeReply::envelope(json::object()));
    world.server.on("POST", kSessions, FakeReply::envelope(AuthWorld::sessionJson()));
    click(page->modeToggle());
    tick();
    page->phoneField()->setText(kPhone);
    click(page->smsButton());
    // The countdown starts at 60 only after the request, so the test waits for that value before
    // it moves the clock.
    ASSERT_TRUE(screen->waitUntil([&] { return page->smsButton()->remaining() == 60; }));
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("60s"));
    EXPECT_FALSE(page->smsButton()->isEnabled());
    EXPECT_FALSE(page->isBusy()) << "the countdown keeps nothing else busy";
    // From here the clock accounts for each number: 60 less 1 is 59, signing in leaves it at 59,
    // and the later 59 seconds bring it to 0, when the button gets its first text back.
    world.clock->advance(1s);
    screen->settle();
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("59s"));

    // A second request during the countdown sends nothing.
    page->sendSms();
    screen->settle();
    EXPECT_EQ(sent(kSmsCodes), 1);

    // Enter in the code field signs in.
    page->credentialField()->setText(QStringLiteral("123456"));
    page->credentialField()->editor()->setFocus();
    QTest::keyClick(page->credentialField()->editor(), Qt::Key_Return);
    ASSERT_TRUE(screen->waitUntil([&] { return world.session().userId.has_value(); }));
    const json body = world.server.requestsTo("POST", kSessions).last().jsonBody();
    EXPECT_EQ(body["login_type"], "sms");
    EXPECT_EQ(body["phone"], kPhone.toStdString());
    EXPECT_EQ(page->smsButton()->remaining(), 59);

    world.clock->advance(59s);
    screen->settle();
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("获取验证码"));
}

// Each row breaks one rule and keeps the others, so the toast shows which check refused the form.
// The short phone has ten digits where kPhone has eleven.
TEST_F(LoginPageTest, ARefusedFormSendsNothing)
{
    struct Case
    {
        const char *what;
        bool sms;
        bool agreed;
        QString phone;
        QString credential;
        QString toast;
    };
    const Case cases[] = {
        {"agreement not ticked", false, false, kPhone, QStringLiteral("pa55word"),
         QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》")},
        {"short phone", false, true, QStringLiteral("1380013800"), QStringLiteral("pa55word"),
         QStringLiteral("请输入正确的手机号")},
        {"empty password", false, true, kPhone, QString(), QStringLiteral("请输入密码")},
        {"five-digit code", true, true, kPhone, QStringLiteral("12345"),
         QStringLiteral("请输入6位验证码")},
    };
    // Page state carries over between rows, and both controls are toggles, so they are clicked
    // only when they differ from the row. Here the box is ticked at the second row and the mode
    // switched at the fourth. Filling comes last because switching modes clears the credential.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (page->isSmsMode() != c.sms)
            click(page->modeToggle());
        if (page->isAgreed() != c.agreed)
            tick();
        fill(c.phone, c.credential);
        pressLogin();
        screen->settle();
        EXPECT_EQ(screen->toast(), c.toast);
        EXPECT_EQ(page->phoneField()->text(), c.phone) << "fields are kept";
    }
    // Counts requests to every path, not only the sessions one.
    EXPECT_EQ(world.server.requests().size(), 0);
}

TEST_F(LoginPageTest, ANewLegalReleaseAfterTickingSendsNothing)
{
    world.server.on("POST", kSessions, FakeReply::envelope(AuthWorld::sessionJson()));
    tick();
    fill(kPhone, QStringLiteral("pa55word"));
    // The change has to come after the tick, so that the consent given is for the older release.
    // The object stays alive to the end of the test because its destructor disposes the state the
    // runtime is using.
    LegalReleaseChange change(world.legal, legal.clock, world.engine.logger());
    change.apply();
    pressLogin();
    screen->settle();
    EXPECT_EQ(sent(kSessions), 0);
    // The page's own flag and the box on screen are both checked, as they must be cleared
    // together.
    EXPECT_FALSE(page->isAgreed());
    EXPECT_FALSE(page->agreement()->value());
    EXPECT_EQ(screen->toast(), QStringLiteral("协议已更新，请重新阅读并勾选同意"));

    // Ticking again agrees to the release now in force.
    tick();
    pressLogin();
    ASSERT_TRUE(screen->waitUntil([&] { return sent(kSessions) == 1; }));
}

TEST_F(LoginPageTest, AFailureQuotesOnlyAWellFormedTraceId)
{
    struct Case
    {
        const char *what;
        qint64 code;
        json traceId;
        QString quoted;
        QString toast;
    };
    // The longest trace id that is still quoted; one more character and the detail says 未提供
    // instead.
    const QString eighty(80, QLatin1Char('t'));
    // `quoted` is what the failure detail shows and `toast` what the user sees at once. The last
    // row shows that code 40004 replaces the server's message in the toast, while the detail still
    // gives its code and trace id.
    const Case cases[] = {
        {"letters, digits, _ and -", 40001, "Ab_9-z", QStringLiteral("Ab_9-z"),
         QStringLiteral("验证码错误")},
        {"80 characters", 40001, eighty.toStdString(), eighty, QStringLiteral("验证码错误")},
        {"81 characters", 40001, (eighty + QLatin1Char('t')).toStdString(),
         QStringLiteral("未提供"), QStringLiteral("验证码错误")},
        {"a space", 40001, "ab cd", QStringLiteral("未提供"), QStringLiteral("验证码错误")},
        {"none", 40001, nullptr, QStringLiteral("未提供"), QStringLiteral("验证码错误")},
        {"code 40004", 40004, "t-1", QStringLiteral("t-1"),
         QStringLiteral("登录暂时无法完成，请稍后重试或反馈问题")},
    };
    // Done once for all rows: the form stays filled and ticked after a failure, so each press
    // below can send again.
    tick();
    fill(kPhone, QStringLiteral("pa55word"));
    EXPECT_FALSE(page->feedbackButton()->isVisible());
    int sentSoFar = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // One reply is queued for each press, so every row gets its own code and trace id.
        world.server.enqueue("POST", kSessions, FakeReply::json(failure(c.code, c.traceId), 400));
        pressLogin();
        ++sentSoFar;
        // The count alone is not enough, as it rises when the request arrives; the page has
        // handled the reply only when it is no longer busy.
        ASSERT_TRUE(
            screen->waitUntil([&] { return sent(kSessions) == sentSoFar && !page->isBusy(); }));
        screen->settle();
        ASSERT_TRUE(page->failureDetail());
        EXPECT_EQ(*page->failureDetail(),
                  QStringLiteral("登录失败阶段：登录请求\n业务码：") + QString::number(c.code) +
                      QStringLiteral("\nHTTP 状态：400\ntrace_id：") + c.quoted);
        EXPECT_EQ(screen->toast(), c.toast);
        EXPECT_TRUE(page->feedbackButton()->isVisible());
    }
}

TEST_F(LoginPageTest, ASignInThatAsksForAPasswordOpensTheSetUpPageWithItsArguments)
{
    // The reply succeeds but carries a set-up token in place of a session, so the page has to move
    // on without signing in.
    world.server.on(
        "POST", kSessions,
        FakeReply::envelope(json{{"authentication_status", "password_setup_required"},
                                 {"password_setup_token", "setup-1"},
                                 {"password_setup_expires_at", "2030-01-01T00:00:00Z"}}));
    click(page->modeToggle());
    tick();
    fill(kPhone, QStringLiteral("123456"));
    pressLogin();
    ASSERT_TRUE(screen->waitUntil([&] { return screen->top<PasswordSetupPage>() != nullptr; }));
    // These arguments went through the route's `extra`, so they also show that the page passed the
    // type the route builder expects.
    const PasswordSetupArgs &args = screen->top<PasswordSetupPage>()->args();
    EXPECT_EQ(args.passwordSetupToken, QStringLiteral("setup-1"));
    // The expiry is optional, so it is checked before it is read below.
    ASSERT_TRUE(args.expiresAt);
    EXPECT_EQ(*args.expiresAt,
              QDateTime::fromString(QStringLiteral("2030-01-01T00:00:00Z"), Qt::ISODate));
    EXPECT_FALSE(world.session().userId) << "no session yet";
}

TEST_F(LoginPageTest, ANormalSignInLeavesNavigationToTheRouter)
{
    world.server.on("POST", kSessions, FakeReply::envelope(AuthWorld::sessionJson()));
    tick();
    fill(kPhone, QStringLiteral("pa55word"));
    pressLogin();
    ASSERT_TRUE(screen->waitUntil([&] { return world.session().userId.has_value(); }));
    screen->settle();
    // Compares the pointer, not just the type: the same page object is still on top after the
    // session appears, so the page did not navigate by itself. The screen's route table has no
    // redirect that would move it.
    EXPECT_EQ(screen->top<LoginPage>(), page);
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(world.server.requestsTo("POST", kSessions).last().jsonBody()["login_type"],
              "password");
}

TEST_F(LoginPageTest, FeedbackBeforeConsentInThisRunShowsTheFixedText)
{
    runTask(world.legal->load()); // a reload forgets the consent of this run
    screen->settle();
    // Called directly because the feedback button is hidden until a sign-in has failed.
    page->openFeedback();
    screen->settle();
    EXPECT_EQ(screen->toast(), QStringLiteral("暂时无法读取诊断信息，请稍后重试"));
}
