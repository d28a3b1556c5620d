#pragma once

#include "framework/logging/logger.h"
#include "framework/state/detail/element.h"
#include "framework/state/detail/family_table.h"
#include "framework/state/detail/listeners.h"
#include "framework/state/ref.h"

#include <QObject>
#include <deque>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace orvat {

namespace detail {
struct ContainerAccess;
}

// Replaces a provider (or a family, or one family member) in one container:
// made by `provider.overrideWithValue(...)` / `provider.overrideWith(...)`.
class Override
{
public:
    explicit Override(std::function<void(ProviderContainer &)> apply)
        : m_apply(std::move(apply))
    {}

private:
    friend class ProviderContainer;
    std::function<void(ProviderContainer &)> m_apply;
};

// A listener's hold on a provider; closing (or destroying) it stops the calls
// and lets an auto-dispose provider go. Move-only.
class ProviderSubscription
{
public:
    ProviderSubscription() = default;
    explicit ProviderSubscription(std::shared_ptr<detail::ListenerBase> listener)
        : m_listener(std::move(listener))
    {}
    ProviderSubscription(ProviderSubscription &&other) noexcept = default;
    ProviderSubscription &operator=(ProviderSubscription &&other) noexcept
    {
        if (this != &other) {
            close();
            m_listener = std::move(other.m_listener);
        }
        return *this;
    }
    ProviderSubscription(const ProviderSubscription &) = delete;
    ProviderSubscription &operator=(const ProviderSubscription &) = delete;
    ~ProviderSubscription() { close(); }

    void close();
    bool isActive() const { return m_listener && m_listener->element; }

private:
    friend class Ref;
    std::shared_ptr<detail::ListenerBase> detach() { return std::move(m_listener); }

    std::shared_ptr<detail::ListenerBase> m_listener;
};

