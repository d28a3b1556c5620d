/*
 * Builds the window the legal tests run in and gives them ways to fill it, look into it and wait
 * on it. The constructor overrides the app's providers with the test world's services, the
 * screen's own server and an in-memory session, then nests scope, root page and overlay in one
 * window. Content given to show() fills the root page, while legal pages open on the overlay and
 * are reached through topPage().
 */
#include "legal_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/legal/legal_web_origin.h"
#include "app/components/legal/legal_html_view.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "engine/plugin_registry.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "plugins/web_view_plugin.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace orvat::test {

LegalScreen::LegalScreen(LegalTestWorld &world, std::vector<Override> extra)
    : m_world(world)
{
    applyAppTheme();
    EngineHost &host = world.engine.host();
    // The engine host belongs to the world, so the factory may already be there when a second
    // screen is built on the same world; the check avoids registering it twice.
    if (!host.platformViews()->hasViewFactory(QStringLiteral("orvat/web_view")))
        new WebViewPlugin(
            host.pluginRegistry()->registrarForPlugin(QStringLiteral("WebViewPlugin")));

    std::vector<Override> overrides{
        engineMessengerProvider.overrideWithValue(world.engine.messenger()),
        platformLogProvider.overrideWithValue(host.log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(world.clock)),
        appLifecycleProvider.overrideWithValue(&lifecycle),
        legalRuntimeProvider.overrideWithValue(world.runtime()),
        platformViewRegistryProvider.overrideWithValue(host.platformViews()),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        legalWebOriginProvider.overrideWithValue(server.origin()),
        sessionPersistenceProvider.overrideWithValue(
            std::shared_ptr<SessionPersistence>(std::make_shared<MemorySessionPersistence>())),
    };
    // Added after the defaults, so a test can supply what is not set here, such as the initial
    // tokens.
    for (auto &o : extra)
        overrides.push_back(std::move(o));

    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("legal_screen"));
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_scope = new ProviderScope(std::move(overrides));
    layout->addWidget(m_scope);
    m_root = new QWidget;
    m_root->setObjectName(QStringLiteral("root"));
    auto *rootLayout = new QVBoxLayout(m_root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    m_overlay = new OverlayLayer(m_root);
    m_scope->setChild(m_root);
    m_window->resize(390, 760);
    m_window->show();
}

LegalScreen::~LegalScreen()
{
    // Destroyed by hand so that events posted during teardown are drained while the server and the
    // lifecycle still exist.
    m_window.reset();
    drainEvents();
}

ProviderContainer &LegalScreen::container()
{
    return m_scope->container();
}

void LegalScreen::show(QWidget *content)
{
    // The pointer is a QPointer and reads null if the widget is already gone, so nothing is
    // deleted twice. Pointers a test keeps to the old content dangle after this call.
    if (m_content)
        delete m_content;
    m_content = content;
    m_root->layout()->addWidget(content);
    content->show();
    settle();
}

QWidget *LegalScreen::topPage() const
{
    // The last entry is the topmost one; root content set by show() is not among them.
    const auto entries = m_overlay->entries();
    return entries.isEmpty() ? nullptr : entries.last()->content();
}

bool LegalScreen::waitUntil(const std::function<bool()> &done)
{
    // The qualified name is needed: a plain waitUntil would find this member instead of the free
    // function.
    return orvat::test::waitUntil(done, std::chrono::seconds(5));
}

void LegalScreen::settle()
{
    drainEvents();
}

// Lists all label texts first and then the button texts, so the order is not that of the layout.
// Visibility is judged relative to the widget, and empty texts are left out.
QStringList visibleTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        if (label->isVisibleTo(widget) && !label->text().isEmpty())
            texts.append(label->text());
    }
    for (const QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(widget) && !button->text().isEmpty())
            texts.append(button->text());
    }
    return texts;
}

} // namespace orvat::test
