// A signed-in user sends feedback through the real app to a real stand-in:
// the diagnostics dialog of "我的" → "关于" opens the help page, and the
// stand-in answers the submission with its ticket. Runs after the sign-in
// road, in its home and world; it takes the consent, the guide and the
// sign-in itself when it meets them.
#include "engine/engine_host.h"
#include "runner/main_window.h"
#include "tests/standin/standin_process.h"
#include "window_driver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class FeedbackRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("SORVANE_DESKTOP_SERVICES"))
            GTEST_SKIP()
                << "needs the private home and keyring of scripts/with-desktop-services.sh";
        const QUrl api(QStringLiteral(SORVANE_E2E_API_BASE_URL));
        const QUrl im(QStringLiteral(SORVANE_E2E_IM_SERVICE_URL));
        if (api.host() != QStringLiteral("127.0.0.1") || api.port() <= 0)
            GTEST_SKIP() << "this build's client talks to " << api.toString().toStdString()
                         << ", not to a local stand-in (make test configures one)";
        test::StandinProcess::Options options;
        options.dataDir = QDir::home().filePath(QStringLiteral("e2e-standin"));
        options.reset = false;
        options.port = static_cast<quint16>(api.port());
        options.imPort = im.port() > 0 ? static_cast<quint16>(im.port()) : 0;
        standin = std::make_unique<test::StandinProcess>(options);
        ASSERT_TRUE(standin->start()) << standin->errors().toStdString();
        window = std::make_unique<MainWindow>();
        EngineHost *engine = window->attachEngine();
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

    // Signs the complete account of the sign-in road in from the login page.
    void signIn()
    {
        QWidget *toggle = driver->named("login-mode-toggle");
        if (toggle &&
            qobject_cast<QAbstractButton *>(toggle)->text() == QStringLiteral("验证码登录"))
            driver->click(toggle);
        driver->type(driver->named("login-phone-field"), QStringLiteral("13800000001"));
        auto *agreement = qobject_cast<QAbstractButton *>(driver->named("auth-agreement-toggle"));
        if (agreement && !agreement->isChecked())
            driver->click(agreement);
        auto *send = qobject_cast<QAbstractButton *>(driver->ofClass("orvat::SmsCodeButton"));
        ASSERT_NE(send, nullptr);
        driver->click(send);
        ASSERT_TRUE(driver->waitUntil([&] { return send->text().endsWith(QLatin1Char('s')); }));
        driver->type(driver->named("login-credential-field"), QStringLiteral("123456"));
        driver->click(driver->named("login-submit"));
        ASSERT_TRUE(driver->waitUntil([&] { return driver->ofClass("orvat::MainShell"); }))
            << "signed in again";
    }

    // "关于" of the mine tab, through the consent gate and the guide of a new
    // home, or signing in again where the stored session is over.
    QWidget *aboutLink()
    {
        return driver->reachOnTab(
            4, [&] { return driver->buttonWithText(QStringLiteral("关于")); }, [&] { signIn(); });
    }

    // The visible label that starts with `prefix`, such as a toast's.
    QWidget *labelStartingWith(const QString &prefix) const
    {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text().startsWith(prefix))
                return label;
        return nullptr;
    }

    std::unique_ptr<test::StandinProcess> standin;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowDriver> driver;
};

TEST_F(FeedbackRoad, TheDiagnosticsDialogsFeedbackReachesTheStandin)
{
    QWidget *about = aboutLink();
    ASSERT_NE(about, nullptr) << standin->output().toStdString();
    driver->click(about);
    // The version row, inside the trigger that counts its taps.
    QWidget *version =
        driver->waitFor([&] { return driver->named("about-version-row-background"); });
    ASSERT_NE(version, nullptr);
    for (int tap = 0; tap < 5; ++tap)
        driver->click(version);
    QWidget *badge = driver->waitFor([&] { return driver->named("environment-badge"); });
    ASSERT_NE(badge, nullptr) << "five taps turn the badge on";
    driver->click(badge);
    QWidget *feedback = driver->waitFor([&] { return driver->named("diagnostics-feedback"); });
    ASSERT_NE(feedback, nullptr) << "the report is ready";
    driver->click(feedback);

    QWidget *description =
        driver->waitFor([&] { return driver->named("help-feedback-description"); });
    ASSERT_NE(description, nullptr) << "the help page opens over the window";
    driver->click(description);
    // Chinese text arrives as key events carrying it, one character each.
    for (const QChar c : QStringLiteral("关于页面的版本号点了五次才出现诊断标签"))
        QTest::sendKeyEvent(QTest::Click, description, Qt::Key_unknown, QString(c), Qt::NoModifier);
    driver->snapshot(QStringLiteral("help_feedback"));
    // The button is further down the page: scrolled to, as a user would.
    auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("help-feedback-scroll"));
    auto *submit = window->findChild<QWidget *>(QStringLiteral("help-feedback-submit"));
    ASSERT_TRUE(scroll && submit);
    scroll->ensureWidgetVisible(submit);
    ASSERT_NE(driver->waitFor([&] { return driver->named("help-feedback-submit"); }), nullptr);
    driver->click(submit);
    EXPECT_NE(driver->waitFor(
                  [&] { return labelStartingWith(QStringLiteral("反馈已提交，工单编号：")); }),
              nullptr)
        << "the stand-in's ticket\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("help_feedback_sent"));
}

} // namespace
