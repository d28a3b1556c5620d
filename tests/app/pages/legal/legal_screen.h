#pragma once

#include "engine/app_lifecycle.h"
#include "framework/state/provider_container.h"
#include "tests/app/services/legal/legal_test_world.h"
#include "tests/support/fake_rest_server.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace orvat {
class ProviderScope;
class OverlayLayer;
} // namespace orvat

namespace orvat::test {

// A phone-sized window for the legal screens: a provider scope over a legal
// test world and a loopback REST server (also the public web site), the web
// view plug-in registered, and a root page with its overlay layer on which
// legal pages open.
class LegalScreen
{
public:
    explicit LegalScreen(LegalTestWorld &world, std::vector<Override> extra = {});
    ~LegalScreen();

    FakeRestServer server;
    AppLifecycle lifecycle;

    ProviderContainer &container();
    QWidget &window() { return *m_window; }
    // Shows `content` filling the root page (the screen takes it).
    void show(QWidget *content);
    QWidget *content() const { return m_content; }
    OverlayLayer *overlay() const { return m_overlay; }

    // The widget of type T named `name` anywhere in the window (topmost page
    // first), or null.
    template <typename T> T *find(const QString &name = QString()) const
    {
        const auto all = m_window->findChildren<T *>(name);
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if ((*it)->isVisibleTo(m_window.get()))
                return *it;
        }
        return nullptr;
    }
    // The content of the topmost legal page, or null.
    QWidget *topPage() const;

    // Lets posted work and loopback replies run until `done` (at most 5 s).
    bool waitUntil(const std::function<bool()> &done);
    // Runs posted events.
    void settle();

private:
    LegalTestWorld &m_world;
    std::unique_ptr<QWidget> m_window;
    ProviderScope *m_scope;
    QWidget *m_root;
    OverlayLayer *m_overlay;
    QPointer<QWidget> m_content;
};

// The label texts of the visible labels inside `widget`, in order.
QStringList visibleTexts(const QWidget *widget);

} // namespace orvat::test
