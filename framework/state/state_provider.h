/*
 * Keeps a plain value that code outside the provider can change. A constant or a builder is stored
 * as one function taking a Ref; makeStateElement() wraps it in a factory that makes a
 * StateController, whose build() calls the function for the starting value. Later changes go
 * through the controller's setState() or update().
 */
#pragma once

#include "framework/state/notifier_provider.h"

namespace orvat {

// The notifier behind a StateProvider: set from outside.
template <typename T> class StateController final : public Notifier<T>
{
public:
    explicit StateController(std::function<T(Ref &)> initial)
        : m_initial(std::move(initial))
    {}

    // The call is qualified because a plain setState() here would call this method again without
    // end.
    void setState(T next) { Notifier<T>::setState(std::move(next)); }
    // `change` gets the current state and its return value becomes the next one: with state 3, a
    // function returning v + 1 sets 4.
    template <typename F> void update(F &&change)
    {
        setState(std::forward<F>(change)(this->state()));
    }

protected:
    T build() override
    {
        // m_initial takes a Ref by non-const reference, hence the local variable. Copies of a Ref
        // share one RefState, so it still stands for the same build.
        Ref ref = this->ref();
        return m_initial(ref);
    }

private:
    std::function<T(Ref &)> m_initial;
};

namespace detail {
template <typename T> using StateElement = NotifierElement<StateController<T>>;

template <typename T>
std::unique_ptr<ElementBase> makeStateElement(ProviderContainer &c, std::function<T(Ref &)> initial)
{
    return std::make_unique<StateElement<T>>(
        c, [initial] { return std::make_shared<StateController<T>>(initial); });
}
} // namespace detail

// A value set from outside:
//   inline const StateProvider<int> counterProvider(0);
//   container.read(counterProvider.notifier()).setState(3);
// With a builder, the initial value may watch others (and is reset when they change).
template <typename T>
class StateProvider : public detail::Descriptor<StateProvider<T>, detail::StateElement<T>>,
                      public detail::NotifierKindOps<StateProvider<T>, StateController<T>>
{
    using Base = detail::Descriptor<StateProvider<T>, detail::StateElement<T>>;

public:
    explicit StateProvider(T initial, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_initial([initial](Ref &) { return initial; })
    {}
    // The constraint keeps plain values out: without it StateProvider<double>(0) would choose this
    // overload, since F = int matches exactly while the constructor above needs a conversion to
    // double.
    template <typename F>
    requires std::is_invocable_r_v<T, F &, Ref &>
    explicit StateProvider(F initial, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_initial(std::move(initial))
    {}

    // Replaces just the starting value. The element still has a StateController, so the value can
    // be set afterwards.
    Override overrideWithValue(T initial) const
    {
        return this->overrideWithFactory([initial](ProviderContainer &c) {
            return detail::makeStateElement<T>(c, [initial](Ref &) { return initial; });
        });
    }
    Override overrideWith(std::function<T(Ref &)> initial) const
    {
        return this->overrideWithFactory(
            [initial](ProviderContainer &c) { return detail::makeStateElement<T>(c, initial); });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c) const
    {
        return detail::makeStateElement<T>(c, m_initial);
    }

private:
    std::function<T(Ref &)> m_initial;
};

// One settable value per argument, starting from `initial(ref, arg)`.
template <typename T, typename Arg>
class StateProviderFamily
    : public detail::FamilyDescriptor<StateProviderFamily<T, Arg>, detail::StateElement<T>, Arg>
{
    using Base =
        detail::FamilyDescriptor<StateProviderFamily<T, Arg>, detail::StateElement<T>, Arg>;

public:
    using Builder = std::function<T(Ref &, const Arg &)>;
    template <typename Self> using MemberOps = detail::NotifierKindOps<Self, StateController<T>>;

    explicit StateProviderFamily(Builder initial, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_initial(std::move(initial))
    {}

    // `arg` picks the member to override and is not needed by the factory, because the fixed value
    // does not depend on it.
    Override overrideMemberWithValue(const Arg &arg, T initial) const
    {
        return this->overrideMemberWithFactory(arg, [initial](ProviderContainer &c) {
            return detail::makeStateElement<T>(c, [initial](Ref &) { return initial; });
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c, const Arg &arg) const
    {
        // Points at the family's own function instead of copying it, so the family must outlive
        // the element; `arg` is copied for later rebuilds.
        return detail::makeStateElement<T>(
            c, [initial = &m_initial, arg](Ref &ref) { return (*initial)(ref, arg); });
    }

private:
    Builder m_initial;
};

} // namespace orvat
