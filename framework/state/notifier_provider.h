#pragma once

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
            if (!m_instance) {
                m_instance = m_factory();
                if (!m_instance)
                    throw std::logic_error("notifier factory returned nothing");
                m_instance->m_element = this;
            }
            Notifier<State> &base = *m_instance;
            base.m_ref = ref;
            base.m_inBuild = true;
            State state = base.build();
            base.m_inBuild = false;
            this->setValue(std::move(state));
        } catch (...) {
            if (m_instance)
                static_cast<NotifierBase &>(*m_instance).m_inBuild = false;
            this->setError(std::current_exception());
        }
    }

    void onDisposed() override
    {
        if (!m_instance)
            return;
        Notifier<State> &base = *m_instance;
        base.m_lastState = this->snapshot().value;
        base.m_element = nullptr;
        base.m_disposed = true;
        base.m_ref = Ref();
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
// `read(p.notifier())` the object to call.
template <typename N>
class NotifierProvider : public detail::Descriptor<NotifierProvider<N>, detail::NotifierElement<N>>,
                         public detail::NotifierKindOps<NotifierProvider<N>, N>
{
    using Base = detail::Descriptor<NotifierProvider<N>, detail::NotifierElement<N>>;

public:
    using Factory = std::function<std::shared_ptr<N>()>;

    explicit NotifierProvider(Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory([] { return std::make_shared<N>(); })
    {}
    explicit NotifierProvider(Factory factory, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory(std::move(factory))
    {}

    // E.g. a fake in tests: overrideWith([] { return std::make_shared<FakeStore>(); }).
    Override overrideWith(Factory factory) const
    {
        return this->overrideWithFactory([factory](ProviderContainer &c) {
            return std::make_unique<detail::NotifierElement<N>>(c, factory);
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c) const
    {
        return std::make_unique<detail::NotifierElement<N>>(c, m_factory);
    }

private:
    Factory m_factory;
};

// One notifier per argument; N is constructed with the argument: N(arg).
template <typename N, typename Arg>
class NotifierProviderFamily : public detail::FamilyDescriptor<NotifierProviderFamily<N, Arg>,
                                                               detail::NotifierElement<N>, Arg>
{
    using Base =
        detail::FamilyDescriptor<NotifierProviderFamily<N, Arg>, detail::NotifierElement<N>, Arg>;

public:
    using Factory = std::function<std::shared_ptr<N>(const Arg &)>;
    template <typename Self> using MemberOps = detail::NotifierKindOps<Self, N>;

    explicit NotifierProviderFamily(Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory([](const Arg &arg) { return std::make_shared<N>(arg); })
    {}
    explicit NotifierProviderFamily(Factory factory, Disposal disposal = Disposal::WithContainer)
        : Base(disposal)
        , m_factory(std::move(factory))
    {}

    Override overrideWith(Factory factory) const
    {
        return this->overrideFamilyWithFactory([factory](ProviderContainer &c, const Arg &arg) {
            return std::make_unique<detail::NotifierElement<N>>(
                c, [factory, arg] { return factory(arg); });
        });
    }
    Override overrideMemberWith(const Arg &arg, std::function<std::shared_ptr<N>()> factory) const
    {
        return this->overrideMemberWithFactory(arg, [factory](ProviderContainer &c) {
            return std::make_unique<detail::NotifierElement<N>>(c, factory);
        });
    }

    std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &c, const Arg &arg) const
    {
        return std::make_unique<detail::NotifierElement<N>>(
            c, [factory = &m_factory, arg] { return (*factory)(arg); });
    }

private:
    Factory m_factory;
};

} // namespace orvat
