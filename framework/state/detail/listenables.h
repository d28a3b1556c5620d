/*
 * Gives the container one way to deal with whatever a caller names: element() finds or makes the
 * state holder, project() turns it into the result, and selection() builds the object that later
 * tells a watcher whether its part changed. Listening also needs makeListener() and fireNow(),
 * which sources and select() results have. The bases cast themselves to Self, so the concrete
 * descriptor or member does the lookup without virtual calls. Descriptors hold configuration only;
 * values live in elements reached through the ProviderContainer passed in, so one global
 * descriptor can serve several containers.
 */
#pragma once

// What providers, family members and their projections (select, future,
// notifier) have in common: how the container finds their element, what a
// read returns, what a watch compares and what a listener hears.

#include "framework/state/provider_container.h"

#include <type_traits>

namespace orvat::detail {

// Descriptors are global and not copyable: projections keep a pointer to them.
// Family members are small values: projections keep a copy.
template <typename S> struct Pointer
{
    // Not owned: the descriptor has to outlive each projection made from it, as one with static
    // lifetime does.
    const S *target;
};
// Copy constructibility decides the form. A descriptor deletes its copy constructor and becomes a
// Pointer; `family(3)` is a temporary, so its copy keeps `family(3).select(f)` usable after the
// full expression ends.
template <typename S> auto handleOf(const S &source)
{
    if constexpr (std::is_copy_constructible_v<S>)
        return source;
    else
        return Pointer<S>{&source};
}
template <typename S> const S &deref(const S &source)
{
    return source;
}
// Both overloads match a Pointer; this one is more specialised and wins, so callers write
// deref(handle) for either form.
template <typename S> const S &deref(const Pointer<S> &pointer)
{
    return *pointer.target;
}
// Asks deref itself for the type, so a Pointer<S> and a plain S both give S.
template <typename H>
using HandleTarget = std::remove_cvref_t<decltype(deref(std::declval<const H &>()))>;

template <typename H, typename F> class Selected;
template <typename H> class NotifierOf;
template <typename H> class FutureOf;

// Reading, watching and listening to a provider (or family member) as a whole.
template <typename Self, typename E> class SourceOps
{
public:
    using ElementType = E;
    static constexpr bool isSource = true;

    // decltype(auto) passes on exactly what value() returns: if that is a reference, no copy is
    // made.
    decltype(auto) project(E &element) const { return element.value(); }
    // The whole source has no part to compare, so Ref::watch passes a null selection to
    // addDependency.
    std::unique_ptr<Selection> selection(E &) const { return nullptr; }

    // Returns the concrete listener type rather than a base pointer, because fireNow() needs its
    // deliver().
    template <typename F> auto makeListener(E &element, F &&onChange, ErrorCallback onError) const
    {
        using V = typename E::ValueType;
        auto listener = std::make_shared<PlainListener<V>>(
            adaptChangeCallback<V>(std::forward<F>(onChange)), std::move(onError));
        element.addListener(listener);
        return listener;
    }
    template <typename Listener> void fireNow(Listener &listener, E &element) const
    {
        // A first hearing has no previous value. Call this after makeListener(): deliver() does
        // nothing while the listener has no element.
        listener.deliver(nullptr, element.snapshot());
    }

    // Only a change of `select(value)` (compared with ==) reaches watchers and
    // listeners of the result.
    template <typename F> auto select(F select) const
    {
        // The cast comes first because the handle must be made from the full object; this base
        // knows neither the family nor the argument.
        auto source = handleOf(static_cast<const Self &>(*this));
        return Selected<decltype(source), F>(std::move(source), std::move(select));
    }
};

template <typename Self> class FutureOps
{
public:
    // The current load as a SharedTask: awaiting it gives the next settled
    // value (or error). Watching it rebuilds only when a new load starts.
    auto future() const
    {
        auto source = handleOf(static_cast<const Self &>(*this));
        return FutureOf<decltype(source)>{std::move(source)};
    }
};

template <typename Self> class NotifierOps
{
public:
    // The notifier object, to call its methods.
    auto notifier() const
    {
        auto source = handleOf(static_cast<const Self &>(*this));
        return NotifierOf<decltype(source)>{std::move(source)};
    }
};

// Remembers the selected part as it was when the watch was made. changed() does not move that
// baseline: if the part was 3, a source that went to 5 and back to 3 before the check counts as
// unchanged.
template <typename V, typename R, typename F> class SelectSelection final : public Selection
{
public:
    SelectSelection(const F &select, const ProviderElement<V> &element)
        : m_select(select)
    {
        if (const V *value = element.valueOrNull())
            m_last.emplace(m_select(*value));
    }
    bool changed(ElementBase &source) override
    {
        // The cast is unchecked, so `source` must be an element of the same value type as the one
        // given to the constructor.
        auto &element = static_cast<ProviderElement<V> &>(source);
        const V *value = element.valueOrNull();
        // With no value on one of the two sides there is nothing to compare, and the watcher is
        // told of a change. This lets a first value through.
        if (!value || !m_last)
            return true;
        return !sameSelection(*m_last, R(m_select(*value)));
    }

private:
    F m_select;
    std::optional<R> m_last;
};

// The function runs again on each read and nothing is cached in here. R is decayed, so a function
// that returns a reference into the value yields a copy. It is called through a const member, so a
// lambda marked `mutable` does not compile.
template <typename H, typename F> class Selected
{
public:
    using Source = HandleTarget<H>;
    using ElementType = typename Source::ElementType;
    using V = typename ElementType::ValueType;
    using R = std::decay_t<std::invoke_result_t<const F &, const V &>>;

    Selected(H source, F select)
        : m_source(std::move(source))
        , m_select(std::move(select))
    {}

    ElementType &element(ProviderContainer &c) const { return deref(m_source).element(c); }
    R project(ElementType &element) const { return m_select(element.value()); }
    std::unique_ptr<Selection> selection(ElementType &element) const
    {
        return std::make_unique<SelectSelection<V, R, F>>(m_select, element);
    }

    template <typename G>
    auto makeListener(ElementType &element, G &&onChange, ErrorCallback onError) const
    {
        auto listener = std::make_shared<SelectListener<V, R, F>>(
            m_select, adaptChangeCallback<R>(std::forward<G>(onChange)), std::move(onError));
        // Takes the baseline before the listener is attached. Without it the first change would be
        // reported even if the selected part stayed the same, and fireNow() would have nothing to
        // deliver.
        listener->start(element);
        element.addListener(listener);
        return listener;
    }
    template <typename Listener> void fireNow(Listener &listener, ElementType &) const
    {
        // start() has already stored the part to report, so the element is not asked again.
        listener.fireNow();
    }

private:
    H m_source;
    F m_select;
};

// Compares which notifier object the element holds, not its state, so a state change on the same
// object does not count as a change here.
template <typename E> class NotifierSelection final : public Selection
{
public:
    explicit NotifierSelection(E &element)
        : m_instance(element.notifierIdentity())
    {}
    bool changed(ElementBase &source) override
    {
        return static_cast<E &>(source).notifierIdentity() != m_instance;
    }

private:
    // Used for comparison alone: it is not dereferenced and keeps nothing alive.
    const void *m_instance;
};

// Can be read and watched. Having no makeListener(), neither this nor FutureOf can be passed to
// listen().
template <typename H> class NotifierOf
{
public:
    using Source = HandleTarget<H>;
    using ElementType = typename Source::ElementType;

    ElementType &element(ProviderContainer &c) const { return deref(source).element(c); }
    decltype(auto) project(ElementType &element) const { return element.notifier(); }
    std::unique_ptr<Selection> selection(ElementType &element) const
    {
        return std::make_unique<NotifierSelection<ElementType>>(element);
    }

    H source;
};

// Keeps the future seen at the watch and compares it with the element's present one. It asks
// future() and not heldFuture(), since a mere comparison should not hold the provider alive.
template <typename E> class FutureSelection final : public Selection
{
public:
    explicit FutureSelection(E &element)
        : m_future(element.future())
    {}
    bool changed(ElementBase &source) override
    {
        return !(static_cast<E &>(source).future() == m_future);
    }

private:
    // Decayed to force a copy: if future() returned a reference, the check would compare the
    // element's present future with itself.
    std::decay_t<decltype(std::declval<E &>().future())> m_future;
};

template <typename H> class FutureOf
{
public:
    using Source = HandleTarget<H>;
    using ElementType = typename Source::ElementType;

    ElementType &element(ProviderContainer &c) const { return deref(source).element(c); }
    // Whoever takes the future keeps an auto-dispose provider alive until it settles.
    auto project(ElementType &element) const { return element.heldFuture(); }
    std::unique_ptr<Selection> selection(ElementType &element) const
    {
        return std::make_unique<FutureSelection<ElementType>>(element);
    }

    H source;
};

// Shared by every provider descriptor: identity is the descriptor's address.
template <typename Self, typename E> class Descriptor
{
public:
    explicit Descriptor(Disposal disposal)
        : m_disposal(disposal)
    {}
    // A copy would have another address and so count as a different provider, with neither the
    // state nor the overrides of the first.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    Disposal disposal() const { return m_disposal; }
    E &element(ProviderContainer &c) const
    {
        return ContainerAccess::element(c, static_cast<const Self &>(*this));
    }
    ElementBase *findElement(ProviderContainer &c) const { return ContainerAccess::find(c, this); }

protected:
    Override overrideWithFactory(ElementFactory factory) const
    {
        // The address of a base part can differ from that of the whole object. elementFor() looks
        // overrides up by the address of Self, so the key is taken after the cast.
        const void *key = static_cast<const Self *>(this);
        // `factory` is const inside the lambda and gets passed on without being moved out, so
        // applying the Override does not use it up.
        return Override([key, factory = std::move(factory)](ProviderContainer &c) {
            ContainerAccess::addPlainOverride(c, key, factory);
        });
    }

private:
    Disposal m_disposal;
};

template <typename Fam> class FamilyMember;

// Shared by every family: `family(arg)` is the member for `arg`.
template <typename Self, typename E, typename Arg> class FamilyDescriptor
{
public:
    using ElementType = E;
    using ArgType = Arg;
    static constexpr bool isFamily = true;

    explicit FamilyDescriptor(Disposal disposal)
        : m_disposal(disposal)
    {}
    FamilyDescriptor(const FamilyDescriptor &) = delete;
    FamilyDescriptor &operator=(const FamilyDescriptor &) = delete;

    // Only names the member; no element is made until element() is called on the result. The
    // member points back at this family, which must outlive it.
    FamilyMember<Self> operator()(Arg arg) const
    {
        return FamilyMember<Self>(static_cast<const Self *>(this), std::move(arg));
    }
    Disposal disposal() const { return m_disposal; }

protected:
    using FamilyFactory =
        std::function<std::unique_ptr<ElementBase>(ProviderContainer &, const Arg &)>;

    Override overrideFamilyWithFactory(FamilyFactory factory) const
    {
        const void *key = static_cast<const Self *>(this);
        return Override([key, factory = std::move(factory)](ProviderContainer &c) {
            auto &table = ContainerAccess::familyTable<Arg>(c, key);
            // One override for the whole family is allowed per container. It can stand beside
            // member overrides, which win for their own argument.
            if (table.familyOverride)
                throw std::logic_error("family overridden twice");
            table.familyOverride = factory;
        });
    }
    Override overrideMemberWithFactory(const Arg &arg, ElementFactory factory) const
    {
        const void *key = static_cast<const Self *>(this);
        return Override([key, arg, factory = std::move(factory)](ProviderContainer &c) {
            auto &table = ContainerAccess::familyTable<Arg>(c, key);
            // emplace() keeps the existing entry and returns false for a known argument:
            // overriding 7 twice throws, overriding 7 and 8 does not.
            if (!table.memberOverrides.emplace(arg, factory).second)
                throw std::logic_error("family member overridden twice");
        });
    }

private:
    template <typename> friend class FamilyMember;
    Disposal m_disposal;
};

// `family(arg)`: behaves like a provider of its own (read, watch, listen,
// select, override), identified by the family and the argument.
template <typename Fam> class FamilyMember : public Fam::template MemberOps<FamilyMember<Fam>>
{
public:
    using ElementType = typename Fam::ElementType;
    using Arg = typename Fam::ArgType;

    FamilyMember(const Fam *family, Arg arg)
        : m_family(family)
        , m_arg(std::move(arg))
    {}

    const Arg &arg() const { return m_arg; }
    Disposal disposal() const { return m_family->disposal(); }
    ElementType &element(ProviderContainer &c) const
    {
        return ContainerAccess::member(c, *m_family, m_arg);
    }
    // Looks up without creating the member. Null means that the container holds no element for
    // this argument, which invalidate() and exists() rely on.
    ElementBase *findElement(ProviderContainer &c) const
    {
        auto &table = ContainerAccess::familyTable<Arg>(c, m_family);
        auto it = table.members.find(m_arg);
        return it == table.members.end() ? nullptr : it->second.get();
    }

    // Replaces only this member: same forms as the provider kind's overrides.
    template <typename... A> Override overrideWithValue(A &&...args) const
    {
        return m_family->overrideMemberWithValue(m_arg, std::forward<A>(args)...);
    }
    template <typename... A> Override overrideWith(A &&...args) const
    {
        return m_family->overrideMemberWith(m_arg, std::forward<A>(args)...);
    }

private:
    const Fam *m_family;
    Arg m_arg;
};

} // namespace orvat::detail
