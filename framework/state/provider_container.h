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
    {
    }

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
    {
    }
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
    template<typename L>
    decltype(auto) read(const L &listenable);

    // Calls `onChange(const T *previous, const T &next)` (or `onChange(next)`)
    // after each change, synchronously; `onError(std::exception_ptr)` when the
    // provider fails. Keeps the provider alive while the subscription lives.
    template<typename L, typename F>
    [[nodiscard]] ProviderSubscription listen(const L &listenable, F &&onChange,
                                              Fire fire = Fire::OnChange);
    template<typename L, typename F, typename E>
    [[nodiscard]] ProviderSubscription listen(const L &listenable, F &&onChange, E &&onError,
                                              Fire fire = Fire::OnChange);

    // Throws away the provider's state now (its onDispose callbacks run); it is
    // rebuilt at once when something listens to it, else on its next read. For
    // a family: every member.
    template<typename P>
    void invalidate(const P &provider);
    // Invalidates and reads again. For an async provider: its new load, to await.
    template<typename P>
    decltype(auto) refresh(const P &provider);

    // Creates `provider` now and keeps it alive and up to date until the
    // container ends. Services kept this way end in reverse order.
    template<typename P>
    void keepAlive(const P &provider);

    // Whether the provider currently has state in this container.
    template<typename P>
    bool exists(const P &provider) const;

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

    template<typename P>
    typename P::ElementType &elementFor(const P &provider);
    template<typename Family, typename Arg>
    typename Family::ElementType &familyElement(const Family &family, const Arg &arg);
    template<typename Arg>
    detail::FamilyTable<Arg> &familyTable(const void *family);
    detail::ElementBase *findElement(const void *provider) const;

    template<typename F>
    void batch(F &&work, ErrorMode mode = ErrorMode::Rethrow);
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

    template<typename L>
    void checkListenable() const;

    std::unordered_map<const void *, std::unique_ptr<detail::ElementBase>> m_elements;
    std::unordered_map<const void *, std::unique_ptr<detail::FamilyTableBase>> m_families;
    std::unordered_map<const void *, detail::ElementFactory> m_overrides;
    std::vector<std::shared_ptr<detail::ListenerBase>> m_rootAnchors;

    std::deque<detail::ElementBase *> m_pending;       // listened elements that may be stale
    std::deque<std::function<void()>> m_queue;         // listener calls, in order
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
    template<typename P>
    static typename P::ElementType &element(ProviderContainer &c, const P &provider)
    {
        return c.elementFor(provider);
    }
    template<typename Family, typename Arg>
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
    template<typename Arg>
    static FamilyTable<Arg> &familyTable(ProviderContainer &c, const void *family)
    {
        return c.familyTable<Arg>(family);
    }
    template<typename F>
    static void batch(ProviderContainer &c, F &&work)
    {
        c.batch(std::forward<F>(work));
    }
    // For completions of async work: a failing listener is logged, not thrown.
    template<typename F>
    static void batchFromCallback(ProviderContainer &c, F &&work)
    {
        c.batch(std::forward<F>(work), ProviderContainer::ErrorMode::Log);
    }
    static bool isTearingDown(const ProviderContainer &c) { return c.m_tearingDown; }
    static void hold(ElementBase &e) { e.hold(); }
};

template<typename P>
concept Source = requires { P::isSource; };
template<typename P>
concept Family = requires { P::isFamily; };

} // namespace detail

// ---- template definitions ----

template<typename P>
typename P::ElementType &ProviderContainer::elementFor(const P &provider)
{
    using E = typename P::ElementType;
    const void *key = &provider;
    if (auto it = m_elements.find(key); it != m_elements.end()) {
        if (it->second->m_disposed)
            throw ProviderDisposedError("provider read while its container ends");
        return static_cast<E &>(*it->second);
    }
    if (m_tearingDown)
        throw ProviderDisposedError("provider created while its container ends");
    std::unique_ptr<detail::ElementBase> created;
    if (auto ov = m_overrides.find(key); ov != m_overrides.end())
        created = ov->second(*this);
    else
        created = provider.createElement(*this);
    detail::ElementBase *raw = created.get();
    raw->m_release = [this, key]() -> std::unique_ptr<detail::ElementBase> {
        auto node = m_elements.extract(key);
        return node.empty() ? nullptr : std::move(node.mapped());
    };
    m_elements.emplace(key, std::move(created));
    registerElement(*raw, provider.disposal());
    return static_cast<E &>(*raw);
}

template<typename Arg>
detail::FamilyTable<Arg> &ProviderContainer::familyTable(const void *family)
{
    auto &slot = m_families[family];
    if (!slot)
        slot = std::make_unique<detail::FamilyTable<Arg>>();
    return static_cast<detail::FamilyTable<Arg> &>(*slot);
}

