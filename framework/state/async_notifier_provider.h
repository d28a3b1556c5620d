#pragma once

#include "framework/state/detail/notifier_descriptors.h"
#include "framework/state/future_provider.h"
#include "framework/state/notifier_base.h"

namespace orvat {

namespace detail {
template <typename N> class AsyncNotifierElement;
}

// A notifier whose state is an AsyncValue<T>, loaded by the coroutine build():
//
//   class CreatorSettingsViewModel : public AsyncNotifier<CreatorSettings>
//   {
//   public:
//       QCoro::Task<> rename(QString name);
//   protected:
//       QCoro::Task<CreatorSettings> build() override;
//   };
//   inline const AsyncNotifierProvider<CreatorSettingsViewModel> creatorSettingsViewModelProvider;
//
// The object is kept alive until build() finishes, so build() may touch its
// members after each co_await; it should still check isDisposed() (or that
// the Ref it started with is mounted()) before acting. Other coroutine methods
// take `const auto alive = lifetime();` first and check it after each co_await.
// When build() finishes it sets the state (value or error), unless a newer
// build started meanwhile; a state set by a method before that is replaced.
template <typename T> class AsyncNotifier : public detail::NotifierBase
{
public:
    using StateType = AsyncValue<T>;
    using ValueType = T;

    // Loading before the first build settles.
    AsyncValue<T> state() const
    {
        if (m_element)
            return static_cast<const detail::AsyncElement<T> &>(*m_element).stateOrLoading();
        return m_lastState;
    }
    // The current load (see FutureProvider::future()).
    SharedTask<T> future() const
    {
        if (m_element)
            return static_cast<const detail::AsyncElement<T> &>(*m_element).future();
        return {};
    }

protected:
    virtual QCoro::Task<T> build() = 0;

    void setState(AsyncValue<T> next)
    {
        if (m_inBuild)
            throw std::logic_error("setState inside build(): return the value instead");
        changeState<detail::AsyncElement<T>>(
            [&](detail::AsyncElement<T> &e) { e.setAsync(std::move(next)); });
    }
    void setValue(T value) { setState(AsyncValue<T>::data(std::move(value))); }

private:
    template <typename> friend class detail::AsyncNotifierElement;
    AsyncValue<T> m_lastState;
};

namespace detail {

template <typename N> class AsyncNotifierElement final : public AsyncElement<typename N::ValueType>
{
public:
    using T = typename N::ValueType;
    using Factory = std::function<std::shared_ptr<N>()>;

    AsyncNotifierElement(ProviderContainer &c, Factory factory)
        : AsyncElement<T>(c)
        , m_factory(std::move(factory))
    {}

    N &notifier()
    {
        if (!m_instance) {
            const AsyncValue<T> state = this->stateOrLoading();
            if (state.hasError())
                std::rethrow_exception(state.error()); // the factory's failure
            throw std::logic_error("notifier was not created");
        }
        return *m_instance;
    }
    const void *notifierIdentity() const { return m_instance.get(); }

protected:
    void performBuild(Ref &ref) override
    {
        try {
            if (!m_instance)
                m_instance = NotifierBase::made(m_factory, *this);
            AsyncNotifier<T> &base = *m_instance;
            QCoro::Task<T> work = base.runBuild(ref, [&] { return base.build(); });
            this->track(SharedTask<T>(keepingAlive(m_instance, std::move(work))));
        } catch (...) {
            this->settleError(std::current_exception());
        }
    }

    void onDisposed() override
    {
        AsyncElement<T>::onDisposed();
        if (!m_instance)
            return;
        AsyncNotifier<T> &base = *m_instance;
        base.m_lastState = this->stateOrLoading();
        base.detach();
    }

private:
    // build() is a member coroutine: its object must outlive it.
    static QCoro::Task<T> keepingAlive(std::shared_ptr<N> owner, QCoro::Task<T> work)
    {
        T result = co_await work;
        owner.reset();
        co_return result;
    }

    Factory m_factory;
    std::shared_ptr<N> m_instance;
};

template <typename Self, typename N>
struct AsyncNotifierKindOps : SourceOps<Self, AsyncNotifierElement<N>>,
                              FutureOps<Self>,
                              NotifierOps<Self>
{
};

} // namespace detail

// Provides an AsyncNotifier subclass N; made like a NotifierProvider's.
template <typename N>
class AsyncNotifierProvider : public detail::NotifierDescriptor<AsyncNotifierProvider<N>,
                                                                detail::AsyncNotifierElement<N>, N>,
                              public detail::AsyncNotifierKindOps<AsyncNotifierProvider<N>, N>
{
    using Base =
        detail::NotifierDescriptor<AsyncNotifierProvider<N>, detail::AsyncNotifierElement<N>, N>;

public:
    using Base::Base;
};

// One async notifier per argument; N is constructed with the argument: N(arg).
template <typename N, typename Arg>
class AsyncNotifierProviderFamily
    : public detail::NotifierFamilyDescriptor<AsyncNotifierProviderFamily<N, Arg>,
                                              detail::AsyncNotifierElement<N>, N, Arg>
{
    using Base = detail::NotifierFamilyDescriptor<AsyncNotifierProviderFamily<N, Arg>,
                                                  detail::AsyncNotifierElement<N>, N, Arg>;

public:
    template <typename Self> using MemberOps = detail::AsyncNotifierKindOps<Self, N>;
    using Base::Base;
};

} // namespace orvat
