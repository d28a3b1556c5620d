/*
 * Turns state changes of an element into calls of user callbacks. The element calls changed(),
 * where a listener decides what to report and passes the call to the element's queue. The queued
 * call owns a shared pointer to its listener, so the object survives until then, but it checks
 * `element` again when it runs and stays silent if that is null.
 */
#pragma once

#include "framework/state/detail/element.h"

#include <concepts>
#include <optional>
#include <type_traits>

namespace orvat::detail {

// `previous` is null when there is no earlier value to show, as on a first hearing or after an
// error. Both arguments belong to the caller and may be gone once the callback returns.
template <typename T> using ChangeCallback = std::function<void(const T *previous, const T &next)>;
using ErrorCallback = std::function<void(std::exception_ptr error)>;

// Accepts `(const T *previous, const T &next)` or just `(const T &next)`.
template <typename T, typename F> ChangeCallback<T> adaptChangeCallback(F &&callback)
{
    // Tested as an lvalue because the stored callback is called repeatedly. A callable that fits
    // both forms gets the one with `previous`.
    if constexpr (std::is_invocable_v<F &, const T *, const T &>) {
        return ChangeCallback<T>(std::forward<F>(callback));
    } else {
        static_assert(std::is_invocable_v<F &, const T &>,
                      "a listener takes (const T *previous, const T &next) or (const T &next)");
        // `mutable` lets callbacks with a non-const call operator work.
        return [f = std::forward<F>(callback)](const T *, const T &next) mutable { f(next); };
    }
}

// A type without == never counts as the same, so each update is reported. The same happens with a
// NaN, which is unequal to itself.
template <typename R> bool sameSelection(const R &a, const R &b)
{
    if constexpr (std::equality_comparable<R>)
        return a == b;
    else
        return false;
}

// Hears every change of the element's state.
template <typename T>
class PlainListener final : public TypedListener<T>,
                            public std::enable_shared_from_this<PlainListener<T>>
{
public:
    PlainListener(ChangeCallback<T> onChange, ErrorCallback onError)
        : m_onChange(std::move(onChange))
        , m_onError(std::move(onError))
    {}

    void changed(ProviderElement<T> &element, const Snapshot<T> &previous) override
    {
        // Both snapshots are captured now, not when the call runs: 1 to 2 to 3 is heard as (1, 2)
        // and (2, 3).
        element.enqueue([self = this->shared_from_this(), previous, next = element.snapshot()] {
            self->deliver(previous.error ? nullptr : previous.value.get(), next);
        });
    }

    // The first hearing of a listener that fires at once.
    void deliver(const T *previous, const Snapshot<T> &next)
    {
        if (!this->element)
            return;
        // An error takes precedence over a value in the same snapshot, and is dropped if there is
        // no error callback.
        if (next.error) {
            if (m_onError)
                m_onError(next.error);
            return;
        }
        if (next.value && m_onChange)
            m_onChange(previous, *next.value);
    }

private:
    ChangeCallback<T> m_onChange;
    ErrorCallback m_onError;
};

// Hears changes of one selected part of the element's value.
template <typename T, typename R, typename F>
class SelectListener final : public TypedListener<T>,
                             public std::enable_shared_from_this<SelectListener<T, R, F>>
{
public:
    SelectListener(const F &select, ChangeCallback<R> onChange, ErrorCallback onError)
        : m_select(select)
        , m_onChange(std::move(onChange))
        , m_onError(std::move(onError))
    {}

    // Takes the part the listener starts from; returns it for a first hearing.
    const std::optional<R> &start(ProviderElement<T> &element)
    {
        if (const T *value = element.valueOrNull())
            m_last.emplace(m_select(*value));
        return m_last;
    }

    void changed(ProviderElement<T> &element, const Snapshot<T> &) override
    {
        if (element.hasError()) {
            // Forgetting the part makes the next value count as new: 3, error, 3 is heard in full,
            // the last 3 with a null `previous`.
            m_last.reset();
            element.enqueue([self = this->shared_from_this(), error = element.error()] {
                if (self->element && self->m_onError)
                    self->m_onError(error);
            });
            return;
        }
        R next = m_select(element.value());
        if (m_last && sameSelection(*m_last, next))
            return;
        // The baseline moves at once, not in the queued call, so a second change before the queue
        // runs is compared with this one: 1, 2, 1 queues (1, 2) and (2, 1).
        std::optional<R> previous = std::exchange(m_last, next);
        element.enqueue([self = this->shared_from_this(), previous = std::move(previous),
                         next = std::move(next)] {
            if (self->element && self->m_onChange)
                self->m_onChange(previous ? &*previous : nullptr, next);
        });
    }

    // Calls back directly, without the queue, and does nothing if start() found no value.
    void fireNow()
    {
        if (this->element && m_last && m_onChange)
            m_onChange(nullptr, *m_last);
    }

private:
    F m_select;
    ChangeCallback<R> m_onChange;
    ErrorCallback m_onError;
    std::optional<R> m_last;
};

// Hears nothing; only keeps the element alive and up to date.
template <typename T> class AnchorListener final : public TypedListener<T>
{
public:
    // Being registered is all that counts; ProviderContainer::keepAlive() uses this.
    void changed(ProviderElement<T> &, const Snapshot<T> &) override {}
};

} // namespace orvat::detail
