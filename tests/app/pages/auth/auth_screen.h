#pragma once

#include "framework/routing/router.h"
#include "tests/app/viewmodels/auth/auth_world.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvat::test {

// The signed-out and onboarding pages in a window: a provider scope over an
// auth world (loopback server, in-memory keychain and preferences, the
// shipped legal release consented to) and a router whose table maps the
// pages' locations to the real pages; every other location (home, legal
// documents) is a plain label page named after its pattern.
class AuthScreen
{
public:
    explicit AuthScreen(AuthWorld &world, QSize size = {390, 760});
    ~AuthScreen();

    AuthWorld &world;

    ProviderContainer &container();
    Router &router() { return *m_router; }
    QWidget &window() { return *m_window; }

    // Goes to `location` and returns the page that shows there.
    template <typename T> T *open(const QString &location, std::any extra = {})
    {
        m_router->go(location, std::move(extra));
        settle();
        return top<T>();
    }
    // The top page when it is a T, else null.
    template <typename T> T *top() const { return qobject_cast<T *>(topPage()); }
    QWidget *topPage() const;

    // The text of the toast on screen, or empty.
    QString toast() const;
    // Lets posted work and loopback replies run until `done` (at most 5 s).
    bool waitUntil(const std::function<bool()> &done);
    void settle();
    // Lets overlay transitions (dialogs, sheets) finish on the world's clock.
    void finishTransitions();
    // A click through the window, as a user's lands (overlays take theirs).
    void tap(QWidget *widget);
    // The visible push button reading `text`, or null.
    QPushButton *button(const QString &text) const;

private:
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

// Types `text` into the focused widget as one key event per user-perceived
// character (an emoji with its modifier is one event).
void typeText(QWidget *widget, const QString &text);
void click(QWidget *widget);

} // namespace orvat::test
