#pragma once

#include "framework/async/shared_task.h"
#include "framework/state/async_value.h"
#include "framework/state/detail/listenables.h"

#include <optional>
#include <utility>

namespace orvat::detail {

// A one-shot result that a SharedTask waits for. No coroutine waits inside
// it; one dropped unsettled ends its awaiters (see SharedTaskSource).
template <typename T> class Completion
{
public:
    const SharedTask<T> &task() const { return m_source.task(); }

    void complete(const AsyncValue<T> &settled)
    {
        if (settled.hasError())
            m_source.setError(settled.error());
        else
            m_source.setValue(settled.value());
    }
    void fail(std::exception_ptr error) { m_source.setError(std::move(error)); }

private:
    SharedTaskSource<T> m_source;
};

// The element of every asynchronous kind: an AsyncValue state plus the
// future of the next settled state.
template <typename T> class AsyncElement : public ProviderElement<AsyncValue<T>>
{
public:
    using ProviderElement<AsyncValue<T>>::ProviderElement;

    const AsyncValue<T> &state() const { return this->value(); }
    AsyncValue<T> stateOrLoading() const
    {
        const AsyncValue<T> *current = this->valueOrNull();
        return current ? *current : AsyncValue<T>::loading();
    }

    // Settles with the first value or error after the current load began.
    const SharedTask<T> &future() const { return m_future; }
    // The same, keeping the provider alive until it settles.
    SharedTask<T> heldFuture()
    {
        SharedTask<T> f = m_future;
        if (f.isValid() && !f.isDone()) {
            this->hold();
            f.whenDone([handle = this->handle()] { ElementBase::release(handle); });
        }
        return f;
    }

    void setAsync(AsyncValue<T> next)
    {
        if (const AsyncValue<T> *current = this->valueOrNull(); current && *current == next)
            return;
        if (!next.isLoading()) {
            if (m_pending) {
                // Awaiters resume after the update, never in the middle of it.
                this->enqueue([pending = std::move(m_pending), next] { pending->complete(next); });
                m_pending.reset();
            } else {
                m_future = next.hasError() ? SharedTask<T>::failed(next.error())
                                           : SharedTask<T>::ready(next.value());
            }
        } else if (!m_pending) {
            m_pending = std::make_shared<Completion<T>>();
            m_future = m_pending->task();
        }
        this->setValue(std::move(next));
    }

    // A load that started now: loading, keeping what was there.
    void startLoading()
    {
        setAsync(this->valueOrNull() ? stateOrLoading().reloading() : AsyncValue<T>::loading());
    }
    // The outcome of a finished load; an error keeps the last value beside it.
    void settle(const SharedTask<T> &load)
    {
        try {
            setAsync(AsyncValue<T>::data(load.get()));
        } catch (...) {
            setAsync(
                AsyncValue<T>::error(std::current_exception()).withPreviousValue(stateOrLoading()));
        }
    }
    void settleError(std::exception_ptr error)
    {
        setAsync(AsyncValue<T>::error(std::move(error)).withPreviousValue(stateOrLoading()));
    }

    // Runs `load` as the current build's load: at once when already finished,
    // else loading until it ends (when the build is still current then).
    void track(SharedTask<T> load)
    {
        if (load.isDone()) {
            settle(load);
            return;
        }
        startLoading();
        load.whenDone([build = std::weak_ptr<RefState>(this->currentBuild()), load] {
            auto state = build.lock();
            if (!state || !state->element)
                return; // a newer build or a disposal made this load stale
            auto *self = static_cast<AsyncElement *>(state->element);
            ContainerAccess::batchFromCallback(self->container(), [&] { self->settle(load); });
        });
    }

protected:
    void onDisposed() override
    {
        if (!m_pending)
            return;
        auto fail = [pending = std::exchange(m_pending, nullptr)] {
            pending->fail(std::make_exception_ptr(ProviderDisposedError()));
        };
        // Nothing queued runs once the container ends: the waits end with it.
        if (ContainerAccess::isTearingDown(this->container()))
            fail();
        else
            this->enqueue(std::move(fail));
    }

private:
    SharedTask<T> m_future;
    std::shared_ptr<Completion<T>> m_pending;
};

// A fixed state (an override with a value, a loading or an error state).
template <typename T> class FixedAsyncElement final : public AsyncElement<T>
{
public:
    FixedAsyncElement(ProviderContainer &c, AsyncValue<T> state)
        : AsyncElement<T>(c)
        , m_state(std::move(state))
    {}

protected:
    void performBuild(Ref &) override { this->setAsync(m_state); }

private:
    AsyncValue<T> m_state;
};

} // namespace orvat::detail
