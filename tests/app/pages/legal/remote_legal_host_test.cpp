/*
 * Tests the host that stands between a recorded consent and the application and looks for newer
 * legal releases on the server. start() shows a host and waits for its gate; the loaded content
 * then holds the application, an update page, or both. A basic release that needs consent keeps
 * the application unbuilt, while a notice or an optional purpose merely covers it. Tests put
 * releases on the fake server with publish(), answer the page's buttons, and follow `built`, the
 * number of list requests and the proofs the runtime gives.
 */
#include "app/components/legal/privacy_consent_content.h"
#include "app/components/startup/session_startup_gate.h"
#include "app/models/legal/legal_errors.h"
#include "app/pages/legal/ensure_remote_legal_scope.h"
#include "app/pages/legal/remote_legal_host.h"
#include "app/pages/legal/remote_legal_update_page.h"
#include "legal_screen.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString updatesPath = QStringLiteral("/api/v2/legal-updates");

// Derives the id from the tag: release(2, "v2") has version 2 and id "legal-v2", the value the
// proofs are compared with later.
LegalReleaseFixture release(qint64 version, const QString &tag)
{
    LegalReleaseFixture f = LegalReleaseFixture().withNewDocuments(tag);
    f.legalVersion = version;
    f.legalReleaseId = QStringLiteral("legal-") + tag;
    return f;
}

class RemoteLegalHostTest : public ::testing::Test
{
protected:
    RemoteLegalHostTest()
    {
        // The host comes after the consent gate, so the packaged release is loaded and accepted
        // before any test starts one.
        world.load();
        world.accept();
        screen.server.on("GET", updatesPath, [this](const RecordedRequest &) {
            return FakeReply::envelope({{"updates", published}});
        });
    }

    // Adds the list entry and serves the documents it refers to. The update is a separate argument
    // because scope and the need for consent belong to the entry, not to the release. Publishing
    // after start() works too: the next check picks it up.
    void publish(const LegalReleaseFixture &f, const OrderedJson &update)
    {
        published.push_back(nlohmann::json(update));
        for (const auto &doc : f.documents)
            screen.server.on("GET", QStringLiteral("/legal/releases/") + doc.revision + ".html",
                             FakeReply::raw(200, doc.html, "text/html"));
    }
    RemoteLegalHost *start()
    {
        auto *host = new RemoteLegalHost(LegalStageContext::from(screen.container()), [this] {
            ++built;
            auto *app = new QLabel(QStringLiteral("应用"));
            app->setObjectName(QStringLiteral("app"));
            return app;
        });
        screen.show(host);
        // Ends on success or on failure, so a host that could not load does not use up the whole
        // wait; the test decides which outcome it wanted.
        screen.waitUntil(
            [host] { return host->gate()->loadedTree() || host->gate()->hasFailed(); });
        return host;
    }
    RemoteLegalHostContent *content(RemoteLegalHost *host)
    {
        // Gives null as long as the gate has no loaded tree, or when that tree is something else.
        return qobject_cast<RemoteLegalHostContent *>(host->gate()->loadedTree());
    }
    RemoteLegalUpdatePage *updatePage(RemoteLegalHost *host)
    {
        // Needs loaded content, so call it after start() has succeeded. The result is null when no
        // update page is up.
        return qobject_cast<RemoteLegalUpdatePage *>(content(host)->updatePage());
    }
    QLabel *shownApp() { return screen.find<QLabel>(QStringLiteral("app")); }
    int listRequests() { return screen.server.count("GET", updatesPath); }

    LegalTestWorld world;
    LegalScreen screen{world};
    nlohmann::json published = nlohmann::json::array();
    int built = 0;
};

} // namespace

