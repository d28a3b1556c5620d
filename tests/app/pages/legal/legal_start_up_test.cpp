// The legal stages of start-up put together as the application's entry does:
// the guard first, then a start-up gate whose loader is the consent stage,
// whose application is the remote legal host around the signed-in stage.
#include "app/components/legal/privacy_consent_content.h"
#include "app/components/startup/session_startup_gate.h"
#include "app/pages/legal/privacy_consent_gate.h"
#include "app/pages/legal/privacy_consent_stage.h"
#include "app/pages/legal/remote_legal_host.h"
#include "app/pages/legal/remote_legal_update_page.h"
#include "app/services/legal/pre_consent_guard.h"
#include "legal_screen.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Fixture that strings the whole start-up together in one world. Each test calls
// startApplication() and then watches `built`, which goes up only inside the innermost callback; a
// value of 0 therefore proves that some legal stage is still holding the application back.
class LegalStartUpTest : public ::testing::Test
{
protected:
    LegalStartUpTest()
    {
        // The lambda keeps its own copy of the runtime handle, so the guard can ask about consent
        // at any later moment of the test.
        const auto runtime = world.runtime();
        PreConsentGuard::ensureInstalled([runtime] { return runtime->isAccepted(); });
        screen.server.on("GET", QStringLiteral("/api/v2/legal-updates"),
                         [this](const RecordedRequest &) {
                             // The envelope is put together per request, so a release pushed to
                             // `published` in a test body is served although this handler was
                             // registered earlier.
                             return FakeReply::envelope({{"updates", published}});
                         });
    }
    ~LegalStartUpTest() override
    {
        // The guard is reached through a static accessor and not owned by the fixture. Swapping
        // its test drops the lambda bound to this world's runtime before that world is torn down.
        PreConsentGuard::installed()->setConsentTest([] { return true; });
    }

    SessionStartupGate *startApplication()
    {
        const LegalStageContext context = LegalStageContext::from(screen.container());
        SessionStartupGate::Options options;
        options.loader = [this, context] {
            return loadConsentApplication(context, [this]() -> QWidget * {
                ++built;
                auto *app = new QLabel(QStringLiteral("登录"));
                app->setObjectName(QStringLiteral("app"));
                return app;
            });
        };
        options.failureText = QStringLiteral("协议文件校验失败，请重试");
        options.clock = world.clock;
        options.logger = world.engine.logger();
        auto *gate = new SessionStartupGate(std::move(options));
        screen.show(gate);
        return gate;
    }
    PrivacyConsentGate *consentGate() { return screen.find<PrivacyConsentGate>(); }
    bool appShown() { return screen.find<QLabel>(QStringLiteral("app")) != nullptr; }

    LegalTestWorld world;
    // Constructed from `world`, so it must stay declared after it; members are built in this order
    // and destroyed in reverse.
    LegalScreen screen{world};
    nlohmann::json published = nlohmann::json::array();
    int built = 0;
};

} // namespace

TEST_F(LegalStartUpTest, AFreshProfileSeesTheConsentGateBeforeAnythingElse)
{
    startApplication();
    // content() can still be null while the gate is reading the stored answer, so both pointers
    // are awaited before either is used.
    ASSERT_TRUE(screen.waitUntil([&] { return consentGate() && consentGate()->content(); }));
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(PreConsentGuard::installed()->isGuarding());
    EXPECT_TRUE(screen.server.requests().isEmpty()) << "nothing reaches the network before consent";

    consentGate()->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return appShown(); }));
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(PreConsentGuard::installed()->isGuarding());
}

TEST_F(LegalStartUpTest, APendingBasicReleaseIsAnsweredBeforeTheApplicationIsBuilt)
{
    // Consent to the packaged release is put on record first, which leaves the remote update as
    // the one question still open.
    world.load();
    world.accept();
    LegalReleaseFixture v2 = world.release.withNewDocuments("v2");
    v2.legalVersion = 2;
    published.push_back(nlohmann::json(v2.remote(3, "bootstrap")));
    // The list entry alone is not enough: the HTML of every document in the release is served
    // under its revision too.
    for (const auto &doc : v2.documents)
        screen.server.on("GET", QStringLiteral("/legal/releases/") + doc.revision + ".html",
                         FakeReply::raw(200, doc.html, "text/html"));

    startApplication();
    ASSERT_TRUE(screen.waitUntil([&] { return screen.find<RemoteLegalUpdatePage>() != nullptr; }));
    EXPECT_EQ(built, 0);
    screen.find<RemoteLegalUpdatePage>()->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return appShown(); }));
    EXPECT_EQ(built, 1);

    // The next start reads both answers and goes straight to the application.
    built = 0;
    // Starts again in the same world, so the stored answers are still there. `built` was set back
    // to 0, hence 1 below counts this start alone.
    startApplication();
    ASSERT_TRUE(screen.waitUntil([&] { return appShown(); }));
    EXPECT_EQ(built, 1);
}

TEST_F(LegalStartUpTest, AReleaseThatFailsVerificationNeverReachesTheConsentScreen)
{
    // The bytes no longer match what the release declares for this document, so the loader fails
    // before it can hand back a consent stage.
    world.replacedFiles.insert(world.release.documents[0].asset(), QByteArray("<p>改</p>"));
    auto *gate = startApplication();
    // The gate's clock is the world's, and it moves when the test moves it; without this step the
    // pauses would not run out and hasFailed() would stay false.
    advanceClock(*world.clock, std::chrono::milliseconds(1500)); // the pauses between attempts
    ASSERT_TRUE(screen.waitUntil([&] { return gate->hasFailed(); }));
    EXPECT_FALSE(consentGate());
    EXPECT_TRUE(visibleTexts(gate).contains(QStringLiteral("协议文件校验失败，请重试")));
    // The file must be whole again before the click, because retrying runs the loader and its
    // verification once more.
    world.replacedFiles.clear();
    screen.find<QPushButton>(QStringLiteral("retry"))->click();
    ASSERT_TRUE(screen.waitUntil([&] { return consentGate() && consentGate()->content(); }));
}
