/*
 * Resolves each listenable to its element, brings that up to date and only then projects, watches
 * or listens, so callers start from current state. Elements are made lazily, and overrides are
 * consulted at that moment. Invalidation runs inside batch(), which calls finish() once its work
 * is done. The Ref methods first pass requireMounted() and then mostly forward to the container;
 * watch() is the one that also records a dependency.
 */
#pragma once

// Template definitions of ProviderContainer and Ref; included by
// provider_container.h.

#include "framework/state/provider_container.h"

namespace orvat {

// The element under `key`, made by `create` on first use; once released it
// leaves `elements` again. Providers and family members differ only in where
// their elements live and how an override is found.
template <typename E, typename Map, typename Key, typename Create>
E &ProviderContainer::findOrCreate(Map &elements, const Key &key, Disposal disposal,
                                   Create &&create)
{
    if (auto it = elements.find(key); it != elements.end()) {
        // While the container ends, a disposed element can still be in the map; it must not be
        // handed out.
        if (it->second->m_disposed)
            throw ProviderDisposedError("provider read while its container ends");
        // Unchecked cast: an override stored for this key has to build an E.
        return static_cast<E &>(*it->second);
    }
    // Only new elements are refused here; existing ones that are not yet disposed can still be
    // read during teardown.
    if (m_tearingDown)
        throw ProviderDisposedError("provider created while its container ends");
    // Runs before the map is touched, so a factory that throws leaves no entry behind.
    std::unique_ptr<detail::ElementBase> created = create();
    detail::ElementBase *raw = created.get();
    // Hands ownership to the caller instead of erasing: this function is stored in the element,
    // and destroying the element here would destroy the function while it runs. A second call
    // finds no node and returns null. `elements` is held by reference and must outlive the
    // element.
    raw->m_release = [&elements, key]() -> std::unique_ptr<detail::ElementBase> {
        auto node = elements.extract(key);
        return node.empty() ? nullptr : std::move(node.mapped());
    };
    elements.emplace(key, std::move(created));
    registerElement(*raw, disposal);
    return static_cast<E &>(*raw);
}

template <typename P> typename P::ElementType &ProviderContainer::elementFor(const P &provider)
{
    const void *key = &provider;
    return findOrCreate<typename P::ElementType>(m_elements, key, provider.disposal(), [&] {
        // Reached only when an element is made, so an existing element keeps the factory it was
        // made with.
        if (auto ov = m_overrides.find(key); ov != m_overrides.end())
            return ov->second(*this);
        return provider.createElement(*this);
    });
}

// Makes the table on first use, which lets overrides be stored before any member exists. The cast
// is unchecked: a family must be asked for with the same Arg each time.
template <typename Arg> detail::FamilyTable<Arg> &ProviderContainer::familyTable(const void *family)
{
    auto &slot = m_families[family];
    if (!slot)
        slot = std::make_unique<detail::FamilyTable<Arg>>();
    return static_cast<detail::FamilyTable<Arg> &>(*slot);
}

template <typename Family, typename Arg>
typename Family::ElementType &ProviderContainer::familyElement(const Family &family, const Arg &arg)
{
    auto &table = familyTable<Arg>(&family);
    return findOrCreate<typename Family::ElementType>(table.members, arg, family.disposal(), [&] {
        // The most specific factory wins. With an override for 7 and one for the whole family,
        // member 7 uses the first, member 8 the second, and createElement() is not called for
        // either.
        if (auto ov = table.memberOverrides.find(arg); ov != table.memberOverrides.end())
            return ov->second(*this);
        if (table.familyOverride)
            return table.familyOverride(*this, arg);
        return family.createElement(*this, arg);
    });
}

template <typename F> void ProviderContainer::batch(F &&work, ErrorMode mode)
{
    ++m_depth;
    try {
        std::forward<F>(work)();
    } catch (...) {
        // The depth drops before finish() on both paths, so finish() sees the depth outside this
        // batch. Skipping it here would leave the container counting a batch that is over.
        --m_depth;
        // The caller should get the exception from `work`, so errors met while finishing use Log
        // mode whatever `mode` says.
        finish(ErrorMode::Log);
        throw;
    }
    --m_depth;
    finish(mode);
}

template <typename L> void ProviderContainer::checkListenable() const
{
    static_assert(
        requires(const L &l, ProviderContainer &c) { l.element(c); },
        "expected a provider, a family member, or provider.select(...)");
}

template <typename L> decltype(auto) ProviderContainer::read(const L &listenable)
{
    checkListenable<L>();
    auto &element = listenable.element(*this);
    // Must come before project(), which reads what the element holds at that moment. The result
    // can be a reference into the element.
    freshen(element);
    noteRead(element);
    return listenable.project(element);
}

template <typename L, typename F>
ProviderSubscription ProviderContainer::listen(const L &listenable, F &&onChange, Fire fire)
{
    // An empty error callback means that errors are not reported; the listeners test for it.
    return listen(listenable, std::forward<F>(onChange), detail::ErrorCallback{}, fire);
}

template <typename L, typename F, typename E>
ProviderSubscription ProviderContainer::listen(const L &listenable, F &&onChange, E &&onError,
                                               Fire fire)
{
    checkListenable<L>();
    auto &element = listenable.element(*this);
    // Done before the listener exists, so it starts from the fresh state and does not hear this
    // update as a change.
    freshen(element);
    auto listener = listenable.makeListener(element, std::forward<F>(onChange),
                                            detail::ErrorCallback(std::forward<E>(onError)));
    ProviderSubscription subscription(listener);
    // A first call that throws leaves no listener behind: the subscription closes.
    if (fire == Fire::Immediately)
        listenable.fireNow(*listener, element);
    return subscription;
}

template <typename P> void ProviderContainer::invalidate(const P &provider)
{
    if constexpr (detail::Family<P>) {
        auto it = m_families.find(&provider);
        // Without a table the family has no members, and there is nothing to invalidate.
        if (it == m_families.end())
            return;
        // One batch around all members, so finish() for it runs after the last of them is
        // invalidated and not after each.
        batch(
            [&] { it->second->forEach([this](detail::ElementBase &e) { invalidateElement(e); }); });
    } else {
        // Does not create an element: a provider that has none is left alone.
        if (detail::ElementBase *e = provider.findElement(*this))
            batch([&] { invalidateElement(*e); });
    }
}

template <typename P> decltype(auto) ProviderContainer::refresh(const P &provider)
{
    invalidate(provider);
    // A kind with future() returns the future of the new load, to be awaited; others return their
    // value.
    if constexpr (requires { provider.future(); })
        return read(provider.future());
    else
        return read(provider);
}

template <typename P> void ProviderContainer::keepAlive(const P &provider)
{
    auto &element = provider.element(*this);
    using T = typename std::decay_t<decltype(element)>::ValueType;
    freshen(element);
    auto anchor = std::make_shared<detail::AnchorListener<T>>();
    element.addListener(anchor);
    // The container owns the anchor from here on. Each call adds another, even for the same
    // provider.
    m_rootAnchors.push_back(std::move(anchor));
}

template <typename P> bool ProviderContainer::exists(const P &provider) const
{
    // The cast is needed because findElement() takes a mutable container. An element that is
    // disposed but still in the map counts as absent.
    const detail::ElementBase *e = provider.findElement(const_cast<ProviderContainer &>(*this));
    return e && !e->isDisposed();
}

// ---- Ref ----

template <typename L> decltype(auto) Ref::watch(const L &listenable) const
{
    detail::RefState &state = requireMounted();
    ProviderContainer &c = *state.container;
    auto &element = listenable.element(c);
    // Catches a provider that watches itself directly, before a dependency on itself is recorded.
    if (&element == state.element)
        throw ProviderCycleError();
    if (state.inBuild) {
        // Freshening precedes selection(), so the baseline stored for later comparison matches the
        // value that project() returns below.
        c.ensureFresh(element);
        c.addDependency(state, element, listenable.selection(element));
    } else {
        // A watch after the builder returned (after a co_await): an update of its own.
        c.freshen(element);
        c.addDependency(state, element, listenable.selection(element));
    }
    return listenable.project(element);
}

template <typename L> decltype(auto) Ref::read(const L &listenable) const
{
    // Unlike watch(), this makes no selection and does not call addDependency().
    return requireMounted().container->read(listenable);
}

template <typename L, typename F>
void Ref::listen(const L &listenable, F &&onChange, Fire fire) const
{
    listen(listenable, std::forward<F>(onChange), detail::ErrorCallback{}, fire);
}

template <typename L, typename F, typename E>
void Ref::listen(const L &listenable, F &&onChange, E &&onError, Fire fire) const
{
    detail::RefState &state = requireMounted();
    // If the immediate first call throws, nothing is added to `state.listens`.
    ProviderSubscription sub = state.container->listen(listenable, std::forward<F>(onChange),
                                                       std::forward<E>(onError), fire);
    // The build owns the listener from now on; it closes when the build ends.
    state.listens.push_back(sub.detach());
}

template <typename P> void Ref::invalidate(const P &provider) const
{
    requireMounted().container->invalidate(provider);
}

template <typename P> decltype(auto) Ref::refresh(const P &provider) const
{
    // Reads rather than watches, so refreshing a provider does not by itself make the caller
    // depend on it.
    return requireMounted().container->refresh(provider);
}

} // namespace orvat
