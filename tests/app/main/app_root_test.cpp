/*
 * Starts the whole widget tree from createAppRoot() and follows a user from the first window to
 * sign-in or to the home tabs. The fixture supplies the plug-ins, a loopback server, the virtual
 * clock and a reader that can corrupt legal files. Tests prepare stored state and server replies
 * first, call start(), then wait for widgets or router locations, since start-up goes on after the
 * window is shown. Consent is the dividing point: the application and its router are expected only
 * after it is accepted.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/api/legal/legal_web_origin.h"
#include "app/components/legal/privacy_consent_content.h"
#include "app/components/shell/main_tab_bar.h"
#include "app/components/startup/session_startup_gate.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_root.h"
#include "app/main/device_id.h"
#include "app/main/orvat_app.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/intro/guide_button.h"
#include "app/pages/intro/intro_guide_page.h"
#include "app/pages/legal/privacy_consent_gate.h"
#include "app/pages/placeholder/placeholder_page.h"
#include "app/pages/shell/main_shell.h"
#include "app/routes/router_ref.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/services/legal/pre_consent_guard.h"
#include "app/session/secure_session_persistence.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "tests/app/viewmodels/auth/auth_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The module's root on in-memory plug-ins, the shipped legal release and a
// loopback REST server, as `make run` starts it on a fresh profile.
class AppRootTest : public VirtualClockTest
{
protected:
    AppRootTest()
    {
        // An empty update list, so the remote legal check gets a valid answer in tests that
        // register nothing else.
        server.on("GET", QStringLiteral("/api/v2/legal-updates"),
                  FakeReply::envelope({{"updates", nlohmann::json::array()}}));
    }

    ~AppRootTest() override
    {
        // The widget tree goes first, while the engine and server it uses are still there. The
        // guard is reached through a static accessor and can outlast this fixture, so it is left
        // with a test that reports consent as given, or a later test in the process could find it
        // still guarding.
        root.reset();
        if (auto *guard = PreConsentGuard::installed())
            guard->setConsentTest([] { return true; });
    }

    void start()
    {
        // The lambda holds its own reference to the flag and reads it on each call, so a test can
        // switch corruption on or off after start() without rebuilding the root.
        auto tampered = tamper;
        LegalAssetReader assets = [tampered](const QString &path) -> std::optional<QByteArray> {
            auto bytes = readApplicationAsset(path);
            // The manifest passes through unchanged while the files it covers are replaced, so
            // their content no longer matches it.
            if (*tampered && bytes && path != LegalRuntime::manifestAsset())
                return QByteArray("<p>改</p>");
            return bytes;
        };
        // The clock belongs to the fixture, so it is wrapped in a shared_ptr with an empty owner:
        // the pointer is usable but never deletes the clock. The real asset reader sits behind the
        // override, so with the flag off the shipped files are used.
        root.reset(createAppRoot(engine.host(),
                                 {clockProvider.overrideWithValue(
                                      std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
                                  apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                                  legalWebOriginProvider.overrideWithValue(server.origin()),
                                  legalAssetReaderProvider.overrideWithValue(assets)}));
        root->resize(390, 700);
        root->show();
        // A fatal assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    // The window as it is now, saved for a person to look at.
    void snapshot(const QString &name)
    {
        // Pictures go to the temporary directory unless the environment variable names another
        // one.
        const QString dir = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        EXPECT_TRUE(root->grab().save(dir + QStringLiteral("/app_root_%1.png").arg(name)));
    }

    template <typename W> W *find(const QString &name = {}) const
    {
        return root->findChild<W *>(name);
    }

    Router *router() const
    {
        // Null until the application is built and has its router, so a wait that may begin earlier
        // has to test the result before using it.
        auto *app = find<OrvatApp>();
        return app && app->appRouter() ? app->appRouter()->router() : nullptr;
    }

    TestEngine engine;
    FakeRestServer server;
    std::shared_ptr<bool> tamper = std::make_shared<bool>(false);
    // Declared last so that it is destroyed before the server, the engine and the flag it works
    // with.
    std::unique_ptr<QWidget> root;
};

TEST_F(AppRootTest, AFreshProfileGoesThroughConsentAndTheGuideToSignIn)
{
    start();
    // The gate and its content are tested separately, because content() can still be null once the
    // gate is found.
    ASSERT_TRUE(waitUntil([&] {
        auto *gate = find<PrivacyConsentGate>();
        return gate && gate->content();
    }));
    EXPECT_TRUE(PreConsentGuard::installed()->isGuarding());
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing reaches the network before consent";
    EXPECT_EQ(find<OrvatApp>(), nullptr);

    find<PrivacyConsentGate>()->content()->acceptButton()->click();
    // Accepting is what lets the application load, so router() stays null for the first polls.
    ASSERT_TRUE(waitUntil([&] { return router() && router()->location() == "/intro"; }));
    EXPECT_FALSE(PreConsentGuard::installed()->isGuarding());
    EXPECT_TRUE(engine.preferences().value(DeviceId::key()).has_value());

    auto *skip = find<GuideButton>(QStringLiteral("intro-guide-skip-0"));
    ASSERT_NE(skip, nullptr);
    QTest::mouseClick(skip, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router()->location() == "/login"; }));
    EXPECT_NE(qobject_cast<LoginPage *>(router()->rootNavigator()->topPage()), nullptr);
    // Skipping the guide stores 1 under its key, as well as moving on to the login page.
    EXPECT_EQ(engine.preferences().value("sorvane_intro_guide_version"), QVariant(qint64(1)));
}

TEST_F(AppRootTest, ALegalReleaseThatFailsVerificationShowsItsTextAndRetries)
{
    *tamper = true;
    start();
    // Virtual time moves only when told to, so four rounds of 500 ms give the start-up 2 s.
    // Draining before each step lets queued work set its timers before the clock passes them.
    for (int i = 0; i < 4; ++i) {
        drainEvents();
        advance(500ms);
    }
    auto *gate = find<SessionStartupGate>();
    ASSERT_TRUE(waitUntil([&] { return gate->hasFailed(); }));
    EXPECT_EQ(find<PrivacyConsentGate>(), nullptr);
    bool shown = false;
    for (auto *label : root->findChildren<QLabel *>())
        shown |= label->isVisible() && label->text() == "协议文件校验失败，请重试";
    EXPECT_TRUE(shown);

    *tamper = false;
    // The flag is already cleared, so the retry reads the genuine files through the same reader
    // and the same root gets as far as the consent page.
    find<QPushButton>(QStringLiteral("retry"))->click();
    ASSERT_TRUE(waitUntil([&] {
        auto *consent = find<PrivacyConsentGate>();
        return consent && consent->content();
    }));
}

TEST_F(AppRootTest, ARestoredCompleteSessionOpensTheFiveTabShell)
{
    const AuthTokenSnapshot tokens{"a1", "r1", "entry_home", "42"};
    // Written before start() through the engine's messenger and for the server address the root
    // will be given, so the session is there to be restored.
    test::runTask(SecureSessionPersistence(SecureStore(engine.messenger()), QStringLiteral("prod"),
                                           server.baseUrl())
                      .save(tokens));
    // A known id is stored in advance so that the request headers can be compared with an exact
    // value.
    engine.preferences().seed(QStringLiteral("orvat_device_id"), QStringLiteral("orvat-1-ff"));
    server.on("POST", QStringLiteral("/api/v2/me/legal-consents"),
              FakeReply::envelope({{"accepted", true}}));
    server.on("GET", QStringLiteral("/api/v1/me"), FakeReply::envelope(AuthWorld::meJson("42")));
    server.on("GET", QStringLiteral("/api/v1/companion/status"),
              FakeReply::envelope({{"enabled", false}}));

    start();
    ASSERT_TRUE(waitUntil([&] {
        auto *gate = find<PrivacyConsentGate>();
        return gate && gate->content();
    }));
    snapshot(QStringLiteral("consent"));
    find<PrivacyConsentGate>()->content()->acceptButton()->click();
    // A complete session goes directly to /home, although no guide version was stored.
    ASSERT_TRUE(waitUntil([&] { return router() && router()->location() == "/home"; }));
    auto *shell = find<MainShell>();
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shell->tabBar()->isVisible(); }));
    snapshot(QStringLiteral("home"));

    EXPECT_TRUE(waitUntil([&] { return server.count("GET", "/api/v1/me") == 1; }))
        << "the restored user is loaded once";
    // The application's requests go out under this installation's id (the
    // remote legal check runs before the application reads it).
    QStringList sent;
    for (const RecordedRequest &request : server.requests()) {
        if (request.path == "/api/v2/legal-updates")
            continue;
        sent << request.method + ' ' + request.path;
        EXPECT_EQ(request.header("x-device-id"), QByteArray("orvat-1-ff"))
            << request.path.toStdString();
    }
    // Also keeps the loop above from passing emptily: at least this request must have been sent
    // and had its header checked.
    EXPECT_TRUE(sent.contains("POST /api/v2/me/legal-consents")) << sent.join(", ").toStdString();
}

} // namespace
