#pragma once

#include "framework/async/clock.h"
#include "framework/async/shared_task.h"

#include <QList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// A read of the refresh task that no longer belongs to its session or was
// overtaken by an invalidation.
class MembershipStateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Reads one value at a time and caches it: concurrent readers share the one
// read in flight, and a read overtaken by an event (after-event) is repeated
// before it completes, so its answer is never older than the event. Ages are
// measured on the clock's monotonic time. Lives on the UI thread, held by a
// shared pointer (its reads keep it alive).
template <typename T>
class MembershipRefreshTask : public std::enable_shared_from_this<MembershipRefreshTask<T>>
{
public:
    using Current = std::function<bool()>;
    using Read = std::function<QCoro::Task<T>()>;
    using MaxAge = std::function<std::optional<std::chrono::nanoseconds>(const T &)>;
    using Equal = std::function<bool(const T &, const T &)>;

    MembershipRefreshTask(std::shared_ptr<Clock> clock, Current current, Read read,
                          MaxAge maxAge = {}, Equal equal = {})
        : m_clock(std::move(clock))
        , m_current(std::move(current))
        , m_read(std::move(read))
        , m_maxAge(std::move(maxAge))
        , m_equal(std::move(equal))
    {}

    // The cached value while fresh, else one shared read. `afterEvent`: an
    // event happened, so a read already running must be repeated; `force`:
    // read even when fresh.
    QCoro::Task<T> read(bool afterEvent = false, bool force = false)
    {
        if (m_disposed || !current())
            return failedRead(
                std::make_exception_ptr(MembershipStateError("Membership session changed")));
        if (m_inflight.isValid() && !m_inflight.isDone()) {
            if (afterEvent)
                m_rerun = true;
            return m_inflight.result();
        }
        if (!force && fresh())
            return SharedTask<T>::ready(*m_value).result();
        const quint64 id = ++m_drainCount;
        m_inflightId = id;
        SharedTask<T> flight(drain(this->shared_from_this(), m_generation, id));
        if (!flight.isDone())
            m_inflight = flight;
        return flight.result();
    }

    void markStale()
    {
        if (m_disposed || !current())
            return;
        m_valid = false;
        notify();
    }

    void invalidate(std::exception_ptr error = nullptr)
    {
        if (m_disposed || !current())
            return;
        ++m_generation;
        m_inflight = {};
        m_inflightId = 0;
        m_rerun = false;
        m_value.reset();
        m_succeededAt.reset();
        m_valid = false;
        m_error = std::move(error);
        notify();
    }

    void dispose() { m_disposed = true; }

    bool current() const { return m_current ? m_current() : true; }
    bool valid() const { return m_valid; }
    bool disposed() const { return m_disposed; }
    const std::optional<T> &value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }
    // Since the last successful read; none before it.
    std::optional<std::chrono::nanoseconds> elapsed() const
    {
        if (!m_succeededAt)
            return std::nullopt;
        return m_clock->monotonic() - *m_succeededAt;
    }
    std::optional<std::chrono::nanoseconds> remainingLifetime() const
    {
        if (!m_value || !m_maxAge || !m_succeededAt)
            return std::nullopt;
        const std::optional<std::chrono::nanoseconds> age = m_maxAge(*m_value);
        if (!age)
            return std::nullopt;
        return *age - *elapsed();
    }
    bool fresh() const
    {
        if (m_disposed || !current() || !m_valid || !m_value)
            return false;
        const std::optional<std::chrono::nanoseconds> remaining = remainingLifetime();
        return !m_maxAge || !remaining || *remaining > std::chrono::nanoseconds::zero();
    }

    // Called after every change of the value or of its validity.
    int addListener(std::function<void()> listener)
    {
        const int id = ++m_listenerCount;
        m_listeners.append({id, std::move(listener)});
        return id;
    }
    void removeListener(int id)
    {
        m_listeners.removeIf([id](const auto &entry) { return entry.first == id; });
    }

private:
    static QCoro::Task<T> failedRead(std::exception_ptr error)
    {
        if (error)
            std::rethrow_exception(error);
        co_return T{};
    }

    void notify()
    {
        const auto listeners = m_listeners;
        for (const auto &entry : listeners)
            entry.second();
    }

    bool stillOwns(quint64 generation) const
    {
        return !m_disposed && current() && m_generation == generation;
    }

    void release(quint64 id)
    {
        if (m_inflightId == id) {
            m_inflight = {};
            m_inflightId = 0;
        }
    }

    static QCoro::Task<T> drain(std::shared_ptr<MembershipRefreshTask> self, quint64 generation,
                                quint64 id)
    {
        for (;;) {
            self->m_rerun = false;
            std::optional<T> read;
            std::exception_ptr failure;
            try {
                read = co_await self->m_read();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self->stillOwns(generation)) {
                self->release(id);
                throw MembershipStateError("Membership read invalidated");
            }
            if (failure) {
                self->m_valid = false;
                self->m_error = failure;
                self->release(id);
                std::rethrow_exception(failure);
            }
            // An event came in while reading: this answer may predate it.
            if (self->m_rerun)
                continue;
            const bool changed =
                !self->m_value || (self->m_equal ? !self->m_equal(*self->m_value, *read)
                                                 : !(*self->m_value == *read));
            self->m_value = *read;
            self->m_succeededAt = self->m_clock->monotonic();
            self->m_valid = true;
            self->m_error = nullptr;
            self->release(id);
            if (changed)
                self->notify();
            co_return *read;
        }
    }

    std::shared_ptr<Clock> m_clock;
    Current m_current;
    Read m_read;
    MaxAge m_maxAge;
    Equal m_equal;

    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_valid = false;
    std::optional<std::chrono::nanoseconds> m_succeededAt;
    SharedTask<T> m_inflight;
    quint64 m_inflightId = 0;
    quint64 m_drainCount = 0;
    bool m_rerun = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    QList<std::pair<int, std::function<void()>>> m_listeners;
    int m_listenerCount = 0;
};

} // namespace orvat
