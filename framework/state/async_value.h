#pragma once

#include <concepts>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace orvat {

// The state of an asynchronous provider: loading, a value, or an error.
//
// A reload keeps what was there before: after a refresh the state is loading
// *and* still has the previous value (or error), so a page can keep showing
// its data with a spinner. A plain `loading()` has neither.
//
// Values are shared, not copied, between states: copying an AsyncValue is cheap.
template <typename T> class AsyncValue
{
public:
    using ValueType = T;

    // Loading with nothing from before.
    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_loading = false;
        v.m_value = std::make_shared<const T>(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.m_loading = false;
        v.m_error = std::move(error);
        return v;
    }
    template <typename E>
    requires(!std::same_as<std::decay_t<E>, std::exception_ptr>) static AsyncValue
        error(E exception)
    {
        return error(std::make_exception_ptr(std::move(exception)));
    }

    // This state as a reload: loading, keeping its value and error.
    AsyncValue reloading() const
    {
        AsyncValue v = *this;
        v.m_loading = true;
        return v;
    }
    // An error that keeps the value of `previous` (stale data beside a failure).
    AsyncValue withPreviousValue(const AsyncValue &previous) const
    {
        AsyncValue v = *this;
        if (!v.m_value)
            v.m_value = previous.m_value;
        return v;
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return static_cast<bool>(m_value); }
    bool hasError() const { return static_cast<bool>(m_error); }
    // Loading while an earlier value or error is still there.
    bool isReloading() const { return m_loading && (m_value || m_error); }

    // The value; without one, rethrows the error, or throws std::logic_error
    // when still loading.
    const T &value() const
    {
        if (m_value)
            return *m_value;
        if (m_error)
            std::rethrow_exception(m_error);
        throw std::logic_error("AsyncValue has no value yet");
    }
    const T *valueOrNull() const { return m_value.get(); }
    std::exception_ptr error() const { return m_error; }

    // The error as an `E`, or null when there is none or it is of another type.
    // The pointer stays valid as long as this AsyncValue (or a copy) lives.
    template <typename E> const E *errorAs() const
    {
        if (!m_error)
            return nullptr;
        try {
            std::rethrow_exception(m_error);
        } catch (const E &e) {
            return &e;
        } catch (...) {
            return nullptr;
        }
    }

    // Picks what to show: an error once loading ended; else the value, also
    // while it reloads; else loading.
    template <typename OnData, typename OnError, typename OnLoading>
    decltype(auto) when(OnData &&onData, OnError &&onError, OnLoading &&onLoading) const
    {
        if (m_error && !m_loading)
            return std::forward<OnError>(onError)(m_error);
        if (m_value)
            return std::forward<OnData>(onData)(*m_value);
        return std::forward<OnLoading>(onLoading)();
    }

    // Equal states notify nobody. Errors compare by identity; values by
    // operator== when T has one, else by identity (so a new value always counts).
    bool operator==(const AsyncValue &other) const
    {
        if (m_loading != other.m_loading || m_error != other.m_error)
            return false;
        if (m_value == other.m_value)
            return true;
        if (!m_value || !other.m_value)
            return false;
        if constexpr (std::equality_comparable<T>)
            return *m_value == *other.m_value;
        else
            return false;
    }

private:
    bool m_loading = true;
    std::shared_ptr<const T> m_value;
    std::exception_ptr m_error;
};

} // namespace orvat