TEST_F(RemoteLegalHostTest, ABasicReleaseWaitingForConsentKeepsTheApplicationUnbuilt)
{
    const auto v2 = release(2, "v2");
    publish(v2, v2.remote(3, "bootstrap"));
    auto *host = start();
    ASSERT_TRUE(content(host));
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(content(host)->application());
    auto *page = updatePage(host);
    ASSERT_TRUE(page);
    EXPECT_EQ(world.runtime()->remoteState(), host->state());
    // While the basic release waits for an answer, the runtime refuses to vouch for any consent,
    // the packaged one included.
    EXPECT_THROW(world.runtime()->proof(), LegalStateError);

    page->content()->declineButton()->click();
    // The decline is worked off asynchronously. The same page stays up afterwards with an added
    // text, and accepting on it is still possible.
    ASSERT_TRUE(screen.waitUntil([&] { return page->isDeclined(); }));
    EXPECT_TRUE(visibleTexts(page).contains(
        QStringLiteral("您尚未同意本次基础服务协议更新。您可以继续阅读，或同意后继续。")));
    EXPECT_EQ(built, 0);

    page->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return shownApp() != nullptr; }));
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(content(host)->updatePage());
    // The proof now names the remote release and no longer the packaged one.
    EXPECT_EQ(world.runtime()->proof()["release_id"], "legal-v2");
}

TEST_F(RemoteLegalHostTest, ANoticeLiesOverTheApplicationUntilAcknowledged)
{
    const auto notice = release(2, "n");
    // The last argument says that no consent is needed. That makes the update a notice: one button
    // to acknowledge it, no decline button, and an application that is already built underneath.
    publish(notice, notice.remote(3, "bootstrap", false));
    auto *host = start();
    ASSERT_EQ(built, 1);
    QWidget *app = content(host)->application();
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->isVisibleTo(host)) << "hidden under the notice";
    auto *page = updatePage(host);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->content()->acceptButton()->text(), QStringLiteral("我知道了"));
    EXPECT_FALSE(page->content()->declineButton());

    page->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return shownApp() != nullptr; }));
    EXPECT_EQ(content(host)->application(), app) << "the application kept its state";
    EXPECT_EQ(built, 1);

    // The host gone, its state no longer answers for the runtime.
    const auto state = host->state();
    // Showing another widget does away with the host. The state was taken beforehand, so it can
    // still be asked whether it has been disposed.
    screen.show(new QWidget);
    EXPECT_FALSE(world.runtime()->remoteState());
    EXPECT_TRUE(state->isDisposed());
}

TEST_F(RemoteLegalHostTest, AnOptionalPurposeIsAskedForByTheFeatureThatNeedsIt)
{
    // This anchor belongs to no host, so the runtime is passed in. The later calls leave it out
    // and hand over a widget from inside the host instead.
    QWidget anchor;
    EXPECT_TRUE(runTask(ensureRemoteLegalScope(&anchor, "contact_match", world.runtime())))
        << "no remote update: nothing to ask";

    const auto contact = release(2, "c");
    // An optional scope: the page covers the application at first, and declining it uncovers the
    // application instead of blocking it.
    publish(contact, contact.remote(3, "contact_match"));
    auto *host = start();
    auto *overlay = updatePage(host);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(
        visibleTexts(overlay).filter(QStringLiteral("本次更新仅涉及")).value(0),
        QStringLiteral("本次更新仅涉及通讯录匹配。暂不同意不影响其他基础服务，使用该功能时仍需单"
                       "独确认。"));
    overlay->content()->declineButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return shownApp() != nullptr; }));

    // Contact matching asks again; declining answers false.
    TaskProbe<bool> declined(ensureRemoteLegalScope(shownApp(), "contact_match"));
    ASSERT_TRUE(screen.waitUntil(
        [&] { return qobject_cast<RemoteLegalUpdatePage *>(screen.topPage()) != nullptr; }));
    qobject_cast<RemoteLegalUpdatePage *>(screen.topPage())->content()->declineButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return declined.done(); }));
    EXPECT_FALSE(declined.value());
    EXPECT_FALSE(screen.topPage());

    // A probe is needed because the task finishes only after the click made below. The refusal
    // just given was not final, so the page comes up a second time.
    TaskProbe<bool> accepted(ensureRemoteLegalScope(shownApp(), "contact_match"));
    ASSERT_TRUE(screen.waitUntil(
        [&] { return qobject_cast<RemoteLegalUpdatePage *>(screen.topPage()) != nullptr; }));
    qobject_cast<RemoteLegalUpdatePage *>(screen.topPage())->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return accepted.done(); }));
    EXPECT_TRUE(accepted.value());
    EXPECT_EQ(world.runtime()->purposeProof("contact_match", true)["legal_proof"]["release_id"],
              "legal-c");
    // Once accepted, the answer comes without a page, so the task can simply be run to its end
    // with nobody clicking.
    EXPECT_TRUE(runTask(ensureRemoteLegalScope(shownApp(), "contact_match")));
}

