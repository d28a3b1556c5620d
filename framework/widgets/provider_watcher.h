#pragma once

#include "framework/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace orvat {

// Lets any widget watch providers. The widget gives an update function that
// watch()es what it shows; when any watched provider changes, the update runs
// again on a later turn of the event loop, once, however many changes came in
// that turn. What the last update no longer watched is unsubscribed; all
// subscriptions end with the watcher. The container is the one of the nearest
// ProviderScope above the owner widget (or the one given to useContainer).
// While the owner is in no scope yet, an update waits: it runs once the owner,
// or a widget above it, is put where a scope is.
//
//   class BadgeLabel : public QLabel
//   {
//   public:
//       explicit BadgeLabel(QWidget *parent)
//           : QLabel(parent)
//           , m_watcher(this, [this] { refresh(); })
//       {
//           m_watcher.scheduleUpdate();
//       }
//   private:
//       void refresh() { setText(QString::number(m_watcher.watch(unreadCountProvider))); }
//       ProviderWatcher m_watcher;
//   };
class ProviderWatcher
{
public:
    ProviderWatcher(QWidget *owner, std::function<void()> update);
    ~ProviderWatcher();
    ProviderWatcher(const ProviderWatcher &) = delete;
    ProviderWatcher &operator=(const ProviderWatcher &) = delete;

    // The value now, and a subscription that schedules an update on change.
    // Takes a provider, a family member or provider.select(...).
    template <typename L> decltype(auto) watch(const L &listenable);
    template <typename L> decltype(auto) read(const L &listenable)
    {
        return container().read(listenable);
    }
    // A listener for the watcher's whole life (not renewed by updates).
    template <typename L, typename F>
    void listen(const L &listenable, F &&onChange, Fire fire = Fire::OnChange)
    {
        m_listens.push_back(container().listen(listenable, std::forward<F>(onChange), fire));
    }

    // Throws std::logic_error when the owner is in no ProviderScope.
    ProviderContainer &container();
    void useContainer(ProviderContainer &container) { m_container = &container; }

    // Runs the update on a later turn (at most once per turn).
    void scheduleUpdate();
    // Runs the update now; a failing update is logged (tag "orvat.widgets").
    // Outside any scope it does not run, and counts as not done.
    void updateNow();
    bool hasUpdated() const { return m_generation > 0; }

private:
    class ScopeWait;

    struct Watch
    {
        const void *element;
        bool whole; // the provider itself, not a selection of it
        ProviderSubscription subscription;
        quint64 generation;
    };

    QPointer<QWidget> m_owner;
    std::function<void()> m_update;
    ProviderContainer *m_container = nullptr;
    std::vector<Watch> m_watches;
    std::vector<ProviderSubscription> m_listens;
    std::unique_ptr<QObject> m_context; // posted updates die with the watcher
    std::unique_ptr<ScopeWait> m_scopeWait;
    quint64 m_generation = 0;
    bool m_scheduled = false;
};

template <typename L> decltype(auto) ProviderWatcher::watch(const L &listenable)
{
    ProviderContainer &c = container();
    const void *element = &listenable.element(c);
    constexpr bool whole = requires
    {
        L::isSource;
    };
    // A whole provider is subscribed once and kept while watched. A selection
    // is subscribed anew by each update (its function may capture other
    // values each time); the last update's ones go after the update.
    if constexpr (whole) {
        auto it = std::find_if(m_watches.begin(), m_watches.end(),
                               [&](const Watch &w) { return w.element == element && w.whole; });
        if (it != m_watches.end()) {
            it->generation = m_generation;
            return c.read(listenable);
        }
    }
    m_watches.push_back({element, whole,
                         c.listen(
                             listenable, [this](const auto *, const auto &) { scheduleUpdate(); },
                             [this](std::exception_ptr) { scheduleUpdate(); }),
                         m_generation});
    return c.read(listenable);
}

} // namespace orvat
