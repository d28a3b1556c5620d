// The consent history page of the client against the stand-in: the consent
// the client uploads names the release it is built with, and each of that
// release's documents opens from the user's own record, verified against it.

#include "app/api/client/network_client_provider.h"
#include "app/api/legal/legal_web_origin.h"
#include "app/components/legal/legal_html_view.h"
#include "app/components/legal/legal_notice.h"
#include "app/components/legal/legal_setting_row.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/legal/legal_history_page.h"
#include "app/services/legal/legal_account_sync.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "engine/plugin_registry.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "plugins/html_view.h"
#include "plugins/web_view_plugin.h"
#include "tests/standin/standin_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QTextDocument>
#include <QVBoxLayout>

using namespace orvat;
using namespace orvat::test;

namespace {

class StandinLegalHistoryPage : public StandinFixture
{
protected:
    TestEngine engine;
    AppLifecycle lifecycle;
    std::shared_ptr<LegalRuntime> legal;
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        StandinFixture::SetUp();
        legal = LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset);
        // Loading comes first, as accepting applies to the release that was loaded. Each task is
        // run to its end before the next starts.
        runTask(legal->load());
        runTask(legal->accept());
    }

    void TearDown() override
    {
        // The window goes first, while the engine, lifecycle and legal runtime its widgets were
        // given still exist. Draining the events then lets deletions that Qt deferred take place.
        window.reset();
        drainEvents();
    }

    // Signs in and uploads the basic consent as the client does at start-up.
    AuthTokenSnapshot signInAndConsent(const QString &phone)
    {
        const SignedIn session = signIn(phone);
        const AuthTokenSnapshot tokens{
            session.accessToken, session.refreshToken,
            QString::fromStdString(session.data["next_step"].get<std::string>()), session.userId};
        // This session store serves the upload alone. The page later gets a fresh one, and the
        // tokens are handed over as the initial ones.
        LegalAccountSyncContext context{
            legal, std::make_shared<MemorySessionPersistence>(), server->apiBaseUrl(), clock, {}};
        const auto kept = runTask(syncLegalAccount(context, QStringLiteral("orvat-1-ff"), tokens));
        // The sync must hand back the very tokens it was given; an empty result or changed tokens
        // would mean that the session was not kept.
        EXPECT_EQ(kept, std::optional<AuthTokenSnapshot>(tokens));
        return tokens;
    }

    // A window whose overlay layer the legal pages open on, showing `page`,
    // with the client's providers pointed at the stand-in.
    void show(QWidget *page, const AuthTokenSnapshot &tokens)
    {
        EngineHost &host = engine.host();
        new WebViewPlugin(
            host.pluginRegistry()->registrarForPlugin(QStringLiteral("WebViewPlugin")));
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(host.log()),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            appLifecycleProvider.overrideWithValue(&lifecycle),
            legalRuntimeProvider.overrideWithValue(legal),
            platformViewRegistryProvider.overrideWithValue(host.platformViews()),
            apiBaseUrlProvider.overrideWithValue(server->apiBaseUrl()),
            legalWebOriginProvider.overrideWithValue(server->origin()),
            sessionPersistenceProvider.overrideWithValue(
                std::shared_ptr<SessionPersistence>(std::make_shared<MemorySessionPersistence>())),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(tokens)),
        });
        layout->addWidget(scope);
        auto *root = new QWidget;
        auto *rootLayout = new QVBoxLayout(root);
        rootLayout->setContentsMargins(0, 0, 0, 0);
        // Created as a child of the root but not put in its layout, so it takes no space from the
        // page. Pushed pages need it to open on.
        new OverlayLayer(root);
        rootLayout->addWidget(page);
        scope->setChild(root);
        window->resize(390, 760);
        window->show();
    }

    // Returns null when nothing matches; an empty match accepts any visible widget of the type.
    // Visibility is judged relative to the window, so a widget under a hidden parent is passed
    // over.
    template <typename T> T *visible(const std::function<bool(T *)> &match = {}) const
    {
        const auto all = window->findChildren<T *>();
        // Searched from the end, because Qt lists children in the order they were added and a page
        // pushed later should win over what lies beneath it.
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if ((*it)->isVisibleTo(window.get()) && (!match || match(*it)))
                return *it;
        }
        return nullptr;
    }
};

TEST_F(StandinLegalHistoryPage, TheUsersOwnConsentOpensTheDocumentsItNames)
{
    const AuthTokenSnapshot tokens = signInAndConsent(kCompletePhone);
    show(new LegalHistoryPage(QString()), tokens);

    const LegalReleaseBinding &release = *legal->packageBinding();
    // Fixes the number of documents, so the loop below cannot pass by having nothing to open.
    ASSERT_EQ(release.documents().size(), 2);
    for (const LegalDocumentBinding &document : release.documents()) {
        SCOPED_TRACE(document.revision.toStdString());
        const QString subtitle = QStringLiteral("版本 ") + document.revision;
        LegalSettingRow *row = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                // Looked up again on each poll, since the rows appear only once the history has
                // arrived. The pointer kept is the one from the poll that succeeded.
                row = visible<LegalSettingRow>(
                    [&](LegalSettingRow *r) { return r->subtitle() == subtitle; });
                return row != nullptr;
            },
            std::chrono::seconds(5)))
            << "the history lists the consent the client uploaded";
        row->click();

        HtmlView *view = nullptr;
        LegalNotice *notice = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                // Either outcome ends the wait: a view that has text, or a notice with a retry
                // button. A failed load is then reported at once with its message and not as a
                // time-out, and a notice without that button does not count as failure.
                view = visible<HtmlView>();
                notice = visible<LegalNotice>(
                    [](LegalNotice *n) { return n->retryButton() != nullptr; });
                return (view && !view->toPlainText().isEmpty()) || notice;
            },
            std::chrono::seconds(5)));
        // The streamed text is evaluated only when the assertion fails, so the null notice of the
        // good case is never dereferenced.
        ASSERT_EQ(notice, nullptr) << notice->text().toStdString();
        // The shipped HTML goes through Qt's own parser before the comparison, so both sides are
        // plain text and differences in markup do not matter, only differences in wording.
        QTextDocument shipped;
        shipped.setHtml(QString::fromUtf8(*readApplicationAsset(document.asset)));
        EXPECT_EQ(view->toPlainText(), shipped.toPlainText());
        // Closed before the next round, or the search for a visible view could find this document
        // again and compare it with the next one's text.
        ASSERT_TRUE(closePushedPage(view));
        drainEvents();
    }
}

} // namespace