// Holds the state of every provider. Providers are created on first use and
// kept while they are watched or listened to (auto-dispose ones end at the end
// of the event-loop turn in which they lost their last listener); everything
// else ends with the container, dependents before what they depend on, later
// ones first.
class ProviderContainer
{
public:
    explicit ProviderContainer(std::vector<Override> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // The current value (building it if needed); rethrows a builder's error.
    // The reference stays valid until the provider's value changes.
    template <typename L> decltype(auto) read(const L &listenable);

    // Calls `onChange(const T *previous, const T &next)` (or `onChange(next)`)
    // after each change, synchronously; `onError(std::exception_ptr)` when the
    // provider fails. Keeps the provider alive while the subscription lives.
    template <typename L, typename F>
    [[nodiscard]] ProviderSubscription listen(const L &listenable, F &&onChange,
                                              Fire fire = Fire::OnChange);
    template <typename L, typename F, typename E>
    [[nodiscard]] ProviderSubscription listen(const L &listenable, F &&onChange, E &&onError,
                                              Fire fire = Fire::OnChange);

    // Throws away the provider's state now (its onDispose callbacks run); it is
    // rebuilt at once when something listens to it, else on its next read. For
    // a family: every member.
    template <typename P> void invalidate(const P &provider);
    // Invalidates and reads again. For an async provider: its new load, to await.
    template <typename P> decltype(auto) refresh(const P &provider);

    // Creates `provider` now and keeps it alive and up to date until the
    // container ends. Services kept this way end in reverse order.
    template <typename P> void keepAlive(const P &provider);

    // Whether the provider currently has state in this container.
    template <typename P> bool exists(const P &provider) const;

private:
    friend struct detail::ContainerAccess;
    friend class detail::ElementBase;
    friend class Ref;
    friend class KeepAliveLink;
    friend class ProviderSubscription;

    enum class ErrorMode {
        Rethrow, // the caller of setState/invalidate gets a failing listener's exception
        Log,     // nobody to give it to (an async completion): log it
    };

    template <typename P> typename P::ElementType &elementFor(const P &provider);
    template <typename Family, typename Arg>
    typename Family::ElementType &familyElement(const Family &family, const Arg &arg);
    template <typename Arg> detail::FamilyTable<Arg> &familyTable(const void *family);
    template <typename E, typename Map, typename Key, typename Create>
    E &findOrCreate(Map &elements, const Key &key, Disposal disposal, Create &&create);
    detail::ElementBase *findElement(const void *provider) const;

    template <typename F> void batch(F &&work, ErrorMode mode = ErrorMode::Rethrow);
    void finish(ErrorMode mode);
    void freshen(detail::ElementBase &element);
    void ensureFresh(detail::ElementBase &element);
    void rebuild(detail::ElementBase &element);
    void unmountBuild(detail::ElementBase &element);
    void stateChanged(detail::ElementBase &element);
    void markDependents(detail::ElementBase &element);
    void addDependency(detail::RefState &ref, detail::ElementBase &source,
                       std::unique_ptr<detail::Selection> selection);
    void dropDependent(detail::ElementBase &source, detail::ElementBase &dependent);
    void removeListener(detail::ListenerBase &listener);
    void invalidateElement(detail::ElementBase &element);
    void noteRead(detail::ElementBase &element);
    void scheduleDisposalCheck(detail::ElementBase &element);
    bool isUnused(const detail::ElementBase &element) const;
    void runDisposalPass();
    void disposeElement(detail::ElementBase &element);
    void addKeepAlive(detail::RefState &ref, const std::shared_ptr<detail::KeepAliveState> &state);
    void releaseKeepAlive(detail::KeepAliveState &state);
    void releaseHold(detail::ElementBase &element);
    void registerElement(detail::ElementBase &element, Disposal disposal);
    void logError(const QString &what, std::exception_ptr error) const;

    template <typename L> void checkListenable() const;

    std::unordered_map<const void *, std::unique_ptr<detail::ElementBase>> m_elements;
    std::unordered_map<const void *, std::unique_ptr<detail::FamilyTableBase>> m_families;
    std::unordered_map<const void *, detail::ElementFactory> m_overrides;
    std::vector<std::shared_ptr<detail::ListenerBase>> m_rootAnchors;

    std::deque<detail::ElementBase *> m_pending; // listened elements that may be stale
    std::deque<std::function<void()>> m_queue;   // listener calls, in order
    std::vector<detail::ElementBase *> m_disposalChecks;
    std::vector<std::unique_ptr<detail::ElementBase>> m_graveyard;
    std::unique_ptr<QObject> m_scheduler; // context of the end-of-turn disposal pass
    int m_depth = 0;
    bool m_flushing = false;
    bool m_disposalPosted = false;
    bool m_tearingDown = false;
    quint64 m_orderCounter = 0;
    Logger m_logger;
};

namespace detail {

// The door through which provider kinds reach the container's internals.
struct ContainerAccess
{
    template <typename P>
    static typename P::ElementType &element(ProviderContainer &c, const P &provider)
    {
        return c.elementFor(provider);
    }
    template <typename Family, typename Arg>
    static typename Family::ElementType &member(ProviderContainer &c, const Family &family,
                                                const Arg &arg)
    {
        return c.familyElement(family, arg);
    }
    static ElementBase *find(ProviderContainer &c, const void *provider)
    {
        return c.findElement(provider);
    }
    static void addPlainOverride(ProviderContainer &c, const void *provider, ElementFactory f);
    template <typename Arg>
    static FamilyTable<Arg> &familyTable(ProviderContainer &c, const void *family)
    {
        return c.familyTable<Arg>(family);
    }
    template <typename F> static void batch(ProviderContainer &c, F &&work)
    {
        c.batch(std::forward<F>(work));
    }
    // For completions of async work: a failing listener is logged, not thrown.
    template <typename F> static void batchFromCallback(ProviderContainer &c, F &&work)
    {
        c.batch(std::forward<F>(work), ProviderContainer::ErrorMode::Log);
    }
    static bool isTearingDown(const ProviderContainer &c) { return c.m_tearingDown; }
};

template <typename P>
concept Family = requires
{
    P::isFamily;
};

} // namespace detail

} // namespace orvat

#include "framework/state/detail/provider_container_impl.h"