TEST_F(RemoteLegalHostTest, ChecksEveryFiveMinutesOnlyInTheForeground)
{
    auto *host = start();
    ASSERT_TRUE(shownApp());
    EXPECT_EQ(listRequests(), 1);
    screen.lifecycle.moveTo(AppLifecycleState::Hidden);
    // Long enough for a check to be due, yet none happens while the application is hidden.
    advanceClock(*world.clock, 6h);
    screen.settle();
    EXPECT_EQ(listRequests(), 1) << "no check in the background";

    const auto v2 = release(2, "v2");
    publish(v2, v2.remote(3, "bootstrap"));
    // Coming back to the foreground runs the overdue check at once: one request from the start
    // plus this one makes two.
    screen.lifecycle.moveTo(AppLifecycleState::Resumed);
    ASSERT_TRUE(screen.waitUntil([&] { return updatePage(host) != nullptr; }));
    EXPECT_EQ(listRequests(), 2);
    EXPECT_FALSE(content(host)->application()) << "the application is dropped while it blocks";

    updatePage(host)->content()->acceptButton()->click();
    ASSERT_TRUE(screen.waitUntil([&] { return shownApp() != nullptr; }));
    EXPECT_EQ(built, 2) << "built anew after acceptance";

    // Counted from the check on resuming, 5 minutes are too few. The further 6 hours bring it to 6
    // h 5 min, and the third request follows.
    advanceClock(*world.clock, 5min);
    screen.settle();
    EXPECT_EQ(listRequests(), 2) << "the 6-hour rule still holds";
    advanceClock(*world.clock, 6h);
    ASSERT_TRUE(screen.waitUntil([&] { return listRequests() == 3; }));
}

TEST_F(RemoteLegalHostTest, ADamagedCacheDoesNotLockTheUserOut)
{
    // The value breaks off inside an object and cannot be parsed. The host carries on as if
    // nothing were cached and asks the server.
    world.engine.preferences().seed(world.cacheKey(), QStringLiteral("{\"bootstrap\":{"));
    auto *host = start();
    EXPECT_FALSE(host->gate()->hasFailed());
    ASSERT_TRUE(shownApp());
    EXPECT_EQ(listRequests(), 1) << "fetched again";
}

// Closing the host ends its check in flight; that ending must not build the
// application into the host being destroyed.
TEST_F(RemoteLegalHostTest, AHostClosedDuringItsCheckBuildsNothing)
{
    // Replies are held back, so the host is certain to be in the middle of its check when it is
    // deleted.
    screen.server.holdEverything();
    auto *host = new RemoteLegalHost(LegalStageContext::from(screen.container()), [this] {
        ++built;
        return new QLabel(QStringLiteral("应用"));
    });
    screen.show(host);
    ASSERT_TRUE(screen.waitUntil([&] { return screen.server.heldCount() == 1; }));
    delete host;
    // Lets whatever the ended check still has queued run before the count is read; a late build
    // would otherwise go unnoticed.
    drainEvents();
    EXPECT_EQ(built, 0);
}
