#include "road_test.h"

#include "engine/engine_host.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

namespace orvat::e2e {

void RoadTest::SetUp()
{
    // A skip returns from this function alone, so an overriding SetUp must check IsSkipped()
    // before it starts anything.
    if (!qEnvironmentVariableIsSet("SORVANE_DESKTOP_SERVICES"))
        GTEST_SKIP() << "needs the private home and keyring of scripts/with-desktop-services.sh";
    const QUrl api(QStringLiteral(SORVANE_E2E_API_BASE_URL));
    const QUrl im(QStringLiteral(SORVANE_E2E_IM_SERVICE_URL));
    if (api.host() != QStringLiteral("127.0.0.1") || api.port() <= 0)
        GTEST_SKIP() << "this build's client talks to " << api.toString().toStdString()
                     << ", not to a local stand-in (make test configures one)";
    apiPort = static_cast<quint16>(api.port());
    // QUrl gives -1 for a URL without a port; 0 then stands for no local IM service, and the IM
    // roads skip on it.
    imPort = im.port() > 0 ? static_cast<quint16>(im.port()) : 0;
}

void RoadTest::TearDown()
{
    driver.reset();
    window.reset();
    standin.reset();
}

void RoadTest::startStandin(bool reset)
{
    test::StandinProcess::Options options;
    // The fixed directory under the home is what carries the world from one road to the next when
    // `reset` is false.
    options.dataDir = QDir::home().filePath(QStringLiteral("e2e-standin"));
    options.reset = reset;
    options.port = apiPort;
    options.imPort = imPort;
    options.control = true;
    standin = std::make_unique<test::StandinProcess>(options);
    ASSERT_TRUE(standin->start()) << standin->errors().toStdString();
}

void RoadTest::startClient()
{
    window = std::make_unique<MainWindow>();
    EngineHost *engine = window->attachEngine();
    const auto failure = engine->runModule(QCoreApplication::applicationDirPath());
    // A failure returns here, before the driver exists, and the caller keeps running unless it
    // checks for fatal failures.
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    window->show();
    driver = std::make_unique<WindowDriver>(window.get());
}

std::pair<int, QByteArray> RoadTest::control(const QString &path, const QJsonObject &body,
                                             const QByteArray &method)
{
    QNetworkRequest request(QUrl(standin->origin() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(
        request, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    // Roads set the stand-in up before the client (and its driver) exists.
    test::waitUntil([&] { return reply->isFinished(); }, 20000);
    // Without an HTTP answer within 20 seconds the attribute is not set and the status reads 0, so
    // callers must check it before they use the body.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

void RoadTest::signInWithSmsCode(const QString &phone, const std::optional<QString> &snapshot)
{
    QWidget *toggle = driver->waitFor([&] { return driver->named("login-mode-toggle"); });
    ASSERT_NE(toggle, nullptr);
    // The toggle names the mode it switches to: this text means the page is not yet in SMS code
    // mode.
    if (qobject_cast<QAbstractButton *>(toggle)->text() == QStringLiteral("验证码登录"))
        driver->click(toggle);
    driver->type(driver->named("login-phone-field"), phone);
    auto *agreement = qobject_cast<QAbstractButton *>(driver->named("auth-agreement-toggle"));
    ASSERT_NE(agreement, nullptr);
    // A click on a box already checked would take the agreement back.
    if (!agreement->isChecked())
        driver->click(agreement);
    auto *send = qobject_cast<QAbstractButton *>(driver->ofClass("orvat::SmsCodeButton"));
    ASSERT_NE(send, nullptr);
    driver->click(send);
    // Sent once the button counts down ("59s"); until then the page is busy
    // and ignores a sign-in.
    ASSERT_TRUE(driver->waitUntil([&] {
        return QRegularExpression(QStringLiteral("^\\d+s$")).match(send->text()).hasMatch();
    })) << "the code was not sent";
    driver->type(driver->named("login-credential-field"), kTestSmsCode);
    if (snapshot)
        driver->snapshot(*snapshot);
    // Returns without waiting for the outcome; the caller waits for what should show next.
    driver->click(driver->named("login-submit"));
}

QWidget *RoadTest::reachOnTab(int tab, const std::function<QWidget *()> &find)
{
    // The sign-in is handed over as a callback, for the driver to run if it meets the login page.
    return driver->reachOnTab(tab, find, [&] { signInWithSmsCode(kCompleteAccount); });
}

void ImRoadTest::SetUp()
{
    RoadTest::SetUp();
    if (IsSkipped())
        return;
    if (imPort == 0)
        GTEST_SKIP() << "this build's client has no local IM service";
    // The home must be changed before either process reads it.
    prepareHome();
    startStandin();
    startClient();
}

void RoadTest::back()
{
    QWidget *arrow = WindowDriver::anywhere(QStringLiteral("orvat_app_bar_back"));
    if (!arrow)
        return;
    driver->click(arrow);
    // The page underneath may have an arrow of its own, so a different arrow counts as gone just
    // as none does. A timeout is not reported.
    driver->waitUntil(
        [&] { return WindowDriver::anywhere(QStringLiteral("orvat_app_bar_back")) != arrow; },
        3000);
}

void RoadTest::backToShell()
{
    // At most eight presses, so a page that does not close cannot hold the loop forever.
    for (int i = 0; i < 8 && WindowDriver::anywhere(QStringLiteral("orvat_app_bar_back")); ++i)
        back();
}

void RoadTest::signOut()
{
    // A page still open over the shell would stand in the way of the tabs.
    backToShell();
    QWidget *settings = reachOnTab(4, [&] { return driver->named("mine-settings-entry"); });
    ASSERT_NE(settings, nullptr) << standin->output().toStdString();
    driver->click(settings);
    QWidget *entry =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("账号与安全")); });
    ASSERT_NE(entry, nullptr);
    QWidget *signOut =
        driver->clickUntil(entry, [&] { return driver->named("account-security-sign-out"); });
    ASSERT_NE(signOut, nullptr);
    driver->scrollIntoView(signOut);
    driver->click(signOut);
    QWidget *confirm = driver->waitFor(
        [&] { return WindowDriver::buttonAnywhere(QStringLiteral("确认退出")); });
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);
    ASSERT_NE(
        driver->waitFor([] { return WindowDriver::anywhere(QStringLiteral("login_page")); }),
        nullptr)
        << standin->output().toStdString();
}

} // namespace orvat::e2e
