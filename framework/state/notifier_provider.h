#pragma once

#include "framework/state/detail/notifier_descriptors.h"
#include "framework/state/notifier_base.h"

namespace orvat {

namespace detail {
template <typename N> class NotifierElement;
}

// A class that holds a state and the operations that change it:
//
//   class SessionStore : public Notifier<SessionState>
//   {
//   public:
//       void clear() { setState(SessionState{.generation = state().generation + 1}); }
//   protected:
//       SessionState build() override { return fromSnapshot(ref().watch(initialTokensProvider)); }
//   };
//   inline const NotifierProvider<SessionStore> sessionStoreProvider;
//
// build() runs on first use and again (same object) whenever something it
// watched changed or the provider was invalidated. setState() notifies only
// when the new state differs from the old (operator==; types without one
// always notify). The object lives until its provider is disposed.
template <typename State> class Notifier : public detail::NotifierBase
{
public:
    using StateType = State;

    // The current state; rethrows build()'s error. Inside a rebuild it is the
    // previous state; inside the first build there is none yet (throws).
    const State &state() const
    {
        if (m_element)
            return static_cast<const detail::ProviderElement<State> &>(*m_element).value();
        if (!m_lastState)
            throw std::logic_error("notifier state read before its first build");
        return *m_lastState;
    }
    // The state, or null before the first build finished or after a failed one.
    const State *stateOrNull() const
    {
        if (m_element)
            return static_cast<const detail::ProviderElement<State> &>(*m_element).valueOrNull();
        return m_lastState.get();
    }

protected:
    virtual State build() = 0;

    void setState(State next)
    {
        if (m_inBuild)
            throw std::logic_error("setState inside build(): return the state instead");
        changeState<detail::ProviderElement<State>>(
            [&](detail::ProviderElement<State> &e) { e.setValue(std::move(next)); });
    }

private:
    template <typename> friend class detail::NotifierElement;
    std::shared_ptr<const State> m_lastState; // kept for readers after disposal
};

namespace detail {

template <typename N> class NotifierElement final : public ProviderElement<typename N::StateType>
{
public:
    using State = typename N::StateType;
    using Factory = std::function<std::shared_ptr<N>()>;

    NotifierElement(ProviderContainer &c, Factory factory)
        : ProviderElement<State>(c)
        , m_factory(std::move(factory))
    {}

    N &notifier()
    {
        if (!m_instance)
            std::rethrow_exception(this->error());
        return *m_instance;
    }
    const void *notifierIdentity() const { return m_instance.get(); }

protected:
    void performBuild(Ref &ref) override
    {
        try {
            if (!m_instance)
                m_instance = NotifierBase::made(m_factory, *this);
            Notifier<State> &base = *m_instance;
            this->setValue(base.runBuild(ref, [&] { return base.build(); }));
        } catch (...) {
            this->setError(std::current_exception());
        }
    }

    void onDisposed() override
    {
        if (!m_instance)
            return;
        Notifier<State> &base = *m_instance;
        base.m_lastState = this->snapshot().value;
        base.detach();
    }

private:
    Factory m_factory;
    std::shared_ptr<N> m_instance;
};

template <typename Self, typename N>
struct NotifierKindOps : SourceOps<Self, NotifierElement<N>>, NotifierOps<Self>
{
};

} // namespace detail

// Provides a Notifier subclass N. `read(p)` / `watch(p)` give its state,
// `read(p.notifier())` the object to call. Made by `N()` or the given factory;
// overrideWith(factory) swaps it, e.g. for a fake in tests.
template <typename N>
class NotifierProvider
    : public detail::NotifierDescriptor<NotifierProvider<N>, detail::NotifierElement<N>, N>,
      public detail::NotifierKindOps<NotifierProvider<N>, N>
{
    using Base = detail::NotifierDescriptor<NotifierProvider<N>, detail::NotifierElement<N>, N>;

public:
    using Base::Base;
};

// One notifier per argument; N is constructed with the argument: N(arg).
template <typename N, typename Arg>
class NotifierProviderFamily
    : public detail::NotifierFamilyDescriptor<NotifierProviderFamily<N, Arg>,
                                              detail::NotifierElement<N>, N, Arg>
{
    using Base = detail::NotifierFamilyDescriptor<NotifierProviderFamily<N, Arg>,
                                                  detail::NotifierElement<N>, N, Arg>;

public:
    template <typename Self> using MemberOps = detail::NotifierKindOps<Self, N>;
    using Base::Base;
};

} // namespace orvat