template<typename Family, typename Arg>
typename Family::ElementType &ProviderContainer::familyElement(const Family &family,
                                                               const Arg &arg)
{
    using E = typename Family::ElementType;
    auto &table = familyTable<Arg>(&family);
    if (auto it = table.members.find(arg); it != table.members.end()) {
        if (it->second->m_disposed)
            throw ProviderDisposedError("provider read while its container ends");
        return static_cast<E &>(*it->second);
    }
    if (m_tearingDown)
        throw ProviderDisposedError("provider created while its container ends");
    std::unique_ptr<detail::ElementBase> created;
    if (auto ov = table.memberOverrides.find(arg); ov != table.memberOverrides.end())
        created = ov->second(*this);
    else if (table.familyOverride)
        created = table.familyOverride(*this, arg);
    else
        created = family.createElement(*this, arg);
    detail::ElementBase *raw = created.get();
    raw->m_release = [&table, arg]() -> std::unique_ptr<detail::ElementBase> {
        auto node = table.members.extract(arg);
        return node.empty() ? nullptr : std::move(node.mapped());
    };
    table.members.emplace(arg, std::move(created));
    registerElement(*raw, family.disposal());
    return static_cast<E &>(*raw);
}

template<typename F>
void ProviderContainer::batch(F &&work, ErrorMode mode)
{
    ++m_depth;
    try {
        std::forward<F>(work)();
    } catch (...) {
        --m_depth;
        finish(ErrorMode::Log);
        throw;
    }
    --m_depth;
    finish(mode);
}

template<typename L>
void ProviderContainer::checkListenable() const
{
    static_assert(requires(const L &l, ProviderContainer &c) { l.element(c); },
                  "expected a provider, a family member, or provider.select(...)");
}

template<typename L>
decltype(auto) ProviderContainer::read(const L &listenable)
{
    checkListenable<L>();
    auto &element = listenable.element(*this);
    freshen(element);
    noteRead(element);
    return listenable.project(element);
}

template<typename L, typename F>
ProviderSubscription ProviderContainer::listen(const L &listenable, F &&onChange, Fire fire)
{
    return listen(listenable, std::forward<F>(onChange), detail::ErrorCallback{}, fire);
}

template<typename L, typename F, typename E>
ProviderSubscription ProviderContainer::listen(const L &listenable, F &&onChange, E &&onError,
                                               Fire fire)
{
    checkListenable<L>();
    auto &element = listenable.element(*this);
    freshen(element);
    auto listener = listenable.makeListener(element, std::forward<F>(onChange),
                                            detail::ErrorCallback(std::forward<E>(onError)));
    if (fire == Fire::Immediately)
        listenable.fireNow(*listener, element);
    return ProviderSubscription(std::move(listener));
}

template<typename P>
void ProviderContainer::invalidate(const P &provider)
{
    if constexpr (detail::Family<P>) {
        auto it = m_families.find(&provider);
        if (it == m_families.end())
            return;
        batch([&] { it->second->forEach([this](detail::ElementBase &e) { invalidateElement(e); }); });
    } else {
        if (detail::ElementBase *e = provider.findElement(*this))
            batch([&] { invalidateElement(*e); });
    }
}

template<typename P>
decltype(auto) ProviderContainer::refresh(const P &provider)
{
    invalidate(provider);
    if constexpr (requires { provider.future(); })
        return read(provider.future());
    else
        return read(provider);
}

template<typename P>
void ProviderContainer::keepAlive(const P &provider)
{
    auto &element = provider.element(*this);
    using T = typename std::decay_t<decltype(element)>::ValueType;
    freshen(element);
    auto anchor = std::make_shared<detail::AnchorListener<T>>();
    element.addListener(anchor);
    m_rootAnchors.push_back(std::move(anchor));
}

template<typename P>
bool ProviderContainer::exists(const P &provider) const
{
    const detail::ElementBase *e = provider.findElement(const_cast<ProviderContainer &>(*this));
    return e && !e->isDisposed();
}

// ---- Ref ----

template<typename L>
decltype(auto) Ref::watch(const L &listenable) const
{
    detail::RefState &state = requireMounted();
    ProviderContainer &c = *state.container;
    auto &element = listenable.element(c);
    if (&element == state.element)
        throw ProviderCycleError();
    if (state.inBuild) {
        c.ensureFresh(element);
        c.addDependency(state, element, listenable.selection(element));
    } else {
        // A watch after the builder returned (after a co_await): an update of its own.
        c.freshen(element);
        c.addDependency(state, element, listenable.selection(element));
    }
    return listenable.project(element);
}

template<typename L>
decltype(auto) Ref::read(const L &listenable) const
{
    return requireMounted().container->read(listenable);
}

template<typename L, typename F>
void Ref::listen(const L &listenable, F &&onChange, Fire fire) const
{
    listen(listenable, std::forward<F>(onChange), detail::ErrorCallback{}, fire);
}

template<typename L, typename F, typename E>
void Ref::listen(const L &listenable, F &&onChange, E &&onError, Fire fire) const
{
    detail::RefState &state = requireMounted();
    ProviderSubscription sub = state.container->listen(listenable, std::forward<F>(onChange),
                                                       std::forward<E>(onError), fire);
    // The build owns the listener from now on; it closes when the build ends.
    state.listens.push_back(sub.detach());
}

template<typename P>
void Ref::invalidate(const P &provider) const
{
    requireMounted().container->invalidate(provider);
}

template<typename P>
decltype(auto) Ref::refresh(const P &provider) const
{
    return requireMounted().container->refresh(provider);
}

} // namespace orvat
