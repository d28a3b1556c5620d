// Renders every legal screen at 1x and 2x into SORVANE_TEST_OUTPUT_DIR for a
// person to look at; the checks pin what must be painted where.
#include "app/components/legal/privacy_consent_content.h"
#include "app/components/startup/session_startup_gate.h"
#include "app/constants/orvat_colors.h"
#include "app/pages/legal/account_termination_agreement_page.h"
#include "app/pages/legal/legal_document_page.h"
#include "app/pages/legal/legal_historical_document_page.h"
#include "app/pages/legal/legal_history_page.h"
#include "app/pages/legal/privacy_consent_gate.h"
#include "app/pages/legal/privacy_consent_stage.h"
#include "app/pages/legal/remote_legal_update_page.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/session_store.h"
#include "legal_screen.h"
#include "plugins/html_view.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/services/legal/scripted_remote_legal.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Runs posted events first so that the picture shows the finished state. The files get the prefix
// "legal_", and the returned image is at 2x, so window coordinates must be doubled before reading
// a pixel from it.
QImage snapshot(LegalScreen &screen, const QString &name)
{
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("legal_") + name);
    return renderWidget(screen.window(), 2);
}

// Loads the consent stage, puts it on the screen and waits for the gate to get its content. The
// outcome of the wait is not passed on, so content() can still be null if time runs out. The bare
// label is the application that would follow consent.
PrivacyConsentGate *consentGate(LegalScreen &screen)
{
    QWidget *stage = runTask(loadConsentApplication(LegalStageContext::from(screen.container()),
                                                    [] { return new QLabel; }));
    screen.show(stage);
    auto *gate = qobject_cast<PrivacyConsentGate *>(stage);
    screen.waitUntil([gate] { return gate->content() != nullptr; });
    return gate;
}

} // namespace

TEST(LegalSnapshots, ConsentScreens)
{
    LegalTestWorld world;
    // Must be set before the screen is built, whose constructor takes the world's runtime.
    world.shippedRelease = true; // the real texts
    LegalScreen screen(world);
    auto *gate = consentGate(screen);
    ASSERT_TRUE(gate->content());
    const QImage first = snapshot(screen, QStringLiteral("consent_first_time"));
    // The button's centre in window coordinates. The sample point doubles it for the 2x image and
    // then moves 60 image pixels, or 30 window pixels, to the left: a centre of (195, 600) is read
    // at (330, 1200).
    const QPoint accept = gate->content()->acceptButton()->mapTo(
        &screen.window(), gate->content()->acceptButton()->rect().center());
    EXPECT_EQ(first.pixelColor(accept * 2 + QPoint(-60, 0)), OrvatColors::brand)
        << "the primary button is filled with the brand green";
    EXPECT_LE(gate->content()->width(), 480);

    // Both states are set directly on the content, so one picture shows the declined form and the
    // error together.
    gate->content()->setDeclined(true);
    gate->content()->setErrorMessage(QStringLiteral("无法保存隐私选择，请重试"));
    snapshot(screen, QStringLiteral("consent_declined_error"));

    gate->openDocument(QStringLiteral("隐私政策"));
    ASSERT_TRUE(screen.waitUntil([&] { return screen.find<HtmlView>() != nullptr; }));
    snapshot(screen, QStringLiteral("consent_document"));

    // An update for someone who consented before, in a wide window.
    LegalTestWorld updatedWorld;
    updatedWorld.shippedRelease = true;
    // A consent saved before the screen starts is what makes the gate show the update and not the
    // first-time text.
    updatedWorld.engine.preferences().seed(QStringLiteral("privacy_bound_consent_prod"),
                                           QString(64, QLatin1Char('c')));
    LegalScreen wide(updatedWorld);
    wide.window().resize(900, 700);
    consentGate(wide);
    const QImage updated = snapshot(wide, QStringLiteral("consent_update_wide"));
    // Point (20, 200) of the 2x image is (10, 100) in the window. Content of at most 480 centred
    // in 900 leaves at least 210 free on each side, so the page background must show there.
    EXPECT_EQ(updated.pixelColor(20, 200), OrvatColors::pageBackground) << "centred, not stretched";
}

TEST(LegalSnapshots, RemoteUpdatePages)
{
    LegalTestWorld world;
    LegalScreen screen(world);
    // All three publications share these documents; they differ in number, in scope and, for the
    // last, in being a notice.
    LegalReleaseFixture v2 = world.release.withNewDocuments("v2");
    v2.legalVersion = 2;
    v2.changeSummary = "新增了陪伴预约服务的线下安全提示，并调整了诊断信息的保存期限。";
    ScriptedRemoteLegal remote;
    remote.publish(v2.remote(3, "bootstrap"), v2);
    remote.publish(v2.remote(4, "contact_match"), v2);
    remote.publish(v2.remote(5, "bootstrap", false), v2);
    auto state = RemoteLegalState::create(world.release.binding(), remote.sources(), world.clock);
    // The saved state is restored before the check, and the pages below can be built only once the
    // check has found the releases.
    runTask(state->restore());
    runTask(state->check());
    // The key picks the release from the state and the name goes into the file name. The notice
    // has a key of its own although it was published for "bootstrap".
    for (const auto &[key, name] :
         std::vector<std::pair<QString, QString>>{{"bootstrap", "update_bootstrap"},
                                                  {"contact_match", "update_contact_match"},
                                                  {"notice", "update_notice"}}) {
        // Each page replaces the one before, while the state is shared by all three.
        screen.show(new RemoteLegalUpdatePage(state, *state->forScope(key), {}));
        snapshot(screen, name);
    }
}

TEST(LegalSnapshots, DocumentAndHistoryPages)
{
    LegalTestWorld world;
    world.shippedRelease = true;
    // The history belongs to an account, so this screen starts signed in.
    LegalScreen screen(
        world, {initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                   AuthTokenSnapshot{"a1", "r1", "entry_home", "42"}))});
    showLegalDocument(&screen.window(), LegalDocumentType::userPolicy);
    ASSERT_TRUE(screen.waitUntil([&] { return screen.find<HtmlView>() != nullptr; }));
    snapshot(screen, QStringLiteral("document_user_agreement"));

    const nlohmann::json documents = {
        {{"type", "privacy_policy"}, {"revision", "privacy-policy-2026-01"}, {"sha256", "ab"}},
        {{"type", "user_agreement"}, {"revision", "user-agreement-2026-01"}, {"sha256", "cd"}}};
    // The second record has no purpose at all, and the cursor is not empty, so the picture covers
    // both the general heading and the row for older records.
    screen.server.on("GET", QStringLiteral("/api/v2/me/legal-consents"),
                     FakeReply::envelope(
                         {{"items",
                           {{{"purpose", "contact_match"},
                             {"accepted_at", "2026-01-02T03:04:05Z"},
                             {"documents", documents}},
                            {{"accepted_at", "2025-12-20T08:30:00Z"}, {"documents", documents}}}},
                          {"next_cursor", "88"}}));
    screen.show(new LegalHistoryPage(QString()));
    ASSERT_TRUE(screen.waitUntil([&] { return screen.find<QWidget>("record_card") != nullptr; }));
    snapshot(screen, QStringLiteral("history"));

    // The queued reply is served ahead of the standing one set above. Its items are a string where
    // a list is expected, which has to show as a failed read.
    screen.server.enqueue("GET", QStringLiteral("/api/v2/me/legal-consents"),
                          FakeReply::envelope({{"items", "none"}, {"next_cursor", ""}}));
    screen.show(new LegalHistoryPage(QStringLiteral("1")));
    ASSERT_TRUE(screen.waitUntil([&] {
        return visibleTexts(screen.content()).contains(QStringLiteral("记录读取失败，请稍后重试"));
    }));
    snapshot(screen, QStringLiteral("history_failed"));

    // No reply is set up for this revision, so the page ends in its error state.
    screen.show(new LegalHistoricalDocumentPage(
        {{"type", "privacy_policy"}, {"revision", "gone"}, {"sha256", std::string(64, 'a')}}));
    screen.waitUntil([&] {
        return visibleTexts(screen.content())
            .contains(QStringLiteral("正文读取或校验失败，请重试"));
    });
    snapshot(screen, QStringLiteral("historical_failed"));

    screen.show(new AccountTerminationAgreementPage);
    snapshot(screen, QStringLiteral("termination"));
}

TEST(LegalSnapshots, StartUpGateScreens)
{
    LegalTestWorld world;
    LegalScreen screen(world);
    SessionStartupGate::Options options;
    // The body has no co_await or co_return, so the lambda is a plain function: the exception
    // leaves at the call itself and not through the task.
    options.loader = []() -> QCoro::Task<QWidget *> { throw std::runtime_error("offline"); };
    options.failureText = QStringLiteral("无法读取已保存的协议，请重试");
    // The gate shares the world's clock, so advancing that clock moves the gate's timing too.
    options.clock = world.clock;
    auto *gate = new SessionStartupGate(std::move(options));
    screen.show(gate);
    // Taken before the clock moves. The loader fails at once, yet the failure is looked for only
    // after 1500 ms of virtual time.
    snapshot(screen, QStringLiteral("startup_loading"));
    advanceClock(*world.clock, std::chrono::milliseconds(1500));
    ASSERT_TRUE(gate->hasFailed());
    snapshot(screen, QStringLiteral("startup_failed"));
}
